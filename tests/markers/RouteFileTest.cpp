// The route file: the golden file byte for byte, short and torn files, the merge's four joins,
// and saves and loads that fail (a read-only place, a full disk, a file too long, bad names),
// which leave the route and the old file as they were.
#include "markers/RouteFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RouteTestKit.h"
#include "base/RecordFile.h"
#include "base/Unblocked.h"

namespace {

namespace fs = std::filesystem;
using markers::TRouteControl;
using markers::TWaypoint;

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened yields an empty vector rather than an error, so callers notice a
// missing file only through a size or content comparison.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The iterators deliver plain char, and each one converts to uint8_t on the way into the
    // vector, so a byte such as 0xFF compares as 255 and not as a negative number.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. An empty vector still creates the file, with length 0, which
// the large sparse files further down start from.
void WriteBytes(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// "offset: expected != actual" for every differing byte (at most 20), and the sizes.
std::string HexDiff(const Bytes& want, const Bytes& got) {
    std::string out;
    if (want.size() != got.size())
        out += "size " + std::to_string(want.size()) + " != " + std::to_string(got.size()) + "\n";
    int shown = 0;
    // Only the common length is compared, so neither vector is read past its end; a difference in
    // length alone shows up through the size line above.
    for (size_t i = 0; i < std::min(want.size(), got.size()) && shown < 20; ++i) {
        if (want[i] == got[i]) continue;
        // Even a 20-digit offset fits: 20 digits, 10 characters for the two byte values and their
        // separators, the newline and the NUL make 32 of the 48.
        char line[48];
        std::snprintf(line, sizeof line, "%3zu: %02X != %02X\n", i, want[i], got[i]);
        out += line;
        ++shown;
    }
    return out;
}

const std::string kGolden = std::string(KV_SOURCE_DIR) + "/tests/markers/data/THREE.RTE";

// Route and AddAt come from RouteFixture. GoogleTest builds a new fixture object for each test, so
// no route and no names carry over from one test to the next; within a test, loops over cases must
// reset what they need themselves.
class RouteFileTest : public ::testing::Test, public kvtest::RouteFixture {
  protected:
    void SetUp() override {
        // The golden file's second record stores 0 for speed and limit and takes these two values
        // on loading. The golden test expects exactly 8 and 300, so a change here has to be made
        // there too.
        navcore::DefaultSpeed = 8;
        navcore::DefaultXTE = 300;
        // Directory and file name are joined without adding a separator, here as in Path(), so the
        // directory text has to end in one.
        Route.Dir = dir.Dir();
    }
    // The fault is set through a free function and not in the fixture, so it would outlive a test
    // and make later saves fail. Clearing it here also covers a test that an ASSERT ends early.
    void TearDown() override { base::SetReplaceFault(std::nullopt); }
    std::string Path(const std::string& name) const { return dir.Dir() + name; }
    // The texts of the waypoints in chain order (the chain checked both ways).
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const markers::Tmark* m : kvtest::Chain(Route))
            out.push_back(m->Waypoint().Text.str());
        return out;
    }
    // A route file of named waypoints at latitudes (longitude 0), with speeds.
    void WriteRoute(const std::string& name,
                    const std::vector<std::pair<std::string, int32_t>>& wps,
                    long double speed = 5) {
        // A control of its own writes the file, so building test data leaves Route and its names
        // alone, while the bytes still come from the real save code.
        TRouteControl other;
        navcore::TWorldConvert world = kvtest::EquatorChart();
        other.WorldConvert = &world;
        other.Dir = dir.Dir();
        for (const auto& [text, lat] : wps) {
            // The pixel is of no importance: the waypoint made from it gets its latitude and
            // longitude overwritten just below.
            other.AppendWaypoint({0, 0});
            TWaypoint w = other.CurrentMark->Waypoint();
            w.Lat = lat;
            w.Lon = 0;
            w.Text = text;
            w.Speed = speed;
            // Each waypoint is 2 knots faster than the one before, 5 and then 7 for two of them,
            // so that a test can tell which leg a speed came from.
            speed += 2;
            other.CurrentMark->SetWaypoint(w);
        }
        // ASSERT returns from this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_EQ(other.SaveRouteFile(name, "other"), "");
    }
    // Appends to Route and does not empty it first. Calling it ten times with one waypoint gives
    // ten waypoints; a caller wanting exactly its own list starts from an empty route.
    void OldRoute(const std::vector<std::pair<std::string, int32_t>>& wps) {
        for (const auto& [text, lat] : wps) {
            markers::Tmark* m = AddAt(lat, 0);
            TWaypoint w = m->Waypoint();
            w.Text = text;
            m->SetWaypoint(w);
        }
    }

