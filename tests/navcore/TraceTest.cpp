/*
 * Runs a trace recorder against real files in a temporary directory and a small chart image, then
 * checks the bytes written, the pixels drawn and the messages given. A shared fixture resets the
 * globals and supplies the date, the canvas, the converter and a hook on the error box; tests tick
 * the second timer by hand instead of waiting. A typical test calls StartTrace or ShowOldTrace,
 * ticks, passes fixes to AddFix and reads the file back with the record decoder. The settings and
 * the timer are globals, so the fixture's set-up and tear-down keep one test from leaking into the
 * next.
 */
#include "navcore/Trace.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Unblocked.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "navcore/Prompts.h"
#include "navcore/WorldConvert.h"
#include "widgets/Canvas.h"
#include "widgets/Controls.h"

namespace fs = std::filesystem;

namespace navcore {
namespace {

// The chart image and its canvas need the application object.
class QtEnvironment : public ::testing::Environment {
  public:
    // An application object that exists already is used as it is. The last argument 0 of setenv
    // keeps a QT_QPA_PLATFORM given from outside, so offscreen is only the default.
    void SetUp() override {
        if (QCoreApplication::instance() != nullptr) return;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

  private:
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // members. app_ is declared after them and is therefore destroyed first.
    int argc_ = 1;
    char name_[16] = "test_navcore";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};
// Googletest takes ownership of the environment and deletes it. Registration happens during static
// initialisation, before the tests are run; the pointer itself is not used again.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const base::TDateTime kDay = base::EncodeDate(1997, 3, 5);
constexpr widgets::TColor kRed = widgets::RGBColor(255, 0, 0);

// Builds a fix from a course in degrees, stored in radians, and a speed in knots. A test that
// needs an exact number of radians sets Course afterwards.
TBoatData Fix(int32_t lat, int32_t lon, long double courseDeg, long double speedKnots,
              base::TDateTime time = 0) {
    TBoatData b;
    b.Lat = lat;
    b.Lon = lon;
    b.Course = DegToRad(courseDeg);
    b.Speed = speedKnots;
    b.FixTime = time;
    return b;
}

// A file that is missing or cannot be read gives an empty vector, the same as an empty file, so
// tests that care about the difference ask fs::exists as well.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> PointBytes(const std::vector<TTracePoint>& points) {
    std::vector<uint8_t> bytes;
    for (const TTracePoint& p : points) {
        const TTraceRecord rec = EncodeTracePoint(p);
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    return bytes;
}

// The course is in radians here, unlike in Fix; FixTime keeps its default.
TTracePoint Point(int32_t lat, int32_t lon, long double course = 0, long double speed = 0) {
    TTracePoint p;
    p.Lat = lat;
    p.Lon = lon;
    p.Course = course;
    p.Speed = speed;
    return p;
}

// Hex dump, 16 bytes a line, with "!" before each line where the two dumps differ.
std::string HexDiff(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    std::ostringstream out;
    // The loop runs to the longer dump's length. Past the end of the shorter one line() returns an
    // empty string, so surplus bytes are marked as a difference too.
    const size_t n = std::max(got.size(), want.size());
    auto line = [](const std::vector<uint8_t>& b, size_t from) {
        std::string s;
        char hex[4];
        for (size_t i = from; i < from + 16 && i < b.size(); ++i) {
            std::snprintf(hex, sizeof hex, "%02x ", b[i]);
            s += hex;
        }
        return s;
    };
    out << "sizes: got " << got.size() << ", want " << want.size() << "\n";
    for (size_t at = 0; at < n; at += 16) {
        const std::string g = line(got, at), w = line(want, at);
        char off[24];
        std::snprintf(off, sizeof off, "%04zx", at);
        out << (g == w ? "  " : "! ") << off << " got  " << g << "\n";
        if (g != w) out << "  " << off << " want " << w << "\n";
    }
    return out.str();
}

// A recorder on a temporary data directory, with the filter's defaults, a date of our choice and
// the error box observed. The chart: 50°N 0° to 49°N 2°E on an image of 200 x 100 pixels, so one
// pixel is 600 units either way.
class TraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // ResetGlobals comes first, so that it cannot wipe out the settings made below.
        ResetGlobals();
        char tmpl[] = "/tmp/kv-trace-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directory(dir_ + "/TRACES");
        TraceDir = dir_ + "/TRACES/";
        // With 60000 units to a degree, 500 units of latitude are half a minute, or 0.5 nautical
        // miles. TraceTime counts ticks of SecTimer, and TraceCompDev is in radians.
        TraceTime = 60;
        TraceDistance = 500;
        TraceCompDev = DegToRad(5);
        today_ = kDay;
        // The recorder asks this function for the date, so a test passes midnight by changing
        // today_.
        trace_.Today = [this] { return today_; };
        // errors_ is filled before onError_ runs, so code run from there acts while the box is, in
        // effect, still open.
        SetPromptHooks({nullptr, [this](const std::string& caption, const std::string& text) {
                            errors_.push_back(caption + ": " + text);
                            if (onError_) onError_();
                        }});

