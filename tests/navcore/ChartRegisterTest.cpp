#include "navcore/ChartRegister.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Real48.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"

namespace fs = std::filesystem;
using navcore::TBoatData;
using navcore::TChartEntry;
using navcore::TLatLon;

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

TChartEntry Chart(const char* name, int32_t scale, int32_t tlLat, int32_t tlLon, int32_t brLat,
                  int32_t brLon) {
    TChartEntry e;
    e.Name = name;
    e.FileName = std::string(name) + ".BMP";
    e.TLLat = tlLat;
    e.TLLong = tlLon;
    e.BRLat = brLat;
    e.BRLong = brLon;
    e.Scale = scale;
    e.Valid = 1;
    return e;
}

// A chart around pos whose nearest edge is the top one, `top` units above pos; the other edges
// lie 100000 units away.
TChartEntry ChartTop(const char* name, int32_t scale, TLatLon pos, int32_t top) {
    return Chart(name, scale, pos.Lat + top, pos.Lon - 100000, pos.Lat - 100000, pos.Lon + 100000);
}

TBoatData Boat(TLatLon pos, long double speedKnots = 0, long double courseRad = 0) {
    TBoatData b;
    b.Lat = pos.Lat;
    b.Lon = pos.Lon;
    b.Speed = speedKnots;
    b.Course = courseRad;
    return b;
}

const TLatLon kHere{3000000, 60000};  // 50°N 1°E

class ChartRegisterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        navcore::ResetGlobals();
        static std::atomic<int> serial{0};
        dir_ = fs::temp_directory_path() /
               ("kv-chartreg-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        navcore::ResetGlobals();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Writes the bytes as the chart register of this test and points ChartRegFileName at it.
    // Each call uses a new file, so no reader can see an earlier content under the same name.
    void WriteRegister(const std::string& bytes) {
        const fs::path file = dir_ / ("KELCHART" + std::to_string(files_++) + ".DIR");
        std::ofstream(file, std::ios::binary) << bytes;
        navcore::ChartRegFileName = file.string();
    }
    void UseMissingRegister() { navcore::ChartRegFileName = (dir_ / "NOSUCH.DIR").string(); }

    static std::vector<std::string> Names() {
        std::vector<std::string> v;
        for (const auto& e : navcore::ChartRegList)
            v.push_back(e.Name.str());
        return v;
    }

    fs::path dir_;
    int files_ = 0;
};

// --- Geometry ---------------------------------------------------------------------------------

TEST_F(ChartRegisterTest, MarginIsStrictAndTakesTheNearestEdge) {
    const TChartEntry c = Chart("C", 25000, 3030000, -90000, 3020000, -70000);
    const struct {
        TLatLon pos;
        int32_t margin;
    } cases[] = {
        {{3030000, -80000}, 0},                                // on the top edge
        {{3020000, -80000}, 0},                                // on the bottom edge
        {{3025000, -90000}, 0},                                // on the left edge
        {{3025000, -70000}, 0},                                // on the right edge
        {{3030001, -80000}, 0},                                // just outside
        {{3029999, -80000}, 1},                                // just inside the top
        {{3025000, -80000}, 5000}, {{3021000, -80000}, 1000},  // bottom edge nearest
        {{3025000, -71500}, 1500},                             // right edge nearest
        {{3025000, -89000}, 1000},                             // left edge nearest
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.pos.Lat << "," << k.pos.Lon);
        EXPECT_EQ(navcore::ChartMargin(k.pos, c), k.margin);
        EXPECT_EQ(navcore::InsideChart(Boat(k.pos), c), k.margin > 0);
    }
}

TEST_F(ChartRegisterTest, MarginIsCappedAndChartsNotNorthUpContainNothing) {
    const TChartEntry world = Chart("World", 10000000, 5400000, -10800000, -5400000, 10800000);
    EXPECT_EQ(navcore::ChartMargin({0, 0}, world), 5400000);
    const TChartEntry upsideDown = Chart("U", 25000, 3020000, -90000, 3030000, -70000);
    const TChartEntry mirrored = Chart("M", 25000, 3030000, -70000, 3020000, -90000);
    EXPECT_EQ(navcore::ChartMargin({3025000, -80000}, upsideDown), 0);
    EXPECT_EQ(navcore::ChartMargin({3025000, -80000}, mirrored), 0);
}