    kvtest::TempDir dir;
};

// --- Byte for byte ---------------------------------------------------------------------------

TEST_F(RouteFileTest, GoldenFileLoadsAndSavesByteForByte) {
    const Bytes golden = ReadBytes(kGolden);
    // 189 is three records of 63 bytes. The check has to stop the test, because the patches
    // further down write into the second record by offset.
    ASSERT_EQ(golden.size(), 189u);
    WriteBytes(Path("1.RTE"), golden);
    // Set beforehand so that the later check proves that loading clears the flag; it would
    // otherwise pass on an untouched route.
    Route.Modified = true;

    ASSERT_EQ(Route.LoadRouteFile("1.RTE", "Golden", true), "");
    EXPECT_EQ(Route.RouteName.str(), "Golden");
    EXPECT_EQ(Route.FileName.str(), "1.RTE");
    EXPECT_FALSE(Route.Modified);
    EXPECT_TRUE(Route.ShowRoute);
    const std::vector<markers::Tmark*> chain = kvtest::Chain(Route);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(Route.Count, 3);

    // Positions are in thousandths of a minute, north and east positive: 3002500 / 60000 is 50
    // degrees 2.5 minutes north, and -296000 is 4 degrees 56 minutes west. The last text is 40
    // characters long.
    const struct {
        int32_t lat, lon;
        long double speed;
        int32_t xte;
        std::string text;
    } want[] = {{3000000, -300000, 6.0L, 250, "Start"},
                {3001000, -298000, 8.0L, 300, ""},  // 0 and 0: the defaults
                {3002500, -296000, 7.5L, 1000, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"}};
    for (size_t i = 0; i < 3; ++i) {
        const TWaypoint& w = chain[i]->Waypoint();
        EXPECT_EQ(w.Lat, want[i].lat) << i;
        EXPECT_EQ(w.Lon, want[i].lon) << i;
        EXPECT_EQ(w.Speed.Value(), want[i].speed) << i;
        EXPECT_EQ(w.XteMax, want[i].xte) << i;
        EXPECT_EQ(w.Text.str(), want[i].text) << i;
    }

    // Written back: records 0 and 2 are the 63 bytes read (reserved bytes and the bytes behind
    // the text included); record 1 carries the defaults it took: 8 knots, limit 300.
    ASSERT_EQ(Route.SaveRouteFile("2.RTE", "Copy"), "");
    // The expectation starts as the golden bytes and only the two defaulted fields are patched, so
    // any other byte the save changes, reserved ones included, shows as a difference.
    Bytes expected = golden;
    const uint8_t speed8[6] = {0x84, 0, 0, 0, 0, 0};
    // Record 1 starts at byte 63 and its speed is the six bytes from offset 8, so this patches
    // bytes 71 to 76.
    std::copy(std::begin(speed8), std::end(speed8), expected.begin() + 63 + 8);
    const uint8_t xte300[4] = {0x2C, 0x01, 0, 0};
    // The limit is a little-endian 32-bit number at offset 16 of the record: 0x012C is 300,
    // written to bytes 79 to 82.
    std::copy(std::begin(xte300), std::end(xte300), expected.begin() + 63 + 16);
    const Bytes saved = ReadBytes(Path("2.RTE"));
    EXPECT_EQ(saved, expected) << HexDiff(expected, saved);
    // A successful save under another name moves the route over to that name and file.
    EXPECT_EQ(Route.RouteName.str(), "Copy");
    EXPECT_EQ(Route.FileName.str(), "2.RTE");
    EXPECT_EQ(ReadBytes(Path("1.RTE")), golden) << "the file read stays";
    EXPECT_EQ(fs::directory_iterator(dir.Dir()) != fs::directory_iterator(), true);
    // Exactly 1.RTE and 2.RTE may be there; anything the save left beside its target would make
    // the count 3.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Dir()))
        ++files;
    EXPECT_EQ(files, 2) << "no temporary file left";
}

TEST_F(RouteFileTest, ShortAndTornFiles) {
    const Bytes golden = ReadBytes(kGolden);
    // The count is the size divided by 63, rounded down, and a torn last record is dropped without
    // complaint: 188 bytes give 2 waypoints with 62 bytes ignored, and 62 bytes give none.
    const struct {
        size_t size;
        size_t waypoints;
    } cases[] = {{189, 3}, {188, 2}, {126, 2}, {100, 1}, {63, 1}, {62, 0}, {0, 0}};
    for (const auto& c : cases) {
        WriteBytes(Path("T.RTE"), Bytes(golden.begin(), golden.begin() + c.size));
        // One waypoint is put in before each load so that the cases with no whole record prove
        // that a replace really clears the old route.
        OldRoute({{"X", 0}});
        // The name carries the size, so a name left over from the previous case cannot pass.
        ASSERT_EQ(Route.LoadRouteFile("T.RTE", "Short " + std::to_string(c.size), true), "");
        EXPECT_EQ(kvtest::Chain(Route).size(), c.waypoints) << c.size;
        EXPECT_EQ(Route.Count, static_cast<int16_t>(c.waypoints)) << c.size;
        EXPECT_EQ(Route.RouteName.str(), "Short " + std::to_string(c.size));
        EXPECT_EQ(Route.FileName.str(), "T.RTE");
        EXPECT_TRUE(Route.ShowRoute);
        EXPECT_FALSE(Route.Modified);
    }
}

TEST_F(RouteFileTest, SavingAnEmptyRouteDeletesItsFileAndKeepsTheNames) {
    WriteBytes(Path("1.RTE"), ReadBytes(kGolden));
    Route.RouteName = "Old";
    Route.FileName = "1.RTE";
    // Route has no waypoints here, and that turns the save into a deletion. The name passed in is
    // not taken over.
    EXPECT_EQ(Route.SaveRouteFile("1.RTE", "New"), "");
    EXPECT_FALSE(fs::exists(Path("1.RTE")));
    EXPECT_EQ(Route.RouteName.str(), "Old");
    EXPECT_EQ(Route.FileName.str(), "1.RTE");
    EXPECT_EQ(Route.SaveRouteFile("1.RTE", "New"), "") << "a missing file is no error";
}

// --- Merge -----------------------------------------------------------------------------------

// The old route A B and the file's route C D on one meridian (latitudes in thousandths of a
// minute, so the distances are the differences): the nearest ends are joined.
TEST_F(RouteFileTest, MergeJoinsTheNearestEnds) {
    // Four distances decide each case. With A 5000, B 9000, C 0, D 4000 they are A-D 1000, A-C
    // 5000, B-D 5000 and B-C 9000, so D is joined to A. In the last case B-C and A-D are both
    // 1000, which pins down that appending wins a tie.
    const struct {
        int32_t a, b, c, d;
        std::vector<std::string> order;
        const char* why;
    } cases[] = {
        {0, 1000, 2000, 5000, {"A", "B", "C", "D"}, "B-C nearest: appended"},
        {5000, 9000, 0, 4000, {"C", "D", "A", "B"}, "A-D nearest: the file's route before"},
        {5000, 9000, 4000, 0, {"D", "C", "A", "B"}, "A-C nearest: reversed, before"},
        {0, 1000, 5000, 2000, {"A", "B", "D", "C"}, "B-D nearest: reversed, behind"},
        {2000, 3000, 4000, 1000, {"A", "B", "C", "D"}, "B-C ties A-D: appended"},
    };
    for (const auto& c : cases) {
        // Both the merge result of the previous case and the appending in OldRoute make this
        // necessary; without it the second case would start with four waypoints.
        Route.EmptyRoute();
        OldRoute({{"A", c.a}, {"B", c.b}});
        Route.RouteName = "Old";
        Route.FileName = "1.RTE";
        Route.Modified = true;
        WriteRoute("2.RTE", {{"C", c.c}, {"D", c.d}});  // C at 5 knots, D at 7
        ASSERT_EQ(Route.LoadRouteFile("2.RTE", "Second", false), "") << c.why;
        EXPECT_EQ(Texts(), c.order) << c.why;
        EXPECT_EQ(Route.Count, 4) << c.why;
        EXPECT_EQ(Route.RouteName.str(), "Merged Routes") << c.why;
        EXPECT_EQ(Route.FileName.str(), "") << c.why;
        EXPECT_TRUE(Route.Modified)
            << c.why << ": a merge is held in no file, so it is offered for saving";
        EXPECT_TRUE(Route.ShowRoute);
        // True when D stands before C in the expected order, as in D C A B; it selects the speed
        // expected at C below.
        const bool reversed = std::find(c.order.begin(), c.order.end(), "D") <
                              std::find(c.order.begin(), c.order.end(), "C");
        for (const markers::Tmark* m : kvtest::Chain(Route)) {
            EXPECT_FALSE(m->Selected()) << c.why << ": every marker plain";
            // Plain: the last waypoint a square, every other one a circle.
            EXPECT_EQ(m->Shape(), m->Next ? markers::msCircle : markers::msSquare)
                << c.why << ": " << m->Waypoint().Text.str();
            // A reversal keeps the leg C-D's 7 knots with the leg, now ending at C.
            if (m->Waypoint().Text.str() == "C") {
                // A waypoint's speed belongs to the leg that ends there. In file order the leg C-D
                // ends at D, so D holds 7 and C its own 5; run backwards the same leg ends at C,
                // so the 7 has to move there.
                EXPECT_EQ(m->Waypoint().Speed.Value(), reversed ? 7.0L : 5.0L) << c.why;
            }
        }
        // The totals follow the new chain once numbered again.
        Route.Renumber();
        // The sum takes in every marker, so it also checks that the first marker, which no leg
        // leads to, adds nothing to the distance.
        int32_t sum = 0;
        for (const markers::Tmark* m : kvtest::Chain(Route))
            sum += m->LegDistance;
        EXPECT_EQ(Route.FirstMark->DistanceToEnd(), sum) << c.why;
    }
}

TEST_F(RouteFileTest, MergingAnEmptyFileKeepsTheRouteAndItsNames) {
    OldRoute({{"A", 0}, {"B", 1000}});
    Route.RouteName = "Old";
    Route.FileName = "1.RTE";
    // 62 zero bytes are one short of a record. A replacing load accepts such a file as an empty
    // route, but a merge has nothing to join and says so.
    WriteBytes(Path("2.RTE"), Bytes(62, 0));
    EXPECT_EQ(Route.LoadRouteFile("2.RTE", "Second", false),
              "Route not merged: " + Path("2.RTE") + " holds no waypoints.");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Route.RouteName.str(), "Old");
    EXPECT_EQ(Route.FileName.str(), "1.RTE");
}

TEST_F(RouteFileTest, MergeIntoAnEmptyRouteIsAReplace) {
    WriteRoute("2.RTE", {{"C", 0}, {"D", 1000}});
    // The merge flag is passed, yet with no old waypoints the route takes the file's own name and
    // file name instead of being renamed as a merge.
    ASSERT_EQ(Route.LoadRouteFile("2.RTE", "Second", false), "");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(Route.RouteName.str(), "Second");
    EXPECT_EQ(Route.FileName.str(), "2.RTE");
}

// --- Failures --------------------------------------------------------------------------------

TEST_F(RouteFileTest, AFailedSaveIsSaidAndLeavesTheRouteTheNamesAndTheOldFile) {
    const Bytes golden = ReadBytes(kGolden);
    WriteBytes(Path("1.RTE"), golden);
    OldRoute({{"A", 0}, {"B", 1000}});
    Route.RouteName = "Old";
    Route.FileName = "1.RTE";
    Route.Modified = true;
    // The reasons are the system's texts for the error numbers, so each case also proves that the
    // number given to the fault reaches the message.
    const struct {
        base::TReplaceStep step;
        int err;
        const char* reason;
    } cases[] = {{base::TReplaceStep::Create, EROFS, "Read-only file system"},
                 {base::TReplaceStep::Write, ENOSPC, "No space left on device"},
                 {base::TReplaceStep::Sync, ENOSPC, "No space left on device"}};
    for (const auto& c : cases) {
        base::SetReplaceFault(c.step, c.err);
        EXPECT_EQ(Route.SaveRouteFile("1.RTE", "New"),
                  "Route not saved. Cannot write file " + Path("1.RTE") + " (" + c.reason + ").");
        // The old contents must survive even a fault while writing or syncing; a save that
        // truncated 1.RTE and wrote in place would lose them.
        EXPECT_EQ(ReadBytes(Path("1.RTE")), golden) << c.reason;
        EXPECT_EQ(Route.RouteName.str(), "Old");
        EXPECT_EQ(Route.FileName.str(), "1.RTE");
        // The flag has to stay set, since the changes are still in no file.
        EXPECT_TRUE(Route.Modified);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"}));
    }
}

TEST_F(RouteFileTest, AFullDiskFailsTheSaveForReal) {
    const Bytes golden = ReadBytes(kGolden);
    WriteBytes(Path("1.RTE"), golden);
    for (int i = 0; i < 10; ++i)
        OldRoute({{"W", i * 1000}});  // 630 bytes to write
    // Files may not grow beyond 200 bytes: the write stops short as on a full disk.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit fail with
    // EFBIG, whose text the message is checked for.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit keeps its old value, so the process may raise
    // the soft one again without privileges. The limit of 200 is reached inside the fourth 63-byte
    // record.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = Route.SaveRouteFile("1.RTE", "New");
    // The limit covers every file the process writes, a redirected test log too, so it is lifted
    // before the first check can print anything.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message,
              "Route not saved. Cannot write file " + Path("1.RTE") + " (File too large).");
    EXPECT_EQ(ReadBytes(Path("1.RTE")), golden);
}

