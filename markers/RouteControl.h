// The route: TRouteControl holds the plotter's one route as a doubly linked chain of waypoint
// markers, Tmark, one per waypoint, each carrying its TWaypoint.
//
// This header is free of widgets: the chain, its arithmetic (numbering, leg distances, totals to
// the end), the markers' looks, places and mouse handling, and the editing commands run and are
// tested without a window. What the user sees is drawn by a presentation layer that implements
// TRouteView (markers/MarkerLayer.h paints the markers on the chart and feeds them the mouse;
// PaintLegs draws the legs on the overlay). The waypoint dialog and its two commands
// (EditWaypoint, EditSelectedWaypoints) are in markers/WaypointDialog.h.
//
// Units: positions are position values (thousandths of a minute of arc, north and east positive);
// distances, ranges and cross-track limits are thousandths of a nautical mile; speeds are knots;
// times are whole seconds; pixels are chart pixels of the image as shown (the chart panel's
// coordinates), 0,0 at its upper-left corner.
//
// The chain's invariants:
// - The route is empty exactly when FirstMark is none; then LastMark is none too.
// - FirstMark->Prev and LastMark->Next are none; for every marker M with a next, M->Next->Prev ==
// M.
// - Count is the number of markers, never above kMaxWaypoints (32767): appending, inserting and
//   importing stop there.
// - Number and LegDistance are right only after Renumber; appending, inserting and loading leave
//   them as they were (0 for new markers) until the next Renumber.
//
// Every walk over the chain is a loop; nothing recurses per waypoint. Appending, importing,
// deleting the selected markers and setting every marker plain cost time in proportion to what
// they change, not to the length of the route.
//
// All calls come from the plotter's one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/ShortString.h"
#include "markers/RouteStatus.h"
#include "markers/Waypoint.h"
#include "navcore/Types.h"
#include "navcore/WorldConvert.h"

namespace markers {

class TRouteControl;
class Tmark;
class TRteEdFrm;

// The most waypoints a route holds (Count and Number are signed 16-bit).
constexpr int32_t kMaxWaypoints = 32767;

// Raised when a waypoint would make the route longer than kMaxWaypoints; the route is unchanged
// (an import keeps the points taken before the limit and says how many).
class ERouteFull : public base::Exception {
  public:
    using base::Exception::Exception;
};
// Raised by an editing command called while the route is being followed; nothing changes.
class ERouteFollowed : public base::Exception {
  public:
    ERouteFollowed() : base::Exception("Route is active. Deactivate to edit the route") {}
};

// Looks of a marker (argument look of SetLook):
//   0 plain: black circle, Selected := false     1 selected: red circle, Selected := true
//   2 target: red square, Selected := false      3 last: black square, Selected unchanged
// After the look, a marker without a next (the last waypoint) is always a square.
constexpr uint8_t kLookPlain = 0;
constexpr uint8_t kLookSelected = 1;
constexpr uint8_t kLookTarget = 2;
constexpr uint8_t kLookLast = 3;
// Direction argument of SetLook and SelectRun: this marker only, and every marker after it
// (forward) or before it (backward).
constexpr uint8_t kThisOnly = 0;
constexpr uint8_t kForward = 1;
constexpr uint8_t kBackward = 2;

enum TMarkShape : uint8_t { msCircle, msSquare };
// Pen colours, 0x00BBGGRR as the form kit's TColor.
using TMarkColor = int32_t;
constexpr TMarkColor kMarkBlack = 0x000000;
constexpr TMarkColor kMarkRed = 0x0000FF;  // RGB 255, 0, 0
// Pen width of a marker's outline, pixels; its brush is clear (the chart shows through).
constexpr int32_t kMarkPenWidth = 2;
// Width and height of a marker, pixels.
constexpr int32_t kMarkSize = 12;

// Mouse buttons and shift-state bits, with the form kit's values (widgets/Kit.h).
enum TMarkButton : uint8_t { mkLeft, mkRight, mkMiddle };
constexpr uint8_t kShiftKey = 0x01;
constexpr uint8_t kCtrlKey = 0x04;
constexpr uint8_t kLeftDown = 0x08;

// A marker's bounds in chart pixels.
struct TMarkRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = kMarkSize;
    int32_t Height = kMarkSize;
    friend bool operator==(const TMarkRect&, const TMarkRect&) = default;
};

