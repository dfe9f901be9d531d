// The route model without a window: the waypoint record, the chain, reversal, numbering, totals,
// looks, selection and dragging, visibility, hints, editing commands and the trace import.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>

#include "RouteTestKit.h"
#include "markers/RouteControl.h"
#include "markers/Waypoint.h"
#include "navcore/Globals.h"
#include "navcore/Trace.h"

using kvtest::Chain;
using kvtest::RouteFixture;
using markers::ERouteFollowed;
using markers::ERouteFull;
using markers::kMaxWaypoints;
using markers::Tmark;
using markers::TWaypoint;

namespace {

// ---- The 63-byte record ------------------------------------------------------------------------

// Lat 0x01020304, Lon -2 (FF FF FF FE), speed 5.0 (83 00 00 00 00 20), reserved AA BB,
// XteMax 1000 (E8 03 00 00), reserved CC DD, text "AB" then undefined bytes 0x11..0x36.
markers::TWaypointRecord SampleRecord() {
    markers::TWaypointRecord r{};
    const uint8_t head[22] = {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x83, 0x00, 0x00,
                              0x00, 0x00, 0x20, 0xAA, 0xBB, 0xE8, 0x03, 0x00, 0x00, 0xCC, 0xDD};
    std::memcpy(r.data(), head, sizeof head);
    r[22] = 2;
    r[23] = 'A';
    r[24] = 'B';
    for (size_t i = 25; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(0x11 + (i - 25));
    return r;
}

TEST(WaypointRecord, DecodesFieldsAndWritesTheSameBytesBack) {
    const markers::TWaypointRecord r = SampleRecord();
    const TWaypoint w = markers::DecodeWaypoint(r.data());
    EXPECT_EQ(w.Lat, 0x01020304);
    EXPECT_EQ(w.Lon, -2);
    EXPECT_EQ(w.Speed.Value(), 5.0L);
    EXPECT_EQ(w.XteMax, 1000);
    EXPECT_EQ(w.Text, "AB");
    EXPECT_EQ(markers::EncodeWaypoint(w), r);
}

TEST(WaypointRecord, ChangedFieldsOverwriteOnlyTheirBytes) {
    markers::TWaypointRecord r = SampleRecord();
    TWaypoint w = markers::DecodeWaypoint(r.data());
    w.Text = "X";
    w.XteMax = -1;
    w.Speed = 0.5L;  // 0.5 = 2^-1: exponent 128, mantissa 0
    const markers::TWaypointRecord out = markers::EncodeWaypoint(w);
    markers::TWaypointRecord want = r;
    want[22] = 1;
    want[23] = 'X';  // byte 24 ('B') and the undefined bytes behind it stay
    want[16] = want[17] = want[18] = want[19] = 0xFF;
    want[8] = 0x80;
    want[9] = want[10] = want[11] = want[12] = want[13] = 0;
    EXPECT_EQ(out, want);
}

TEST(WaypointRecord, OddBytesSurviveARoundTrip) {
    markers::TWaypointRecord r = SampleRecord();
    // A speed with exponent 0 and other bytes set reads as 0 and is written back as it was.
    r[8] = 0;
    r[12] = 0x55;
    // A text length beyond 40 is cut to 40 characters.
    r[22] = 200;
    const TWaypoint w = markers::DecodeWaypoint(r.data());
    EXPECT_EQ(w.Speed.Value(), 0.0L);
    EXPECT_EQ(w.Text.size(), 40u);
    const markers::TWaypointRecord out = markers::EncodeWaypoint(w);
    EXPECT_EQ(out[12], 0x55);
    EXPECT_EQ(out[22], 40);
    EXPECT_EQ(std::memcmp(out.data() + 23, r.data() + 23, 40), 0);
    // A new waypoint is all zero but for what is set.
    TWaypoint n;
    n.Lat = 1;
    markers::TWaypointRecord zero{};
    zero[0] = 1;
    EXPECT_EQ(markers::EncodeWaypoint(n), zero);
}

// ---- Chain, reversal, numbering, totals ---------------------------------------------------------

class RouteModel : public ::testing::Test, public RouteFixture {};

TEST_F(RouteModel, ReversalKeepsEachLegsSpeedAndLimit) {
    Tmark* a = AddAt(0, 0, 1, 11);
    Tmark* b = AddAt(0, 1000, 5, 55);  // leg A->B
    Tmark* c = AddAt(0, 2000, 7, 77);  // leg B->C
    Route.ReverseRoute();
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{c, b, a}));
    EXPECT_EQ(c->Waypoint().Speed.Value(), 7.0L);  // C keeps its own
    EXPECT_EQ(c->Waypoint().XteMax, 77);
    EXPECT_EQ(b->Waypoint().Speed.Value(), 7.0L);  // leg C->B
    EXPECT_EQ(b->Waypoint().XteMax, 77);
    EXPECT_EQ(a->Waypoint().Speed.Value(), 5.0L);  // leg B->A
    EXPECT_EQ(a->Waypoint().XteMax, 55);
    // Reversing twice gives the chain back, with the first waypoint's unused values moved along.
    Route.ReverseRoute();
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{a, b, c}));
    EXPECT_EQ(b->Waypoint().Speed.Value(), 5.0L);
    EXPECT_EQ(c->Waypoint().Speed.Value(), 7.0L);
}