TEST_F(ChartRegisterTest, DistanceToChartGoesToTheNearestPoint) {
    const TChartEntry c = Chart("C", 25000, 3030000, -90000, 3020000, -70000);
    // Inside and on the edge: distance 0.
    EXPECT_EQ(navcore::DistanceToChart({3025000, -80000}, c).Distance, 0);
    EXPECT_EQ(navcore::DistanceToChart({3030000, -80000}, c).Distance, 0);
    EXPECT_EQ(navcore::DistanceToChart({3020000, -90000}, c).Distance, 0);
    // Due north of the chart: straight down to the top edge.
    auto d = navcore::DistanceToChart({3032000, -80000}, c);
    EXPECT_EQ(d.Distance, 2000);
    EXPECT_NEAR(static_cast<double>(d.Bearing), static_cast<double>(kPi), 1e-9);
    // Due south: up to the bottom edge.
    d = navcore::DistanceToChart({3017000, -75000}, c);
    EXPECT_EQ(d.Distance, 3000);
    EXPECT_NEAR(static_cast<double>(d.Bearing), 0.0, 1e-9);
    // West of the chart at 50°N: the longitude difference shortened by the cosine.
    d = navcore::DistanceToChart({3000000 + 25000, -100000}, c);
    EXPECT_EQ(d.Distance,
              std::lround(std::cos(3025000.0 / 5400000.0 * std::numbers::pi / 2) * 10000));
    EXPECT_NEAR(static_cast<double>(d.Bearing), static_cast<double>(kPi / 2), 1e-9);
    // Beyond the upper-right corner: to the corner itself.
    d = navcore::DistanceToChart({3031000, -69000}, c);
    const auto toCorner = navcore::BearingDistance({3031000, -69000}, {3030000, -70000});
    EXPECT_EQ(d.Distance, toCorner.Distance);
    EXPECT_GT(d.Distance, 1000);
}

// --- Score ------------------------------------------------------------------------------------

TEST_F(ChartRegisterTest, ScoreTable) {
    const struct {
        int32_t scale;
        int32_t top;  // margin of kHere to the top edge; others 100000
        bool inside;
        long double score;
    } cases[] = {
        {25000, 100, true, 2.2L},       // 100*100/25000 + 4*0.45
        {25000, 0, false, 1.8L},        // outside: the scale part only
        {25000, 10000, true, 12.794L},  // 4000 beyond 3 grows by 0.002 a unit
        {50000, 200, true, 1.7L},       // 0.8 + 2*0.45
        {50000, 50000, true, 3.0L + (50000.0L * 50000 / 50000 - 3) * 0.002L + 0.9L},
        {10000, 100, true, 1.0L + 4.5L},  // 1:10000: q = 10
        {50001, 500, true, 0.4501L},      // beyond 1:50000 the margin no longer counts
        {75000, 90000, true, 0.4501L},
        {75000, 5, true, 0.4501L},
        {100000, 300, true, 0.4501L},
        {100001, 300, true, 0.0001L},
        {200000, 1, true, 0.0001L},
        {200000, 80000, true, 0.0001L},
        {200000, -5, false, 0.0001L},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "1:" << k.scale << " top " << k.top);
        long double s = -99;
        EXPECT_EQ(navcore::ChartScore(kHere, ChartTop("C", k.scale, kHere, k.top), s), k.inside);
        EXPECT_NEAR(static_cast<double>(s), static_cast<double>(k.score), 1e-9);
        EXPECT_EQ(base::AsReal48(s), s) << "the score is held as a 6-byte real";
    }
}

TEST_F(ChartRegisterTest, ScoreOfScaleZeroDoesNotDivideAndNegativeScalesScoreBelowZero) {
    long double s = -99;
    EXPECT_TRUE(navcore::ChartScore(kHere, ChartTop("Z", 0, kHere, 100), s));
    EXPECT_EQ(s, 0);
    // A negative scale goes through the same steps: margin 100, q = 100000 div scale.
    const struct {
        int32_t scale;
        long double score;
    } cases[] = {
        {-1, -10000.0L - 100000 * 0.45L},  // -55000
        {-25000, -0.4L - 4 * 0.45L},       // -2.2
        {-1000000, -0.01L},                // q 0
    };
    for (const auto& c : cases) {
        s = -99;
        EXPECT_TRUE(navcore::ChartScore(kHere, ChartTop("Z", c.scale, kHere, 100), s)) << c.scale;
        EXPECT_NEAR(static_cast<double>(s), static_cast<double>(c.score), 1e-9) << c.scale;
    }
}

// --- Best chart -------------------------------------------------------------------------------