TEST_F(RouteFileTest, SavingWhereNoFileCanBeMadeFails) {
    OldRoute({{"A", 0}});
    // A route directory that is a file: no one, root included, makes a file in it.
    WriteBytes(Path("PLAIN"), {1});
    Route.Dir = Path("PLAIN") + "/";
    EXPECT_EQ(Route.SaveRouteFile("1.RTE", "New"),
              "Route not saved. Cannot write file " + Path("PLAIN") + "/1.RTE (Not a directory).");
    EXPECT_EQ(Route.RouteName.str(), "");
    // Permission bits do not hold root back, so the read-only directory proves something only for
    // an ordinary user.
    if (::geteuid() != 0) {
        fs::create_directory(Path("RO"));
        ASSERT_EQ(::chmod(Path("RO").c_str(), 0555), 0);
        Route.Dir = Path("RO") + "/";
        EXPECT_NE(Route.SaveRouteFile("1.RTE", "New"), "");
        ::chmod(Path("RO").c_str(), 0755);
    }
}

TEST_F(RouteFileTest, AFailedLoadChangesNothingAndIsSaid) {
    OldRoute({{"A", 0}, {"B", 1000}});
    Route.RouteName = "Old";
    Route.FileName = "1.RTE";
    Route.Modified = true;
    // A directory bearing a route file's name has to be reported just like a missing file, as the
    // D.RTE case expects.
    fs::create_directory(Path("D.RTE"));
    // 32768 records, sparse: refused before a byte is read.
    WriteBytes(Path("BIG.RTE"), {});
    // One more than 32767, the largest count a signed 16-bit number holds.
    fs::resize_file(Path("BIG.RTE"), 32768u * 63u);
    // 63 GB, sparse: were it read or allocated, the test would fail or crawl.
    WriteBytes(Path("HUGE.RTE"), {});
    // 63000000000 / 63 is the 1000000000 waypoints the message names, so the count must be worked
    // out from the file size in more than 32 bits.
    fs::resize_file(Path("HUGE.RTE"), 63000000000u);
    // 32766 records: one file fits an empty route, not behind the two waypoints.
    WriteBytes(Path("FULL.RTE"), {});
    // 32766 and the 2 waypoints already there make 32768, one too many.
    fs::resize_file(Path("FULL.RTE"), 32766u * 63u);

    const struct {
        const char* file;
        bool replace;
        std::string message;
    } cases[] = {
        {"NONE.RTE", true, "Route not loaded: the file " + Path("NONE.RTE") + " does not exist."},
        {"D.RTE", true, "Route not loaded: the file " + Path("D.RTE") + " does not exist."},
        {"BIG.RTE", true,
         "Route not loaded: " + Path("BIG.RTE") +
             " holds 32768 waypoints; a route holds at most 32767."},
        {"HUGE.RTE", false,
         "Route not loaded: " + Path("HUGE.RTE") +
             " holds 1000000000 waypoints; with the 2 of the route shown that is more than the "
             "32767 a route holds."},
        {"FULL.RTE", false,
         "Route not loaded: " + Path("FULL.RTE") +
             " holds 32766 waypoints; with the 2 of the route shown that is more than the 32767 a "
             "route holds."},
        {"..\\KELVANE.INI", true,
         "Route not loaded: \"..\\KELVANE.INI\" is not a route file name."},
        {"a/b.RTE", true, "Route not loaded: \"a/b.RTE\" is not a route file name."},
        {"..", true, "Route not loaded: \"..\" is not a route file name."},
        {"LONGERNAME.RTE", true, "Route not loaded: \"LONGERNAME.RTE\" is not a route file name."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Route.LoadRouteFile(c.file, "New", c.replace), c.message);
        // The route is not rebuilt between the cases, so a refused load that changed anything
        // would show here and in the cases after it.
        EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"})) << c.file;
        EXPECT_EQ(Route.RouteName.str(), "Old") << c.file;
        EXPECT_EQ(Route.FileName.str(), "1.RTE") << c.file;
        EXPECT_TRUE(Route.Modified) << c.file;
        EXPECT_TRUE(Route.ShowRoute) << c.file;
    }

    // The same 32766 records replace the route: they fit.
    ASSERT_EQ(Route.LoadRouteFile("FULL.RTE", "Full", true), "");
    // The holes of a sparse file read as zeros, and latitude 0, longitude 0 is a valid position. A
    // and B give up their places in a replace, so 32766 stays within the limit.
    EXPECT_EQ(Route.Count, 32766);
}