// What the route control needs of the window that shows it. The marker layer implements it;
// without a view (View none) the route works the same and nothing is shown.
class TRouteView {
  public:
    virtual ~TRouteView() = default;
    // Size of the overlay laid over the chart, pixels: a marker is visible when its pixel lies
    // within 0..width and 0..height, both ends included.
    virtual int32_t OverlayWidth() const = 0;
    virtual int32_t OverlayHeight() const = 0;
    // The legs are to be drawn again (the overlay is invalidated; its paint calls PaintLegs).
    virtual void InvalidateOverlay() = 0;
    // m's look, bounds, visibility or stacking changed; was and wasVisible: before the change.
    virtual void MarkerChanged(const Tmark& m, const TMarkRect& was, bool wasVisible) = 0;
    // m is about to be freed.
    virtual void MarkerFreed(const Tmark& m) = 0;
    // The route control is being destroyed; the view must not reach it any more.
    virtual void RouteGone() {}
};

// One waypoint marker: a 12 x 12 pixel circle or square centred on the waypoint's pixel.
// Markers are made and freed only by their route control.
class Tmark {
  public:
    Tmark(const Tmark&) = delete;
    Tmark& operator=(const Tmark&) = delete;

    bool DragActive = false;         // a drag of this marker is under way
    Tmark* Next = nullptr;           // the next marker of the chain, or none
    Tmark* Prev = nullptr;           // the previous marker, or none
    int16_t Number = 0;              // 0 for the first waypoint; set by Renumber
    TRouteControl* Route = nullptr;  // the route whose chain holds the marker
    int32_t LegDistance = 0;  // thousandths of a NM from the previous waypoint; 0 for the first;
                              // set by Renumber

    // The waypoint. SetWaypoint replaces all of it (a route file record, a table edit); the
    // marker keeps its place until UpdatePosition or RepositionMarkers.
    const TWaypoint& Waypoint() const { return waypoint_; }
    void SetWaypoint(const TWaypoint& w);

    // Selection and look (see kLook...). SetSelected changes the flag alone, as a drag's end does.
    bool Selected() const { return selected_; }
    void SetSelected(bool s);
    TMarkColor PenColor() const { return pen_; }
    TMarkShape Shape() const { return shape_; }