        image_ = std::make_unique<widgets::TImage>();
        QImage white(200, 100, QImage::Format_RGB32);
        white.fill(Qt::white);
        image_->Picture().Assign(white);
        convert_.LatTop = 3000000;
        convert_.LongLeft = 0;
        // LatSpan is negative because latitude falls as y grows: 30000 units south of the top edge
        // is pixel row 50.
        convert_.LatSpan = -60000;
        convert_.LongSpan = 120000;
        convert_.ViewWidth = 200;
        convert_.ViewHeight = 100;
        // The recorder gets pointers, not copies, so a test can still change convert_ or
        // chartLoaded_ after set-up.
        trace_.ChartCanvas = &image_->Canvas();
        trace_.WorldConvert = &convert_;
        trace_.ChartLoaded = &chartLoaded_;
    }
    // The trace is stopped first, while the directory, the canvas and the converter still exist.
    // The hook has captured this and must go before the fixture does.
    void TearDown() override {
        trace_.StopTrace();
        SetPromptHooks({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
        ResetGlobals();
    }

    void Tick(int n) {
        for (int i = 0; i < n; ++i)
            SecTimer.Tick();
    }
    // Uses TraceDir as it is now; a test that has changed TraceDir must spell out the path of
    // files made earlier.
    std::string PathOf(base::TDateTime day) const { return TraceDir + TraceStem(day) + ".TRC"; }
    std::vector<TTracePoint> PointsIn(const std::string& path) const {
        const std::vector<uint8_t> bytes = FileBytes(path);
        std::vector<TTracePoint> points;
        // Only whole records are decoded: 45 bytes hold one record of 30, and the 15 bytes left
        // over are passed over.
        for (size_t at = 0; at + kTraceRecordSize <= bytes.size(); at += kTraceRecordSize)
            points.push_back(DecodeTracePoint(bytes.data() + at));
        return points;
    }
    widgets::TColor PixelAt(TLatLon pos) {
        const TPoint p = convert_.PosToPoint(pos);
        return image_->Canvas().Pixels(p.X, p.Y);
    }
    int RedPixels() {
        const QImage& img = image_->Picture().Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == 0xFF0000) ++n;
        return n;
    }

    std::string dir_;
    base::TDateTime today_ = 0;
    TTrace trace_;
    std::vector<std::string> errors_;
    std::function<void()> onError_;
    std::unique_ptr<widgets::TImage> image_;
    TWorldConvert convert_;
    bool chartLoaded_ = true;
};

// ---------------------------------------------------------------------------------------------
// The recording filter

struct FilterCase {
    // Also becomes the test's name, so no two cases may have the same text, even after the
    // replacement of punctuation.
    const char* what;
    TTracePoint last;  // the last point written (position, course in degrees, speed)
    int ticks;         // ticks after it
    TBoatData fix;
    long double compDevDeg;
    int32_t distance;
    bool written;
};

const TLatLon kAt{2990000, 30000};

// Puts the last point at kAt with the course turned into radians, as LastPoint holds it.
TTracePoint Last(long double courseDeg, long double speed) {
    return Point(kAt.Lat, kAt.Lon, DegToRad(courseDeg), speed);
}

// TraceTest is a ::testing::Test already, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TraceFilterTest : public TraceTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(TraceFilterTest, WritesOnlyTurnsAndStops) {
    const FilterCase& c = GetParam();
    TraceCompDev = DegToRad(c.compDevDeg);
    TraceDistance = c.distance;
    trace_.StartTrace();
    ASSERT_TRUE(trace_.Active);
    // Set after StartTrace, which clears the last speed; in the other order the stop cases would
    // have no speed to stop from.
    trace_.LastPoint = c.last;
    Tick(c.ticks);
    trace_.AddFix(c.fix);

