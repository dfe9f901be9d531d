/*
 * Reads back the sample charts, chart register, settings and NMEA log that MakeSampleData writes
 * and checks them against the generator's own SampleCharts, SailTrack and LandField. The fixture
 * makes the data once for its suite and loads the core's globals anew before each test, so its
 * tests share one directory and must leave it unchanged. Positions are whole thousandths of a
 * minute, and 1000 of them in latitude make a nautical mile. The bitmap tests go from header
 * fields to pixels to geography; the log tests go from the form of a sentence through ParseRmc to
 * the boat's motion and the choice of chart. Three tests stand outside the fixture and need none
 * of its loaded globals.
 */
#include "tools/mkcharts/MkCharts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "navcore/Nmea.h"
#include "navcore/Settings.h"
#include "navcore/WorldConvert.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace mkcharts {
namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers that index the
// result check its size first.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins n bytes, at most 4, lowest byte first: 10 27 00 00 (hex) gives 0x2710 = 10000. The index
// is not checked, so the caller makes sure that b reaches at + n.
uint32_t LE(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint32_t(b[at + i]) << (8 * i);
    return v;
}

// mkdtemp replaces the six X in tmpl's own buffer, so tmpl holds the real path afterwards. An
// empty string means failure, and callers assert on it before they build paths from it.
std::string MakeTempDir(const char* name) {
    std::string tmpl = std::string("/tmp/") + name + "-XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// The sample data made once into a temporary directory, with the core's globals pointed at it
// as the plotter would have them (KELVANE_HOME on the directory).
class SampleDataTest : public ::testing::Test {
  protected:
    // A failed ASSERT only leaves this function. made_ then stays false, and SetUp stops on it.
    static void SetUpTestSuite() {
        dir_ = MakeTempDir("kv-sample");
        ASSERT_FALSE(dir_.empty());
        std::string error;
        made_ = MakeSampleData(dir_, false, error);
        ASSERT_TRUE(made_) << error;
    }
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The environment variable has to be set before the load, which finds the sample directory
    // through it.
    void SetUp() override {
        ASSERT_TRUE(made_);
        navcore::ResetGlobals();
        setenv("KELVANE_HOME", dir_.c_str(), 1);
        navcore::LoadSettingsAndCharts();
    }
    // Undoes SetUp, so that neither the variable nor the loaded register reaches a test of another
    // suite in the same process.
    void TearDown() override {
        unsetenv("KELVANE_HOME");
        navcore::ResetGlobals();
    }
    // ChartDir is kept in its backslash form, so the joined name has to pass through ResolvePath
    // before a file can be opened with it.
    static std::string ChartPath(const ChartSheet& s) {
        return platform::ResolvePath(navcore::ChartDir + s.FileName);
    }
    // View and norm sizes are both the bitmap's size, so a point of the view is a pixel of the
    // image. The spans run from top left to bottom right: on a north-up chart LatSpan is negative
    // and LongSpan positive. The sizes must fit int16_t, that is at most 32767.
    static navcore::TWorldConvert ConvertFor(const ChartSheet& s) {
        navcore::TWorldConvert w;
        w.LatTop = s.TLLat;
        w.LongLeft = s.TLLong;
        w.LatSpan = s.BRLat - s.TLLat;
        w.LongSpan = s.BRLong - s.TLLong;
        w.ViewWidth = w.NormWidth = static_cast<int16_t>(s.Width);
        w.ViewHeight = w.NormHeight = static_cast<int16_t>(s.Height);
        return w;
    }
    static std::vector<std::string> LogLines() {
        std::ifstream in(dir_ + "/SAIL.NMEA", std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);  // each keeps its CR
        return lines;
    }
    // Static, because gtest builds a new fixture object for each test while the directory has to
    // outlive them all.
    static inline std::string dir_;
    static inline bool made_ = false;
};

// ---------------------------------------------------------------------------------------------
// Register and settings

TEST_F(SampleDataTest, TheRegisterListsEveryChartWithItsCorners) {
    const std::vector<ChartSheet> specs = SampleCharts(false);
    EXPECT_TRUE(navcore::ChartRegSkipped.empty());
    // Fatal, since the loop indexes ChartRegList by the position in specs. The register therefore
    // has to keep the generator's order as well as its count.
    ASSERT_EQ(navcore::ChartRegCount(), static_cast<int32_t>(specs.size()));
    for (size_t i = 0; i < specs.size(); ++i) {
        const navcore::TChartEntry& e = navcore::ChartRegList[i];
        const ChartSheet& s = specs[i];
        EXPECT_EQ(e.Name.str(), s.Name);
        EXPECT_EQ(e.FileName.str(), s.FileName);
        EXPECT_EQ(e.Scale, s.Scale) << s.Name;
        EXPECT_EQ(e.TLLat, s.TLLat) << s.Name;
        EXPECT_EQ(e.TLLong, s.TLLong) << s.Name;
        EXPECT_EQ(e.BRLat, s.BRLat) << s.Name;
        EXPECT_EQ(e.BRLong, s.BRLong) << s.Name;
        EXPECT_GT(e.TLLat, e.BRLat) << s.Name << " is north-up";
        EXPECT_LT(e.TLLong, e.BRLong) << s.Name;
    }
}

TEST_F(SampleDataTest, TheChartsOverlapAndSpanTheScalesAndDepths) {
    const std::vector<ChartSheet> specs = SampleCharts(false);
    std::set<int32_t> bits;
    int32_t smallest = INT32_MAX, largest = 0;
    for (const ChartSheet& s : specs) {
        bits.insert(s.Bits);
        smallest = std::min(smallest, s.Scale);
        largest = std::max(largest, s.Scale);
        bool overlaps = false;
        // Two sheets overlap when each one's top lies north of the other's bottom and each one's
        // left lies west of the other's right. The comparisons are strict, so sheets that merely
        // share an edge do not count, and the address test keeps a sheet from matching itself.
        for (const ChartSheet& o : specs)
            if (&o != &s && s.TLLat > o.BRLat && o.TLLat > s.BRLat && s.TLLong < o.BRLong &&
                o.TLLong < s.BRLong)
                overlaps = true;
        EXPECT_TRUE(overlaps) << s.Name;
    }
    EXPECT_EQ(smallest, 25000);
    EXPECT_EQ(largest, 200000);
    // Comparing whole sets demands that both depths occur and that no third one does.
    EXPECT_EQ(bits, (std::set<int32_t>{8, 24}));
}

TEST_F(SampleDataTest, TheSettingsPointAtTheChartsAndTraces) {
    EXPECT_EQ(navcore::ChartDir, navcore::ProgDir + ".\\CHARTS\\");
    EXPECT_EQ(navcore::ComPort, 1);
    EXPECT_TRUE(navcore::ShowTrace);
    EXPECT_TRUE(navcore::AutoScrollOn);
    EXPECT_GT(navcore::TraceTime, 0);
    EXPECT_TRUE(fs::is_directory(platform::ResolvePath(navcore::TraceDir)));
    EXPECT_TRUE(fs::is_directory(platform::ResolvePath(navcore::RouteDir)));
}

// ---------------------------------------------------------------------------------------------
// The bitmaps

TEST_F(SampleDataTest, EachChartIsAnUncompressedBmpOfItsSizeAndDepth) {
    for (const ChartSheet& s : SampleCharts(false)) {
        const std::string path = ChartPath(s);
        const std::vector<uint8_t> b = FileBytes(path);
        // 54 bytes are the 14-byte file header and the 40-byte info header. The fixed offsets read
        // below lie within them, so a shorter file has to stop the test here.
        ASSERT_GE(b.size(), 54u) << path;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(LE(b, 2, 4), b.size()) << s.Name << ": file size field";
        EXPECT_EQ(static_cast<int32_t>(LE(b, 18, 4)), s.Width) << s.Name;
        // A positive height means that the rows are stored from the bottom up. A top-down file
        // would hold a negative height, which the cast to int32_t brings out.
        EXPECT_EQ(static_cast<int32_t>(LE(b, 22, 4)), s.Height) << s.Name << " (bottom-up)";
        EXPECT_EQ(LE(b, 28, 2), static_cast<uint32_t>(s.Bits)) << s.Name;
        EXPECT_EQ(LE(b, 30, 4), 0u) << s.Name << ": uncompressed";
        // BMP rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits take 30 bytes, and
        // (30 + 3) / 4 * 4 = 32.
        const uint32_t stride = (uint32_t(s.Width) * s.Bits / 8 + 3) / 4 * 4;
        // The field at offset 10 tells where the pixels start, so what follows must be exactly
        // Height padded rows, with nothing missing or trailing.
        EXPECT_EQ(b.size() - LE(b, 10, 4), stride * uint32_t(s.Height)) << s.Name;

        // A second reading by an independent decoder, so that the file is checked by more than the
        // offsets above.
        QImageReader reader(QString::fromStdString(path));
        EXPECT_EQ(reader.format(), "bmp");
        EXPECT_EQ(reader.size(), QSize(s.Width, s.Height)) << s.Name;
        const QImage img = reader.read();
        ASSERT_FALSE(img.isNull()) << s.Name << ": " << reader.errorString().toStdString();
        if (s.Bits == 8)
            EXPECT_EQ(img.format(), QImage::Format_Indexed8) << s.Name;
        else
            EXPECT_EQ(img.depth(), 32) << s.Name;  // Qt decodes 24-bit files to 32-bit pixels
    }
}

TEST_F(SampleDataTest, TheStatedScaleMatchesThePixelsOfAMile) {
    // The large sheet can be included although the fixture does not write it, as only the sheet's
    // figures are used and no file is opened.
    for (const ChartSheet& s : SampleCharts(true)) {
        // 0.4 mm a pixel: a mile of latitude is 1852 m / (scale * 0.4 mm) pixels.
        const double want = 1852.0e3 / (s.Scale * 0.4);
        // A minute of latitude is a nautical mile, so dividing the span by 1000 gives miles. At
        // 1:25000 a pixel covers 10000 mm, and 1852000 / 10000 = 185.2 pixels are wanted for a
        // mile.
        const double got = s.Height / ((s.TLLat - s.BRLat) / 1000.0);
        EXPECT_NEAR(got, want, want * 0.01) << s.Name;
        // North-up and linear in longitude: a mile across is a mile down at mid-latitude.
        const double midLat = (s.TLLat + s.BRLat) / 2.0 / 60000.0 * navcore::kPi / 180.0;
        // A minute of longitude shrinks with the cosine of the latitude; at 60 degrees it is half
        // a mile. Without the factor the chart would seem to have too few pixels to the mile
        // across.
        const double across = s.Width / ((s.BRLong - s.TLLong) / 1000.0 * std::cos(midLat));
        EXPECT_NEAR(across, want, want * 0.01) << s.Name;
    }
}

TEST(SampleChartsTest, TheLargeChartIsOnlyMadeOnRequest) {
    const std::vector<ChartSheet> normal = SampleCharts(false), large = SampleCharts(true);
    EXPECT_EQ(large.size(), normal.size() + 1);
    for (const ChartSheet& s : normal)
        EXPECT_LT(int64_t(s.Width) * s.Height, 4'000'000) << s.Name;
    // Relies on the extra sheet being added at the end of the list.
    const ChartSheet& big = large.back();
    EXPECT_EQ(big.Width, 10000);
    EXPECT_EQ(big.Height, 8000);
    EXPECT_EQ(big.Bits, 8);
}

// The coast on every chart lies where the land field puts it, read through the plotter's
// georeference of the registered corners: a wrong corner or a flipped image shifts it.
TEST_F(SampleDataTest, EveryChartShowsTheSameCoastAtItsRegisteredPositions) {
    for (const ChartSheet& s : SampleCharts(false)) {
        const QImage img =
            QImage(QString::fromStdString(ChartPath(s))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(img.isNull()) << s.Name;
        const navcore::TWorldConvert w = ConvertFor(s);
        int checked = 0, agree = 0, land = 0;
        // Samples the centres of a 60 by 60 grid, 3600 points. On a sheet 1200 pixels wide x runs
        // from 10 to 1190, so the points stay inside the image.
        for (int gy = 0; gy < 60; ++gy)
            for (int gx = 0; gx < 60; ++gx) {
                const int16_t x = static_cast<int16_t>(s.Width * (gx + 0.5) / 60);
                const int16_t y = static_cast<int16_t>(s.Height * (gy + 0.5) / 60);
                const navcore::TLatLon pos = w.PointToPos({x, y});
                const double f = LandField(pos.Lat, pos.Lon, 0.5);
                if (std::fabs(f) < 0.25) continue;  // near the coast the detail decides
                const QRgb c = img.pixel(x, y);
                const int r = qRed(c), b = qBlue(c);
                // Land is drawn with more red than blue and sea with more blue than red. A pixel
                // whose two values are within 40 of each other is neither, and is left out of the
                // count.
                if (std::abs(r - b) < 40) continue;  // grid, labels, frame
                ++checked;
                const bool isLand = r > b;
                land += isLand;
                agree += isLand == (f > 0);
            }
        // Guards the share below: with few points left after the two skips, 98 of 100 would prove
        // little.
        EXPECT_GT(checked, 1000) << s.Name;
        EXPECT_GE(agree, checked * 98 / 100) << s.Name << ": " << agree << " of " << checked;
        EXPECT_GT(land, 0) << s.Name << " shows no land";
        EXPECT_LT(land, checked) << s.Name << " shows no sea";
    }
}

TEST_F(SampleDataTest, TheTrackStaysAtSeaOnEveryChart) {
    const std::vector<TrackFix> track = SailTrack();
    for (const ChartSheet& s : SampleCharts(false)) {
        const QImage img =
            QImage(QString::fromStdString(ChartPath(s))).convertToFormat(QImage::Format_RGB32);
        const navcore::TWorldConvert w = ConvertFor(s);
        int onChart = 0;
        // Every tenth fix is enough to follow the track. Its minutes are scaled by 1000 and
        // rounded to the units of TLatLon.
        for (size_t i = 0; i < track.size(); i += 10) {
            const navcore::TLatLon pos{static_cast<int32_t>(std::lround(track[i].LatMin * 1000)),
                                       static_cast<int32_t>(std::lround(track[i].LonMin * 1000))};
            const navcore::TPoint p = w.PosToPoint(pos);
            // The track is longer than some sheets show, so fixes outside the image are passed
            // over; the count after the loop makes sure that some were tested.
            if (p.X < 0 || p.Y < 0 || p.X >= s.Width || p.Y >= s.Height) continue;
            ++onChart;
            const QRgb c = img.pixel(p.X, p.Y);
            EXPECT_FALSE(qRed(c) > qBlue(c) + 40)
                << s.Name << " shows land under the boat at t=" << track[i].TimeSec;
        }
        EXPECT_GT(onChart, 0) << s.Name << ": the track does not cross it";
    }
}

// ---------------------------------------------------------------------------------------------
// The NMEA log

struct Rmc {
    // Days, with the time as a fraction: ParseRmc adds the date to the time of day, and a
    // difference times 86400 gives seconds.
    base::TDateTime Time = 0;
    navcore::TLatLon Pos;
    // Knots and degrees. Users convert the course to radians themselves.
    double Speed = 0, CourseDeg = 0;
};

// NextField moves the 1-based position at past the field it returns, so the calls have to stand in
// the order of the sentence. The checksum is cut off first to keep it out of the last field. Only
// EXPECT can be used here, as a fatal ASSERT needs a function returning void.
Rmc ParseRmc(const std::string& line) {
    const std::string s = line.substr(0, line.find('*'));
    int16_t at = 1;
    Rmc r;
    EXPECT_EQ(navcore::NextField(s, at), "$GPRMC");
    r.Time = navcore::ParseTime(navcore::NextField(s, at));
    EXPECT_EQ(navcore::NextField(s, at), "A") << line;
    // Declarators of one declaration are evaluated from left to right, so the value is read before
    // its hemisphere letter. As arguments of a single call the two reads would have no fixed
    // order.
    const std::string lat = navcore::NextField(s, at), ns = navcore::NextField(s, at);
    const std::string lon = navcore::NextField(s, at), ew = navcore::NextField(s, at);
    r.Pos = {navcore::ParseLat(lat, ns), navcore::ParseLon(lon, ew)};
    r.Speed = std::stod(navcore::NextField(s, at));
    r.CourseDeg = std::stod(navcore::NextField(s, at));
    // The date comes after speed and course in the sentence, so Time is complete only now.
    r.Time += navcore::ParseDate(navcore::NextField(s, at));
    return r;
}

TEST_F(SampleDataTest, EveryLineIsAChecksummedSentenceOfAtMost82Characters) {
    const std::vector<std::string> lines = LogLines();
    ASSERT_GT(lines.size(), 3600u);
    for (const std::string& l : lines) {
        // Keeps l.size() - 4 below from wrapping round on a very short line.
        ASSERT_GE(l.size(), 5u);
        EXPECT_EQ(l.back(), '\r') << "CR LF ends " << l;
        // The added 1 is the LF that getline took off; the limit of 82 counts both CR and LF.
        EXPECT_LE(l.size() + 1, 82u) << l;
        EXPECT_EQ(l[0], '$') << l;
        const size_t star = l.find('*');
        // The line ends in the star, two hex digits and the CR, which puts the star fourth from
        // the end. As find gives the first star, an earlier one would fail too.
        ASSERT_EQ(star, l.size() - 4) << l;
        EXPECT_EQ(std::stoi(l.substr(star + 1, 2), nullptr, 16), navcore::NmeaChecksum(l)) << l;
    }
}

TEST_F(SampleDataTest, RmcComesOnceASecondWithGgaAndGsvBetween) {
    const std::vector<std::string> lines = LogLines();
    // gga and gsv count the sentences since the last RMC and are zeroed at each RMC; rmcs and
    // gsvGroups run over the whole log.
    int gga = 0, gsv = 0, rmcs = 0, gsvGroups = 0;
    base::TDateTime last = 0;
    for (const std::string& l : lines) {
        const std::string name = l.substr(0, 6);
        if (name == "$GPGGA") {
            ++gga;
        } else if (name == "$GPGSV") {
            ++gsv;
        } else if (name == "$GPRMC") {
            EXPECT_EQ(gga, 1) << "one GGA before RMC " << rmcs;
            EXPECT_TRUE(gsv == 0 || gsv == 3) << "GSV in groups of three, RMC " << rmcs;
            gsvGroups += gsv == 3;
            const Rmc r = ParseRmc(l);
            if (rmcs > 0) {
                EXPECT_NEAR((r.Time - last) * 86400.0, 1.0, 1e-3) << l;
            }
            last = r.Time;
            gga = gsv = 0;
            ++rmcs;
        } else {
            ADD_FAILURE() << "unexpected sentence " << l;
        }
    }
    EXPECT_GT(rmcs, 3600);
    // Rounds rmcs / 5 up, the number of groups when one comes with the first RMC and then with
    // every fifth: 3601 RMC need 721.
    EXPECT_EQ(gsvGroups, (rmcs + 4) / 5);
}

TEST_F(SampleDataTest, TheBoatSailsAtAboutSixKnotsAlongItsCourse) {
    std::vector<Rmc> fixes;
    for (const std::string& l : LogLines())
        if (l.rfind("$GPRMC", 0) == 0) fixes.push_back(ParseRmc(l));
    ASSERT_GT(fixes.size(), 100u);
    EXPECT_EQ(fixes.front().Time, base::EncodeDate(2024, 6, 15) + base::EncodeTime(9, 0, 0, 0));
    double turned = 0, speedSum = 0;
    int underWay = 0;
    for (size_t i = 1; i < fixes.size(); ++i) {
        const Rmc &a = fixes[i - 1], &b = fixes[i];
        // A speed limit for each fix, apart from the mean taken below over the fixes of 5 knots
        // and more.
        EXPECT_LE(b.Speed, 7.0);
        // The distance run in a second at the speed of the earlier fix, thousandths of a mile
        // (positions are read in whole thousandths of a minute).
        EXPECT_NEAR(navcore::BearingDistance(a.Pos, b.Pos).Distance, a.Speed * 1000 / 3600, 2.0)
            << "fix " << i;
        if (a.Speed >= 5.0) {
            ++underWay;
            speedSum += a.Speed;
        }
        // remainder gives the shorter way round: from 359 to 1 degree the plain difference is
        // -358, but the turn counts as 2.
        turned += std::fabs(std::remainder(b.CourseDeg - a.CourseDeg, 360.0));
    }
    EXPECT_GT(underWay, static_cast<int>(fixes.size()) * 9 / 10);
    EXPECT_NEAR(speedSum / underWay, 6.0, 0.3);
    EXPECT_GT(turned, 90.0);
    // Over half a minute the fixes follow the courses and speeds they report.
    for (size_t k = 0; k + 30 < fixes.size(); k += 30) {
        double lat = fixes[k].Pos.Lat, lon = fixes[k].Pos.Lon;
        for (size_t i = k; i < k + 30; ++i) {
            const double run = fixes[i].Speed * 1000 / 3600,
                         c = navcore::DegToRad(fixes[i].CourseDeg);
            lat += run * std::cos(c);
            // Miles run east become more minutes of longitude the farther the boat is from the
            // equator, hence the division by the cosine.
            lon += run * std::sin(c) / std::cos(navcore::LatToRad(static_cast<int32_t>(lat)));
        }
        EXPECT_NEAR(lat, fixes[k + 30].Pos.Lat, 3.0) << "fixes " << k << " to " << k + 30;
        EXPECT_NEAR(lon, fixes[k + 30].Pos.Lon, 4.0) << "fixes " << k << " to " << k + 30;
    }
    EXPECT_EQ(fixes.back().Speed, 0.0) << "the boat ends at her berth";
}

// The plotter's automatic chart choice along the track: from the approaches down to the harbour.
TEST_F(SampleDataTest, TheTrackCrossesFromChartToChart) {
    // Handed to FindBestChart again at each fix, so the choice is made with the chart in use
    // known, as when sailing.
    navcore::TChartEntry current;
    std::vector<std::string> shown;
    for (const std::string& l : LogLines()) {
        if (l.rfind("$GPRMC", 0) != 0) continue;
        const Rmc r = ParseRmc(l);
        navcore::TBoatData boat;
        boat.Lat = r.Pos.Lat;
        boat.Lon = r.Pos.Lon;
        boat.Speed = r.Speed;
        boat.Course = navcore::DegToRad(r.CourseDeg);
        // A name is noted only when the call returns true; InsideChart below then tests the chart
        // in use after the choice.
        if (navcore::FindBestChart(boat, current)) shown.push_back(current.Name.str());
        EXPECT_TRUE(navcore::InsideChart(boat, current)) << "no chart under the boat at " << l;
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Skarn Approaches");
    EXPECT_EQ(shown.back(), "Skarn Harbour");
    // The set drops repeats, so going back to an earlier chart does not count as another one.
    EXPECT_GE(std::set<std::string>(shown.begin(), shown.end()).size(), 3u);
}

TEST_F(SampleDataTest, TheDataIsTheSameEveryTime) {
    // A second directory with another name, so equal bytes also show that the output does not
    // depend on where it is written.
    const std::string again = MakeTempDir("kv-sample2");
    ASSERT_FALSE(again.empty());
    std::string error;
    ASSERT_TRUE(MakeSampleData(again, false, error)) << error;
    for (const char* f :
         {"KELCHART.DIR", "KELVANE.INI", "SAIL.NMEA", "CHARTS/HARBOUR.BMP", "CHARTS/APPROACH.BMP"})
        EXPECT_TRUE(FileBytes(dir_ + "/" + f) == FileBytes(again + "/" + f)) << f;
    std::error_code ec;
    fs::remove_all(again, ec);
}

TEST(SampleDataFailureTest, AnOutputDirectoryThatCannotBeMadeIsReported) {
    const std::string dir = MakeTempDir("kv-sample-bad");
    ASSERT_FALSE(dir.empty());
    // The unnamed stream closes the file at the end of the statement. A directory below a regular
    // file cannot be made even by root, whom mere permissions would not stop.
    std::ofstream(dir + "/FILE") << "x";
    std::string error;
    EXPECT_FALSE(MakeSampleData(dir + "/FILE/OUT", false, error));
    EXPECT_NE(error.find("FILE/OUT"), std::string::npos) << error;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace mkcharts

namespace mkcharts {
namespace {

// The survey sheet for the benchmarks: registered, 10,000 x 8,000 pixels of 8 bits.
TEST(LargeSampleDataTest, TheSurveySheetIsWrittenAndRegistered) {
    const std::string dir = MakeTempDir("kv-sample-large");
    ASSERT_FALSE(dir.empty());
    std::string error;
    ASSERT_TRUE(MakeSampleData(dir, true, error)) << error;
    // Reads just the headers of a file of 80 million pixels. The vector starts zeroed, so a
    // missing or short file fails the size checks below.
    const std::vector<uint8_t> head = [&] {
        std::ifstream in(dir + "/CHARTS/SURVEY.BMP", std::ios::binary);
        std::vector<uint8_t> b(54);
        in.read(reinterpret_cast<char*>(b.data()), 54);
        return b;
    }();
    EXPECT_EQ(LE(head, 18, 4), 10000u);
    EXPECT_EQ(LE(head, 22, 4), 8000u);
    EXPECT_EQ(LE(head, 28, 2), 8u);
    // A row of 10000 bytes is already a multiple of 4, so there is no padding to add to the pixel
    // bytes.
    EXPECT_EQ(fs::file_size(dir + "/CHARTS/SURVEY.BMP"), LE(head, 10, 4) + 10000ull * 8000);
    QImageReader reader(QString::fromStdString(dir + "/CHARTS/SURVEY.BMP"));
    EXPECT_EQ(reader.size(), QSize(10000, 8000));

    navcore::ResetGlobals();
    // Loads the register straight from its file, without KELVANE_HOME or the settings.
    navcore::ChartRegFileName = dir + "/KELCHART.DIR";
    navcore::LoadChartRegister();
    // The ordinary sheets and the survey sheet. Fatal, because back() needs a register that is not
    // empty.
    ASSERT_EQ(navcore::ChartRegCount(), 5);
    EXPECT_EQ(navcore::ChartRegList.back().FileName.str(), "SURVEY.BMP");
    navcore::ResetGlobals();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace mkcharts