TEST_F(RouteModel, ReversingAStretchOfOneOrTheTail) {
    Tmark* a = AddAt(0, 0, 1);
    Route.ReverseBetween(Route.FirstMark, Route.LastMark);  // one waypoint
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{a}));
    Tmark* b = AddAt(0, 1000, 2);
    Tmark* c = AddAt(0, 2000, 3);
    Tmark* d = AddAt(0, 3000, 4);
    Tmark* e = AddAt(0, 4000, 5);
    Route.ReverseBetween(e->Prev->Next, Route.LastMark);  // the stretch E..E: nothing
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{a, b, c, d, e}));
    // The tail C..E after B, as the merge of a route file reverses it.
    Route.ReverseBetween(b->Next, Route.LastMark);
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{a, b, e, d, c}));
    EXPECT_EQ(b->Next, e);
    EXPECT_EQ(Route.LastMark, c);
    EXPECT_EQ(c->Waypoint().Speed.Value(), 4.0L);
    EXPECT_EQ(d->Waypoint().Speed.Value(), 5.0L);
    EXPECT_EQ(e->Waypoint().Speed.Value(), 5.0L);
    EXPECT_EQ(a->Waypoint().Speed.Value(), 1.0L);
    EXPECT_EQ(b->Waypoint().Speed.Value(), 2.0L);
}

TEST_F(RouteModel, RenumberAndTotalsToTheEnd) {
    Route.Count = 9;
    Route.Renumber();  // empty: Count stays
    EXPECT_EQ(Route.Count, 9);
    Route.Count = 0;
    // Along the equator a minute of longitude is a nautical mile: legs of 1000 and 2000.
    Tmark* a = AddAt(0, 0);
    Tmark* b = AddAt(0, 1000, 10);  // 1000 at 10 knots: 360 s
    Tmark* c = AddAt(0, 3000, 0);   // speed 0 adds 0
    Tmark* d = AddAt(0, 4000, 4);   // 1000 at 4 knots: 900 s
    Route.Renumber();
    EXPECT_EQ(Route.Count, 4);
    EXPECT_EQ(a->Number, 0);
    EXPECT_EQ(d->Number, 3);
    EXPECT_EQ(a->LegDistance, 0);
    EXPECT_EQ(c->LegDistance, 2000);
    EXPECT_EQ(a->DistanceToEnd(), 4000);  // the whole length
    EXPECT_EQ(d->DistanceToEnd(), 1000);  // the last leg
    EXPECT_EQ(b->TimeToEnd(false), 360);
    EXPECT_EQ(c->TimeToEnd(false), 0);
    EXPECT_EQ(a->TimeToEnd(true), 1260);
    EXPECT_EQ(c->TimeToEnd(true), 900);
    // A changed speed changes the totals without a new numbering.
    TWaypoint w = c->Waypoint();
    w.Speed = 20;  // 2000 at 20 knots: 360 s
    c->SetWaypoint(w);
    EXPECT_EQ(a->TimeToEnd(true), 1620);
    // Negative and tiny speeds: nothing and the 32-bit maximum.
    w.Speed = -3;
    c->SetWaypoint(w);
    EXPECT_EQ(c->TimeToEnd(false), 0);
    w.Speed = 1e-6L;
    c->SetWaypoint(w);
    EXPECT_EQ(c->TimeToEnd(false), 2147483647);
    EXPECT_EQ(a->TimeToEnd(true), 2147483647);
    EXPECT_EQ(d->TimeToEnd(true), 900);
}