    const std::vector<TTracePoint> points = PointsIn(PathOf(kDay));
    // A fix that is filtered out must leave LastPoint alone too, or a slow turn made of small
    // steps would never add up to TraceCompDev.
    if (!c.written) {
        EXPECT_TRUE(points.empty()) << c.what;
        EXPECT_EQ(trace_.LastPoint.Position(), c.last.Position()) << c.what;
        return;
    }
    ASSERT_EQ(points.size(), 1u) << c.what;
    EXPECT_EQ(points[0].Position(), c.fix.Position()) << c.what;
    EXPECT_EQ(points[0].Course.Value(), c.fix.Course.Value()) << c.what;
    EXPECT_EQ(points[0].Speed.Value(), c.fix.Speed.Value()) << c.what;
    EXPECT_EQ(trace_.LastPoint.Position(), c.fix.Position()) << c.what;
    EXPECT_EQ(trace_.LastTick, SecTimer.Count()) << c.what;
}

// A turn needs all three limits reached: after 60 ticks, 500 units away, 10 degrees against a
// limit of 5 is written, while 59 ticks or 499 units is not. The limits are inclusive, as the case
// with 0 everywhere shows. Course differences go the short way round, so 0 to 350 is 10 and 358 to
// 2 is 4; none can exceed 180, and a limit of 181 switches turns off. A stop needs TraceTime and a
// last speed above 1 knot, but neither distance nor a change of course.
INSTANTIATE_TEST_SUITE_P(
    Cases, TraceFilterTest,
    ::testing::Values(FilterCase{"straight at 6 knots", Last(90, 6), 60,
                                 Fix(kAt.Lat, kAt.Lon + 800, 90, 6), 5, 500, false},
                      FilterCase{"turn of 10 degrees, 0.5 NM, 60 s", Last(0, 6), 60,
                                 Fix(kAt.Lat + 500, kAt.Lon, 10, 6), 5, 500, true},
                      FilterCase{"turn of 10 degrees to port", Last(0, 6), 60,
                                 Fix(kAt.Lat + 500, kAt.Lon, 350, 6), 5, 500, true},
                      FilterCase{"turn after 59 ticks", Last(0, 6), 59,
                                 Fix(kAt.Lat + 500, kAt.Lon, 10, 6), 5, 500, false},
                      FilterCase{"turn 499 units away", Last(0, 6), 60,
                                 Fix(kAt.Lat + 499, kAt.Lon, 10, 6), 5, 500, false},
                      FilterCase{"358 to 2 degrees is 4", Last(358, 6), 60,
                                 Fix(kAt.Lat + 900, kAt.Lon, 2, 6), 5, 500, false},
                      FilterCase{"2 to 358 degrees is 4", Last(2, 6), 60,
                                 Fix(kAt.Lat + 900, kAt.Lon, 358, 6), 5, 500, false},
                      FilterCase{"stop after 5 knots, not moved", Last(90, 5), 60,
                                 Fix(kAt.Lat, kAt.Lon, 90, 0), 5, 500, true},
                      FilterCase{"stop before TraceTime", Last(90, 5), 59,
                                 Fix(kAt.Lat, kAt.Lon, 90, 0), 5, 500, false},
                      FilterCase{"stop after exactly 1 knot", Last(90, 1), 60,
                                 Fix(kAt.Lat, kAt.Lon, 90, 0), 5, 500, false},
                      FilterCase{"first point heading north", Point(0, 0), 60,
                                 Fix(kAt.Lat, kAt.Lon, 3, 6), 5, 500, false},
                      FilterCase{"first point heading 10 degrees", Point(0, 0), 60,
                                 Fix(kAt.Lat, kAt.Lon, 10, 6), 5, 500, true},
                      FilterCase{"CompDev above 180: a turn", Last(0, 6), 60,
                                 Fix(kAt.Lat + 900, kAt.Lon, 180, 6), 181, 500, false},
                      FilterCase{"CompDev above 180: a stop", Last(0, 6), 60,
                                 Fix(kAt.Lat, kAt.Lon, 180, 0), 181, 500, true},
                      FilterCase{"CompDev 0, distance 0", Last(45, 6), 60,
                                 Fix(kAt.Lat, kAt.Lon, 45, 6), 0, 0, true}),
    [](const ::testing::TestParamInfo<FilterCase>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores. The cast matters because
        // isalnum is undefined for negative char values.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(TraceTest, AfterAStopTheNextStopNeedsASpeedAboveOneKnot) {
    trace_.StartTrace();
    trace_.LastPoint = Last(90, 5);
    Tick(60);
    // Last speed 5, now 0: a stop is written, and the 0 becomes the last speed.
    trace_.AddFix(Fix(kAt.Lat, kAt.Lon, 90, 0));
    Tick(60);
    trace_.AddFix(Fix(kAt.Lat, kAt.Lon, 90, 0));  // still stopped: speed 0 was recorded
    EXPECT_EQ(PointsIn(PathOf(kDay)).size(), 1u);
    Tick(60);
    // 600 units from the stop and 90 degrees off its course, so this passes as a turn. Its 2 knots
    // become the last speed, which lets the next fix at 0 count as a stop: three points in all.
    trace_.AddFix(Fix(kAt.Lat + 600, kAt.Lon, 0, 2));  // under way again, turned
    Tick(60);
    trace_.AddFix(Fix(kAt.Lat + 600, kAt.Lon, 0, 0));
    EXPECT_EQ(PointsIn(PathOf(kDay)).size(), 3u);
}

TEST_F(TraceTest, StartTraceForgetsTheLastSpeedButNotThePosition) {
    trace_.StartTrace();
    trace_.LastPoint = Last(90, 5);
    trace_.StopTrace();
    trace_.StartTrace();
    EXPECT_EQ(trace_.LastPoint.Speed.Value(), 0);
    EXPECT_EQ(trace_.LastPoint.Position(), kAt);
    // At the same position the distance is 0, so no turn can be written either, and the empty file
    // shows that the speed was forgotten.
    Tick(60);
    trace_.AddFix(Fix(kAt.Lat, kAt.Lon, 90, 0));  // no stop point: 0 knots recorded
    EXPECT_TRUE(PointsIn(PathOf(kDay)).empty());
}

TEST_F(TraceTest, NothingIsRecordedWhileIdleOrViewing) {
    trace_.AddFix(Fix(kAt.Lat, kAt.Lon, 90, 6));
    WriteBytes(PathOf(kDay - 1), PointBytes({Point(1000, 1000)}));
    trace_.ShowOldTrace(TraceStem(kDay - 1));
    ASSERT_TRUE(trace_.Viewing);
    Tick(600);
    trace_.AddFix(Fix(kAt.Lat, kAt.Lon, 90, 6));
    EXPECT_EQ(FileBytes(PathOf(kDay - 1)).size(), kTraceRecordSize);
    EXPECT_FALSE(fs::exists(PathOf(kDay)));
}

// ---------------------------------------------------------------------------------------------
// Files: names, the day change, empty files, existing files

TEST(TraceStemTest, ZeroFilled) {
    EXPECT_EQ(TraceStem(base::EncodeDate(1997, 3, 5)), "19970305");
    // A TDateTime carries the time of day as its fraction; 0.99 is late in the evening and must
    // not round the date up.
    EXPECT_EQ(TraceStem(base::EncodeDate(2024, 12, 31) + 0.99), "20241231");
    EXPECT_EQ(TraceStem(base::EncodeDate(987, 1, 9)), "09870109");
}

TEST_F(TraceTest, StartTraceCreatesTodaysFile) {
    trace_.StartTrace();
    EXPECT_TRUE(trace_.Active);
    EXPECT_FALSE(trace_.Viewing);
    EXPECT_TRUE(trace_.DrawOn);
    EXPECT_EQ(trace_.TraceDate, kDay);
    EXPECT_EQ(trace_.Stem.str(), "19970305");
    EXPECT_TRUE(fs::exists(dir_ + "/TRACES/19970305.TRC"));
}

TEST_F(TraceTest, FindsAnExistingFileWhateverItsCase) {
    // On a case-sensitive file system a second file 19970305.TRC could arise beside this one and
    // split the day; the last check rules that out.
    WriteBytes(dir_ + "/TRACES/19970305.trc", PointBytes({Point(kAt.Lat, kAt.Lon)}));
    TraceDir = dir_ + "\\traces\\";  // as the settings file may give it
    trace_.StartTrace();
    ASSERT_TRUE(trace_.Active);
    Tick(60);
    trace_.AddFix(Fix(kAt.Lat + 500, kAt.Lon, 10, 6));
    EXPECT_EQ(PointsIn(dir_ + "/TRACES/19970305.trc").size(), 2u);
    EXPECT_FALSE(fs::exists(dir_ + "/TRACES/19970305.TRC"));
}

TEST_F(TraceTest, TheFirstPointAfterMidnightGoesIntoTheNextDaysFile) {
    trace_.StartTrace();
    Tick(60);
    trace_.AddFix(Fix(kAt.Lat, kAt.Lon, 90, 6));
    // Only the date changes; the recorder is neither stopped nor started by the test. Both fixes
    // pass the filter, the second as a turn of 90 degrees over 600 units.
    today_ = kDay + 1;
    Tick(60);
    trace_.AddFix(Fix(kAt.Lat + 600, kAt.Lon, 0, 6));

    const auto first = PointsIn(PathOf(kDay));
    const auto second = PointsIn(PathOf(kDay + 1));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Position(), kAt);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Position(), (TLatLon{kAt.Lat + 600, kAt.Lon}));
    EXPECT_TRUE(trace_.Active);
    EXPECT_EQ(trace_.TraceDate, kDay + 1);
    EXPECT_EQ(trace_.Stem.str(), "19970306");
}