// A file whose records hold positions that no waypoint can have is not a route (a chart register
// saved as a route, a damaged file): it is refused whole, by a load and by a merge, naming the
// file and the waypoint, and the route shown stays. Positions at the limits are a route.
TEST_F(RouteFileTest, AFileWithPositionsNoWaypointCanHaveIsNoRoute) {
    const Bytes golden = ReadBytes(kGolden);
    auto withPosition = [&](size_t record, int32_t lat, int32_t lon) {
        Bytes b = golden;
        for (int i = 0; i < 4; ++i) {
            // Latitude fills bytes 0 to 3 of the record and longitude 4 to 7, lowest byte first:
            // 5400001 is stored as C1 65 52 00. The cast to unsigned keeps the shift well defined
            // for southern and western values.
            b[record * 63 + i] = static_cast<uint8_t>(static_cast<uint32_t>(lat) >> (8 * i));
            b[record * 63 + 4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(lon) >> (8 * i));
        }
        return b;
    };
    // The text is 222 bytes long, which gives 3 whole records. Its first four characters, "[Reg",
    // read as a little-endian number are 1734693467, and divided by 60000 that is 28911 degrees
    // and 33.467 minutes.
    const std::string reg =
        "[RegisterdCharts]\r\n"
        "Harbour=HARBOUR.BMP;25000;05100000N;00900000E;04700000N;01200000E;\r\n"
        "Approach=APPROACH.BMP;50000;05200000N;00800000E;04600000N;01300000E;\r\n"
        "Coast=COAST.BMP;200000;05500000N;00500000E;04500000N;01500000E;\r\n";
    const struct {
        const char* why;
        Bytes bytes;
        // The literals are split after \xB0 because a hex escape takes in every hex digit that
        // follows; unsplit, the first minutes digits would become part of the degree sign.
        // INT32_MIN has no positive counterpart in 32 bits, so printing 35791 degrees needs care
        // with the sign.
        std::string problem;  // empty: a route
    } cases[] = {
        {"a chart register", Bytes(reg.begin(), reg.end()),
         "its waypoint 1 of 3 lies at latitude 28911\xB0"
         "33.467 N, beyond 90\xB0"},
        {"latitude beyond 90 N", withPosition(1, 5400001, 0),
         "its waypoint 2 of 3 lies at latitude 90\xB0"
         "00.001 N, beyond 90\xB0"},
        {"latitude beyond 90 S", withPosition(2, -5400001, 0),
         "its waypoint 3 of 3 lies at latitude 90\xB0"
         "00.001 S, beyond 90\xB0"},
        {"longitude beyond 180 W", withPosition(0, 0, -10800001),
         "its waypoint 1 of 3 lies at longitude 180\xB0"
         "00.001 W, beyond 180\xB0"},
        {"longitude beyond 180 E", withPosition(2, 0, 12000000),
         "its waypoint 3 of 3 lies at longitude 200\xB0"
         "00.000 E, beyond 180\xB0"},
        {"the most negative values", withPosition(1, INT32_MIN, INT32_MIN),
         "its waypoint 2 of 3 lies at latitude 35791\xB0"
         "23.648 S, beyond 90\xB0"},
        {"at the limits", withPosition(1, -5400000, 10800000), ""},
        {"at the other limits", withPosition(1, 5400000, -10800000), ""},
    };
    for (const bool replace : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (replace ? ", load" : ", merge"));
            // Needed for each case, because the ones at the limits really load and leave 3 or 5
            // waypoints behind.
            Route.EmptyRoute();
            OldRoute({{"A", 0}, {"B", 1000}});
            Route.RouteName = "Old";
            Route.FileName = "1.RTE";
            Route.Modified = false;
            WriteBytes(Path("JUNK.RTE"), c.bytes);
            const std::string message = Route.LoadRouteFile("JUNK.RTE", "Junk", replace);
            if (c.problem.empty()) {
                EXPECT_EQ(message, "");
                // The golden file's 3 records replace the route, or join the 2 waypoints already
                // in it.
                EXPECT_EQ(Route.Count, replace ? 3 : 5);
                continue;
            }
            EXPECT_EQ(message, "Route not loaded: " + Path("JUNK.RTE") +
                                   " is not a route: " + c.problem + ".");
            EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B"}));
            EXPECT_EQ(Route.RouteName.str(), "Old");
            EXPECT_EQ(Route.FileName.str(), "1.RTE");
            EXPECT_FALSE(Route.Modified);
            EXPECT_TRUE(Route.ShowRoute);
            EXPECT_EQ(ReadBytes(Path("JUNK.RTE")), c.bytes) << "the file stays";
        }
    }
}

