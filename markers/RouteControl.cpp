/*
 * Keeps a doubly linked chain of waypoint markers and carries out the edits on it, passing screen
 * changes to an optional view. A new marker is linked, styled and placed before the view hears of
 * it; later changes reach the view through Changed. Two pieces of shared state keep edits cheap:
 * styled_ lists the markers that may not look plain, so a reset skips the rest, and sumsValid_
 * tells whether the cached totals to the end still hold. Code that alters a look, or gives the
 * last marker a successor, has to call Track. Numbers and leg distances wait for Renumber.
 */
#include "markers/RouteControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/RecordFile.h"
#include "base/Rounding.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "navcore/Trace.h"
#include "platform/Files.h"

namespace markers {

namespace {

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Adds in 64 bits, where two 32-bit values cannot overflow, then clamps: 2147483000 + 1000 gives
// 2147483647 instead of wrapping to a negative total.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t s = static_cast<int64_t>(a) + b;
    if (s > kInt32Max) return kInt32Max;
    if (s < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(s);
}

}  // namespace

// ---- Tmark ------------------------------------------------------------------------------------

Tmark::Tmark(TRouteControl* route) : Route(route) {}

// Joins the two neighbours to each other. FirstMark, LastMark and Count are not touched here, so
// whoever deletes an end marker must move those fields itself.
Tmark::~Tmark() {
    if (Next) Next->Prev = Prev;
    if (Prev) Prev->Next = Next;
}

void Tmark::SetWaypoint(const TWaypoint& w) {
    waypoint_ = w;
    // The new record may carry another speed, which changes the cached times to the end.
    // LegDistance is not measured again here.
    Route->sumsValid_ = false;
}

void Tmark::SetSelected(bool s) {
    if (selected_ == s) return;
    selected_ = s;
    // Tracked before the view is told, so that a later SetAllPlain finds this marker even though
    // only its flag changed.
    Route->Track(this);
    Changed(Bounds(), visible_);
}

void Tmark::BringToFront() {
    // nextZ_ is the highest order handed out so far, so a marker holding it is already on top and
    // needs no new number.
    if (z_ == Route->nextZ_) return;
    z_ = ++Route->nextZ_;
    Changed(Bounds(), visible_);
}

bool Tmark::IsPlain() const {
    // The plain shape depends on the position in the chain: a circle with a successor, a square
    // without. Linking or unlinking a neighbour can therefore make an untouched marker stop being
    // plain.
    return !selected_ && pen_ == kMarkBlack && shape_ == (Next ? msCircle : msSquare);
}

void Tmark::ApplyLook(uint8_t look) {
    const TMarkColor pen0 = pen_;
    const TMarkShape shape0 = shape_;
    const bool sel0 = selected_;
    switch (look) {
        case kLookPlain:
            pen_ = kMarkBlack;
            shape_ = msCircle;
            selected_ = false;
            break;
        case kLookSelected:
            pen_ = kMarkRed;
            shape_ = msCircle;
            selected_ = true;
            break;
        case kLookTarget:
            pen_ = kMarkRed;
            shape_ = msSquare;
            selected_ = false;
            break;
        // selected_ is left alone here, unlike in the other looks, so a selected marker stays
        // selected when it becomes the last.
        case kLookLast:
            pen_ = kMarkBlack;
            shape_ = msSquare;
            break;
        default:
            return;
    }
    // Overrides the shape chosen above: a plain or selected look on the last marker still ends as
    // a square.
    if (!Next) shape_ = msSquare;
    Route->Track(this);
    if (pen_ != pen0 || shape_ != shape0 || selected_ != sel0) Changed(Bounds(), visible_);
}

void Tmark::SetLook(uint8_t direction, uint8_t look) {
    // Plain for the whole chain, asked from either end, goes through the styled_ list instead of a
    // walk over each marker.
    if (look == kLookPlain && ((direction == kForward && this == Route->FirstMark) ||
                               (direction == kBackward && this == Route->LastMark))) {
        Route->SetAllPlain();
        return;
    }
    if (direction == kForward) {
        for (Tmark* m = this; m; m = m->Next)
            m->ApplyLook(look);
    } else if (direction == kBackward) {
        for (Tmark* m = this; m; m = m->Prev)
            m->ApplyLook(look);
    } else {
        ApplyLook(look);
    }
}

// Works in two passes, so that nothing is selected when no selected marker is found. The search
// starts at this marker itself: if it is already selected, the run is empty and the result is
// true.
bool Tmark::SelectRun(uint8_t direction) {
    // Find the nearest selected marker in that direction, then select the run before it.
    Tmark* m = this;
    while (m && !m->selected_)
        m = direction == kBackward ? m->Prev : m->Next;
    if (!m) return false;
    for (Tmark* c = this; c != m; c = direction == kBackward ? c->Prev : c->Next)
        c->SetLook(kThisOnly, kLookSelected);
    return true;
}

Tmark* Tmark::FirstSelected() {
    for (Tmark* m = this; m; m = m->Next)
        if (m->selected_) return m;
    return nullptr;
}

// The text is a snapshot: a later move of this waypoint or the previous one does not rebuild it
// until the next call. Switching off keeps the old text and clears only the flag.
void Tmark::SetInfoHint(bool show) {
    showHint_ = show;
    if (!show) return;
    std::string h =
        navcore::CoordText(waypoint_.Lat, true) + '\r' + navcore::CoordText(waypoint_.Lon, false);
    if (Prev) {
        const navcore::TBearingDistance bd =
            navcore::BearingDistance(Prev->waypoint_.Position(), waypoint_.Position());
        h += "\rBRG: " + navcore::RealText41(navcore::RadToDeg(bd.Bearing.Value())) + "\xB0";
    }
    // "\r" separates the hint's lines: a control character of the text shows as a blank.
    if (!waypoint_.Text.empty()) h = navcore::ShownText(waypoint_.Text.str()) + '\r' + h;
    hint_ = h;
}

void Tmark::Changed(const TMarkRect& was, bool wasVisible) {
    // Until Announce sets announced_, changes stay silent, so the view gets no report about a
    // marker that is still being linked and placed.
    if (announced_ && Route->View) Route->View->MarkerChanged(*this, was, wasVisible);
}

void Tmark::SetBounds(int32_t left, int32_t top, bool visible) {
    if (left == left_ && top == top_ && visible == visible_) return;
    // The old bounds are taken before the fields change, because the view is given both the place
    // left and, through the marker, the new one.
    const TMarkRect was = Bounds();
    const bool wasVisible = visible_;
    left_ = left;
    top_ = top;
    visible_ = visible;
    Changed(was, wasVisible);
}

void Tmark::CenterAt(navcore::TPoint p) {
    SetBounds(p.X - kMarkSize / 2, p.Y - kMarkSize / 2, visible_);
}

navcore::TPoint Tmark::CenterPoint() const {
    return {static_cast<int16_t>(left_ + kMarkSize / 2),
            static_cast<int16_t>(top_ + kMarkSize / 2)};
}

void Tmark::UpdatePosition() {
    const navcore::TPoint p = Route->WorldConvert->PosToPoint(waypoint_.Position());
    // Without a view both sizes are 0, so only a waypoint at pixel 0,0 counts as visible.
    const bool on =
        p.X >= 0 && p.X <= Route->OverlayWidth() && p.Y >= 0 && p.Y <= Route->OverlayHeight();
    SetBounds(p.X - kMarkSize / 2, p.Y - kMarkSize / 2, on);
}

// The position comes back from a whole pixel, so it is only as fine as the chart's scale. Neither
// the leg distances nor sumsValid_ are updated here.
void Tmark::PlaceAtPixel(navcore::TPoint p) {
    CenterAt(p);
    const navcore::TLatLon pos = Route->WorldConvert->PointToPos(p);
    waypoint_.Lat = pos.Lat;
    waypoint_.Lon = pos.Lon;
}

void Tmark::MouseDown(TMarkButton, uint8_t shift, int32_t, int32_t) {
    if (!(shift & kLeftDown) || Route->Navigating) return;
    BringToFront();
    if (shift & kCtrlKey) {
        // A toggle for this marker alone: with kThisOnly even the plain look never spreads to the
        // rest of the chain.
        SetLook(kThisOnly, selected_ ? kLookPlain : kLookSelected);
        DragActive = false;
        Route->MultiSelected = true;
        return;
    }
    if (shift & kShiftKey) {
        SetLook(kThisOnly, kLookSelected);
        // Both searches start at the neighbours because this marker is already selected and would
        // be found at once. With markers 2 and 9 selected, a Shift click on 5 also selects 6 to 8
        // and 4 to 3.
        if (Next) Next->SelectRun(kForward);
        if (Prev) Prev->SelectRun(kBackward);
        DragActive = false;
        Route->MultiSelected = true;
        return;
    }
    // Every other marker plain, this one selected.
    Route->SetAllPlain();
    SetLook(kThisOnly, kLookSelected);
    Route->MultiSelected = false;
    // Three moves are swallowed before the marker follows, so a slightly shaky click does not
    // shift the waypoint.
    Route->DragSettle = 3;
    DragActive = true;
}

void Tmark::MouseMove(uint8_t, int32_t x, int32_t y) {
    if (!DragActive) return;
    if (Route->DragSettle > 0) {
        --Route->DragSettle;
        return;
    }
    // x and y are relative to the marker's corner, so this puts its centre under the mouse: with
    // left 100 and x 9 the mouse is at 109, and the new left 103 has its centre at 109.
    SetBounds(left_ + x - kMarkSize / 2, top_ + y - kMarkSize / 2, visible_);
}

void Tmark::MouseUp(TMarkButton, uint8_t, int32_t, int32_t) {
    // Only the end of a drag places the waypoint: a Ctrl or Shift click after an earlier drag
    // must not move a waypoint to its marker's pixel.
    if (!DragActive) return;
    DragActive = false;
    SetSelected(true);
    // Fewer than three moves since the press leave DragSettle above 0; the waypoint then keeps its
    // exact position instead of being rounded to a pixel.
    if (Route->DragSettle > 0) return;  // a click
    PlaceAtPixel(CenterPoint());
    Route->Modified = true;
    Route->sumsValid_ = false;
    Route->InvalidateOverlay();
}

int32_t Tmark::LegTime() const {
    const long double speed = waypoint_.Speed.Value();
    // Written as a negated comparison so that a speed that is not a number also gives 0, like zero
    // and negative speeds, and the division below never sees it.
    if (!(speed > 0)) return 0;
    // Thousandths of a mile over knots, times 3600 / 1000, gives seconds: 1000 (one mile) at 10
    // knots is 1000 x 3.6 / 10 = 360.
    const long double t = static_cast<long double>(LegDistance) * 3.6L / speed;
    // The clamp comes before rounding because a tiny speed can give a time too large for 32 bits.
    if (!(t < static_cast<long double>(kInt32Max))) return kInt32Max;
    if (t <= -static_cast<long double>(kInt32Max)) return -kInt32Max;
    return base::Round(t);
}

int32_t Tmark::DistanceToEnd() const {
    // The first query after a change walks the whole chain once and fills the totals of each
    // marker; later queries only read the field.
    if (!Route->sumsValid_) Route->ComputeSums();
    return distToEnd_;
}

int32_t Tmark::TimeToEnd(bool toEnd) const {
    if (!toEnd) return LegTime();
    if (!Route->sumsValid_) Route->ComputeSums();
    return timeToEnd_;
}

// ---- TRouteControl ----------------------------------------------------------------------------

TRouteControl::TRouteControl() = default;

TRouteControl::~TRouteControl() {
    // The view is told and dropped first, while the chain is still whole; the markers are then
    // deleted without further notices.
    if (View) View->RouteGone();
    View = nullptr;
    Tmark* m = FirstMark;
    while (m) {
        Tmark* next = m->Next;
        delete m;
        m = next;
    }
}

void TRouteControl::RequireNotFollowing() const {
    if (Following) throw ERouteFollowed();
}

// Callers check this before making a marker, so a full route is refused with nothing allocated or
// linked.
void TRouteControl::RequireRoom() const {
    if (Count >= kMaxWaypoints)
        throw ERouteFull("A route holds at most " + std::to_string(kMaxWaypoints) +
                         " waypoints; no waypoint was added");
}

// The marker comes back unlinked, unplaced and unknown to the view. The caller links it, places it
// and then calls Announce.
Tmark* TRouteControl::NewMark() {
    auto* m = new Tmark(this);
    m->z_ = ++nextZ_;
    sumsValid_ = false;
    return m;
}

void TRouteControl::Announce(Tmark* m) {
    m->announced_ = true;
    if (View) View->MarkerChanged(*m, m->Bounds(), false);
}

// The view is told while the marker still exists, and the list and the two pointers let go of it
// before the delete, so none of them dangles. Moving FirstMark and LastMark and lowering Count
// stay with the caller.
void TRouteControl::FreeMark(Tmark* m) {
    if (View) View->MarkerFreed(*m);
    Untrack(m);
    if (m == TargetMark) TargetMark = nullptr;
    if (m == CurrentMark) CurrentMark = nullptr;
    sumsValid_ = false;
    delete m;
}

// Adds a marker at most once, with styledAt_ as its index in the list. A marker that turns plain
// again stays listed until SetAllPlain or Untrack removes it, which is harmless as ApplyLook then
// changes nothing.
void TRouteControl::Track(Tmark* m) {
    if (m->styledAt_ >= 0 || m->IsPlain()) return;
    m->styledAt_ = static_cast<int32_t>(styled_.size());
    styled_.push_back(m);
}

// Removes in constant time by moving the last entry into the gap: from A, B, C, untracking A
// leaves C, B, with C now at index 0. When m is itself the last entry the move changes nothing,
// and its index is cleared at the end.
void TRouteControl::Untrack(Tmark* m) {
    if (m->styledAt_ < 0) return;
    Tmark* last = styled_.back();
    styled_[static_cast<size_t>(m->styledAt_)] = last;
    last->styledAt_ = m->styledAt_;
    styled_.pop_back();
    m->styledAt_ = -1;
}

void TRouteControl::SetAllPlain() {
    std::vector<Tmark*> list;
    // The list is taken away first because ApplyLook calls Track, which could otherwise append to
    // styled_ while it is being walked.
    list.swap(styled_);
    for (Tmark* m : list)
        m->styledAt_ = -1;
    for (Tmark* m : list)
        m->ApplyLook(kLookPlain);
}

void TRouteControl::SwapPointers(Tmark*& a, Tmark*& b) {
    Tmark* t = a;
    a = b;
    b = t;
}

void TRouteControl::Renumber() {
    // An emptied route leaves here with Count as it is, so code that removes markers must count
    // them down itself.
    if (!FirstMark) return;
    FirstMark->Number = 0;
    FirstMark->LegDistance = 0;
    int32_t n = 1;
    for (Tmark* m = FirstMark->Next; m; m = m->Next) {
        m->LegDistance =
            navcore::BearingDistance(m->Prev->waypoint_.Position(), m->waypoint_.Position())
                .Distance;
        // Builds on the previous marker's number, so the walk has to run forward from the first.
        m->Number = static_cast<int16_t>(m->Prev->Number + 1);
        ++n;
    }
    Count = static_cast<int16_t>(n);
    ComputeSums();
}

// Walks back from the end so that each total is the next one plus the marker's own leg: legs 0,
// 500, 700 give 1200, 1200, 700. It uses LegDistance as stored and does not measure again.
void TRouteControl::ComputeSums() const {
    int32_t dist = 0;
    int32_t time = 0;
    for (Tmark* m = LastMark; m; m = m->Prev) {
        dist = SaturatingAdd(dist, m->LegDistance);
        time = SaturatingAdd(time, m->LegTime());
        m->distToEnd_ = dist;
        m->timeToEnd_ = time;
    }
    sumsValid_ = true;
}

void TRouteControl::EmptyRoute() {
    Tmark* m = FirstMark;
    while (m) {
        Tmark* next = m->Next;
        m->Next = nullptr;  // freed one by one; nothing to unlink from
        if (next) next->Prev = nullptr;
        FreeMark(m);
        m = next;
    }
    styled_.clear();
    FirstMark = LastMark = CurrentMark = TargetMark = nullptr;
    Count = 0;
    RouteName = "";
    FileName = "";
    ShowRoute = true;
    Modified = false;
    InvalidateOverlay();
}

void TRouteControl::ReverseBetween(Tmark*& first, Tmark*& last) {
    if (first == last || !first || !last || !first->Next || !last->Prev) return;
    // Both loops stop after about Count steps, so they end even if last cannot be reached from
    // first.
    const int32_t bound = Count;
    // Leg attributes move one place back: each leg keeps its speed and limit at its new end.
    int32_t steps = 0;
    for (Tmark* c = first; c != last && c->Next && steps <= bound; c = c->Next, ++steps) {
        c->waypoint_.Speed = c->Next->waypoint_.Speed;
        c->waypoint_.XteMax = c->Next->waypoint_.XteMax;
    }
    Tmark* const oldFirst = first;
    Tmark* const oldLast = last;
    // Swaps the outer links before the inner ones. For P, A, B, C reversed from A, C's Next
    // becomes P and A's Prev becomes none; the loop below then flips each marker's two links,
    // giving P, C, B, A.
    SwapPointers(oldFirst->Prev, oldLast->Next);
    // first and last are references to the chain's own fields, so this rewires P's Next (or
    // FirstMark) and LastMark. From here on only oldFirst and oldLast name the original ends.
    SwapPointers(first, last);
    steps = 0;
    for (Tmark* c = oldLast; c && steps <= bound; ++steps) {
        SwapPointers(c->Next, c->Prev);
        if (c == oldFirst) break;
        // Next was just swapped, so it now holds the former Prev and the walk moves toward the old
        // first marker.
        c = c->Next;
    }
    // The ends change their shape in the plain look: remember them for SetAllPlain.
    Track(oldFirst);
    Track(oldLast);
    sumsValid_ = false;
}

void TRouteControl::RepositionMarkers() {
    for (Tmark* m = FirstMark; m; m = m->Next)
        m->UpdatePosition();
}

void TRouteControl::AppendWaypoint(navcore::TPoint p) {
    RequireNotFollowing();
    RequireRoom();
    Tmark* m = NewMark();
    CurrentMark = m;
    if (!FirstMark) {
        FirstMark = LastMark = m;
    } else {
        m->Prev = LastMark;
        LastMark->Next = m;
        Tmark* before = LastMark;
        LastMark = m;
        // The former last marker is a square but now has a successor, so it no longer counts as
        // plain. It must be tracked after the linking for SetAllPlain to make it a circle.
        Track(before);
        SetAllPlain();
        // The new marker is not in the list yet, so it gets its square here; the selection and red
        // pen are then set on top.
        m->ApplyLook(kLookPlain);
    }
    m->selected_ = true;
    m->pen_ = kMarkRed;
    Track(m);
    m->waypoint_.Speed = navcore::DefaultSpeed;
    m->waypoint_.XteMax = navcore::DefaultXTE;
    // Placed before Announce, so the view first hears of the marker at its final bounds.
    m->PlaceAtPixel(p);
    Announce(m);
    Modified = true;
    MultiSelected = false;
    if (ShowRoute) InvalidateOverlay();
    ++Count;
}

Tmark* TRouteControl::NearestLeg(navcore::TLatLon pos) const {
    Tmark* w = FirstMark;
    if (!w || !w->Next) return w;
    int32_t best = navcore::BearingDistance(w->waypoint_.Position(), pos).Distance;
    for (Tmark* m = w->Next; m; m = m->Next) {
        const int32_t d = navcore::BearingDistance(m->waypoint_.Position(), pos).Distance;
        // The strict comparison keeps the earlier waypoint when two are equally near.
        if (d < best) {
            best = d;
            w = m;
        }
    }
    if (w == FirstMark || w == LastMark) return w;
    const long double a = navcore::BearingDistance(w->waypoint_.Position(), pos).Bearing.Value();
    const auto gap = [a, w](const Tmark* other) {
        long double d = std::fabs(
            a - navcore::BearingDistance(w->waypoint_.Position(), other->waypoint_.Position())
                    .Bearing.Value());
        // Takes the shorter way round the circle: bearings of 350 and 10 degrees differ by 340,
        // which becomes 20.
        if (d > navcore::kPi) d = navcore::kTwoPi - d;
        return d;
    };
    // The neighbour whose bearing from w is closer to that of pos marks the leg; on a tie the leg
    // after w wins.
    return gap(w->Next) <= gap(w->Prev) ? w : w->Prev;
}

void TRouteControl::InsertWaypoint(navcore::TPoint p) {
    RequireNotFollowing();
    // True for one waypoint and also for an empty route, where both are none. Past this point
    // FirstMark->Next and LastMark->Prev exist.
    if (FirstMark == LastMark) {
        AppendWaypoint(p);
        return;
    }
    RequireRoom();
    Tmark* m = NewMark();
    CurrentMark = m;
    const navcore::TLatLon pos = WorldConvert->PointToPos(p);
    m->waypoint_.Lat = pos.Lat;
    m->waypoint_.Lon = pos.Lon;
    m->waypoint_.Speed = navcore::DefaultSpeed;
    m->waypoint_.XteMax = navcore::DefaultXTE;
    // Searched before the new marker is linked, so only the existing waypoints compete.
    Tmark* w = NearestLeg(pos);
    SetAllPlain();
    if (w == FirstMark && navcore::IsNearer(FirstMark->Next->waypoint_.Position(),
                                            FirstMark->waypoint_.Position(), pos)) {
        m->Next = FirstMark;
        FirstMark->Prev = m;
        FirstMark = m;
    } else if (w == LastMark && navcore::IsNearer(LastMark->Prev->waypoint_.Position(),
                                                  LastMark->waypoint_.Position(), pos)) {
        Tmark* before = LastMark;
        m->Prev = before;
        before->Next = m;
        LastMark = m;
        // The old last marker has just gained a successor, so the earlier reset did not cover its
        // square; it is tracked and reset once more.
        Track(before);
        SetAllPlain();
        m->SetLook(kThisOnly, kLookSelected);
    } else {
        // A point near the last waypoint but not beyond it belongs to the final leg, so the
        // insertion starts from the marker before, which has a successor.
        if (w == LastMark) w = w->Prev;
        m->Prev = w;
        m->Next = w->Next;
        // The old successor is reached through w->Next, so it has to be relinked before w->Next is
        // overwritten.
        w->Next->Prev = m;
        w->Next = m;
    }
    m->selected_ = true;
    Track(m);
    m->PlaceAtPixel(p);
    Announce(m);
    Modified = true;
    if (ShowRoute) InvalidateOverlay();
    ++Count;
}

void TRouteControl::DeleteSelected() {
    RequireNotFollowing();
    if (!FirstMark) return;
    Tmark* m = FirstMark->FirstSelected();
    if (!m) return;
    // One walk from the first selected marker: each one freed, the walk goes on from its next.
    while (m) {
        Tmark* next = m->Next;
        if (m->selected_) {
            if (m == FirstMark) FirstMark = m->Next;
            const bool wasLast = m == LastMark;
            if (wasLast) LastMark = m->Prev;
            FreeMark(m);  // unlinks itself
            // LastMark is none when the last remaining marker was freed. Otherwise the new end
            // becomes a black square and keeps its selection flag.
            if (wasLast && LastMark) LastMark->SetLook(kThisOnly, kLookLast);
            // Counted here as well as in Renumber, because Renumber leaves Count alone when no
            // marker is left.
            --Count;
            if (!MultiSelected) break;
        }
        m = next;
    }
    Renumber();
    Modified = true;
    InvalidateOverlay();
}

void TRouteControl::ReverseRoute() {
    if (!FirstMark) return;
    ReverseBetween(FirstMark, LastMark);
    // Turns the old last marker's square into a circle and the new last marker into a square.
    // Numbers and leg distances still describe the old direction until Renumber.
    SetAllPlain();
}

void TRouteControl::AddWaypointRecord(const TWaypoint& rec) {
    RequireNotFollowing();
    RequireRoom();
    AppendWaypoint(WorldConvert->PosToPoint(rec.Position()));
    TWaypoint w = rec;
    if (w.Speed.Value() == 0) w.Speed = navcore::DefaultSpeed;
    if (w.XteMax == 0) w.XteMax = navcore::DefaultXTE;
    // AppendWaypoint derived the position from a pixel; storing the record again restores its
    // exact coordinates. CurrentMark is the marker just appended.
    CurrentMark->SetWaypoint(w);
}

void TRouteControl::ImportTrace(const std::string& name) {
    RequireNotFollowing();
    const std::string path = platform::ResolvePath(navcore::TraceDir + name);
    if (!platform::FileExists(path)) return;
    base::TRecordFile file(navcore::kTraceRecordSize);
    int64_t total = 0;
    try {
        file.Open(path, true);
        total = file.RecordCount();
    } catch (const base::EInOutError&) {
        return;
    }
    if (total <= 0) {
        try {
            file.Close();
        } catch (const base::EInOutError&) {
        }
        return;
    }
    // With ShowRoute off, AppendWaypoint does not invalidate the overlay for each point; one
    // repaint follows after the loop.
    ShowRoute = false;
    int64_t taken = 0;
    const int64_t room = kMaxWaypoints - Count;
    // The points that fit are read in one go, as a route file is.
    const int64_t wanted = std::min(total, room);
    // No more points than there is room for are read, so AddWaypointRecord does not run into the
    // limit in the loop below.
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(wanted) * navcore::kTraceRecordSize);
        file.ReadRange(0, wanted, bytes.data());
    } catch (const base::EInOutError&) {
        // A failure while reading the points ends the import with nothing taken.
        bytes.clear();
    }
    for (size_t at = 0; at < bytes.size(); at += navcore::kTraceRecordSize) {
        const navcore::TTracePoint tp = navcore::DecodeTracePoint(bytes.data() + at);
        TWaypoint w;
        w.Lat = tp.Lat;
        w.Lon = tp.Lon;
        w.Speed = tp.Speed;
        w.XteMax = navcore::DefaultXTE;
        AddWaypointRecord(w);
        ++taken;
    }
    if (FirstMark) {
        ShowRoute = true;
        // Each append leaves its marker selected, so this clears the selection left by the last
        // point.
        SetAllPlain();
        InvalidateOverlay();
    }
    try {
        file.Close();
    } catch (const base::EInOutError&) {
    }
    // Tells a full route from a failed read: with 32760 waypoints and 20 points, 7 are taken,
    // which equals the room, and the error is raised. A failed read with room left takes 0 and
    // ends quietly.
    if (taken < total && taken == room)
        throw ERouteFull("Only " + std::to_string(taken) + " of the " + std::to_string(total) +
                         " points of " + platform::ShownPath(path) +
                         " were imported: a route holds at most " + std::to_string(kMaxWaypoints) +
                         " waypoints");
}

}  // namespace markers
