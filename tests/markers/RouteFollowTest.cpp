// Route following on hand-computed legs near the equator, where a thousandth of a minute of
// longitude is a thousandth of a nautical mile to better than one part in a million: activation,
// the leg's figures, switching, several waypoints in one update, the range-growth re-acquire, the
// route's end, the cross-track alarm, speed 0, the reversal, and the bad inputs.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "RouteTestKit.h"
#include "markers/RouteControl.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"

namespace {

using markers::Tmark;
using markers::TRouteStatus;

// The target's look: a red square; a plain inner marker is a black circle.
bool LooksTarget(const Tmark* m) {
    return m->PenColor() == markers::kMarkRed && m->Shape() == markers::msSquare;
}
bool LooksPlain(const Tmark* m) {
    return m->PenColor() == markers::kMarkBlack && !m->Selected();
}

long double Deg(const base::Real48& rad) {
    return navcore::RadToDeg(rad.Value());
}

class RouteFollow : public ::testing::Test, public kvtest::RouteFixture {
  protected:
    void SetUp() override {
        navcore::RoutePreload = 20;
        navcore::RouteForce = 500;
        navcore::Speaker.SoundOn = true;
        navcore::Speaker.WaveFile = "DING.WAV";
        navcore::SetSoundPlayer([this](const std::string&) { ++sounds; });
    }
    void TearDown() override { navcore::SetSoundPlayer(nullptr); }

    // Three waypoints from latitude lat0: 10 NM north to WP1 (10 knots, limit 100), then 10 NM
    // east to WP2 (5 knots, limit 200).
    void ThreeWaypoints(int32_t lat0 = 0) {
        wp0 = AddAt(lat0, 0);
        wp1 = AddAt(lat0 + 10000, 0, 10, 100);
        wp2 = AddAt(lat0 + 10000, 10000, 5, 200);
    }
    void BoatAt(int32_t lat, int32_t lon, long double knots = 12, long double variationDeg = 0) {
        boat.Lat = lat;
        boat.Lon = lon;
        boat.Speed = knots;
        boat.Variation = navcore::DegToRad(variationDeg);
    }
    void Move(int32_t lat, int32_t lon) {
        boat.Lat = lat;
        boat.Lon = lon;
        Route.UpdateFollowing(status);
    }