TEST_F(TraceTest, ADayWithoutPointsLeavesNoFileAtTheDayChange) {
    trace_.StartTrace();
    today_ = kDay + 1;
    Tick(60);
    trace_.AddFix(Fix(kAt.Lat, kAt.Lon, 90, 6));
    EXPECT_FALSE(fs::exists(PathOf(kDay)));
    EXPECT_EQ(PointsIn(PathOf(kDay + 1)).size(), 1u);
}

TEST_F(TraceTest, TheNextDaysFileCannotBeOpenedThePointIsLostAndThatIsSaid) {
    trace_.StartTrace();
    // The temporary stream is closed at the end of the statement, so FILE exists as a regular file
    // before TraceDir points below it.
    std::ofstream(dir_ + "/FILE") << "x";
    TraceDir = dir_ + "/./FILE/";  // a directory below a regular file: nothing can be created
    today_ = kDay + 1;
    Tick(60);
    trace_.AddFix(Fix(kAt.Lat, kAt.Lon, 90, 6));
    EXPECT_FALSE(trace_.Active);
    EXPECT_FALSE(trace_.DrawOn);
    EXPECT_FALSE(trace_.TraceFile.IsOpen());
    // PathOf would look under the new TraceDir. The erased file lies in the old one, so the
    // recorder must erase the path it opened rather than build it again from TraceDir.
    EXPECT_FALSE(fs::exists(dir_ + "/TRACES/19970305.TRC"));  // empty, erased
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].rfind(
                  "Kelvane: Trace not recorded: cannot create " + dir_ + "/FILE/19970306.TRC (", 0),
              0u)
        << errors_[0];
}

TEST_F(TraceTest, StoppingWithoutPointsLeavesNoFile) {
    trace_.StartTrace();
    ASSERT_TRUE(fs::exists(PathOf(kDay)));
    trace_.StopTrace();
    EXPECT_FALSE(fs::exists(PathOf(kDay)));
    EXPECT_FALSE(trace_.Active);
    EXPECT_EQ(trace_.TraceDate, 0);
}

TEST_F(TraceTest, StoppingAfterAPointKeepsTheFile) {
    trace_.StartTrace();
    Tick(60);
    trace_.AddFix(Fix(kAt.Lat, kAt.Lon, 90, 6));
    trace_.StopTrace();
    EXPECT_EQ(PointsIn(PathOf(kDay)).size(), 1u);
    EXPECT_FALSE(trace_.TraceFile.IsOpen());
}

TEST_F(TraceTest, StoppingTheViewOfAnEmptyOldTraceErasesIt) {
    WriteBytes(PathOf(kDay - 3), {});
    trace_.ShowOldTrace(TraceStem(kDay - 3));
    ASSERT_TRUE(trace_.Viewing);
    EXPECT_EQ(trace_.TraceDate, 0);
    // StopTrace erases a file without points even though it was only opened for viewing.
    trace_.StopTrace();
    EXPECT_FALSE(fs::exists(PathOf(kDay - 3)));
    EXPECT_FALSE(trace_.Active);
    EXPECT_FALSE(trace_.Viewing);
}

TEST_F(TraceTest, AMissingOldTraceLeavesTheRecorderIdle) {
    WriteBytes(PathOf(kDay - 1), PointBytes({Point(1, 1)}));
    trace_.ShowOldTrace(TraceStem(kDay - 1));
    ASSERT_TRUE(trace_.Viewing);
    trace_.ShowOldTrace("19000101");  // the first view is closed, the second finds nothing
    EXPECT_FALSE(trace_.Active);
    EXPECT_FALSE(trace_.Viewing);
    EXPECT_TRUE(fs::exists(PathOf(kDay - 1)));
}

TEST_F(TraceTest, ShowOldTraceChangesNothingWhileRecording) {
    WriteBytes(PathOf(kDay - 1), PointBytes({Point(1, 1)}));
    trace_.StartTrace();
    // A view would take over TraceFile, and fixes would no longer be recorded, so the call is
    // ignored until StopTrace.
    trace_.ShowOldTrace(TraceStem(kDay - 1));
    EXPECT_TRUE(trace_.Active);
    EXPECT_FALSE(trace_.Viewing);
    EXPECT_EQ(trace_.TraceDate, kDay);
}