// A FIFO where the route file should be would block the open (and the window) for ever: it is
// refused at once as a missing file is, and the route stays.
TEST_F(RouteFileTest, AFifoIsRefusedAsAMissingFileWithoutBlocking) {
    OldRoute({{"A", 0}, {"B", 1000}});
    Route.RouteName = "Old";
    Route.FileName = "1.RTE";
    ASSERT_EQ(::mkfifo(Path("PIPE.RTE").c_str(), 0600), 0);
    for (const bool replace : {true, false}) {
        // The load stands first in the chain of conditions, so the route and its names are looked
        // at only after it has returned with the expected message.
        EXPECT_EQ(kvtest::CheckUnblocked([&] {
                      return Route.LoadRouteFile("PIPE.RTE", "New", replace) ==
                                 "Route not loaded: the file " + Path("PIPE.RTE") +
                                     " does not exist." &&
                             Texts() == std::vector<std::string>{"A", "B"} &&
                             Route.RouteName.str() == "Old" && Route.FileName.str() == "1.RTE";
                  }),
                  "")
            << (replace ? "replace" : "merge");
    }
}

TEST_F(RouteFileTest, BadNamesAreNotSavedTo) {
    OldRoute({{"A", 0}});
    for (const char* name : {"..\\KELVANE.INI", "x:y", "/etc/passwd", "LONGERNAME.RTE"}) {
        EXPECT_EQ(Route.SaveRouteFile(name, "New"),
                  std::string("Route not saved: \"") + name + "\" is not a route file name.");
    }
    EXPECT_EQ(Route.RouteName.str(), "");
    // A NUL would cut the path at "15.R": neither that file nor another is written, read or
    // deleted.
    const Bytes golden = ReadBytes(kGolden);
    // This file exists so that a name cut at the NUL would hit something: it would be overwritten
    // by the save, read by the load or removed by the deletion.
    WriteBytes(Path("15.R"), golden);
    // The length 7 must be given, four characters, the NUL and two more; built from the literal
    // alone the string would end at the NUL. The messages show the NUL as a blank.
    const std::string nul("15.R\0TE", 7);
    EXPECT_EQ(Route.SaveRouteFile(nul, "New"),
              "Route not saved: \"15.R TE\" is not a route file name.");
    EXPECT_EQ(Route.LoadRouteFile(nul, "New", true),
              "Route not loaded: \"15.R TE\" is not a route file name.");
    EXPECT_EQ(Texts(), std::vector<std::string>{"A"});
    // With no waypoints the save takes its deleting path, which has to check the name as well and
    // words its refusal differently.
    Route.EmptyRoute();
    EXPECT_EQ(Route.SaveRouteFile(nul, "New"),
              "Route file not deleted: \"15.R TE\" is not a route file name.");
    EXPECT_EQ(ReadBytes(Path("15.R")), golden);
}

TEST_F(RouteFileTest, FollowingRefusesALoad) {
    WriteBytes(Path("1.RTE"), ReadBytes(kGolden));
    OldRoute({{"A", 0}});
    // The file is valid and present, so the refusal can only come from this flag. It is set after
    // the waypoint is added, while the route may still be edited.
    Route.Following = true;
    EXPECT_EQ(Route.LoadRouteFile("1.RTE", "New", true),
              "Route not loaded: Route is active. Deactivate to edit the route.");
    EXPECT_EQ(Texts(), std::vector<std::string>{"A"});
}

}  // namespace