TEST_F(ChartRegisterTest, FirstChoiceIsTrueThenFalseWithSameFix) {
    navcore::ChartRegList = {ChartTop("Harbour", 25000, kHere, 5000)};
    TChartEntry current;  // no chart yet: Scale 0
    const TBoatData boat = Boat(kHere);
    ASSERT_TRUE(navcore::FindBestChart(boat, current));
    EXPECT_EQ(current.Name, "Harbour");
    EXPECT_EQ(current.FileName, "Harbour.BMP");
    EXPECT_EQ(current.Scale, 25000);
    EXPECT_EQ(current.TLLat, kHere.Lat + 5000);
    EXPECT_EQ(current.Valid, 1);
    EXPECT_FALSE(navcore::FindBestChart(boat, current));
    EXPECT_EQ(current.Valid, 0);
    EXPECT_EQ(current.Name, "Harbour");
}

TEST_F(ChartRegisterTest, EmptyRegisterChoosesNothing) {
    TChartEntry current;
    current.Valid = 1;
    EXPECT_FALSE(navcore::FindBestChart(Boat(kHere), current));
    EXPECT_EQ(current.Valid, 0);
    EXPECT_EQ(current.Scale, 0);
    std::vector<std::string> list{"stale"};
    EXPECT_EQ(navcore::ListChartsNear(kHere, -1, list), 0);
    EXPECT_TRUE(list.empty());
}

// The chart shown (1:50000, nearest edge 300 units away: 1.8 + 0.9 = 2.7, bar 2.727) against
// another 1:50000 chart of the given margin: it must score more than 1% better to replace it.
TEST_F(ChartRegisterTest, ChartShownNeedsMoreThanOnePercentToBeReplaced) {
    const struct {
        int32_t otherTop;
        bool replaced;
    } cases[] = {
        {300, false},  // the same score
        {301, false},  // 2.71202: 0.45% better
        {302, false},  // 2.72408: 0.89% better
        {303, true},   // 2.73618: 1.34% better
        {305, true},   // 2.76050: 2.24% better
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.otherTop);
        navcore::ChartRegList = {ChartTop("Other", 50000, kHere, k.otherTop),
                                 ChartTop("Shown", 50000, kHere, 300)};
        TChartEntry current = ChartTop("Shown", 50000, kHere, 300);
        EXPECT_EQ(navcore::FindBestChart(Boat(kHere), current), k.replaced);
        EXPECT_EQ(current.Name, k.replaced ? "Other" : "Shown");
        EXPECT_EQ(current.Valid, k.replaced ? 1 : 0);
    }
}

TEST_F(ChartRegisterTest, LargerScaleReplacesSmallerAndFirstOfEqualsWins) {
    // 1:25000 replaces the 1:50000 shown once both hold the boat and the look-ahead point deep
    // inside.
    navcore::ChartRegList = {ChartTop("Coast", 50000, kHere, 20000),
                             ChartTop("Approach", 25000, kHere, 20000)};
    TChartEntry current = navcore::ChartRegList[0];
    EXPECT_TRUE(navcore::FindBestChart(Boat(kHere, 6, 0), current));
    EXPECT_EQ(current.Name, "Approach");

    // Two equal charts with nothing shown: the earlier one in the register.
    navcore::ChartRegList = {ChartTop("First", 25000, kHere, 2000),
                             ChartTop("Second", 25000, kHere, 2000)};
    TChartEntry none;
    EXPECT_TRUE(navcore::FindBestChart(Boat(kHere), none));
    EXPECT_EQ(none.Name, "First");
}

TEST_F(ChartRegisterTest, LookAheadPointMustBeOnTheCandidate) {
    // 10 knots for 90 seconds: 250 units. The chart's top edge lies 200 units above the boat.
    navcore::ChartRegList = {ChartTop("Small", 25000, kHere, 200)};
    const struct {
        long double speed;
        long double course;
        bool chosen;
    } cases[] = {
        {0, 0, true},        // speed 0: the look-ahead point is the boat itself
        {0, kPi / 2, true},  // any course at speed 0
        {10, 0, false},      // northwards out of the chart
        {10, kPi, true},     // southwards, deeper in
        {4, 0, true},        // 100 units ahead: still inside
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<double>(k.speed) << " kn, " << static_cast<double>(k.course));
        TChartEntry current;
        EXPECT_EQ(navcore::FindBestChart(Boat(kHere, k.speed, k.course), current), k.chosen);
        EXPECT_EQ(current.Valid, k.chosen ? 1 : 0);
    }
}