TEST_F(TraceTest, StartTraceClosesAnOldTraceFirst) {
    WriteBytes(PathOf(kDay - 1), PointBytes({Point(1, 1)}));
    trace_.ShowOldTrace(TraceStem(kDay - 1));
    trace_.StartTrace();
    EXPECT_TRUE(trace_.Active);
    EXPECT_FALSE(trace_.Viewing);
    EXPECT_EQ(trace_.Stem.str(), "19970305");
    EXPECT_FALSE(trace_.TraceFile.ReadOnly());
}

// A trace directory that does not exist: the recorder stays idle and says so at each start,
// through the reporter when one is set.
TEST_F(TraceTest, AFileThatCannotBeCreatedLeavesTheRecorderIdleAndIsSaidOnce) {
    TraceDir = dir_ + "/NOSUCHDIR/";
    trace_.StartTrace();
    EXPECT_FALSE(trace_.Active);
    EXPECT_FALSE(trace_.DrawOn);
    EXPECT_FALSE(trace_.TraceFile.IsOpen());
    trace_.StopTrace();
    EXPECT_FALSE(fs::exists(dir_ + "/NOSUCHDIR"));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "Kelvane: Trace not recorded: cannot create " + dir_ +
                              "/NOSUCHDIR/19970305.TRC (No such file or directory)");

    std::vector<std::string> reported;
    trace_.Report = [&](const std::string& text) { reported.push_back(text); };
    trace_.StartTrace();
    EXPECT_FALSE(trace_.Active);
    ASSERT_EQ(reported.size(), 1u) << "a new recording says it again";
    // Drops the 9 characters of "Kelvane: ", the box's caption, which a reporter does not get.
    EXPECT_EQ(reported[0], errors_[0].substr(9));
    EXPECT_EQ(errors_.size(), 1u) << "the reporter takes the place of the error box";
}

TEST_F(TraceTest, StartTraceOnAnExistingFileAppendsAndDrawsIt) {
    const TLatLon a{2994000, 12000}, b{2994000, 60000};
    const std::vector<uint8_t> before =
        PointBytes({Point(a.Lat, a.Lon, 1.0L, 6), Point(b.Lat, b.Lon, 2.0L, 6)});
    WriteBytes(PathOf(kDay), before);
    trace_.StartTrace();
    ASSERT_TRUE(trace_.Active);
    EXPECT_EQ(trace_.LastDrawn, b);
    EXPECT_EQ(PixelAt({a.Lat, 36000}), kRed);  // on the line from a to b

    Tick(60);
    trace_.AddFix(Fix(2990000, 60000, 180, 6));
    const std::vector<uint8_t> after = FileBytes(PathOf(kDay));
    ASSERT_EQ(after.size(), 3 * kTraceRecordSize);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_EQ(PointsIn(PathOf(kDay))[2].Position(), (TLatLon{2990000, 60000}));
}

