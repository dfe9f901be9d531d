// The autopilot sentences: their text byte for byte, the cross-track and bearing fields, the
// talker rule, the steering indicator, and the sending rules of the autopilot step (interval,
// one sentence a tick, whole sentences only, no port).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "navcore/Nmea.h"
#include "plotter/Autopilot.h"
#include "plotter/Dashboard.h"
#include "plotter/PlotState.h"

namespace {

using markers::TRouteStatus;
using plotter::TPilotStep;

// Takes the cross-track error in thousandths of a mile, negative when the field is to read R, and
// both angles in degrees. BRG fills the bearing field of both sentences, CRS the two course fields
// at the end of APB. COG is left out because the sentences are built without it.
TRouteStatus Status(int32_t xte, long double brgDeg, long double crsDeg) {
    TRouteStatus s;
    s.XTE = xte;
    s.BRG = navcore::DegToRad(brgDeg);
    s.CRS = navcore::DegToRad(crsDeg);
    return s;
}

class Autopilot : public ::testing::Test {
  protected:
    void SetUp() override {
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        navcore::UnitId = "GP";
        // At 100 percent the error passes unscaled, so -1234 reads as 1.23. Tests of the scaling
        // set their own factor.
        navcore::AutoPXTEAmp = 100;
    }
    // The settings, the tick counter and the plot state are globals, so what one test leaves there
    // would reach the next test in the same process.
    void TearDown() override {
        navcore::ResetGlobals();
        plotter::ResetPlotState();
    }
};

TEST_F(Autopilot, SentencesByteForByte) {
    const struct {
        const char* unitId;
        int32_t xte;
        uint16_t amp;
        long double brg, crs;
        const char* apa;
        const char* apb;
    } cases[] = {
        {"GP", -1234, 100, 45.2, 47.6, "$GPAPA,A,A,1.23,R,N,V,V,045,M,0001\r\n",
         "$GPAPB,A,A,1.23,R,N,V,V,045,M,0001,048,M,048,M*3B\r\n"},
        // The default factor of 10 percent: 123 thousandths.
        {"GP", -1234, 10, 45.2, 47.6, "$GPAPA,A,A,0.12,R,N,V,V,045,M,0001\r\n",
         "$GPAPB,A,A,0.12,R,N,V,V,045,M,0001,048,M,048,M*38\r\n"},
        // On the leg, bearings at both ends of the field.
        {"GP", 0, 100, 0.4, 359.6, "$GPAPA,A,A,0.00,L,N,V,V,000,M,0001\r\n",
         "$GPAPB,A,A,0.00,L,N,V,V,000,M,0001,360,M,360,M*24\r\n"},
        {"GP", 100, 100, 0.2, 4.7, "$GPAPA,A,A,0.10,L,N,V,V,000,M,0001\r\n",
         "$GPAPB,A,A,0.10,L,N,V,V,000,M,0001,005,M,005,M*25\r\n"},
    };
    // BuildAPA returns the finished line with its line end and without a checksum, while BuildAPB
    // stops before the asterisk. The test therefore adds checksum and line end to APB alone.
    for (const auto& c : cases) {
        navcore::UnitId = c.unitId;
        navcore::AutoPXTEAmp = c.amp;
        const TRouteStatus s = Status(c.xte, c.brg, c.crs);
        EXPECT_EQ(plotter::BuildAPA(s), c.apa);
        EXPECT_EQ(navcore::AddChecksum(plotter::BuildAPB(s)) + "\r\n", c.apb);
    }
}

// The error is scaled first, rounded to whole thousandths, and then shown in miles with two
// decimals, cut to six characters. For example 1234567 thousandths are 1234.57 miles, and the
// field keeps 1234.5. The held maximum 2147483.65 keeps 214748 in the same way. An error of zero
// counts as L.
TEST_F(Autopilot, CrossTrackFieldScalesAndKeepsTheSide) {
    const struct {
        int32_t xte;
        uint16_t amp;
        const char* field;
    } cases[] = {
        {-1234, 100, "1.23,R"},
        {-1234, 10, "0.12,R"},
        {0, 100, "0.00,L"},
        {0, 10, "0.00,L"},
        {-4, 10, "0.00,R"},  // scaled to 0, the side of the unscaled error stays
        {5000, 0, "0.00,L"},
        {-5000, 0, "0.00,R"},
        {5, 10, "0.00,L"},     // 0.5 rounds to the even 0
        {15, 10, "0.00,L"},    // 1.5 rounds to the even 2 thousandths: 0.002 shows 0.00
        {1250, 50, "0.62,L"},  // 625 thousandths: 0.625 shows with two decimals
        {1234567, 100, "1234.5,L"},
        {300, 1000, "3.00,L"},
        // Factors and errors that leave 32 bits are held at the largest magnitude.
        {2147483647, 65535, "214748,L"},
        {-2147483647 - 1, 100, "214748,R"},
        {-2147483647 - 1, 65535, "214748,R"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plotter::XteField(c.xte, c.amp), c.field) << c.xte << " at " << c.amp << "%";
}

TEST_F(Autopilot, BearingFieldIsThreeDigitsOfWholeDegrees) {
    const struct {
        long double deg;
        const char* field;
    } cases[] = {{0, "000"},    {0.4, "000"},   {4.7, "005"},   {45.2, "045"},
                 {99.6, "100"}, {359.4, "359"}, {359.6, "360"}, {360, "360"}};
    for (const auto& c : cases)
        EXPECT_EQ(plotter::BearingField(navcore::DegToRad(c.deg)), c.field) << c.deg;
}

// A one-letter talker gives "$XAPA", which receivers refuse or read as another talker.
TEST_F(Autopilot, TalkerIsTwoCapitalsOrElseGP) {
    // An id is taken as it stands or replaced whole: "G1" becomes GP, not a repaired "G". The last
    // row starts with a byte outside ASCII, which must not pass as a capital even where a locale
    // calls it a letter.
    const struct {
        const char* unitId;
        const char* talker;
    } cases[] = {{"GP", "GP"}, {"II", "II"}, {"E", "GP"},  {"X", "GP"},    {"", "GP"},
                 {"gp", "GP"}, {"g1", "GP"}, {"G*", "GP"}, {"I,", "GP"},   {"$G", "GP"},
                 {" G", "GP"}, {"G1", "GP"}, {"G ", "GP"}, {"\xC9S", "GP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.unitId + '"');
        // The table has no column for the check itself. An id is accepted exactly when the talker
        // equals it, so both functions are held to the same rule.
        EXPECT_EQ(plotter::IsPilotTalker(c.unitId), std::string(c.unitId) == c.talker);
        EXPECT_EQ(plotter::PilotTalker(c.unitId), c.talker);
        navcore::UnitId = c.unitId;
        // Seven characters are the dollar sign, two talker letters, three letters of the sentence
        // and the comma. A talker of another length would shift the comma and fail here.
        EXPECT_EQ(plotter::BuildAPA(Status(0, 0, 0)).substr(0, 7),
                  std::string("$") + c.talker + "APA,");
        EXPECT_EQ(plotter::BuildAPB(Status(0, 0, 0)).substr(0, 7),
                  std::string("$") + c.talker + "APB,");
    }
}

TEST(SteerHint, MovesTheBarsAgainstTheWayToSteer) {
    // The rows follow v = (course minus bearing in degrees, taken the short way round, plus XTE) /
    // 5, held to -10..10. The hint is ten characters of a strip of ten ">", "____||____" and ten
    // "<", starting at k = 11 + v, rounded and counted from 1. With v = 4, k is 15 and the window
    // reads "||____<<<<".
    const struct {
        long double cogDeg, brgDeg;
        int32_t xte;
        const char* hint;
    } cases[] = {
        {45, 45, 0, "____||____"},
        {65, 45, 0, "||____<<<<"},    // heading 20 degrees to the right: v = 4
        {45, 45, -25, ">>>>>____|"},  // 25 thousandths left of the leg: v = -5
        {350, 10, 0, ">>>>____||"},   // -20 degrees across north: v = -4
        {10, 350, 0, "||____<<<<"},   // +20 degrees across north
        {0, 0, 60, "<<<<<<<<<<"},     // v = 12, held at 10
        {0, 0, -60, ">>>>>>>>>>"},
        {0, 0, 50, "<<<<<<<<<<"},  // v = 10 exactly: the last window
        {0, 0, -50, ">>>>>>>>>>"},
        {0, 0, 47, "_<<<<<<<<<"},    // v = 9.4: k = 20
        {0, 0, -47, ">>>>>>>>>_"},   // v = -9.4: k = 2
        {0, 0, 3, "___||____<"},     // v = 0.6: k = 12
        {0, 0, -2, "____||____"},    // v = -0.4: k = 11
        {100, 10, 0, "<<<<<<<<<<"},  // 90 degrees off: held
        {0, 0, 2147483647, "<<<<<<<<<<"},
        {0, 0, -2147483647 - 1, ">>>>>>>>>>"},
    };
    for (const auto& c : cases) {
        TRouteStatus s;
        s.COG = navcore::DegToRad(c.cogDeg);
        s.BRG = navcore::DegToRad(c.brgDeg);
        s.XTE = c.xte;
        EXPECT_EQ(plotter::SteerHint(s), c.hint) << c.cogDeg << " " << c.brgDeg << " " << c.xte;
    }
}

// --- The autopilot step ---------------------------------------------------------------------

// A transmit queue with a given room that records what is queued.
class QueuePort : public plotter::TPilotPort {
  public:
    // Free bytes in the queue, ample for one sentence by default. Tests lower it to force a wait,
    // and -1 stands for a port that is not open.
    int32_t room = 2048;
    std::vector<std::string> written;
    int32_t TransmitRoom() override { return room; }
    int16_t WriteBytes(const char* buffer, int16_t count) override {
        // One entry per call, cut by count and not by a terminating zero, so a sentence sent in
        // two pieces would show up as two entries. The room is not reduced by a write.
        written.emplace_back(buffer, static_cast<std::size_t>(count));
        return count;
    }
};

class AutopilotStep : public Autopilot {
  protected:
    TPilotStep Step(bool on = true, bool following = true) {
        return plotter::AutopilotStep(on, following, status, &port);
    }
    // Time moves only through this call. Several steps without it fall in the same tick.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            navcore::SecTimer.Tick();
    }
    TRouteStatus status = Status(-1234, 45.2, 47.6);
    QueuePort port;
};

TEST_F(AutopilotStep, NothingWithoutTheOutputOrAFollowedRoute) {
    navcore::AutoPUpd = 0;
    navcore::AutoPMsg = 2;
    // Thirty ticks make a sentence due, so it is the switches that hold it back. The unchanged
    // LastPilotTick shows that an idle step does not restart the interval.
    Ticks(30);
    EXPECT_EQ(Step(false, true), TPilotStep::Off);
    EXPECT_EQ(Step(true, false), TPilotStep::Off);
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(plotter::LastPilotTick, 0);
}

TEST_F(AutopilotStep, IntervalCountsMoreThanTheSettingAcrossTheWrap) {
    navcore::AutoPUpd = 20;
    navcore::AutoPMsg = 1;
    for (uint16_t start : {uint16_t{0}, uint16_t{65530}}) {
        SCOPED_TRACE(start);
        port.written.clear();
        // The count is brought to the start value by ticking. From 65530, 21 ticks end at 15, and
        // the elapsed time is still 21 because the difference is taken in 16 bits.
        while (navcore::SecTimer.Count() != start)
            navcore::SecTimer.Tick();
        // Sets the elapsed time to zero for this pass, whatever the previous pass left behind.
        plotter::LastPilotTick = start;
        Ticks(20);  // 20 ticks passed: not more than 20
        EXPECT_EQ(Step(), TPilotStep::Waiting);
        Ticks(1);
        EXPECT_EQ(Step(), TPilotStep::Sent);
        EXPECT_EQ(plotter::LastPilotTick, static_cast<uint16_t>(start + 21));
        // Same tick as the sentence just sent, so the elapsed time is zero again.
        EXPECT_EQ(Step(), TPilotStep::Waiting);
        Ticks(21);
        EXPECT_EQ(Step(), TPilotStep::Sent);
        // An assertion that stops the test, since the next line indexes the vector.
        ASSERT_EQ(port.written.size(), 2u);
        EXPECT_EQ(port.written[0], "$GPAPA,A,A,1.23,R,N,V,V,045,M,0001\r\n");
    }
}

TEST_F(AutopilotStep, IntervalZeroSendsOneSentenceATick) {
    navcore::AutoPUpd = 0;
    navcore::AutoPMsg = 2;
    // A refresh at every mouse move: a hundred a tick.
    for (int tick = 0; tick < 3; ++tick) {
        for (int i = 0; i < 100; ++i)
            Step();
        Ticks(1);
    }
    EXPECT_EQ(port.written.size(), 3u);
}

TEST_F(AutopilotStep, IntervalOf65535NeverSends) {
    navcore::AutoPUpd = 65535;
    navcore::AutoPMsg = 2;
    // A 16-bit difference is at most 65535 and so cannot exceed the setting. The loop takes it
    // through all its values and once past the wrap back to zero.
    for (int i = 0; i < 65537; ++i) {
        Step();
        Ticks(1);
    }
    EXPECT_TRUE(port.written.empty());
}

TEST_F(AutopilotStep, OtherMessageNumbersSendNothingAndRestartTheInterval) {
    navcore::AutoPUpd = 5;
    // Message 1 selects APA and 2 selects APB. These are numbers on either side of that range.
    for (uint16_t msg : {uint16_t{0}, uint16_t{3}, uint16_t{20}, uint16_t{65535}}) {
        navcore::AutoPMsg = msg;
        Ticks(6);
        EXPECT_EQ(Step(), TPilotStep::Silent) << msg;
        EXPECT_EQ(plotter::LastPilotTick, navcore::SecTimer.Count()) << msg;
    }
    EXPECT_TRUE(port.written.empty());
}

TEST_F(AutopilotStep, SentenceThatDoesNotFitWholeWaitsForRoom) {
    navcore::AutoPUpd = 0;
    navcore::AutoPMsg = 2;
    const std::string apb = "$GPAPB,A,A,1.23,R,N,V,V,045,M,0001,048,M,048,M*3B\r\n";
    Ticks(1);
    // One byte short, counting the line end, is already too little. The step writes nothing and
    // leaves LastPilotTick alone, so the sentence stays due.
    port.room = static_cast<int32_t>(apb.size()) - 1;
    EXPECT_EQ(Step(), TPilotStep::Full);
    EXPECT_TRUE(port.written.empty());
    EXPECT_EQ(plotter::LastPilotTick, 0);
    port.room = 0;
    EXPECT_EQ(Step(), TPilotStep::Full);
    // An exact fit is enough, and it goes out without a further tick.
    port.room = static_cast<int32_t>(apb.size());
    EXPECT_EQ(Step(), TPilotStep::Sent);
    ASSERT_EQ(port.written.size(), 1u);
    EXPECT_EQ(port.written[0], apb);
}

TEST_F(AutopilotStep, WithoutAnOpenPortTheSentenceIsLostAndTheIntervalGoesOn) {
    navcore::AutoPUpd = 3;
    navcore::AutoPMsg = 2;
    Ticks(4);
    // Unlike a room of 0, which makes the sentence wait, -1 drops it and sets LastPilotTick as a
    // sent one would.
    port.room = -1;
    EXPECT_EQ(Step(), TPilotStep::Lost);
    EXPECT_EQ(plotter::LastPilotTick, 4);
    Ticks(4);
    // A null port is handled like a closed one, so callers may pass it.
    EXPECT_EQ(plotter::AutopilotStep(true, true, status, nullptr), TPilotStep::Lost);
    EXPECT_EQ(plotter::LastPilotTick, 8);
    EXPECT_TRUE(port.written.empty());
}

}  // namespace
