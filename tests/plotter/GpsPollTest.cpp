// The GPS tick without a display: line assembly, sentence handling, the dead-reckoning fallback,
// the best-chart check and the status line, driven tick by tick through a scripted port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "GpsTestKit.h"
#include "base/DateTime.h"
#include "base/Real48.h"
#include "navcore/NavMath.h"

namespace {

using kvtest::GpsFixture;
using kvtest::Sentence;
using navcore::BoatData;
using plotter::TGpsPoll;

// The body stands without "$" and checksum so that the variants below can put a good, a wrong or
// no checksum behind the same fields. kRef is the complete form, with its two digits written out
// by hand.
const std::string kRefBody = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
const std::string kRef = "$" + kRefBody + "*6A\r\n";

// A marker fix at a given latitude in whole minutes, so tests can tell sentences apart.
std::string FixAt(int latMinutes, const std::string& talker = "GP") {
    // The minutes are padded to two digits behind zero degrees: 4 gives "0004.000" and reads back
    // as Lat 4000, 12 gives "0012.000" and 12000. Values must stay from 0 to 59.
    const std::string lat = (latMinutes < 10 ? "000" : "00") + std::to_string(latMinutes) + ".000";
    return Sentence(talker + "RMC,120000,A," + lat + ",N,00100.000,E,0.0,0.0,010124,,");
}

// Compares the six navigation fields exactly, without tolerance, so that a field that was
// overwritten and not put back shows up even when the change is tiny.
bool SameNav(const navcore::TBoatData& a, const navcore::TBoatData& b) {
    return a.Lat == b.Lat && a.Lon == b.Lon && a.Course.Value() == b.Course.Value() &&
           a.Speed.Value() == b.Speed.Value() && a.Variation.Value() == b.Variation.Value() &&
           a.FixTime == b.FixTime;
}

// --- The reference sentence and its variants -------------------------------------------------

TEST_F(GpsFixture, ReferenceSentenceGivesTheFix) {
    // Checks the hand-written "*6A" against AddChecksum first; if the two disagreed, the checks
    // below would say nothing about the parser.
    ASSERT_EQ(navcore::AddChecksum("$" + kRefBody), "$" + kRefBody + "*6A");
    port.Queue(kRef);
    poll.PollGPS();
    ASSERT_EQ(poll.shownBoats.size(), 1u);
    // Positions are whole thousandths of a minute: 48 deg 7.038' is 48 * 60000 + 7038 = 2887038.
    EXPECT_EQ(BoatData.Lat, 48 * 60000 + 7038);
    EXPECT_EQ(BoatData.Lon, 11 * 60000 + 31000);
    // 22.4 has no exact binary form, so the expected value goes through the same rounding to a
    // 6-byte real; comparing with the plain 22.4L would fail.
    EXPECT_EQ(BoatData.Speed.Value(), base::AsReal48(22.4L));
    EXPECT_EQ(BoatData.Course.Value(), base::AsReal48(navcore::DegToRad(84.4L)));
    // The "W" after 003.1 makes the variation negative; east is positive.
    EXPECT_EQ(BoatData.Variation.Value(), -base::AsReal48(navcore::DegToRad(3.1L)));
    // The date field 230394 is day, month, two-digit year, and 94 is taken as 1994. Date and time
    // of day add up to one value.
    EXPECT_DOUBLE_EQ(BoatData.FixTime,
                     base::EncodeTime(12, 35, 19, 0) + base::EncodeDate(1994, 3, 23));
    EXPECT_EQ(plotter::ErrorText, "GPS");
    EXPECT_EQ(poll.StatusColor(), plotter::kStatusBlack);
    EXPECT_EQ(warnings, 0);
}

// Each variant of one sentence: whether it is used, and whether it still counts as a line.
TEST_F(GpsFixture, SentenceVariants) {
    // "used" means that the fix is taken over and the boat shown. Rejected lines must leave
    // BoatData alone but still count as received lines, which the loop checks for both kinds.
    const struct {
        const char* what;
        std::string bytes;
        bool used;
    } cases[] = {
        {"status V", Sentence("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
         false},
        {"wrong checksum", "$" + kRefBody + "*6B\r\n", false},
        {"checksum digits not hexadecimal", "$" + kRefBody + "*6G\r\n", false},
        {"one checksum digit", "$" + kRefBody + "*6\r\n", false},
        {"lower-case checksum digits", "$" + kRefBody + "*6a\r\n", true},
        {"line feed alone", "$" + kRefBody + "*6A\n", false},
        {"no checksum", "$" + kRefBody + "\r\n", true},
        {"talker GN", Sentence("GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
         true},
        {"talker GL", Sentence("GLRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
         true},
        {"talker in lower case", Sentence("gpRMC,123519,A,4807.038,N,01131.000,E,022.4,,,,"),
         false},
        {"three-letter talker", Sentence("GPXRMC,123519,A,4807.038,N,01131.000,E,022.4,,,,"),
         false},
        {"name longer than RMC", Sentence("GPRMCX,123519,A,4807.038,N,01131.000,E,022.4,,,,"),
         false},
        {"GGA", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), false},
        {"status a", Sentence("GPRMC,123519,a,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the tick count from 0 again for this case; without it LastFixTick would grow from
        // case to case and the fixed value 3 below would not hold.
        SetUp();
        // Odd values that no case sends: a rejected sentence that zeroed the position or left half
        // of its own behind would be noticed.
        BoatData.Lat = 777;
        BoatData.Lon = -777;
        const navcore::TBoatData before = BoatData;
        navcore::SecTimer.Tick();
        navcore::SecTimer.Tick();  // the line below must move LastFixTick to 2
        port.Queue(c.bytes);
        poll.PollGPS();
        EXPECT_EQ(poll.shownBoats.size(), c.used ? 1u : 0u);
        EXPECT_EQ(!SameNav(BoatData, before), c.used);
        // PollGPS counts a tick of its own on top of the two above, so a complete line is stamped
        // with 2 + 1 = 3.
        EXPECT_EQ(plotter::LastFixTick, 3) << "every complete line is a sign of life";
        EXPECT_EQ(plotter::ErrorText, "GPS");
        poll.shownBoats.clear();
    }
}

// With a checksum the cut at "*" also takes the carriage return away. Without one nothing is cut,
// and the return stays glued to the last field.
TEST_F(GpsFixture, SentenceWithoutChecksumKeepsCarriageReturnInLastField) {
    // "W" directly followed by CR is the 12th field "W\r", not "W": the variation stays east.
    port.Queue("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W\r\n");
    poll.PollGPS();
    ASSERT_EQ(poll.shownBoats.size(), 1u);
    EXPECT_GT(BoatData.Variation.Value(), 0);
}

// ParseGPRMC writes into BoatData while it goes through the fields, so a rejection halfway must
// put back what the earlier fields changed. It is called directly here, without a port or line
// assembly.
TEST_F(GpsFixture, RejectedSentenceRestoresEveryField) {
    BoatData.FixTime = 12345.5;
    BoatData.Speed = 3.0L;
    const navcore::TBoatData before = BoatData;
    // Status V after a time field that parses.
    EXPECT_FALSE(TGpsPoll::ParseGPRMC("$GPRMC,101010,V,4807.038,N,01131.000,E,1,2,230394,,"));
    // The time 101010 comes before the status, so this fails if FixTime is not restored from the
    // parsed 10:10:10 to 12345.5.
    EXPECT_TRUE(SameNav(BoatData, before));
    // A speed beyond the 6-byte real's range raises while the fields are handled.
    EXPECT_FALSE(TGpsPoll::ParseGPRMC("$GPRMC,101010,A,4807.038,N,01131.000,E,1e39,2,230394,,"));
    // 1e39 is above the largest 6-byte real, about 1.7e38. The exception must end inside
    // ParseGPRMC as a plain false, with the position that was already read undone.
    EXPECT_TRUE(SameNav(BoatData, before));
    // Fields that are not numbers read as 0 and are no error.
    EXPECT_TRUE(TGpsPoll::ParseGPRMC("$GPRMC,101010,A,,,,,fast,north,,,"));
    EXPECT_EQ(BoatData.Lat, 0);
    EXPECT_EQ(BoatData.Lon, 0);
    EXPECT_EQ(BoatData.Speed.Value(), 0);
    // An empty date adds nothing, so FixTime holds the time of day alone.
    EXPECT_DOUBLE_EQ(BoatData.FixTime, base::EncodeTime(10, 10, 10, 0));
}

// CutChecksum shortens the view in place to the text before the first "*" and returns whether the
// uncut text held a carriage return anywhere, even in the middle as in b. That result is separate
// from the cut: c is shortened although it returns false.
TEST(CutChecksum, CutsAtFirstStarAndReportsCarriageReturn) {
    std::string_view a = "$GPGGA,1*2A*33\r";
    EXPECT_TRUE(TGpsPoll::CutChecksum(a));
    EXPECT_EQ(a, "$GPGGA,1");
    std::string_view b = "$GP\rX,1";
    EXPECT_TRUE(TGpsPoll::CutChecksum(b));
    EXPECT_EQ(b, "$GP\rX,1");
    std::string_view c = "$GPX*00";
    EXPECT_FALSE(TGpsPoll::CutChecksum(c));
    EXPECT_EQ(c, "$GPX");
}

// --- Line assembly ------------------------------------------------------------------------------

TEST_F(GpsFixture, SentenceSplitOverReadsOfOneTick) {
    // The pieces are characters 0 to 9, 10 to 39 and 40 to the end, so neither break falls on a
    // line boundary.
    port.Queue(kRef.substr(0, 10));
    port.Queue(kRef.substr(10, 30));
    port.Queue(kRef.substr(40));
    poll.PollGPS();
    EXPECT_EQ(poll.shownBoats.size(), 1u);
    EXPECT_EQ(BoatData.Lat, 2887038);
}

TEST_F(GpsFixture, SentenceSplitOverTicksWaitsInTheLine) {
    port.Queue(kRef.substr(0, 40));
    poll.PollGPS();
    EXPECT_TRUE(poll.shownBoats.empty());
    // The unfinished line is kept between ticks, from its "$" on; the next bytes are appended to
    // it.
    EXPECT_EQ(poll.NmeaLine(), kRef.substr(0, 40));
    EXPECT_EQ(plotter::LastFixTick, 0) << "an unfinished line is no sign of life";
    port.Queue(kRef.substr(40));
    poll.PollGPS();
    EXPECT_EQ(poll.shownBoats.size(), 1u);
    EXPECT_TRUE(poll.NmeaLine().empty());
    // The stamp is the tick in which the line was completed, not the one in which it began.
    EXPECT_EQ(plotter::LastFixTick, 2);
}

TEST_F(GpsFixture, SeveralSentencesInOneReadAreHandledInOrder) {
    // The two noise bytes stand before the first "$" and are skipped. The GSV line is complete but
    // no fix, hence three boats and four status texts.
    port.Queue(std::string("noise\x01\xff") + FixAt(1) + "$GPGSV,junk\r\n" + FixAt(2) + FixAt(3));
    poll.PollGPS();
    ASSERT_EQ(poll.shownBoats.size(), 3u);
    EXPECT_EQ(poll.shownBoats[0].Lat, 1000);
    EXPECT_EQ(poll.shownBoats[1].Lat, 2000);
    EXPECT_EQ(poll.shownBoats[2].Lat, 3000);
    // One "GPS" for each complete line.
    EXPECT_EQ(poll.statusShown.size(), 4u);
}

TEST_F(GpsFixture, NoiseAndNulBytesBetweenSentences) {
    // Mostly NUL bytes with some other value at each seventh place, to show that a NUL does not
    // end the data as it would end a C string.
    std::string noise(600, '\0');
    for (std::size_t i = 0; i < noise.size(); i += 7)
        noise[i] = static_cast<char>(i * 37);
    // A "$" in the noise would open a line that swallows the real sentence after it, and the
    // expected count of two would be wrong.
    for (char& ch : noise)
        if (ch == '$') ch = '#';
    port.Queue(noise + FixAt(4) + std::string("\0\0\0\n\r", 5) + noise + FixAt(5));
    Ticks(1);
    ASSERT_EQ(poll.shownBoats.size(), 2u);
    EXPECT_EQ(BoatData.Lat, 5000);
}

TEST_F(GpsFixture, NulInsideASentenceBreaksItsChecksum) {
    std::string s = FixAt(6);
    // Position 12 is the last digit of the time. The checksum is an XOR over the characters, so
    // turning "0" into NUL puts it off by 0x30; the sentence behind it must still be read.
    s[12] = '\0';
    port.Queue(s + FixAt(7));
    poll.PollGPS();
    ASSERT_EQ(poll.shownBoats.size(), 1u);
    EXPECT_EQ(BoatData.Lat, 7000);
}

TEST_F(GpsFixture, DollarInsideALineStaysInIt) {
    // The second "$" does not start a new line: the whole is one line, not an RMC sentence.
    port.Queue("$GPGGA,1,2" + FixAt(8));
    poll.PollGPS();
    EXPECT_TRUE(poll.shownBoats.empty());
    // The joined text still ends in CR LF, so it counts as a received line although it gives no
    // fix.
    EXPECT_EQ(plotter::LastFixTick, 1);
}

// The count includes the "$" and the carriage return but not the line feed: 1 + 253 + 1 = 255
// still fits, and one more "A" makes 256.
TEST_F(GpsFixture, LineLengthLimit) {
    // 255 characters are a line, 256 are not.
    const std::string full = "$" + std::string(253, 'A') + "\r";
    ASSERT_EQ(full.size(), 255u);
    port.Queue(full + "\n");
    poll.PollGPS();
    EXPECT_EQ(plotter::LastFixTick, 1);
    EXPECT_EQ(poll.statusShown.size(), 1u);

    port.Queue("$" + std::string(254, 'A') + "\r\n");
    poll.PollGPS();
    // The second poll is tick 2, so a stamp still at 1 shows that the dropped line was not
    // counted.
    EXPECT_EQ(plotter::LastFixTick, 1) << "an over-long line is dropped, no sign of life";
    EXPECT_TRUE(poll.NmeaLine().empty());
}

// A line that is full when the data ends must not be dropped yet, since the next byte may be the
// line feed that completes it. It waits at 255 characters until the next tick.
TEST_F(GpsFixture, LineOf255ReachingTheEndOfAReadCompletesInTheNext) {
    const std::string full = "$" + std::string(253, 'A') + "\r";
    port.Queue(full);
    poll.PollGPS();
    EXPECT_EQ(poll.NmeaLine().size(), 255u);
    port.Queue("\n");
    poll.PollGPS();
    EXPECT_EQ(plotter::LastFixTick, 2);
}

TEST_F(GpsFixture, AfterAnOverLongLineTheNextDollarStartsAgain) {
    // The search for "$" goes on from the byte after the 255th, inside the same junk.
    port.Queue("$" + std::string(300, 'z') + FixAt(9));
    poll.PollGPS();
    ASSERT_EQ(poll.shownBoats.size(), 1u);
    EXPECT_EQ(BoatData.Lat, 9000);
    // The byte right after the 255th character may itself be the "$".
    port.Queue("$" + std::string(254, 'z') + FixAt(10));
    poll.PollGPS();
    ASSERT_EQ(poll.shownBoats.size(), 2u);
    EXPECT_EQ(BoatData.Lat, 10000);
}

// After a failed read the tick does not try again; the sentence queued behind the error is picked
// up by the next tick.
TEST_F(GpsFixture, ReadErrorEndsReadingForTheTick) {
    port.QueueError();
    port.Queue(FixAt(11));
    poll.PollGPS();
    EXPECT_TRUE(poll.shownBoats.empty());
    EXPECT_EQ(port.readCalls, 1);
    EXPECT_EQ(port.commErrorCalls, 1) << "the error state is cleared after every read";
    poll.PollGPS();
    EXPECT_EQ(poll.shownBoats.size(), 1u);
}

TEST_F(GpsFixture, ReadingEndsWhenThePortRunsDry) {
    port.Queue(std::string(600, 'n'));  // three reads of noise, then an empty one
    poll.PollGPS();
    EXPECT_EQ(port.readCalls, 4);
    // The error state is cleared after the empty read too, so both counts are equal.
    EXPECT_EQ(port.commErrorCalls, 4);
}

TEST_F(GpsFixture, APortThatNeverRunsDryDoesNotHoldTheTick) {
    port.endless = true;
    poll.PollGPS();
    // The limit on reads is what ends the loop here; without it a port that keeps delivering would
    // keep PollGPS from returning.
    EXPECT_EQ(port.readCalls, TGpsPoll::kMaxReadsPerTick);
}

TEST_F(GpsFixture, NothingIsReadUnlessThePortIsOpen) {
    for (const uint8_t state : {0, 2}) {
        plotter::ComState = state;
        port.Queue(FixAt(12));
        poll.PollGPS();
        EXPECT_EQ(port.readCalls, 0);
        EXPECT_TRUE(poll.shownBoats.empty());
        // Drops the sentence that was left unread, so that the second state starts with an empty
        // queue.
        port.reads.clear();
    }
}

TEST_F(GpsFixture, NoPortAtAllReadsNothingAndFallsBack) {
    poll.SetGpsPort(nullptr);
    Ticks(5);
    // Having no port is not an error in itself: the ticks are still counted, and the fallback
    // comes after five of them as with a silent receiver.
    EXPECT_EQ(plotter::ErrorText, "DR");
}

// --- Dead-reckoning fallback ---------------------------------------------------------------------

TEST_F(GpsFixture, StandingBoatShowsDrEveryFifthTick) {
    BoatData.Lat = 3000000;
    BoatData.Lon = -300000;
    BoatData.Variation = 0.05L;
    BoatData.FixTime = 700000.25;
    const navcore::TBoatData before = BoatData;
    for (int tick = 1; tick <= 15; ++tick) {
        // The pieces pile up in the line, 5 * 14 = 70 characters before a fallback step empties
        // it, so the length limit plays no part.
        port.Queue("$GPRMC,partial");  // bytes that never end a line are no sign of life
        const int warningsBefore = warnings;
        poll.PollGPS();
        const bool dr = tick % 5 == 0;
        EXPECT_EQ(warnings - warningsBefore, dr ? 1 : 0) << "tick " << tick;
        if (dr) {
            EXPECT_EQ(plotter::ErrorText, "DR");
            EXPECT_EQ(poll.StatusColor(), plotter::kStatusRed);
            EXPECT_TRUE(poll.NmeaLine().empty());
            // The fallback stamps its own tick, so the next wait of five starts here; otherwise
            // "DR" and its warning would come at each tick from the fifth on.
            EXPECT_EQ(plotter::LastFixTick, tick);
            EXPECT_EQ(port.flushCalls, tick / 5) << "the receive queue is flushed";
        }
        // The comparison includes FixTime: a boat at rest keeps the time of its last fix, while a
        // moving one gets the current time, as the next test shows.
        EXPECT_TRUE(SameNav(BoatData, before)) << "tick " << tick;
    }
    EXPECT_EQ(poll.shownBoats.size(), 3u) << "the boat is shown at each step, moving or not";
    EXPECT_EQ(port.flushCalls, 3);
    // Counts steps that move the boat, so it stays 0 here although the boat was shown three times.
    EXPECT_EQ(poll.drPositionCalls, 0);
}

// 6 knots for 5 seconds are 6 / 3600 * 5 = 0.00833 miles, or 8.33 thousandths of a minute.
// Positions are whole numbers, so the fraction is lost at each step and three steps give 24, not
// 25. On the equator the eastward distance is the change of longitude.
TEST_F(GpsFixture, MovingBoatAdvancesFiveSecondsAtEachStep) {
    BoatData.Speed = 6.0L;
    BoatData.Course = navcore::DegToRad(90.0L);
    BoatData.Variation = 0.1L;
    for (int step = 1; step <= 3; ++step) {
        Ticks(4);
        EXPECT_EQ(BoatData.Lon, 8 * (step - 1));
        // FixTime is taken from the clock during the poll, so it is checked to lie between two
        // readings around it.
        const base::TDateTime before = base::Now();
        poll.PollGPS();
        const base::TDateTime after = base::Now();
        EXPECT_EQ(BoatData.Lon, 8 * step) << "6 knots run 8 thousandths in 5 seconds";
        EXPECT_EQ(BoatData.Lat, 0);
        EXPECT_EQ(BoatData.Variation.Value(), base::AsReal48(0.1L)) << "the variation is kept";
        EXPECT_GE(BoatData.FixTime, before);
        EXPECT_LE(BoatData.FixTime, after);
        EXPECT_EQ(poll.drPositionCalls, step);
    }
}

TEST_F(GpsFixture, AnyLineRestartsTheWait) {
    BoatData.Speed = 6.0L;
    BoatData.Course = navcore::DegToRad(90.0L);
    Ticks(2);
    port.Queue("$GPGSV,1,1,00*79\r\n");
    Ticks(1);  // tick 3: a line of another sentence
    // The line at tick 3 sets the stamp, so tick 7 is four ticks later and must not move the boat
    // yet; 8 - 3 = 5 does.
    Ticks(4);  // ticks 4 to 7
    EXPECT_EQ(BoatData.Lon, 0);
    EXPECT_EQ(plotter::ErrorText, "GPS");
    Ticks(1);  // tick 8: five ticks after the line
    EXPECT_EQ(BoatData.Lon, 8);
    EXPECT_EQ(plotter::ErrorText, "DR");
}

TEST_F(GpsFixture, DrStepThatLeavesTheGridKeepsThePosition) {
    // At the pole the departure cannot be stretched; the step keeps the position and the tick
    // goes on instead of raising at every tick.
    BoatData.Lat = 90 * 60000;
    BoatData.Speed = 10.0L;
    BoatData.Course = navcore::DegToRad(90.0L);
    Ticks(5);
    EXPECT_EQ(BoatData.Lat, 90 * 60000);
    EXPECT_EQ(plotter::ErrorText, "DR");
    // The stamp moves even though the step failed, so the next try comes five ticks later.
    EXPECT_EQ(plotter::LastFixTick, 5);
    Ticks(5);
    EXPECT_EQ(plotter::LastFixTick, 10);
}

// The tick count has 16 bits and goes from 65535 to 0. Five ticks after 65533 it stands at 2, and
// 2 - 65533 gives 5 only when taken modulo 65536; a plain comparison would wait far too long.
TEST_F(GpsFixture, TickCountWrapsWithoutLosingTheFallback) {
    for (int i = 0; i < 65533; ++i)
        navcore::SecTimer.Tick();
    // Brings the stamp up to the current count, so that the wait begins here and not 65533 ticks
    // ago.
    navcore::SecTimer.GetTicks(plotter::LastFixTick);
    poll.ChartPollCount = -30000;  // keep the best-chart check out of the way
    Ticks(4);
    EXPECT_NE(plotter::ErrorText, "DR");
    Ticks(1);  // count 2 after the wrap: five ticks since 65533
    EXPECT_EQ(plotter::ErrorText, "DR");
}

// --- Status line -----------------------------------------------------------------------------

TEST_F(GpsFixture, StatusTextIsCutTo40AndColoured) {
    // ShowError cuts the text, turns the line red and gives a warning; ShowNormal sets the text in
    // black and stays silent.
    poll.ShowError(std::string(50, 'e'));
    EXPECT_EQ(plotter::ErrorText.size(), 40u);
    EXPECT_EQ(poll.StatusColor(), plotter::kStatusRed);
    EXPECT_EQ(warnings, 1);
    poll.ShowNormal("GPS");
    EXPECT_EQ(plotter::ErrorText, "GPS");
    EXPECT_EQ(poll.StatusColor(), plotter::kStatusBlack);
    EXPECT_EQ(warnings, 1);
    ASSERT_EQ(poll.statusShown.size(), 2u);
    navcore::Speaker.SoundOn = false;
    poll.ShowError("DR");
    EXPECT_EQ(warnings, 1) << "no sound while warning sounds are off";
}

// --- Best-chart check ----------------------------------------------------------------------------

class BestChartTick : public GpsFixture {
  protected:
    // The base SetUp must run first, since it puts the shared state in order before automatic
    // loading is switched on and the chart added. The chart reaches from 50 deg 30' N, 1 deg 30' W
    // to 50 deg 20' N, 1 deg 10' W.
    void SetUp() override {
        GpsFixture::SetUp();
        navcore::AutoScrollOn = true;
        navcore::TChartEntry c;
        c.Name = "Harbour";
        c.FileName = "HARBOUR.BMP";
        c.TLLat = 3030000;
        c.TLLong = -90000;
        c.BRLat = 3020000;
        c.BRLong = -70000;
        c.Scale = 25000;
        c.Valid = 1;
        navcore::ChartRegList.push_back(c);
    }
    // The middle of the chart, 50 deg 25' N, 1 deg 20' W, well away from its edges.
    void PutBoatInChart() {
        BoatData.Lat = 3025000;
        BoatData.Lon = -80000;
    }
};

TEST_F(BestChartTick, FirstCheckAtTick32AndTheLoadTickReadsNothing) {
    PutBoatInChart();
    for (int tick = 1; tick <= 31; ++tick) {
        // A line in each tick keeps the dead-reckoning fallback away, which would show the boat
        // too and spoil the count of one below.
        port.Queue("$GPGSV,1*00\r\n");
        poll.PollGPS();
    }
    EXPECT_EQ(poll.loadChartCalls, 0);
    const int readsBefore = port.readCalls;
    port.Queue("$GPGSV,1*00\r\n");
    poll.PollGPS();  // tick 32
    EXPECT_EQ(poll.loadChartCalls, 1);
    EXPECT_EQ(poll.centerCalls, 1);
    EXPECT_EQ(poll.syncCalls, 1);
    EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
    EXPECT_EQ(port.readCalls, readsBefore) << "the tick of a chart load reads no bytes";
    ASSERT_EQ(poll.shownBoats.size(), 1u);
    // The boat has not moved, but the chart under it is new, so it must be drawn again in any
    // case.
    EXPECT_TRUE(poll.shownBoats[0].ForceRedraw);
}

// ChartPollCount triggers the check on reaching 32. A check that loads nothing sets it back to 25,
// so the next ones follow at 32 + 7 = 39, then 46 and so on.
TEST_F(BestChartTick, ChecksEverySeventhTickAfterTheFirst) {
    // The boat enters the chart at tick 35; the next check is at tick 39.
    Ticks(34);
    EXPECT_EQ(poll.loadChartCalls, 0);
    PutBoatInChart();
    Ticks(4);
    EXPECT_EQ(poll.loadChartCalls, 0) << "ticks 35 to 38";
    Ticks(1);
    EXPECT_EQ(poll.loadChartCalls, 1) << "tick 39";
    // After a load the count starts from 0, not 25, so the new chart stays for a full 32 ticks
    // before the next check.
    EXPECT_EQ(poll.ChartPollCount, 0);
}

TEST_F(BestChartTick, NoCheckWithAutomaticLoadingOff) {
    navcore::AutoScrollOn = false;
    PutBoatInChart();
    // Sixty ticks are long enough to pass the check times 32, 39, 46, 53 and 60.
    Ticks(60);
    EXPECT_EQ(poll.loadChartCalls, 0);
    EXPECT_EQ(navcore::CurrentChart.Scale, 0);
}

TEST_F(BestChartTick, AbsurdSpeedDoesNotStopTheTick) {
    PutBoatInChart();
    BoatData.Speed = 1e30L;  // the look-ahead point leaves 32 bits
    BoatData.Course = 1.0L;
    // Makes the next tick the one that checks, without running 31 ticks at this speed, in which
    // the fallback would move the boat.
    poll.ChartPollCount = 31;
    EXPECT_NO_THROW(poll.PollGPS());
    EXPECT_EQ(poll.loadChartCalls, 0);
    // The failed check counts as one that found no chart: back to 25, with the next try seven
    // ticks later.
    EXPECT_EQ(poll.ChartPollCount, 25);
}

// --- Real receiver logs ----------------------------------------------------------------------

namespace logs {

using kvtest::Expected;
using kvtest::ExpectedLines;

// Runs a recorded log through PollGPS and compares the result with what kvtest::Expected works out
// from the same bytes taken as a whole, so the way the stream is cut into reads must make no
// difference.
class ReceiverLog : public GpsFixture, public ::testing::WithParamInterface<const char*> {
  protected:
    // The stream in reads of changing sizes, three reads a tick.
    void Feed(const std::string& data) {
        std::size_t off = 0;
        int size = 1;
        while (off < data.size()) {
            for (int r = 0; r < 3 && off < data.size(); ++r) {
                // Runs through 8, 57, 145, 251, 228 and so on, so the breaks fall at changing
                // places in the sentences. The result lies between 1 and 255 and is never 0, which
                // would keep the loop from moving on.
                size = size * 7 % 255 + 1;
                port.Queue(data.substr(off, static_cast<std::size_t>(size)));
                // May run past the end with the last piece; substr stops at the end of the data,
                // and both loops test the offset before using it again.
                off += static_cast<std::size_t>(size);
            }
            poll.PollGPS();
        }
        poll.PollGPS();
    }
    void Check(const std::string& data) {
        const ExpectedLines e = Expected(data);
        Feed(data);
        // PollGPS shows "GPS" once for a complete line, so counting these texts counts the lines;
        // a "DR" in a quiet stretch is left out.
        const long lines = std::count(poll.statusShown.begin(), poll.statusShown.end(), "GPS");
        EXPECT_EQ(lines, e.lines);
        // Has to stop the test on a difference, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(poll.shownBoats.size(), e.fixes.size());
        for (std::size_t i = 0; i < e.fixes.size(); ++i) {
            EXPECT_EQ(poll.shownBoats[i].Lat, e.fixes[i].Lat) << "fix " << i;
            EXPECT_EQ(poll.shownBoats[i].Lon, e.fixes[i].Lon) << "fix " << i;
        }
    }
};

TEST_P(ReceiverLog, AsRecorded) {
    Check(kvtest::ReadFile(std::string(KV_SHARED_DATA) + "/nmea/" + GetParam()));
}

// The same logs with CR LF line ends, so that sentences recorded with a line feed alone, which are
// refused as they stand, can give fixes too.
TEST_P(ReceiverLog, WithNmeaLineEnds) {
    Check(kvtest::WithCrLf(kvtest::ReadFile(std::string(KV_SHARED_DATA) + "/nmea/" + GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Logs, ReceiverLog,
                         ::testing::Values("gpsd-ch-4711.log", "gpsd-haicom-305N.log",
                                           "gpsd-bt451.log", "gpsd-april6_2019.log",
                                           "gpsd-ublox-8.log", "gpsd-mtk-3301.log",
                                           "gpsd-tr737A+.log", "gpsbabel-nmeadate.nmea",
                                           "pynmea2-data.log"));

// Facts of single logs that the comparison above does not show on its own.
TEST_F(GpsFixture, LogFacts) {
    const std::string dir = std::string(KV_SHARED_DATA) + "/nmea/";
    {
        // Lines that end in a line feed alone are signs of life but no fix.
        port.Queue(kvtest::ReadFile(dir + "gpsd-haicom-305N.log"));
        Ticks(1);
        EXPECT_TRUE(poll.shownBoats.empty());
        EXPECT_EQ(plotter::ErrorText, "GPS");
    }
    {
        // A fresh start for the second pass over the same log; only the line ends differ, and that
        // alone decides whether there are fixes.
        SetUp();
        poll.shownBoats.clear();
        port.Queue(kvtest::WithCrLf(kvtest::ReadFile(dir + "gpsd-haicom-305N.log")));
        Ticks(1);
        ASSERT_FALSE(poll.shownBoats.empty());
        // Brisbane: 27 degrees south, 153 east.
        EXPECT_EQ(BoatData.Lat / 60000, -27);
        EXPECT_EQ(BoatData.Lon / 60000, 153);
    }
    {
        // GN and GL talkers give fixes; the receiver's RMC of every talker is used.
        SetUp();
        poll.shownBoats.clear();
        port.Queue(kvtest::ReadFile(dir + "gpsd-ch-4711.log"));
        Ticks(1);
        const ExpectedLines e = Expected(kvtest::ReadFile(dir + "gpsd-ch-4711.log"));
        EXPECT_EQ(poll.shownBoats.size(), e.fixes.size());
        // Without this the comparison above would also pass if both sides had found nothing.
        EXPECT_GT(e.fixes.size(), 0u);
        EXPECT_EQ(BoatData.Lat / 60000, 55);  // Moscow
    }
    {
        // u-blox: binary packets between the lines; the last RMC is cut short without "*".
        SetUp();
        poll.shownBoats.clear();
        port.Queue(kvtest::ReadFile(dir + "gpsd-ublox-8.log"));
        Ticks(1);
        // A lower bound is enough here: it shows that the binary packets between the lines do not
        // keep the reader from finding the next "$".
        EXPECT_GT(poll.shownBoats.size(), 60u);
        EXPECT_EQ(BoatData.Lat / 60000, 44);
        EXPECT_EQ(BoatData.Lon / 60000, -121);
    }
}

}  // namespace logs

}  // namespace