// An existing file that cannot be opened for appending (read-only, the recorder not its owner) is
// said as such, and the part already recorded stays drawn: the file is shown as an old trace.
TEST_F(TraceTest, AnExistingFileThatCannotBeAppendedToIsSaidAndStillDrawn) {
    const TLatLon a{2994000, 12000}, b{2994000, 60000};
    const std::vector<uint8_t> before =
        PointBytes({Point(a.Lat, a.Lon, 1.0L, 6), Point(b.Lat, b.Lon, 2.0L, 6)});
    WriteBytes(PathOf(kDay), before);
    ASSERT_EQ(::chmod(PathOf(kDay).c_str(), 0444), 0);
    // mkdtemp makes the directory accessible to its owner alone. Without this the user nobody
    // could not even reach the file, and the test would meet the wrong failure.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    TraceDir = dir_ + "/./TRACES/";
    std::vector<std::string> reported;
    trace_.Report = [&](const std::string& text) { reported.push_back(text); };
    // The group is given up before the user, since a process that is no longer root may not change
    // its group. An empty string is the result for success.
    EXPECT_EQ(
        kvtest::CheckUnblocked([&] {
            // Root writes into any file: the check runs as nobody.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
            trace_.StartTrace();
            Tick(60);
            trace_.AddFix(Fix(2990000, 60000, 180, 6));
            const bool said =
                reported ==
                std::vector<std::string>{"Trace not recorded: cannot open " + dir_ +
                                         "/TRACES/19970305.TRC for appending (Permission denied)"};
            if (!said)
                std::fprintf(stderr, "said: %s\n", reported.empty() ? "" : reported[0].c_str());
            // Active and Viewing are both set here, as the file is open but read-only; the fix
            // above must not have changed a byte.
            return said && trace_.Active && trace_.Viewing && trace_.TraceFile.IsOpen() &&
                   PixelAt({a.Lat, 36000}) == kRed && FileBytes(PathOf(kDay)) == before;
        }),
        "");
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST_F(TraceTest, DrawTraceToDrawsARedLineInCopyModeKeepingThePenWidth) {
    trace_.DrawOn = true;
    widgets::TPen& pen = image_->Canvas().Pen();
    // The pen starts with everything a trace must not use, so the checks below show that
    // DrawTraceTo sets mode, style and colour itself and leaves the width.
    pen.SetMode(widgets::pmNot);
    pen.SetColor(widgets::clBlue);
    pen.SetStyle(widgets::psDot);
    pen.SetWidth(3);
    trace_.LastDrawn = {2994000, 6000};
    trace_.DrawTraceTo({2994000, 60000});

    EXPECT_EQ(pen.Mode(), widgets::pmCopy);
    EXPECT_EQ(pen.Style(), widgets::psSolid);
    EXPECT_EQ(pen.Color(), kRed);
    EXPECT_EQ(pen.Width(), 3);
    const TPoint from = convert_.PosToPoint({2994000, 6000});
    const TPoint to = convert_.PosToPoint({2994000, 60000});
    for (int x = from.X; x < to.X; ++x) {
        EXPECT_EQ(image_->Canvas().Pixels(x, from.Y), kRed) << x;
        EXPECT_EQ(image_->Canvas().Pixels(x, from.Y + 1), kRed) << x;  // width 3
    }
    EXPECT_EQ(image_->Canvas().Pixels(to.X + 3, from.Y), widgets::clWhite);
    EXPECT_EQ(image_->Canvas().Pixels(from.X + 5, from.Y + 5), widgets::clWhite);
    EXPECT_EQ(trace_.LastDrawn, (TLatLon{2994000, 60000}));
}

// A line to a point far off the chart, beyond the 16-bit pixel range, keeps its true direction
// (held at -32768 both ways its end would turn it to 45 degrees), and one whose ends lie off the
// chart on the same side draws nothing. The chart here: 10 units a pixel either way, so that
// 32768 pixels lie a few degrees away; a pixel x is lon / 10 + 0.5, y (3000000 - lat) / 10 + 0.5.
TEST_F(TraceTest, DrawTraceToAFarPointKeepsTheTrueDirection) {
    convert_.LatSpan = -1000;
    convert_.LongSpan = 2000;
    struct Pixel {
        int x, y;
    };
    const struct {
        const char* what;
        TLatLon from, to;
        std::vector<Pixel> red;    // on the true line
        std::vector<Pixel> white;  // on the line the 16-bit hold would give
        // Bounds on the red pixels in the whole image. With slope 1/2 the line has one pixel in
        // each column, so 150 columns give about 150; 0 and 0 mean nothing may be drawn.
        int redMin, redMax;
    } cases[] = {
        // From pixel (-99850, -49920) to (150, 80): slope 1/2, into the chart at (0, 5).
        {"from far north-west to the chart",
         {3499205, -998505},
         {2999205, 1495},
         {{0, 5}, {10, 10}, {50, 30}, {100, 55}, {140, 75}},
         {{100, 30}, {120, 50}},
         149,
         152},
        // From (-99900, -49950) to (100100, 50050): slope 1/2 through (100, 50), across the chart
        // from (0, 0) to (198, 99).
        {"across the chart between two far points",
         {3499505, -999005},
         {2499505, 1000995},
         {{20, 10}, {60, 30}, {100, 50}, {140, 70}, {180, 90}},
         {{60, 60}, {90, 90}},
         198,
         201},
        // From (-99850, -49920) to (-5, 60): west of the chart all the way.
        {"both ends west of the chart", {3499205, -998505}, {2999405, -55}, {}, {}, 0, 0},
        // From (40, -49920) to (160, -3): north of the chart all the way.
        {"both ends north of the chart", {3499205, 395}, {3000035, 1595}, {}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage white(200, 100, QImage::Format_RGB32);
        white.fill(Qt::white);
        image_->Picture().Assign(white);
        trace_.DrawOn = true;
        trace_.LastDrawn = c.from;
        trace_.DrawTraceTo(c.to);
        // The end moves even when no pixel was drawn; otherwise the next leg would start from the
        // wrong place.
        EXPECT_EQ(trace_.LastDrawn, c.to);
        // Within a row of the true line: the painter's rounding of a slope of 1/2.
        for (const Pixel& p : c.red) {
            const bool onLine = image_->Canvas().Pixels(p.x, p.y) == kRed ||
                                image_->Canvas().Pixels(p.x, p.y - 1) == kRed ||
                                image_->Canvas().Pixels(p.x, p.y + 1) == kRed;
            EXPECT_TRUE(onLine) << p.x << ", " << p.y;
        }
        for (const Pixel& p : c.white)
            EXPECT_EQ(image_->Canvas().Pixels(p.x, p.y), widgets::clWhite) << p.x << ", " << p.y;
        const int red = RedPixels();
        EXPECT_GE(red, c.redMin);
        EXPECT_LE(red, c.redMax);
    }
}

TEST_F(TraceTest, DrawTraceToTheSamePositionDrawsNothing) {
    trace_.DrawOn = true;
    trace_.LastDrawn = {2994000, 6000};
    trace_.DrawTraceTo({2994000, 6000});
    EXPECT_EQ(RedPixels(), 0);
}

TEST_F(TraceTest, DrawTraceToWithoutAChartDoesNothingAtAll) {
    trace_.DrawOn = true;
    chartLoaded_ = false;
    trace_.LastDrawn = {2994000, 6000};
    trace_.DrawTraceTo({2980000, 60000});
    EXPECT_EQ(RedPixels(), 0);
    // Without a chart LastDrawn stays put, in contrast to DrawOn = false, where it follows the
    // position.
    EXPECT_EQ(trace_.LastDrawn, (TLatLon{2994000, 6000}));
}

TEST_F(TraceTest, DrawTraceToWithDrawingOffOnlyMovesTheEnd) {
    trace_.DrawOn = false;
    trace_.LastDrawn = {2994000, 6000};
    trace_.DrawTraceTo({2980000, 60000});
    EXPECT_EQ(RedPixels(), 0);
    EXPECT_EQ(trace_.LastDrawn, (TLatLon{2980000, 60000}));
}

TEST_F(TraceTest, ShowOldTraceDrawsEveryLegFromTheFirstPoint) {
    // An L: east along 49°54' N, then south along 1° E.
    const TLatLon a{2994000, 12000}, b{2994000, 60000}, c{2970000, 60000};
    trace_.LastDrawn = {2999000, 1000};  // stale: no line from it must appear
    WriteBytes(PathOf(kDay - 1),
               PointBytes({Point(a.Lat, a.Lon), Point(b.Lat, b.Lon), Point(c.Lat, c.Lon)}));
    trace_.ShowOldTrace(TraceStem(kDay - 1));
    ASSERT_TRUE(trace_.Viewing);
    EXPECT_TRUE(trace_.DrawOn);
    EXPECT_TRUE(trace_.TraceFile.ReadOnly());
    EXPECT_EQ(trace_.LastDrawn, c);
    EXPECT_EQ(PixelAt({a.Lat, 30000}), kRed);
    EXPECT_EQ(PixelAt({2982000, b.Lon}), kRed);
    EXPECT_EQ(PixelAt({2997000, 6000}), widgets::clWhite);
    // a, b and c lie at about (20, 10), (100, 10) and (100, 50): 80 + 40 = 120 red pixels, and any
    // stray one breaks the sum.
    const TPoint pa = convert_.PosToPoint(a), pb = convert_.PosToPoint(b),
                 pc = convert_.PosToPoint(c);
    // One-pixel lines; LineTo leaves out each end point, the next leg begins on it.
    EXPECT_EQ(RedPixels(), (pb.X - pa.X) + (pc.Y - pb.Y));
}

TEST_F(TraceTest, RedrawTraceAfterAChartLoadDrawsOnTheNewCanvas) {
    trace_.StartTrace();
    Tick(60);
    trace_.AddFix(Fix(2994000, 12000, 90, 6));
    Tick(60);
    trace_.AddFix(Fix(2994000, 60000, 180, 6));
    ASSERT_EQ(PointsIn(PathOf(kDay)).size(), 2u);

    // A new image starts without the line, so RedrawTrace has to draw the points again on the
    // canvas that ChartCanvas names now. The pixel checked is halfway along the leg.
    widgets::TImage other;
    QImage white(200, 100, QImage::Format_RGB32);
    white.fill(Qt::white);
    other.Picture().Assign(white);
    trace_.ChartCanvas = &other.Canvas();
    trace_.RedrawTrace();
    EXPECT_EQ(other.Canvas().Pixels(convert_.LonToX(36000), convert_.LatToY(2994000)), kRed);
}

// ---------------------------------------------------------------------------------------------
// A record cut short at the end of a file

TEST_F(TraceTest, ATornLastRecordIsIgnoredAndOverwrittenByTheNextPoint) {
    const TLatLon a{2994000, 12000}, b{2994000, 60000};
    std::vector<uint8_t> bytes =
        PointBytes({Point(a.Lat, a.Lon, 1.0L, 6), Point(b.Lat, b.Lon, 2.0L, 6)});
    const std::vector<uint8_t> whole = bytes;
    for (int i = 0; i < 17; ++i)
        bytes.push_back(0xEE);  // a point cut short by a power failure
    WriteBytes(PathOf(kDay), bytes);

    trace_.ShowOldTrace(TraceStem(kDay));
    ASSERT_TRUE(trace_.Viewing);
    EXPECT_EQ(trace_.LastDrawn, b);
    // 60 + 17 = 77 bytes hold 2 whole records of 30, and the rest is not counted.
    EXPECT_EQ(trace_.TraceFile.RecordCount(), 2);
    trace_.StopTrace();

    trace_.StartTrace();
    ASSERT_TRUE(trace_.Active);
    EXPECT_EQ(trace_.LastDrawn, b);
    Tick(60);
    trace_.AddFix(Fix(2990000, 60000, 180, 6, kDay + 0.25));
    const std::vector<uint8_t> after = FileBytes(PathOf(kDay));
    // The new record starts at byte 60 and covers the 17 leftover bytes fully: 90 bytes, not 107.
    ASSERT_EQ(after.size(), 3 * kTraceRecordSize);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), after.begin()));
    const TTracePoint third = DecodeTracePoint(after.data() + 2 * kTraceRecordSize);
    EXPECT_EQ(third.Position(), (TLatLon{2990000, 60000}));
    EXPECT_EQ(third.FixTime, kDay + 0.25);
}