TEST_F(RouteModel, TotalsOfAVeryLongRouteSaturate) {
    // 220 waypoints between 83 degrees south and north: 219 legs of 10,000,000 thousandths.
    for (int i = 0; i < 220; ++i)
        AddAt(i % 2 == 0 ? -5000000 : 5000000, 0, 1);
    Route.Renumber();
    EXPECT_EQ(Route.LastMark->LegDistance, 10000000);
    EXPECT_EQ(Route.FirstMark->DistanceToEnd(), 2147483647);
    EXPECT_EQ(Route.FirstMark->TimeToEnd(true), 2147483647);
    // 10 legs from the end: 100,000,000, and 36,000,000 s each at 1 knot.
    Tmark* m = Route.LastMark;
    for (int i = 0; i < 9; ++i)
        m = m->Prev;
    EXPECT_EQ(m->DistanceToEnd(), 100000000);
    EXPECT_EQ(m->TimeToEnd(true), 360000000);
}

TEST_F(RouteModel, EmptyRouteFreesEverythingButFollowingState) {
    Tmark* a = AddAt(0, 0);
    AddAt(0, 1000);
    Route.TargetMark = a;
    Route.Following = true;
    Route.Navigating = true;
    Route.RouteName = "Home";
    Route.FileName = "1.RTE";
    Route.ShowRoute = false;
    const int before = View.Invalidations;
    Route.EmptyRoute();
    EXPECT_TRUE(Route.RouteIsEmpty());
    EXPECT_EQ(Route.LastMark, nullptr);
    EXPECT_EQ(Route.TargetMark, nullptr);
    EXPECT_EQ(Route.CurrentMark, nullptr);
    EXPECT_EQ(Route.Count, 0);
    EXPECT_TRUE(Route.RouteName.empty());
    EXPECT_TRUE(Route.FileName.empty());
    EXPECT_TRUE(Route.ShowRoute);
    EXPECT_FALSE(Route.Modified);
    EXPECT_TRUE(Route.Following);
    EXPECT_TRUE(Route.Navigating);
    EXPECT_EQ(View.Freed.size(), 2u);
    EXPECT_GT(View.Invalidations, before);
}

// ---- Looks, selection, dragging -----------------------------------------------------------------

struct Look {
    markers::TMarkColor Pen;
    markers::TMarkShape Shape;
    bool Selected;
};
constexpr Look kPlain{markers::kMarkBlack, markers::msCircle, false};
constexpr Look kPlainLast{markers::kMarkBlack, markers::msSquare, false};
constexpr Look kSelected{markers::kMarkRed, markers::msCircle, true};
constexpr Look kSelectedLast{markers::kMarkRed, markers::msSquare, true};

void ExpectLooks(const std::vector<Tmark*>& marks, const std::vector<Look>& looks) {
    ASSERT_EQ(marks.size(), looks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE("marker " + std::to_string(i));
        EXPECT_EQ(marks[i]->PenColor(), looks[i].Pen);
        EXPECT_EQ(marks[i]->Shape(), looks[i].Shape);
        EXPECT_EQ(marks[i]->Selected(), looks[i].Selected);
    }
}

