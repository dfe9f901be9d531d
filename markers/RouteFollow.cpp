// Route following: the leg from the last waypoint passed to the target, the switching from
// waypoint to waypoint, the re-acquisition of the nearest leg, the cross-track alarm, and the
// route mode switch. Everything that runs at a boat update is bounded: the totals to the end are
// the running sums kept with the numbering, and the only walk (NearestLeg) happens when the
// route is acquired again.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "markers/RouteControl.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"

namespace markers {

namespace {

constexpr int32_t kNoRange = 2147483647;

int32_t Saturate32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// x rounded to the nearest, halves to even, held within 32 bits.
int32_t RoundSaturated(long double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0L) return INT32_MAX;
    if (x <= -2147483648.0L) return INT32_MIN;
    long double f = std::floor(x);
    const long double diff = x - f;
    if (diff > 0.5L || (diff == 0.5L && std::fmod(f, 2.0L) != 0)) f += 1;
    return Saturate32(static_cast<int64_t>(f));
}

// The true bearing made magnetic with the boat's variation, within [0, 2*pi].
base::Real48 Magnetic(const base::Real48& trueBearing, const navcore::TBoatData& boat) {
    base::Real48 a = trueBearing.Value() - boat.Variation.Value();
    navcore::NormalizeAngle(a);
    return a;
}

// RNG, BRG, CRS, XTE, TRNG, TTG and TTTG of the leg from FromPoint to the target.
void LegComputation(const TRouteControl& rc, TRouteStatus& status) {
    const Tmark* t = rc.TargetMark;
    const navcore::TBoatData& boat = *rc.Boat;
    const navcore::TLatLon target = t->Waypoint().Position();
    status.BRG = Magnetic(navcore::BearingDistance(rc.FromPoint.Position(), target).Bearing, boat);
    const navcore::TBearingDistance bd = navcore::BearingDistance(boat.Position(), target);
    status.RNG = bd.Distance;
    status.CRS = Magnetic(bd.Bearing, boat);
    status.XTE = RoundSaturated(std::sin(status.BRG.Value() - status.CRS.Value()) *
                                static_cast<long double>(status.RNG));
    status.TRNG = t->Next ? Saturate32(int64_t{status.RNG} + t->Next->DistanceToEnd()) : status.RNG;
    const long double speed = boat.Speed.Value();
    if (speed > 0) {
        status.TTG = RoundSaturated(static_cast<long double>(status.RNG) * 3.6L / speed);
        status.TTTG =
            t->Next ? Saturate32(int64_t{status.TTG} + t->Next->TimeToEnd(true)) : status.TTG;
    } else {
        status.TTG = kNoTimeToGo;
        status.TTTG = t->TimeToEnd(true);
    }
}

void SetNext(const TRouteControl& rc, TRouteStatus& status) {
    const Tmark* t = rc.TargetMark;
    if (t->Next)
        status.NEXT = Magnetic(
            navcore::BearingDistance(t->Waypoint().Position(), t->Next->Waypoint().Position())
                .Bearing,
            *rc.Boat);
    else
        status.NEXT = 0;
}

// Following the leg from `from` to `target`, from its start.
void TakeLeg(TRouteControl& rc, Tmark* from, Tmark* target, TRouteStatus& status) {
    rc.TargetMark = target;
    target->SetLook(kThisOnly, kLookTarget);
    rc.Following = true;
    rc.FromPoint = from->Waypoint();
    rc.MinRange = kNoRange;
    LegComputation(rc, status);
    status.WPID = target->Number;
    SetNext(rc, status);
}

// AcquireRoute; with again (the range has grown while following) a boat nearest to the last
// waypoint steers to it along the last leg, as an activation to an inner waypoint would set up
// its leg, instead of leaving the old leg's start, range and numbers behind.
void Acquire(TRouteControl& rc, navcore::TBoatData* boat, TRouteStatus& status, bool again) {
    if (rc.FirstMark == rc.LastMark || boat == nullptr) return;
    rc.SetAllPlain();
    rc.Boat = boat;
    rc.Renumber();
    Tmark* w = rc.NearestLeg(boat->Position());
    rc.TargetMark = w;
    if (w->Next == nullptr) {
        if (again) TakeLeg(rc, w->Prev, w, status);
        return;
    }
    TakeLeg(rc, w, w->Next, status);
}

bool Beyond(int32_t xte, int32_t limit) {
    return std::llabs(int64_t{xte}) > std::llabs(int64_t{limit});
}

}  // namespace

void TRouteControl::AcquireRoute(navcore::TBoatData* boat, TRouteStatus& status) {
    Acquire(*this, boat, status, false);
}

void TRouteControl::UpdateFollowing(TRouteStatus& status) {
    if (!Following) return;
    // A target freed under way, or no boat: nothing left to follow.
    if (TargetMark == nullptr || Boat == nullptr) {
        Following = false;
        return;
    }
    for (;;) {
        LegComputation(*this, status);
        Tmark* t = TargetMark;
        bool advance = false;
        if (status.TTG < navcore::RoutePreload) {
            advance = true;
        } else if (t->Next) {
            const navcore::TLatLon next = t->Next->Waypoint().Position();
            const int32_t boatToNext = navcore::BearingDistance(Boat->Position(), next).Distance;
            const int32_t targetToNext =
                navcore::BearingDistance(t->Waypoint().Position(), next).Distance;
            if (boatToNext < targetToNext && MinRange < status.RNG) {
                advance = true;
            } else if (int64_t{status.RNG} - navcore::RouteForce > MinRange) {
                Acquire(*this, Boat, status, true);
                return;
            }
        } else if (MinRange < status.RNG) {
            advance = true;
        }
        if (!advance) break;
        if (t->Next == nullptr) {
            Following = false;
            return;
        }
        FromPoint = t->Waypoint();
        t->SetLook(kThisOnly, kLookPlain);
        TargetMark = t->Next;
        TargetMark->SetLook(kThisOnly, kLookTarget);
        MinRange = kNoRange;
        status.WPID = TargetMark->Number;
        SetNext(*this, status);
    }
    if (status.RNG < MinRange) MinRange = status.RNG;
    if (Beyond(status.XTE, TargetMark->Waypoint().XteMax)) {
        XteAlarm = true;
        navcore::Speaker.PlayWarningNoWait();
    } else {
        XteAlarm = false;
    }
}

void TRouteControl::SetNavigating(bool on) {
    if (!on) Following = false;
    if (!RouteIsEmpty()) {
        SetAllPlain();
        ShowInfoHints(on ? navcore::RouteInfobox : false);
    }
    Navigating = on;
}

void TRouteControl::ShowInfoHints(bool show) {
    for (Tmark* m = FirstMark; m != nullptr; m = m->Next)
        m->SetInfoHint(show);
}

std::string TRouteControl::TargetText() const {
    return TargetMark ? TargetMark->Waypoint().Text.str() : std::string();
}

void TRouteControl::ReverseRoute(TRouteStatus& status) {
    ReverseRoute();
    Renumber();
    if (Following) Acquire(*this, Boat, status, true);
}

}  // namespace markers