    // Bounds and visibility on the chart, pixels. A hidden marker keeps its place in the chain.
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return kMarkSize; }
    int32_t Height() const { return kMarkSize; }
    TMarkRect Bounds() const { return {left_, top_, kMarkSize, kMarkSize}; }
    bool Visible() const { return visible_; }
    // Stacking: a marker with a higher order lies above one with a lower; new markers and those
    // brought to the front get the highest.
    uint32_t ZOrder() const { return z_; }
    void BringToFront();

    // The hint shown over the marker in route mode, lines broken by character 13.
    const std::string& Hint() const { return hint_; }
    bool ShowHint() const { return showHint_; }

    // Applies look to this marker, and with direction kForward (kBackward) to every marker after
    // (before) it, in a loop.
    void SetLook(uint8_t direction, uint8_t look);
    // True when a selected marker lies in direction (kForward, kBackward) from this one, itself
    // included; the unselected markers between are then selected. Nothing changes otherwise.
    bool SelectRun(uint8_t direction);
    // The first selected marker from this one on (this one included), or none.
    Tmark* FirstSelected();
    // Switches the hint on or off; switched on, it is built from the waypoint: the text (when
    // there is one), the latitude, the longitude and, but for the first waypoint, "BRG: " with
    // the true bearing from the previous waypoint in degrees and the degree sign (0xB0).
    void SetInfoHint(bool show);
    // Places the marker at the waypoint's pixel; visible when the pixel lies on the overlay.
    void UpdatePosition();
    // Centres the marker on p and takes its position from p; the other waypoint fields stay.
    void PlaceAtPixel(navcore::TPoint p);
    // left := p.X - 6, top := p.Y - 6.
    void CenterAt(navcore::TPoint p);
    // (left + 6, top + 6).
    navcore::TPoint CenterPoint() const;

    // The mouse on the marker, x and y relative to its upper-left corner; shift: kShiftKey,
    // kCtrlKey, kLeftDown bits. A plain left press selects this marker alone and starts a drag
    // that follows the mouse from the fourth move; Ctrl toggles the marker; Shift selects the run
    // to the nearest selected markers on both sides. Nothing while Route->Navigating is set.
    void MouseDown(TMarkButton button, uint8_t shift, int32_t x, int32_t y);
    void MouseMove(uint8_t shift, int32_t x, int32_t y);
    void MouseUp(TMarkButton button, uint8_t shift, int32_t x, int32_t y);

    // Thousandths of a NM from the previous waypoint to the route's end: the sum of LegDistance of
    // this marker and every marker after it, held at 2147483647. O(1): kept with the numbering.
    int32_t DistanceToEnd() const;
    // Seconds of the leg that ends here at its planned speed (LegDistance x 3.6 / Speed, rounded
    // half to even; 0 for a speed of 0 or less; held at 2147483647), and with toEnd the sum over
    // this marker and every one after it, held at 2147483647. O(1) with toEnd.
    int32_t TimeToEnd(bool toEnd) const;

  private:
    friend class TRouteControl;
    explicit Tmark(TRouteControl* route);
    ~Tmark();
    void ApplyLook(uint8_t look);
    void SetBounds(int32_t left, int32_t top, bool visible);
    void Changed(const TMarkRect& was, bool wasVisible);
    bool IsPlain() const;
    int32_t LegTime() const;

    TWaypoint waypoint_;
    bool selected_ = false;
    TMarkColor pen_ = kMarkRed;
    TMarkShape shape_ = msCircle;
    int32_t left_ = 0;
    int32_t top_ = 0;
    bool visible_ = true;
    uint32_t z_ = 0;
    bool showHint_ = false;
    std::string hint_;
    bool announced_ = false;  // the view has been told of the marker (after its placing)
    int32_t styledAt_ = -1;   // index in the route's list of markers that are not plain, or -1
    int32_t distToEnd_ = 0;   // running totals to the route's end (see TRouteControl::sums)
    int32_t timeToEnd_ = 0;
};

// The plotter's one route. Fields start zero, false or none; ShowRoute starts true.
class TRouteControl {
  public:
    TRouteControl();
    // Frees every marker.
    ~TRouteControl();
    TRouteControl(const TRouteControl&) = delete;
    TRouteControl& operator=(const TRouteControl&) = delete;