TEST_F(RouteModel, LooksThroughAppendReversalAndDeleteOfTheLast) {
    Tmark* a = Add(100, 300);
    ExpectLooks({a}, {kSelected});  // the only waypoint: a red circle
    Tmark* b = Add(200, 300);
    Tmark* c = Add(300, 300);
    ExpectLooks({a, b, c}, {kPlain, kPlain, kSelectedLast});
    EXPECT_FALSE(Route.MultiSelected);
    Route.ReverseRoute();
    ExpectLooks({c, b, a}, {kPlain, kPlain, kPlainLast});
    // A target look, then every marker plain again.
    b->SetLook(markers::kThisOnly, markers::kLookTarget);
    EXPECT_EQ(b->Shape(), markers::msSquare);
    EXPECT_EQ(b->PenColor(), markers::kMarkRed);
    EXPECT_FALSE(b->Selected());
    Route.SetAllPlain();
    ExpectLooks({c, b, a}, {kPlain, kPlain, kPlainLast});
    // Delete the last: the new last is a black square.
    a->MouseDown(markers::mkLeft, markers::kLeftDown, 6, 6);
    a->MouseUp(markers::mkLeft, 0, 6, 6);
    Route.DeleteSelected();
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{c, b}));
    ExpectLooks({c, b}, {kPlain, kPlainLast});
    EXPECT_EQ(Route.Count, 2);
    EXPECT_EQ(b->Number, 1);
    EXPECT_TRUE(Route.Modified);
}

TEST_F(RouteModel, CtrlAndShiftSelection) {
    std::vector<Tmark*> m;
    for (int16_t i = 0; i < 10; ++i)
        m.push_back(Add(static_cast<int16_t>(20 + 40 * i), 300));
    const auto selected = [&] {
        std::string s;
        for (Tmark* k : m)
            s += k->Selected() ? '1' : '0';
        return s;
    };
    // Ctrl twice on the same marker: selected, then plain again.
    m[4]->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    EXPECT_TRUE(m[4]->Selected());
    EXPECT_TRUE(Route.MultiSelected);
    m[4]->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    EXPECT_FALSE(m[4]->Selected());
    // A plain click selects one marker alone.
    m[9]->MouseDown(markers::mkLeft, markers::kLeftDown, 6, 6);
    m[9]->MouseUp(markers::mkLeft, 0, 6, 6);
    EXPECT_EQ(selected(), "0000000001");
    EXPECT_FALSE(Route.MultiSelected);
    // Shift with no other selected marker but the clicked one's run.
    m[9]->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);  // off
    m[5]->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kShiftKey, 6, 6);
    EXPECT_EQ(selected(), "0000010000");
    // Markers 2 and 8 selected, Shift on 5: 2 to 8.
    m[5]->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);  // off
    m[2]->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    m[8]->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    m[5]->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kShiftKey, 6, 6);
    EXPECT_EQ(selected(), "0011111110");
    // Ctrl and Shift together act as Ctrl.
    m[0]->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey | markers::kShiftKey, 6,
                    6);
    EXPECT_EQ(selected(), "1011111110");
    // A Ctrl selection deletes every selected marker, in one command.
    Route.DeleteSelected();
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{m[1], m[9]}));
    EXPECT_EQ(Route.Count, 2);
    EXPECT_EQ(m[9]->Number, 1);
}

TEST_F(RouteModel, PressesThatDoNothing) {
    Tmark* a = Add(100, 300);
    Tmark* b = Add(200, 300);
    // The right button, and any press in route mode.
    a->MouseDown(markers::mkRight, 0, 6, 6);
    EXPECT_FALSE(a->Selected());
    EXPECT_FALSE(a->DragActive);
    Route.Navigating = true;
    a->MouseDown(markers::mkLeft, markers::kLeftDown, 6, 6);
    EXPECT_FALSE(a->Selected());
    EXPECT_TRUE(b->Selected());
    EXPECT_FALSE(a->DragActive);
}