TEST_F(ChartRegisterTest, BarDependsOnWhereTheBoatIsOnTheChartShown) {
    // Shown: 1:25000 whose top edge is 200 units above the boat; heading north at 10 knots the
    // look-ahead point has left it while the boat has not: it bars at half its scale score (0.9).
    const TBoatData north = Boat(kHere, 10, 0);
    const TChartEntry shown = ChartTop("Shown", 25000, kHere, 200);

    navcore::ChartRegList = {ChartTop("Wide", 100000, kHere, 50000)};  // 0.4501 < 0.9
    TChartEntry current = shown;
    EXPECT_FALSE(navcore::FindBestChart(north, current));
    EXPECT_EQ(current.Name, "Shown");

    // 1:50000 with the look-ahead point 50 units inside: 0.05 + 0.9 = 0.95 > 0.9.
    navcore::ChartRegList = {ChartTop("Coast", 50000, kHere, 300)};
    current = shown;
    EXPECT_TRUE(navcore::FindBestChart(north, current));
    EXPECT_EQ(current.Name, "Coast");

    // The boat has left the chart shown: any candidate wins, even 1:200000.
    navcore::ChartRegList = {ChartTop("Ocean", 200000, kHere, 50000)};
    current = Chart("Shown", 25000, kHere.Lat + 20000, kHere.Lon - 1000, kHere.Lat + 10000,
                    kHere.Lon + 1000);
    EXPECT_TRUE(navcore::FindBestChart(north, current));
    EXPECT_EQ(current.Name, "Ocean");
}

TEST_F(ChartRegisterTest, CandidateOfTheSameNameRaisesTheBarWithoutBeingCopied) {
    // The register holds the chart shown at a larger scale than the entry in hand; it raises the
    // bar above the 1:50000 chart after it, so nothing changes.
    TChartEntry current = ChartTop("Harbour", 100000, kHere, 5000);
    navcore::ChartRegList = {ChartTop("Harbour", 25000, kHere, 5000),
                             ChartTop("Coast", 50000, kHere, 5000)};
    EXPECT_FALSE(navcore::FindBestChart(Boat(kHere), current));
    EXPECT_EQ(current.Scale, 100000) << "the entry in hand is not overwritten";
    EXPECT_EQ(current.Valid, 0);
}

TEST_F(ChartRegisterTest, WalkSwitchesBackWhenTheChartShownScoresBestInTheRegister) {
    // The chart shown is held with a small scale (bar 0.4501 * 1.01), so "Coast" passes the bar
    // and is copied; later "Harbour" of the same name as the chart shown, at 1:25000, beats Coast
    // and is copied back. The name is unchanged: False.
    TChartEntry current = ChartTop("Harbour", 100000, kHere, 5000);
    navcore::ChartRegList = {ChartTop("Coast", 50000, kHere, 5000),
                             ChartTop("Harbour", 25000, kHere, 5000)};
    EXPECT_FALSE(navcore::FindBestChart(Boat(kHere), current));
    EXPECT_EQ(current.Name, "Harbour");
    EXPECT_EQ(current.Scale, 25000) << "the register's entry was copied back";
    EXPECT_EQ(current.Valid, 0);
}

TEST_F(ChartRegisterTest, ChartsOfScaleZeroAreNeverChosenAndNegativeScalesScoreBelowZero) {
    const TBoatData boat = Boat(kHere);
    navcore::ChartRegList = {ChartTop("Zero", 0, kHere, 5000), ChartTop("Neg", -25000, kHere, 5000),
                             ChartTop("Huge", -1000000, kHere, 5000)};
    TChartEntry current;
    EXPECT_FALSE(navcore::FindBestChart(boat, current));
    EXPECT_EQ(current.Valid, 0);
    EXPECT_EQ(current.Name, "");

    navcore::ChartRegList.push_back(ChartTop("Ocean", 200000, kHere, 50000));
    EXPECT_TRUE(navcore::FindBestChart(boat, current));
    EXPECT_EQ(current.Name, "Ocean");

    // A chart shown with a negative scale bars nothing real.
    current = ChartTop("Neg", -25000, kHere, 5000);
    EXPECT_TRUE(navcore::FindBestChart(boat, current));
    EXPECT_EQ(current.Name, "Ocean");

    // A negative scale is scored like any other: -0.01 here, which beats the bar of -1 when no
    // chart is shown, but not a chart of positive scale.
    navcore::ChartRegList = {ChartTop("Zero", 0, kHere, 100),
                             ChartTop("Huge", -1000000, kHere, 100)};
    current = TChartEntry{};
    EXPECT_TRUE(navcore::FindBestChart(boat, current));
    EXPECT_EQ(current.Name, "Huge");
    EXPECT_EQ(current.Valid, 1);
    navcore::ChartRegList.push_back(ChartTop("Ocean", 200000, kHere, 100));
    EXPECT_TRUE(navcore::FindBestChart(boat, current));
    EXPECT_EQ(current.Name, "Ocean");
}