    base::ShortString<40> RouteName;  // the route's name in the route register; empty when new
    base::ShortString<12> FileName;   // the route file's name without directory; empty: no file
    std::string Dir;                  // the route directory (RouteDir), ending with a separator
    Tmark* FirstMark = nullptr;       // the first marker, or none
    // The marker most recently made by AppendWaypoint or InsertWaypoint (AddWaypointRecord
    // relies on it); none after EmptyRoute or when DeleteSelected freed it.
    Tmark* CurrentMark = nullptr;
    // The waypoint being steered to, or none. EmptyRoute and DeleteSelected set it to none when
    // they free it, so a follower must take a none target as nothing to follow.
    Tmark* TargetMark = nullptr;
    Tmark* LastMark = nullptr;   // the last marker, or none
    TWaypoint FromPoint;         // copy of the waypoint where the followed leg starts
    int16_t Count = 0;           // the number of waypoints, 0 to kMaxWaypoints
    bool Navigating = false;     // route mode: the markers ignore the mouse
    bool Following = false;      // route following is active: the editing commands refuse
    bool Modified = false;       // changed since loaded or saved
    bool ShowRoute = true;       // the legs are painted; false while a file is read in
    TRouteView* View = nullptr;  // the window showing the route (the overlay), or none
    navcore::TWorldConvert* WorldConvert = nullptr;  // positions <-> chart pixels; must be set
    navcore::TBoatData* Boat = nullptr;              // the boat record, given by route following
    int32_t MinRange = 0;        // thousandths of a NM: the closest approach to the target so far
    uint8_t DragSettle = 0;      // mouse moves still to be ignored before a drag
    bool MultiSelected = false;  // the selection came from Ctrl or Shift clicks
    bool XteAlarm = false;       // the cross-track error exceeds the target's limit
    TRteEdFrm* EditForm = nullptr;  // the waypoint dialog (markers/WaypointDialog.h), or none

    // --- The chain ---------------------------------------------------------------------------
    bool RouteIsEmpty() const { return FirstMark == nullptr; }
    // Numbers (0 from the first), leg distances (BearingDistance from the previous waypoint; 0
    // for the first), Count and the totals to the end, in two loops. Nothing on an empty route
    // (Count keeps its value).
    void Renumber();
    // Frees every marker; FirstMark, LastMark, CurrentMark and TargetMark := none; Count := 0;
    // RouteName and FileName empty; ShowRoute := true; Modified := false; the overlay is
    // invalidated. Following and Navigating stay as they were.
    void EmptyRoute();
    // Reverses the stretch from the marker held in first to the one held in last, which ends the
    // chain; first and last are the very fields that hold them (FirstMark and LastMark, or the
    // Next of the marker before the stretch and LastMark). Each leg keeps its Speed and XteMax,
    // now stored at its new end; the last marker keeps its own. Nothing when first == last, first
    // has no next or last no previous.
    void ReverseBetween(Tmark*& first, Tmark*& last);
    static void SwapPointers(Tmark*& a, Tmark*& b);
    // Every marker plain (SetLook of FirstMark, forward, look 0), in time proportional to the
    // markers that are not plain.
    void SetAllPlain();

    // --- On the chart ------------------------------------------------------------------------
    // UpdatePosition of every marker (after a chart load, a zoom, a change of the shown size).
    void RepositionMarkers();
    // Draws the legs on the overlay's canvas (markers/MarkerLayer.h; the overlay's paint calls
    // it). Nothing without a marker layer as the view.
    void PaintLegs();

    // --- Editing commands --------------------------------------------------------------------
    // Each raises ERouteFollowed, changing nothing, while Following is set (ReverseRoute, which
    // route mode offers, excepted).
    //
    // A new waypoint behind the last at pixel p, the one selected marker; Speed DefaultSpeed,
    // XteMax DefaultXTE, reserved bytes zero. Raises ERouteFull at kMaxWaypoints.
    void AppendWaypoint(navcore::TPoint p);
    // A new waypoint at pixel p in the nearest leg, before the first or behind the last when it
    // lies beyond them; with fewer than two waypoints, AppendWaypoint. Raises ERouteFull.
    void InsertWaypoint(navcore::TPoint p);
    // The marker after which pos belongs: the nearest waypoint (the earlier one on a tie); for an
    // inner one, itself when pos lies towards its next leg, else its previous. Needs at least two
    // waypoints; gives FirstMark otherwise.
    Tmark* NearestLeg(navcore::TLatLon pos) const;
    // Frees the first selected marker, or with MultiSelected every selected one, in one walk; a
    // new last marker looks "last"; then Renumber, Modified, overlay invalidated. Nothing on an
    // empty route or without a selection.
    void DeleteSelected();
    // Reverses the route (ReverseBetween(FirstMark, LastMark)) and sets every marker plain.
    void ReverseRoute();
    // Appends a waypoint made from every whole 30-byte trace point of TraceDir + name: its
    // position, its speed (0 replaced by DefaultSpeed), XteMax DefaultXTE, no text, reserved
    // bytes zero. A missing, unreadable or empty file changes nothing. At kMaxWaypoints the import
    // stops, the points taken stay, and ERouteFull says how many were taken.
    void ImportTrace(const std::string& name);
    // A route file record behind the last waypoint at its pixel, all 63 bytes kept; a Speed of 0
    // becomes DefaultSpeed, an XteMax of 0 DefaultXTE. Raises ERouteFull.
    void AddWaypointRecord(const TWaypoint& rec);