TEST_F(RouteModel, DragFollowsTheMouseFromTheFourthMove) {
    Add(100, 300);
    Tmark* b = Add(200, 300);
    Add(300, 300);
    Route.Modified = false;
    const TWaypoint before = b->Waypoint();
    // A click with two moves: only the selection changes.
    b->MouseDown(markers::mkLeft, markers::kLeftDown, 6, 6);
    b->MouseMove(markers::kLeftDown, 20, 20);
    b->MouseMove(markers::kLeftDown, 20, 20);
    b->MouseUp(markers::mkLeft, 0, 20, 20);
    EXPECT_FALSE(Route.Modified);
    EXPECT_EQ(b->CenterPoint(), (navcore::TPoint{200, 300}));
    EXPECT_TRUE(b->Selected());
    // Exactly three moves: the marker stays, its waypoint takes its centre pixel's position.
    TWaypoint off = b->Waypoint();
    off.Lat += 37;  // not a pixel's position
    b->SetWaypoint(off);
    b->MouseDown(markers::mkLeft, markers::kLeftDown, 6, 6);
    for (int i = 0; i < 3; ++i)
        b->MouseMove(markers::kLeftDown, 30, 40);
    EXPECT_EQ(b->CenterPoint(), (navcore::TPoint{200, 300}));
    b->MouseUp(markers::mkLeft, 0, 30, 40);
    EXPECT_TRUE(Route.Modified);
    EXPECT_EQ(b->Waypoint().Lat, before.Lat);
    EXPECT_EQ(b->Waypoint().Lon, before.Lon);
    // The fourth move puts the marker's centre under the mouse: (30, 40) in the marker.
    Route.Modified = false;
    const int invalidations = View.Invalidations;
    b->MouseDown(markers::mkLeft, markers::kLeftDown, 6, 6);
    for (int i = 0; i < 3; ++i)
        b->MouseMove(markers::kLeftDown, 30, 40);
    b->MouseMove(markers::kLeftDown, 30, 40);
    EXPECT_EQ(b->CenterPoint(), (navcore::TPoint{224, 334}));
    b->MouseUp(markers::mkLeft, 0, 6, 6);
    EXPECT_TRUE(Route.Modified);
    EXPECT_EQ(b->Waypoint().Position(), World.PointToPos({224, 334}));
    EXPECT_EQ(View.Invalidations, invalidations + 1);  // the legs once, at the release
    // A Ctrl click after the drag does not move the waypoint.
    Route.Modified = false;
    TWaypoint odd = b->Waypoint();
    odd.Lon += 11;
    b->SetWaypoint(odd);
    b->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    b->MouseUp(markers::mkLeft, markers::kCtrlKey, 6, 6);
    EXPECT_EQ(b->Waypoint().Lon, odd.Lon);
    EXPECT_FALSE(Route.Modified);
}

TEST_F(RouteModel, VisibleUpToTheOverlaysEdge) {
    struct Case {
        int32_t Lat, Lon;
        bool Visible;
    };
    // Lon 60000 and Lat 0 are pixel 600 (the overlay's width and height); Lon 60050 and Lat -50
    // pixel 601.
    const Case cases[] = {{30000, 60000, true},   {30000, 60050, false}, {0, 30000, true},
                          {-50, 30000, false},    {60000, 0, true},      {30000, -200, false},
                          {9000000, 30000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Lat) + " " + std::to_string(c.Lon));
        Tmark* m = AddAt(c.Lat, c.Lon);
        m->UpdatePosition();
        EXPECT_EQ(m->Visible(), c.Visible);
    }
    Tmark* m = Route.FirstMark;
    EXPECT_EQ(m->CenterPoint(), (navcore::TPoint{600, 300}));
    EXPECT_EQ(m->Left(), 594);
    EXPECT_EQ(m->Top(), 294);
    // A smaller overlay hides it; placing again after the change shows the new state.
    View.Width = 599;
    Route.RepositionMarkers();
    EXPECT_FALSE(m->Visible());
}

TEST_F(RouteModel, Hints) {
    Tmark* a = AddAt(0, 1000);
    Tmark* b = AddAt(0, 2000);
    TWaypoint w = b->Waypoint();
    w.Text = "Buoy";
    b->SetWaypoint(w);
    a->SetInfoHint(true);
    b->SetInfoHint(true);
    EXPECT_TRUE(a->ShowHint());
    EXPECT_EQ(a->Hint(), " 0\xB0 0.000 N\r000\xB0 1.000 E");
    EXPECT_EQ(b->Hint(), "Buoy\r 0\xB0 0.000 N\r000\xB0 2.000 E\rBRG: 90.0\xB0");
    // Switched off, the text stays; it is not rebuilt when the waypoint changes.
    b->SetInfoHint(false);
    EXPECT_FALSE(b->ShowHint());
    EXPECT_EQ(b->Hint(), "Buoy\r 0\xB0 0.000 N\r000\xB0 2.000 E\rBRG: 90.0\xB0");
    // "\r" ends the hint's lines: control characters of a text (from a file) show as blanks.
    w.Text = std::string("Red\r\nBuoy\0\t", 11);
    b->SetWaypoint(w);
    b->SetInfoHint(true);
    EXPECT_EQ(b->Hint(), "Red  Buoy  \r 0\xB0 0.000 N\r000\xB0 2.000 E\rBRG: 90.0\xB0");
    EXPECT_EQ(b->Waypoint().Text.str(), std::string("Red\r\nBuoy\0\t", 11));
}