    navcore::TBoatData boat;
    TRouteStatus status;
    Tmark *wp0 = nullptr, *wp1 = nullptr, *wp2 = nullptr;
    int sounds = 0;
};

TEST_F(RouteFollow, ActivationBesideTheFirstLegInBothHemispheresAndOnBothSides) {
    // The boat 6 NM short of WP1 and 0.1 NM off the northbound leg: the range is
    // sqrt(6000^2 + 100^2) = 6000.8 and the bearing to WP1 0.955 degrees off north.
    const struct {
        int32_t lat0;
        int32_t lon;
        int32_t xte;
        const char* side;
        long double crsDeg;
    } cases[] = {
        {0, 100, 100, "north, right of the leg", 359.045},
        {0, -100, -100, "north, left of the leg", 0.955},
        {-20000, 100, 100, "south, right of the leg", 359.045},
        {-20000, -100, -100, "south, left of the leg", 0.955},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        Route.EmptyRoute();
        Route.Following = false;
        ThreeWaypoints(c.lat0);
        BoatAt(c.lat0 + 4000, c.lon);
        Route.AcquireRoute(&boat, status);
        ASSERT_TRUE(Route.Following);
        EXPECT_EQ(Route.TargetMark, wp1);
        EXPECT_TRUE(LooksTarget(Route.TargetMark));
        EXPECT_EQ(Route.FromPoint.Position(), wp0->Waypoint().Position());
        EXPECT_EQ(Route.MinRange, INT32_MAX);
        EXPECT_EQ(status.WPID, 1);
        EXPECT_EQ(status.XTE, c.xte);
        EXPECT_NEAR(Deg(status.BRG), 0, 1e-9);
        EXPECT_NEAR(Deg(status.CRS), c.crsDeg, 0.001);
        EXPECT_EQ(status.RNG, 6001);
        EXPECT_EQ(status.TTG, 1800);    // 6001 x 3.6 / 12 = 1800.3
        EXPECT_EQ(status.TRNG, 16001);  // and the 10 NM leg to WP2
        EXPECT_EQ(status.TTTG, 9000);   // and 10 NM at 5 knots: 7200 s
        EXPECT_NEAR(Deg(status.NEXT), 90, 1e-9);
        EXPECT_EQ(Route.TargetText(), "");
    }
}

TEST_F(RouteFollow, BearingsAreMagneticWithTheBoatsVariation) {
    ThreeWaypoints();
    BoatAt(4000, 100, 12, 10);  // 10 degrees east
    Route.AcquireRoute(&boat, status);
    EXPECT_NEAR(Deg(status.BRG), 350, 1e-6);
    EXPECT_NEAR(Deg(status.CRS), 349.045, 0.001);
    EXPECT_NEAR(Deg(status.NEXT), 80, 1e-6);
    EXPECT_EQ(status.XTE, 100) << "the side does not depend on the variation";
    BoatAt(4000, 100, 12, -10);
    Route.UpdateFollowing(status);
    EXPECT_NEAR(Deg(status.BRG), 10, 1e-6);
}

TEST_F(RouteFollow, NoStartOnARouteOfOneWaypointOrNearestTheLast) {
    wp0 = AddAt(0, 0);
    BoatAt(4000, 100);
    status.RNG = 777;
    Route.AcquireRoute(&boat, status);
    EXPECT_FALSE(Route.Following);
    EXPECT_EQ(Route.TargetMark, nullptr);
    EXPECT_EQ(status.RNG, 777);
    Route.UpdateFollowing(status);
    EXPECT_EQ(status.RNG, 777);

    Route.EmptyRoute();
    ThreeWaypoints();
    BoatAt(10000, 12000);  // 2 NM beyond WP2
    Route.AcquireRoute(&boat, status);
    EXPECT_FALSE(Route.Following);
    EXPECT_EQ(Route.TargetMark, wp2);
    EXPECT_EQ(status.RNG, 777);
    EXPECT_FALSE(Route.XteAlarmActive());
}

TEST_F(RouteFollow, PreloadSwitchesWhenTheTimeToGoFallsBelowIt) {
    ThreeWaypoints();
    BoatAt(4000, 0);
    Route.AcquireRoute(&boat, status);
    // 65 thousandths at 12 knots: 19.5 s rounds to the even 20, not below "Route Preload" 20.
    Move(10000 - 65, 0);
    EXPECT_EQ(status.TTG, 20);
    EXPECT_EQ(Route.TargetMark, wp1);
    EXPECT_EQ(Route.MinRange, 65);
    // 64 thousandths: 19 s, WP2 is the target in the same update.
    Move(10000 - 64, 0);
    EXPECT_EQ(Route.TargetMark, wp2);
    EXPECT_TRUE(LooksPlain(wp1));
    EXPECT_EQ(status.WPID, 2);
    EXPECT_EQ(Route.FromPoint.Position(), wp1->Waypoint().Position());
    EXPECT_NEAR(Deg(status.BRG), 90, 1e-9);
    EXPECT_EQ(status.RNG, 10000);  // sqrt(10000^2 + 64^2) = 10000.2
    EXPECT_EQ(status.XTE, 64);     // 64 thousandths south of an eastbound leg: to its right
    EXPECT_EQ(status.TTG, 3000);
    EXPECT_EQ(status.TRNG, 10000);  // the last waypoint: the range alone
    EXPECT_EQ(status.TTTG, 3000);
    EXPECT_EQ(Deg(status.NEXT), 0);
    EXPECT_EQ(Route.MinRange, 10000);
}

TEST_F(RouteFollow, SeveralWaypointsPassedInOneUpdate) {
    wp0 = AddAt(0, 0);
    wp1 = AddAt(1000, 0);
    wp2 = AddAt(2000, 0);
    Tmark* wp3 = AddAt(2000, 50000);
    BoatAt(100, 0);
    Route.AcquireRoute(&boat, status);
    ASSERT_EQ(Route.TargetMark, wp1);
    Route.UpdateFollowing(status);
    EXPECT_EQ(Route.MinRange, 900);
    // A fix after a gap: past WP1 (nearer to WP2 than WP1 is, and the range grew) and 5 short
    // of WP2 (1.5 s to go).
    Move(1995, 0);
    EXPECT_EQ(Route.TargetMark, wp3);
    EXPECT_EQ(status.WPID, 3);
    EXPECT_EQ(Route.FromPoint.Position(), wp2->Waypoint().Position());
    EXPECT_EQ(status.RNG, 50000);
    EXPECT_EQ(status.TTG, 15000);
    EXPECT_EQ(Route.MinRange, 50000);
    EXPECT_TRUE(Route.Following);
}

TEST_F(RouteFollow, RangeGrowthBeyondRouteForceAcquiresTheNearestLegAgain) {
    navcore::RoutePreload = 0;
    ThreeWaypoints();
    BoatAt(4000, 100);
    Route.AcquireRoute(&boat, status);
    Route.UpdateFollowing(status);
    ASSERT_EQ(Route.MinRange, 6001);
    // Back south: sqrt(6500^2 + 100^2) = 6500.8, exactly MinRange + RouteForce: kept.
    Move(3500, 100);
    EXPECT_EQ(status.RNG, 6501);
    EXPECT_EQ(Route.MinRange, 6001);
    EXPECT_EQ(Route.TargetMark, wp1);
    // One more: sqrt(6501^2 + 100^2) = 6501.8, 6502 - 500 > 6001: the first leg again, afresh.
    Move(3499, 100);
    EXPECT_EQ(status.RNG, 6502);
    EXPECT_TRUE(Route.Following);
    EXPECT_EQ(Route.TargetMark, wp1);
    EXPECT_EQ(Route.MinRange, INT32_MAX);
    EXPECT_EQ(status.WPID, 1);
}

TEST_F(RouteFollow, ReAcquireNearestTheLastWaypointSetsUpTheLastLegWhole) {
    navcore::RoutePreload = 0;
    ThreeWaypoints();
    BoatAt(4000, 100);
    Route.AcquireRoute(&boat, status);
    Route.UpdateFollowing(status);
    // Far east of WP2: 15 NM from it and from WP1 more than the 10 NM leg, nearest to WP2.
    Move(10000, 25000);
    ASSERT_TRUE(Route.Following);
    EXPECT_EQ(Route.TargetMark, wp2);
    EXPECT_TRUE(LooksTarget(wp2));
    EXPECT_EQ(Route.FromPoint.Position(), wp1->Waypoint().Position());
    EXPECT_EQ(Route.MinRange, INT32_MAX);
    EXPECT_EQ(status.WPID, 2);
    EXPECT_EQ(Deg(status.NEXT), 0);
    EXPECT_NEAR(Deg(status.BRG), 90, 1e-9);
    EXPECT_NEAR(Deg(status.CRS), 270, 1e-9);
    EXPECT_EQ(status.RNG, 15000);
    EXPECT_EQ(status.TRNG, 15000);
    EXPECT_EQ(status.TTG, 4500);
    EXPECT_EQ(status.TTTG, 4500);
    // The next update at the same place keeps following the last leg.
    Route.UpdateFollowing(status);
    EXPECT_TRUE(Route.Following);
    EXPECT_EQ(Route.MinRange, 15000);
}

TEST_F(RouteFollow, TheRouteEndsWhenTheRangeToTheLastWaypointGrows) {
    navcore::RoutePreload = 0;
    ThreeWaypoints();
    BoatAt(10000, 4000);  // on the second leg, nearer to WP1
    Route.AcquireRoute(&boat, status);
    ASSERT_EQ(Route.TargetMark, wp2);
    Move(10000, 9990);
    EXPECT_EQ(Route.MinRange, 10);
    Move(10000, 9990);  // the same range: not growing
    EXPECT_TRUE(Route.Following);
    Move(10000, 10011);  // 11 beyond: growing
    EXPECT_FALSE(Route.Following);
    EXPECT_EQ(status.RNG, 11);
    EXPECT_EQ(Route.TargetMark, wp2);
    EXPECT_TRUE(LooksTarget(wp2));
    EXPECT_FALSE(Route.XteAlarmActive());
    const TRouteStatus ended = status;
    Move(0, 0);
    EXPECT_EQ(status.RNG, ended.RNG) << "nothing more after the end";
}

TEST_F(RouteFollow, CrossTrackAlarmBeyondTheLimitOnEitherSide) {
    navcore::RoutePreload = 0;
    ThreeWaypoints();  // limit of the first leg 100
    BoatAt(4000, 100);
    Route.AcquireRoute(&boat, status);
    const struct {
        int32_t lon;
        int32_t limit;
        int32_t xte;
        bool alarm;
    } cases[] = {
        {100, 100, 100, false},  // at the limit
        {101, 100, 101, true},   // one more
        {-100, 100, -100, false},     {-101, 100, -101, true},
        {101, -100, 101, true},  // a negative limit counts by its size
        {101, INT32_MIN, 101, false}, {101, 0, 101, true},
    };
    for (const auto& c : cases) {
        markers::TWaypoint w = wp1->Waypoint();
        w.XteMax = c.limit;
        wp1->SetWaypoint(w);
        const int before = sounds;
        Move(4000, c.lon);
        EXPECT_EQ(status.XTE, c.xte) << c.lon;
        EXPECT_EQ(Route.XteAlarm, c.alarm) << c.lon << " against " << c.limit;
        EXPECT_EQ(Route.XteAlarmActive(), c.alarm);
        EXPECT_EQ(sounds - before, c.alarm ? 1 : 0) << "one warning an update";
    }
}

TEST_F(RouteFollow, SpeedZeroAndSpeedsNearZero) {
    ThreeWaypoints();
    BoatAt(4000, 100, 0);
    Route.AcquireRoute(&boat, status);
    EXPECT_EQ(status.TTG, 86399);
    // The planned time of the present leg and the one after: 3600 s at 10 knots, 7200 s at 5.
    EXPECT_EQ(status.TTTG, 10800);
    Move(9990, 0);  // 10 short: no preload switch without speed
    EXPECT_EQ(Route.TargetMark, wp1);
    boat.Speed = -1;
    Route.UpdateFollowing(status);
    EXPECT_EQ(status.TTG, 86399);
    boat.Speed = 1e-30L;  // a speed from a receiver that barely moves: held, never raised
    Move(4000, 100);
    EXPECT_EQ(status.TTG, INT32_MAX);
    EXPECT_EQ(status.TTTG, INT32_MAX);
    EXPECT_TRUE(Route.Following);
}

TEST_F(RouteFollow, TwoWaypointsAtOnePlaceAndTotalsThatLeave32Bits) {
    wp0 = AddAt(0, 0);
    wp1 = AddAt(0, 0);
    BoatAt(1000, 0);
    Route.AcquireRoute(&boat, status);
    EXPECT_TRUE(Route.Following);
    EXPECT_EQ(status.RNG, 1000);
    Route.UpdateFollowing(status);
    EXPECT_TRUE(Route.Following);

    // Legs of the greatest length the grid holds, at the lowest planned speed.
    Route.EmptyRoute();
    Route.Following = false;
    AddAt(0, 0);
    Tmark* a = AddAt(0, 2000000000, 1e-30L);
    AddAt(0, -2000000000, 1e-30L);
    BoatAt(0, 1000, 12);
    Route.AcquireRoute(&boat, status);
    ASSERT_TRUE(Route.Following);
    ASSERT_EQ(Route.TargetMark, a);
    EXPECT_EQ(status.TRNG, INT32_MAX);
    EXPECT_EQ(status.TTTG, INT32_MAX);
}

TEST_F(RouteFollow, ReversingRenumbersAndAcquiresAFollowedRouteAgain) {
    ThreeWaypoints();
    // Not followed: the numbers and the totals of the new direction.
    Route.Renumber();
    Route.ReverseRoute(status);
    EXPECT_EQ(Route.FirstMark, wp2);
    EXPECT_EQ(wp2->Number, 0);
    EXPECT_EQ(wp1->Number, 1);
    EXPECT_EQ(wp0->Number, 2);
    EXPECT_EQ(wp1->LegDistance, 10000);
    EXPECT_EQ(wp2->DistanceToEnd(), 20000);
    EXPECT_FALSE(Route.Following);
    Route.ReverseRoute(status);
    ASSERT_EQ(Route.FirstMark, wp0);

    BoatAt(4000, 100);
    Route.AcquireRoute(&boat, status);
    ASSERT_EQ(status.WPID, 1);
    Route.ReverseRoute(status);
    // Now WP2, WP1, WP0: the boat is nearest to WP0, the new end, and steers to it on the leg
    // from WP1.
    ASSERT_TRUE(Route.Following);
    EXPECT_EQ(Route.TargetMark, wp0);
    EXPECT_EQ(status.WPID, 2);
    EXPECT_EQ(Route.FromPoint.Position(), wp1->Waypoint().Position());
    EXPECT_NEAR(Deg(status.BRG), 180, 1e-9);
    EXPECT_EQ(status.RNG, 4001);
    EXPECT_EQ(status.XTE, -100) << "east of a southbound leg is its left";
    EXPECT_EQ(status.TRNG, 4001);
    EXPECT_EQ(status.TTG, 1200);
}

TEST_F(RouteFollow, RouteModeAndTheTargetsText) {
    ThreeWaypoints();
    markers::TWaypoint w = wp1->Waypoint();
    w.Text = "Buoy 3";
    wp1->SetWaypoint(w);
    navcore::RouteInfobox = true;
    BoatAt(4000, 100);
    Route.AcquireRoute(&boat, status);
    EXPECT_EQ(Route.TargetText(), "Buoy 3");
    Route.SetNavigating(true);
    EXPECT_TRUE(Route.Navigating);
    EXPECT_TRUE(Route.Following) << "route mode on keeps following";
    EXPECT_TRUE(LooksPlain(wp1));
    EXPECT_TRUE(wp0->ShowHint());
    EXPECT_TRUE(wp2->ShowHint());
    Route.SetNavigating(false);
    EXPECT_FALSE(Route.Following);
    EXPECT_FALSE(Route.Navigating);
    EXPECT_FALSE(wp1->ShowHint());
    EXPECT_EQ(Route.TargetText(), "Buoy 3") << "the target stays after the end";
    Route.EmptyRoute();
    EXPECT_EQ(Route.TargetText(), "");
    // A target freed while following (a route emptied under way) ends following quietly.
    ThreeWaypoints();
    Route.AcquireRoute(&boat, status);
    Route.EmptyRoute();
    Route.UpdateFollowing(status);
    EXPECT_FALSE(Route.Following);
}

}  // namespace