// The walk passes over candidates that have no chance before their exact score is worked out;
// it must choose exactly what scoring every candidate with ChartScore chooses, ties included.
TEST_F(ChartRegisterTest, BestChoiceAgreesWithScoringEveryCandidate) {
    std::mt19937 rng(7);
    const int32_t scales[] = {0,     -5000, -1000000, 10000,  12500,  25000, 25001,
                              33333, 50000, 50001,    100000, 100001, 500000};
    std::uniform_int_distribution<int> pick(0, std::size(scales) - 1);
    std::uniform_int_distribution<int32_t> edge(1, 3000);
    std::uniform_int_distribution<int> dupe(0, 3);
    for (int round = 0; round < 200; ++round) {
        navcore::ChartRegList.clear();
        for (int i = 0; i < 60; ++i) {
            // Many charts share their margins, so that scores tie and lie close to the bar.
            const int32_t top = dupe(rng) == 0 ? 300 : edge(rng);
            const int32_t bottom = dupe(rng) == 0 ? 300 : edge(rng);
            const std::string name = "C" + std::to_string(i % 45);  // some names twice
            navcore::ChartRegList.push_back(Chart(name.c_str(), scales[pick(rng)], kHere.Lat + top,
                                                  kHere.Lon - edge(rng), kHere.Lat - bottom,
                                                  kHere.Lon + edge(rng)));
        }
        const TBoatData boat = Boat(kHere, round % 3 * 4, round * 0.7L);
        TChartEntry start;
        if (round % 2) start = navcore::ChartRegList[round % 60];

        // Reference: every candidate scored exactly, in register order.
        TChartEntry want = start;
        const TLatLon ahead =
            navcore::DeadReckon(kHere, boat.Course, navcore::RunDistance(boat.Speed, 90));
        long double best = -1;
        if (want.Scale != 0) {
            long double s = 0;
            if (navcore::ChartScore(ahead, want, s))
                best = base::AsReal48(s * 1.01L);
            else if (navcore::InsideChart(boat, want))
                best = base::AsReal48(s / 2);
        }
        for (const auto& c : navcore::ChartRegList) {
            long double s = 0;
            if (!navcore::InsideChart(boat, c) || c.Scale == 0) continue;
            if (!navcore::ChartScore(ahead, c, s) || !(s > best)) continue;
            best = s;
            if (!(c.Name == want.Name)) want = c;
        }

        TChartEntry got = start;
        const bool changed = navcore::FindBestChart(boat, got);
        SCOPED_TRACE(round);
        EXPECT_EQ(changed, !(want.Name == start.Name));
        EXPECT_EQ(got.Name, want.Name);
        EXPECT_EQ(got.Scale, want.Scale);
        EXPECT_EQ(got.TLLong, want.TLLong);
        EXPECT_EQ(got.Valid, changed ? 1 : 0);
    }
}

// --- Charts near a position -------------------------------------------------------------------

TEST_F(ChartRegisterTest, ListChartsNearByDistance) {
    navcore::ChartRegList = {
        Chart("North", 50000, 3050000, 50000, 3010000, 70000),   // 10000 north of the point
        Chart("Around", 25000, 3010000, 50000, 2990000, 70000),  // contains the point
        Chart("Edge", 25000, 3000000, 55000, 2990000, 65000),    // the point on its top edge
        Chart("Far", 200000, 2900000, 50000, 2800000, 70000),    // 100000 south
    };
    std::vector<std::string> list{"stale"};
    const struct {
        int32_t maxDist;
        std::vector<std::string> names;
    } cases[] = {
        {-1, {"North", "Around", "Edge", "Far"}},
        {-2147483647, {"North", "Around", "Edge", "Far"}},
        {0, {"Around", "Edge"}},
        {9999, {"Around", "Edge"}},
        {10000, {"North", "Around", "Edge"}},
        {100000, {"North", "Around", "Edge", "Far"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.maxDist);
        EXPECT_EQ(navcore::ListChartsNear({3000000, 60000}, k.maxDist, list),
                  static_cast<int32_t>(k.names.size()));
        EXPECT_EQ(list, k.names);
    }
}

// --- Fields and entries -----------------------------------------------------------------------

TEST_F(ChartRegisterTest, NextSemicolonFieldTable) {
    const std::string long300(300, 'x');
    const struct {
        std::string value;
        int16_t place;
        std::string field;
        int16_t next;
    } cases[] = {
        {"A;BC;", 1, "A", 3},
        {"A;BC;", 3, "BC", 6},
        {"A;BC;", 6, "", 261},   // beyond the end
        {"A;BC", 3, "BC", 258},  // no closing ";": the rest, moved by 255
        {";;", 1, "", 2},
        {";;", 2, "", 3},
        {"", 1, "", 256},
        {long300, 1, std::string(254, 'x'), 256},  // at most 254 characters without ";"
        {"ab;c", 0, "ab", 3},                      // a place before the start reads from it
        {"ab;c", 32700, "", 32767},                // held at the top, never wrapping back
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "'" << k.value << "' @" << k.place);
        std::string field = "old";
        int16_t place = k.place;
        navcore::NextSemicolonField(field, k.value, place);
        EXPECT_EQ(field, k.field);
        EXPECT_EQ(place, k.next);
    }
}