// ---- Editing commands ---------------------------------------------------------------------------

TEST_F(RouteModel, NearestLegAndItsTies) {
    Tmark* a = AddAt(0, 0);
    Tmark* b = AddAt(0, 2000);
    Tmark* c = AddAt(0, 4000);
    struct Case {
        navcore::TLatLon Pos;
        Tmark* Want;
    };
    const Case cases[] = {
        {{0, 1000}, a},     // halfway between A and B: the earlier wins, and it is the first
        {{0, 3000}, b},     // halfway between B and C: B, towards its next leg
        {{500, 2200}, b},   // beside B towards C
        {{500, 1800}, a},   // beside B towards A
        {{-500, 5000}, c},  // beyond the end
        {{0, -900}, a},     // beyond the start
        {{3000, 2000}, b},  // straight north of B: both legs 90 degrees off, the next one wins
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.Pos.Lat) + " " + std::to_string(k.Pos.Lon));
        EXPECT_EQ(Route.NearestLeg(k.Pos), k.Want);
    }
}

TEST_F(RouteModel, InsertBeyondTheEndsAndBetween) {
    // One waypoint: an insert appends.
    Tmark* a = Add(100, 300);
    Route.InsertWaypoint({50, 300});
    Tmark* b = Route.CurrentMark;
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{a, b}));
    Route.EmptyRoute();
    a = Add(100, 300);
    b = Add(200, 300);
    Tmark* c = Add(300, 300);
    Route.Modified = false;
    struct Case {
        navcore::TPoint P;
        int Index;  // where the new waypoint lands
    };
    const Case cases[] = {
        {{50, 300}, 0},   // beyond A
        {{350, 300}, 4},  // beyond C
        {{260, 310}, 3},  // nearest C, not beyond it: between B and C
        {{210, 290}, 3},  // beside B, on the side of B-C
        {{190, 290}, 2},  // beside B, on the side of A-B
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.P.X) + "," + std::to_string(k.P.Y));
        Route.EmptyRoute();
        a = Add(100, 300);
        b = Add(200, 300);
        c = Add(300, 300);
        Route.MultiSelected = true;
        Route.Modified = false;
        Route.InsertWaypoint(k.P);
        Tmark* m = Route.CurrentMark;
        const std::vector<Tmark*> chain = Chain(Route);
        ASSERT_EQ(chain.size(), 4u);
        std::vector<Tmark*> want = {a, b, c};
        want.insert(want.begin() + (k.Index == 4 ? 3 : k.Index == 0 ? 0 : k.Index - 1), m);
        EXPECT_EQ(chain, want);
        EXPECT_EQ(Route.Count, 4);
        EXPECT_TRUE(Route.Modified);
        EXPECT_TRUE(Route.MultiSelected);  // kept
        EXPECT_EQ(m->CenterPoint(), k.P);
        EXPECT_EQ(m->Waypoint().Speed.Value(), 6.0L);
        EXPECT_EQ(m->Waypoint().XteMax, 250);
        // The one selected marker: a red square at the end, else a red circle.
        std::vector<Look> looks(4, kPlain);
        looks[3] = kPlainLast;
        const size_t at =
            static_cast<size_t>(std::find(want.begin(), want.end(), m) - want.begin());
        looks[at] = at == 3 ? kSelectedLast : kSelected;
        ExpectLooks(chain, looks);
    }
}