TEST_F(TraceTest, AFileOfOnlyATornRecordHoldsNoPoint) {
    // 29 bytes are one short of a record, so the file counts as empty and is erased when the view
    // stops.
    WriteBytes(PathOf(kDay - 1), std::vector<uint8_t>(29, 0x11));
    trace_.ShowOldTrace(TraceStem(kDay - 1));
    ASSERT_TRUE(trace_.Viewing);
    EXPECT_EQ(RedPixels(), 0);
    trace_.StopTrace();
    EXPECT_FALSE(fs::exists(PathOf(kDay - 1)));
}

// ---------------------------------------------------------------------------------------------
// A write that fails

// Limits the size of files this process may write, so that writes beyond it fail with EFBIG.
class FileSizeLimit {
  public:
    // With its default action SIGXFSZ would end the process; ignored, the write returns an error
    // instead. Only the soft limit is lowered, because an unprivileged process could not raise the
    // hard limit again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // The limit goes back first, so that no write can meet it with the old signal handling in
    // force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(TraceTest, AFailingWriteIsShownOncePerRecordingAndRecordingGoesOn) {
    TraceDir = dir_ + "/./TRACES/";  // shown without "/./"
    // With all three limits at 0 each fix passes the filter, so the test needs no ticks.
    TraceTime = 0;
    TraceDistance = 0;
    TraceCompDev = 0;
    trace_.StartTrace();
    ASSERT_TRUE(trace_.Active);
    trace_.AddFix(Fix(2994000, 12000, 90, 6));  // written before the disk fills
    {
        // 30 bytes are in the file; the next record gets 15 in and then fails, leaving 45. The
        // limit holds for every file the process writes, so the object lives in a block of its
        // own.
        FileSizeLimit full(45);  // room for half a record more
        // The timer goes on while the box is open: a fix coming in then must not show another.
        onError_ = [this] { trace_.AddFix(Fix(2993000, 13000, 91, 6)); };
        // This write fails and shows the box, which calls onError_ and so AddFix again from inside
        // AddFix. The failure has to be marked as shown before the box opens, or the inner one
        // would open a second.
        trace_.AddFix(Fix(2994000, 30000, 180, 6));
        onError_ = nullptr;
        trace_.AddFix(Fix(2990000, 40000, 270, 6));
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].rfind("Kelvane: Trace not recorded: cannot write " + dir_ +
                                       "/TRACES/19970305.TRC (File too large)",
                                   0),
                  0u)
            << errors_[0];
        EXPECT_TRUE(trace_.Active);
        // LastPoint moves on although the point was not stored, so the filter measures from the
        // lost point.
        EXPECT_EQ(trace_.LastPoint.Position(), (TLatLon{2990000, 40000}));
        EXPECT_EQ(FileBytes(PathOf(kDay)).size(), 45u);  // a torn record
    }
    // Room again: the next point overwrites the torn record.
    trace_.AddFix(Fix(2980000, 50000, 0, 6));
    // The record goes to byte 30, after the last whole one, so the fixes that failed are simply
    // missing: 2 records, 60 bytes.
    const auto points = PointsIn(PathOf(kDay));
    ASSERT_EQ(FileBytes(PathOf(kDay)).size(), 2 * kTraceRecordSize);
    EXPECT_EQ(points[1].Position(), (TLatLon{2980000, 50000}));
    EXPECT_EQ(errors_.size(), 1u);

    // A new recording shows a new failure again.
    trace_.StopTrace();
    trace_.StartTrace();
    {
        // The file is exactly 60 bytes long, so not one byte more can be written. Two fixes fail,
        // but only the first adds a message: 1 + 1 = 2.
        FileSizeLimit full(60);
        trace_.AddFix(Fix(2970000, 50000, 90, 6));
        trace_.AddFix(Fix(2960000, 50000, 180, 6));
    }
    EXPECT_EQ(errors_.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// The file format, byte for byte

TEST_F(TraceTest, GoldenFileOfThreePoints) {
    const base::TDateTime noon = kDay + base::EncodeTime(12, 0, 0, 0);
    trace_.StartTrace();
    Tick(60);
    TBoatData first = Fix(3018000, -78000, 0, 6.0L, noon);
    // Fix converts from degrees, so the course is set again in radians. 0.5 radians is about 28.6
    // degrees, over the limit of 5.
    first.Course = 0.5L;
    trace_.AddFix(first);
    Tick(60);
    // Exactly 500 units north of the first point, just enough distance for a turn.
    TBoatData second = Fix(3018500, -78000, 0, 6.5L, kDay + base::EncodeTime(12, 1, 0, 0));
    second.Course = 1.0L;
    trace_.AddFix(second);
    Tick(60);
    // Only 100 units on, too near for a turn; it is written as a stop, from 6.5 knots to 0.
    TBoatData third = Fix(3018600, -78000, 0, 0, kDay + base::EncodeTime(12, 2, 0, 0));
    third.Course = 2.0L;
    trace_.AddFix(third);
    trace_.StopTrace();

    // Lat, Lon (int32 LE), Course, Speed (6-byte reals), FixTime (double LE), 2 bytes of 0.
    const std::vector<uint8_t> want = {
        0x10, 0x0d, 0x2e, 0x00, 0x50, 0xcf, 0xfe, 0xff, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x83,
        0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01, 0x40, 0x26, 0x41, 0x00, 0x00,
        0x04, 0x0f, 0x2e, 0x00, 0x50, 0xcf, 0xfe, 0xff, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x83,
        0x00, 0x00, 0x00, 0x00, 0x50, 0xb0, 0x05, 0x5b, 0x00, 0x01, 0x40, 0x26, 0x41, 0x00, 0x00,
        0x68, 0x0f, 0x2e, 0x00, 0x50, 0xcf, 0xfe, 0xff, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x61, 0x0b, 0xb6, 0x00, 0x01, 0x40, 0x26, 0x41, 0x00, 0x00,
    };
    const std::vector<uint8_t> got = FileBytes(PathOf(kDay));
    EXPECT_EQ(got, want) << HexDiff(got, want);
}

TEST(TracePointTest, DecodeReadsWhatEncodeWrote) {
    // One unit short of 90° S and of 180° E at 60000 units a degree, with a course just under a
    // full circle; the time below is one second before midnight.
    TTracePoint p = Point(-5399999, 10799999, 6.283185307179586L, 25.5L);
    p.FixTime = 729088.999988426;
    const TTraceRecord rec = EncodeTracePoint(p);
    EXPECT_EQ(rec[28], 0);
    EXPECT_EQ(rec[29], 0);
    const TTracePoint q = DecodeTracePoint(rec.data());
    EXPECT_EQ(q.Position(), p.Position());
    EXPECT_EQ(q.Course.Value(), p.Course.Value());
    EXPECT_EQ(q.Speed.Value(), p.Speed.Value());
    EXPECT_EQ(q.FixTime, p.FixTime);
}

}  // namespace
}  // namespace navcore