TEST_F(ChartRegisterTest, ReadChartEntryReadsSixFields) {
    WriteRegister(
        "[RegisterdCharts]\n"
        "Harbour=HARBOUR.BMP;25000;05030000N;00130000W;05020000N;00110000W;\n"
        "NoLast=NOLAST.BMP;25000;05030000N;00130000W;05020000N;00110000W\n"
        "Extra=EXTRA.BMP;-7;05030000S;00130000E;05020000S;00110000E;more;fields;\n"
        "Empty=\n");
    const auto expectHarbour = [](const TChartEntry& e, const char* name) {
        EXPECT_EQ(e.Name, name);
        EXPECT_EQ(e.Scale, 25000);
        EXPECT_EQ(e.TLLat, 3030000);
        EXPECT_EQ(e.TLLong, -90000);
        EXPECT_EQ(e.BRLat, 3020000);
        EXPECT_EQ(e.BRLong, -70000);
        EXPECT_EQ(e.Valid, 1);
    };
    TChartEntry e;
    ASSERT_TRUE(navcore::ReadChartEntry("Harbour", e));
    expectHarbour(e, "Harbour");
    EXPECT_EQ(e.FileName, "HARBOUR.BMP");
    TChartEntry f;
    ASSERT_TRUE(navcore::ReadChartEntry("NoLast", f));
    expectHarbour(f, "NoLast");
    EXPECT_EQ(f.FileName, "NOLAST.BMP");

    TChartEntry g;
    ASSERT_TRUE(navcore::ReadChartEntry("Extra", g));
    EXPECT_EQ(g.Scale, -7);
    EXPECT_EQ(g.TLLat, -3030000);
    EXPECT_EQ(g.TLLong, 90000);

    // No value: False and the entry unchanged.
    for (const char* name : {"Empty", "Missing"}) {
        TChartEntry h = Chart("Keep", 50000, 1, 2, 3, 4);
        h.Valid = 0;
        EXPECT_FALSE(navcore::ReadChartEntry(name, h)) << name;
        EXPECT_EQ(h.Name, "Keep");
        EXPECT_EQ(h.Scale, 50000);
        EXPECT_EQ(h.TLLat, 1);
        EXPECT_EQ(h.Valid, 0);
    }
}

TEST_F(ChartRegisterTest, ReadChartEntryCutsNameAndFileName) {
    const std::string name(50, 'N');
    const std::string file(200, 'f');
    WriteRegister("[RegisterdCharts]\n" + name + "=" + file +
                  ";1;00000000N;00000000E;00000000N;00000000E;\n");
    TChartEntry e;
    ASSERT_TRUE(navcore::ReadChartEntry(name, e));
    EXPECT_EQ(e.Name, std::string(40, 'N'));
    EXPECT_EQ(e.FileName, std::string(127, 'f'));
    EXPECT_EQ(e.Scale, 1);
}