TEST_F(RouteModel, DeletingEveryWaypointLeavesAnEmptyRoute) {
    Tmark* a = Add(100, 300);
    Add(200, 300);
    Add(300, 300);
    Route.TargetMark = a;
    // Nothing selected after the plain look: nothing happens.
    Route.SetAllPlain();
    Route.Modified = false;
    Route.DeleteSelected();
    EXPECT_EQ(Route.Count, 3);
    EXPECT_FALSE(Route.Modified);
    for (Tmark* m : Chain(Route))
        m->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    Route.DeleteSelected();
    EXPECT_TRUE(Route.RouteIsEmpty());
    EXPECT_EQ(Route.LastMark, nullptr);
    EXPECT_EQ(Route.Count, 0);
    EXPECT_EQ(Route.TargetMark, nullptr);
    EXPECT_EQ(Route.CurrentMark, nullptr);
    Route.DeleteSelected();  // empty: nothing
    EXPECT_EQ(Route.Count, 0);
}

TEST_F(RouteModel, NoEditingWhileFollowing) {
    Tmark* a = Add(100, 300);
    Tmark* b = Add(200, 300);
    Route.Following = true;
    Route.Modified = false;
    EXPECT_THROW(Route.AppendWaypoint({300, 300}), ERouteFollowed);
    EXPECT_THROW(Route.InsertWaypoint({150, 300}), ERouteFollowed);
    EXPECT_THROW(Route.DeleteSelected(), ERouteFollowed);
    EXPECT_THROW(Route.ImportTrace("X.TRC"), ERouteFollowed);
    EXPECT_THROW(Route.AddWaypointRecord(TWaypoint{}), ERouteFollowed);
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{a, b}));
    EXPECT_EQ(Route.Count, 2);
    EXPECT_FALSE(Route.Modified);
    // Reversal stays open to route mode.
    Route.ReverseRoute();
    EXPECT_EQ(Chain(Route), (std::vector<Tmark*>{b, a}));
}

TEST_F(RouteModel, AtMost32767Waypoints) {
    for (int i = 0; i < kMaxWaypoints; ++i)
        Add(static_cast<int16_t>(i % 600), static_cast<int16_t>(i / 600));
    EXPECT_EQ(Route.Count, 32767);
    Tmark* last = Route.LastMark;
    EXPECT_THROW(Route.AppendWaypoint({1, 1}), ERouteFull);
    EXPECT_THROW(Route.InsertWaypoint({1, 1}), ERouteFull);
    EXPECT_THROW(Route.AddWaypointRecord(TWaypoint{}), ERouteFull);
    EXPECT_EQ(Route.Count, 32767);
    EXPECT_EQ(Route.LastMark, last);
    // The full route reverses whole, with no cycle.
    Tmark* first = Route.FirstMark;
    Route.ReverseRoute();
    EXPECT_EQ(Route.FirstMark, last);
    EXPECT_EQ(Route.LastMark, first);
    EXPECT_EQ(Chain(Route).size(), 32767u);
    Route.Renumber();
    EXPECT_EQ(Route.LastMark->Number, 32766);
}

// ---- Importing a trace --------------------------------------------------------------------------

class TraceImport : public RouteModel {
  protected:
    void SetUp() override { navcore::TraceDir = Dir.Dir(); }
    void WriteTrace(const std::string& name, const std::vector<navcore::TTracePoint>& points,
                    const std::string& tail = "") {
        std::ofstream out(Dir.Dir() + name, std::ios::binary);
        for (const navcore::TTracePoint& p : points) {
            const navcore::TTraceRecord r = navcore::EncodeTracePoint(p);
            out.write(reinterpret_cast<const char*>(r.data()),
                      static_cast<std::streamsize>(r.size()));
        }
        out << tail;
    }
    static navcore::TTracePoint Point(int32_t lat, int32_t lon, long double speed) {
        navcore::TTracePoint p;
        p.Lat = lat;
        p.Lon = lon;
        p.Speed = speed;
        p.Course = 1;
        return p;
    }
    kvtest::TempDir Dir;
};