    // --- Route file (markers/RouteFile.cpp) --------------------------------------------------
    // Each returns the message for the user when it failed, empty when it succeeded.
    [[nodiscard]] std::string SaveRouteFile(const std::string& fileName,
                                            const std::string& routeName);
    [[nodiscard]] std::string LoadRouteFile(const std::string& fileName,
                                            const std::string& routeName, bool replace);

    // The waypoint dialog's commands (defined in markers/WaypointDialog.cpp; they need EditForm).
    void EditWaypoint();
    void EditSelectedWaypoints();

    // --- Route following (markers/RouteFollow.cpp) ---------------------------------------------
    // Starts following from the leg nearest to the boat: Renumber, the target is the end of that
    // leg, status filled. A route of fewer than two waypoints changes nothing; a boat nearest to
    // the last waypoint makes it TargetMark without starting.
    void AcquireRoute(navcore::TBoatData* boat, TRouteStatus& status);
    // One boat update while Following: the leg computation, switching to the next waypoint (when
    // the time to go falls below RoutePreload, or the boat is nearer to the waypoint after the
    // target and the range grows again; several in one update), the end of the route, a new
    // acquisition when the range has grown by more than RouteForce, and the cross-track alarm
    // (its sound never waits). Bounded: no walk over the route unless it is acquired again.
    void UpdateFollowing(TRouteStatus& status);
    // Route mode on or off; off ends following. Every marker plain and the hints as RouteInfobox
    // says (off: none).
    void SetNavigating(bool on);
    // The markers' hints on or off.
    void ShowInfoHints(bool show);
    // Following and the cross-track error beyond the target's limit.
    bool XteAlarmActive() const { return Following && XteAlarm; }
    // The target's text, empty without a target.
    std::string TargetText() const;
    // ReverseRoute, then Renumber (numbers and totals of the new direction) and, while following,
    // AcquireRoute again with the boat and status last given.
    void ReverseRoute(TRouteStatus& status);

    // --- Used by the markers and the presentation layer --------------------------------------
    int32_t OverlayWidth() const { return View ? View->OverlayWidth() : 0; }
    int32_t OverlayHeight() const { return View ? View->OverlayHeight() : 0; }
    void InvalidateOverlay() {
        if (View) View->InvalidateOverlay();
    }
    // Raises ERouteFollowed while Following.
    void RequireNotFollowing() const;

  private:
    friend class Tmark;
    // The merge's join: the part behind oldLast goes before the first marker.
    void SpliceFront(Tmark* oldLast);
    Tmark* NewMark();
    // Tells the view of a new marker once it has its place.
    void Announce(Tmark* m);
    void FreeMark(Tmark* m);
    // Remembers m in the list of markers that are not plain, when it is not plain.
    void Track(Tmark* m);
    void Untrack(Tmark* m);
    // The totals to the end from the present leg distances and speeds, one loop from the end.
    void ComputeSums() const;
    void RequireRoom() const;

    std::vector<Tmark*> styled_;  // markers that may differ from the plain look
    uint32_t nextZ_ = 0;
    mutable bool sumsValid_ = false;
};

}  // namespace markers