TEST_F(ChartRegisterTest, ReadChartEntryRaisesOnFieldsThatAreNotIntegers) {
    WriteRegister(
        "[RegisterdCharts]\n"
        "OnlyFile=ONLY.BMP\n"
        "BadScale=B.BMP;x5;05030000N;00130000W;05020000N;00110000W;\n"
        "BadCoord=C.BMP;25000;05030000N;0013000AW;05020000N;00110000W;\n"
        "ShortValue=D.BMP;25000;05030000N;\n"
        "BadLast=E.BMP;25000;05030000N;00130000W;05020000N;0011000AW;\n");
    const struct {
        const char* name;
        const char* message;
        const char* file;
        int32_t scale;  // what Scale holds after the error
        int32_t tlLat;  // what TLLat holds after the error
        const char* field;
    } cases[] = {
        {"OnlyFile", "'' is not a valid integer value", "ONLY.BMP", -1, -1, "scale"},
        {"BadScale", "'x5' is not a valid integer value", "B.BMP", -1, -1, "scale"},
        {"BadCoord", "'3000A' is not a valid integer value", "C.BMP", 25000, 3030000,
         "upper-left longitude"},
        {"ShortValue", "'' is not a valid integer value", "D.BMP", 25000, 3030000,
         "upper-left longitude"},
        {"BadLast", "'1000A' is not a valid integer value", "E.BMP", 25000, 3030000,
         "lower-right longitude"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TChartEntry e = Chart("Before", -1, -1, -1, -1, -1);
        e.Valid = 0;
        try {
            navcore::ReadChartEntry(k.name, e);
            ADD_FAILURE() << "no conversion error";
        } catch (const navcore::EChartFieldError& x) {
            EXPECT_EQ(x.Message(), k.message);
            EXPECT_EQ(x.Field, k.field);
        } catch (const base::EConvertError& x) {
            ADD_FAILURE() << "the field is not named: " << x.Message();
        }
        // The fields before the failing one are set, the rest are not.
        EXPECT_EQ(e.Name, k.name);
        EXPECT_EQ(e.FileName, k.file);
        EXPECT_EQ(e.Scale, k.scale);
        EXPECT_EQ(e.TLLat, k.tlLat);
        EXPECT_EQ(e.BRLong, -1);
        EXPECT_EQ(e.Valid, 0);
    }
}

// --- Loading the register ---------------------------------------------------------------------

TEST_F(ChartRegisterTest, LoadSkipsBadEntriesAndKeepsLoadingTheRest) {
    WriteRegister(
        "[RegisterdCharts]\n"
        "First=FIRST.BMP;50000;05030000N;00130000W;05020000N;00110000W;\n"
        "Harbour=HARBOUR.BMP;x5;05030000N;00130000W;05020000N;00110000W;\n"
        "Second=SECOND.BMP;25000;05030000N;00130000W;05020000N;00110000W\n"
        "Blank=\n"
        "Bare=BARE.BMP\n"
        "Third=THIRD.BMP;10000;05030000N;0013000AW;05020000N;00110000W;\n"
        "Fourth=FOURTH.BMP;100000;05030000N;00130000W;05020000N;00110000W;\n");
    navcore::ChartRegSkipped = {"from an earlier load"};
    navcore::LoadChartRegister();
    EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Second", "Fourth"}));
    EXPECT_EQ(navcore::ChartRegCount(), 3);
    EXPECT_EQ(navcore::ChartRegList[1].Scale, 25000);
    EXPECT_EQ(navcore::ChartRegList[2].FileName, "FOURTH.BMP");
    for (const auto& e : navcore::ChartRegList)
        EXPECT_EQ(e.Valid, 1);
    EXPECT_EQ(navcore::ChartRegSkipped,
              (std::vector<std::string>{"Harbour: 'x5' is not a valid integer value",
                                        "Bare: '' is not a valid integer value",
                                        "Third: '3000A' is not a valid integer value"}));
}

// Names and file names go into paths and messages: a control character (a NUL above all, which
// would cut the path) is no part of them. Such an entry is reported like one that does not
// convert, and the entries after it are still loaded.
TEST_F(ChartRegisterTest, LoadLeavesOutNamesAndFilesWithControlCharacters) {
    const std::string corners = ";50000;05030000N;00130000W;05020000N;00110000W;\n";
    const std::string longName(300, 'L');  // no line is found by a key this long
    WriteRegister(
        "[RegisterdCharts]\n"
        "First=FIRST.BMP" +
        corners + std::string("Nul\0Key=NUL.BMP", 15) + corners + "Tab\tKey=TAB.BMP" + corners +
        "NulFile=" + std::string("A.BMP\0.BMP", 11) + corners + "EscFile=\x1B.BMP" + corners +
        longName + "=LONG.BMP" + corners + "Last=LAST.BMP" + corners);
    navcore::LoadChartRegister();
    EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Last"}));
    EXPECT_EQ(navcore::ChartRegSkipped,
              (std::vector<std::string>{
                  "Nul Key: the name holds a control character",
                  "Tab Key: the name holds a control character",
                  "NulFile: '' is not a valid integer value",  // the value ends at its NUL
                  "EscFile: the bitmap file name ' .BMP' holds a control character",
                  longName.substr(0, 40) + "...: the name is longer than 127 characters"}));
}

TEST_F(ChartRegisterTest, LoadRegisterOfManyShapes) {
    const std::string line = "=X.BMP;25000;05030000N;00130000W;05020000N;00110000W;";
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    } cases[] = {
        {"empty file", "", {}},
        {"empty section", "[RegisterdCharts]\n", {}},
        {"other section only", "[Other]\nA" + line + "\n", {}},
        {"no line end at the end", "[RegisterdCharts]\nA" + line, {"A"}},
        {"CRLF", "[RegisterdCharts]\r\nA" + line + "\r\nB" + line + "\r\n", {"A", "B"}},
        {"section name in other case", "[registerdcharts]\nA" + line + "\n", {"A"}},
        {"between other sections",
         "[Before]\nZ" + line + "\n[RegisterdCharts]\nB" + line + "\nA" + line + "\n[After]\nY" +
             line + "\n",
         {"B", "A"}},
        {"comments and blank lines",
         "; charts\n[RegisterdCharts]\n\n;C" + line + "\nA" + line + "\n\nB" + line + "\n",
         {"A", "B"}},
        {"blanks around names and values",
         "[RegisterdCharts]\n  Wide Name  =  X.BMP;25000;" +
             std::string("05030000N;00130000W;05020000N;"
                         "00110000W;  \n"),
         {"Wide Name"}},
        {"line without =", "[RegisterdCharts]\nnot a key\nA" + line + "\n", {"A"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        navcore::ResetGlobals();
        WriteRegister(k.bytes);
        navcore::LoadChartRegister();
        EXPECT_EQ(Names(), k.names);
        EXPECT_TRUE(navcore::ChartRegSkipped.empty());
        for (const auto& e : navcore::ChartRegList) {
            EXPECT_EQ(e.Scale, 25000);
            EXPECT_EQ(e.BRLong, -70000);
        }
    }
}

TEST_F(ChartRegisterTest, LoadMissingRegisterGivesEmptyRegister) {
    navcore::ChartRegList = {ChartTop("Stale", 25000, kHere, 10)};
    UseMissingRegister();
    navcore::LoadChartRegister();
    EXPECT_EQ(navcore::ChartRegCount(), 0);
    EXPECT_TRUE(navcore::ChartRegSkipped.empty());
    TChartEntry current;
    EXPECT_FALSE(navcore::FindBestChart(Boat(kHere), current));
}

TEST_F(ChartRegisterTest, RegisterWithScaleZeroEntriesLoadsThemButNeverChoosesThem) {
    // The calibration tool admits scale 0: such an entry is listed but never scored.
    WriteRegister(
        "[RegisterdCharts]\n"
        "Uncalibrated=U.BMP;0;05030000N;00130000W;05020000N;00110000W;\n"
        "Coast=C.BMP;50000;05100000N;00200000W;04900000N;00000000W;\n"
        "AlsoZero=Z.BMP;0;05030000N;00130000W;05020000N;00110000W;\n");
    navcore::LoadChartRegister();
    ASSERT_EQ(Names(), (std::vector<std::string>{"Uncalibrated", "Coast", "AlsoZero"}));
    TChartEntry current;
    ASSERT_TRUE(navcore::FindBestChart(Boat({3025000, -80000}), current));
    EXPECT_EQ(current.Name, "Coast");
    std::vector<std::string> list;
    EXPECT_EQ(navcore::ListChartsNear({3025000, -80000}, 0, list), 3);
    // A position only on the scale-0 charts finds nothing.
    navcore::ChartRegList.erase(navcore::ChartRegList.begin() + 1);
    TChartEntry none;
    EXPECT_FALSE(navcore::FindBestChart(Boat({3025000, -80000}), none));
    EXPECT_EQ(none.Scale, 0);
}

TEST_F(ChartRegisterTest, LoadSettingsAndChartsReadsTheRegisterOfTheProgramDirectory) {
    std::ofstream(dir_ / "KELCHART.DIR", std::ios::binary)
        << "[RegisterdCharts]\nHarbour=HARBOUR.BMP;25000;05030000N;00130000W;05020000N;"
           "00110000W;\nBad=B.BMP;1;0503000AN;00130000W;05020000N;00110000W;\n";
    const char* old = std::getenv("KELVANE_HOME");
    const std::string saved = old ? old : "";
    ::setenv("KELVANE_HOME", (dir_.string() + "/").c_str(), 1);
    navcore::LoadSettingsAndCharts();
    if (old)
        ::setenv("KELVANE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("KELVANE_HOME");
    EXPECT_EQ(fs::path(navcore::ChartRegFileName).filename(), "KELCHART.DIR");
    EXPECT_EQ(Names(), std::vector<std::string>{"Harbour"});
    EXPECT_EQ(navcore::ChartRegSkipped,
              std::vector<std::string>{"Bad: '3000A' is not a valid integer value"});
}

}  // namespace