TEST_F(TraceImport, PointsBecomeWaypointsWithTheirDefaults) {
    Tmark* first = Add(10, 10);
    Route.RouteName = "Kept";
    std::vector<navcore::TTracePoint> pts;
    for (int i = 0; i < 120; ++i)
        pts.push_back(Point(30000 + i, 10000 + 10 * i, i == 7 ? 0 : 4.5L));
    WriteTrace("19970305.TRC", pts, std::string(10, 'x'));  // a torn last record
    Route.Modified = false;
    Route.ImportTrace("19970305.TRC");
    const std::vector<Tmark*> chain = Chain(Route);
    ASSERT_EQ(chain.size(), 121u);
    EXPECT_EQ(Route.Count, 121);
    EXPECT_EQ(chain[0], first);
    EXPECT_EQ(chain[1]->Waypoint().Lat, 30000);
    EXPECT_EQ(chain[120]->Waypoint().Lon, 11190);
    EXPECT_EQ(chain[1]->Waypoint().Speed.Value(), 4.5L);
    EXPECT_EQ(chain[8]->Waypoint().Speed.Value(), 6.0L);  // speed 0: the default speed
    EXPECT_EQ(chain[8]->Waypoint().XteMax, 250);
    EXPECT_TRUE(chain[8]->Waypoint().Text.empty());
    EXPECT_EQ(chain[8]->Waypoint().Kept, markers::TWaypointRecord{});
    EXPECT_TRUE(Route.ShowRoute);
    EXPECT_TRUE(Route.Modified);
    EXPECT_EQ(Route.RouteName, "Kept");
    for (Tmark* m : chain)
        EXPECT_FALSE(m->Selected());
    EXPECT_EQ(chain[120]->Shape(), markers::msSquare);
    EXPECT_EQ(chain[120]->PenColor(), markers::kMarkBlack);
}

TEST_F(TraceImport, MissingEmptyAndTornFilesChangeNothing) {
    Add(10, 10);
    Route.Modified = false;
    WriteTrace("EMPTY.TRC", {});
    WriteTrace("TORN.TRC", {}, std::string(29, 'x'));
    for (const char* name : {"NONE.TRC", "EMPTY.TRC", "TORN.TRC"}) {
        SCOPED_TRACE(name);
        Route.ImportTrace(name);
        EXPECT_EQ(Route.Count, 1);
        EXPECT_FALSE(Route.Modified);
        EXPECT_TRUE(Route.ShowRoute);
    }
}

TEST_F(TraceImport, AbsurdValuesNeverRaiseLater) {
    WriteTrace("ODD.TRC", {Point(0, 0, 5), Point(6000000, 0, 1e30L), Point(-9000000, 20000, 1e-30L),
                           Point(0, 2147483647, -4)});
    Route.ImportTrace("ODD.TRC");
    ASSERT_EQ(Route.Count, 4);
    Route.Renumber();
    Route.RepositionMarkers();
    EXPECT_EQ(Route.FirstMark->Next->TimeToEnd(false), 0);  // 6,000,000 at 1e30 knots
    EXPECT_EQ(Route.LastMark->TimeToEnd(false), 0);         // a negative speed adds nothing
    EXPECT_EQ(Route.FirstMark->TimeToEnd(true), 2147483647);
    EXPECT_FALSE(Route.FirstMark->Next->Visible());  // 100 degrees north: off the chart
}

TEST_F(TraceImport, StopsAtTheLimitAndSaysHowManyWereTaken) {
    for (int i = 0; i < kMaxWaypoints - 7; ++i)
        Add(10, 10);
    std::vector<navcore::TTracePoint> pts(20, Point(1000, 1000, 3));
    WriteTrace("BIG.TRC", pts);
    navcore::TraceDir = Dir.Dir() + "./";  // the message shows the path without "/./"
    try {
        Route.ImportTrace("BIG.TRC");
        ADD_FAILURE() << "no message";
    } catch (const ERouteFull& e) {
        EXPECT_NE(std::string(e.what()).find("Only 7 of the 20 points of " + Dir.Dir() + "BIG.TRC"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(Route.Count, 32767);
    EXPECT_EQ(Chain(Route).size(), 32767u);
    EXPECT_TRUE(Route.ShowRoute);
}

}  // namespace
