// The waypoint dialog: its form, masks and fields, EditWaypoint and EditSelectedWaypoints, the
// limit shown and read exactly, and the conversion of every field before anything changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>

#include "RouteTestKit.h"
#include "markers/WaypointDialog.h"
#include "navcore/Prompts.h"

namespace {

using markers::Tmark;
using markers::TWaypoint;

// Joins the test framework with the route fixture, so each test gets an empty route on the equator
// chart plus a real dialog form. RouteFixture is a base class, so Route exists before the
// constructor body hands it the form. The dialog is driven without a user: a hook acts on the form
// when it is shown, and another collects error texts.
class WaypointDialog : public ::testing::Test, public kvtest::RouteFixture {
  protected:
    WaypointDialog() {
        Route.EditForm = &form;
        // Error prompts land in errors instead of on the screen, so a refused field can be checked
        // by its exact text and no message box waits for an answer.
        navcore::SetPromptHooks({nullptr, [this](const std::string&, const std::string& text) {
                                     errors.push_back(text);
                                 }});
    }
    ~WaypointDialog() override {
        // Both hooks capture this and are installed through free functions, so they must be taken
        // out before the members they write to are destroyed.
        widgets::SetModalFormHook(nullptr);
        navcore::SetPromptHooks({});
    }
    // Runs act on the shown dialog; act must close it.
    void OnShow(std::function<void(markers::TRteEdFrm&)> act) {
        // The action is copied into the hook, so a temporary lambda may be passed in. The hook
        // stays installed until the next OnShow or the end of the test, and runs again for every
        // dialog shown meanwhile. It counts and notes the caption before acting, because the
        // action closes the form.
        widgets::SetModalFormHook([this, act](widgets::TForm&) {
            ++shown;
            captions.push_back(form.Caption());
            act(form);
        });
    }
    // Appends a waypoint and then overwrites its fields. The newest waypoint is left as the
    // selected one, which is why some tests call EditWaypoint straight afterwards without a click.
    Tmark* Waypoint(int32_t lat, int32_t lon, long double speed, int32_t xte,
                    const std::string& text = "") {
        Tmark* m = AddAt(lat, lon, speed, xte);
        TWaypoint w = m->Waypoint();
        w.Text = text;
        m->SetWaypoint(w);
        return m;
    }
    markers::TRteEdFrm form;
    std::vector<std::string> errors;
    std::vector<std::string> captions;
    int shown = 0;
};

TEST_F(WaypointDialog, FormMasksAndFields) {
    EXPECT_EQ(form.objectName(), "RteEdFrm");
    EXPECT_EQ(form.ClientHeight(), 167);
    // Every field's whole text is readable (hemisphere letter, "kt", "nm"), inside its box.
    form.RTLat->SetText("05558855N");
    form.RTLong->SetText("00300426E");
    form.RTSpeed->SetText("060");
    form.RTXTE->SetText("0100");
    for (widgets::TMaskEdit* f : {form.RTLat, form.RTLong, form.RTSpeed, form.RTXTE}) {
        // The text is measured with the field's own font, so the check follows the font in use
        // rather than a fixed width. At least 6 pixels must remain beside the text.
        const int text = f->fontMetrics().horizontalAdvance(f->text());
        EXPECT_GE(f->width(), text + 6) << f->text().toStdString();
        EXPECT_LE(f->x() + f->width(), f->parentWidget()->width());
    }
    // The literal is split after the degree sign because a hex escape swallows every hex digit
    // that follows it, and the zeros of the minutes would become part of it. In the mask, the 0
    // between the semicolons keeps literals out of Text, and the underscore marks a blank place.
    EXPECT_EQ(form.RTLat->EditMask(),
              "000\xB0"
              "00.000 >L;0;_");
    EXPECT_EQ(form.RTLong->EditMask(), form.RTLat->EditMask());
    EXPECT_EQ(form.RTSpeed->EditMask(), "00.0 kt;0;_");
    EXPECT_EQ(form.RTXTE->EditMask(), "0.000 nm;0;_");
    EXPECT_EQ(form.RTText->MaxLength(), 40);
    EXPECT_EQ(form.Button1->Caption(), "Update");
    EXPECT_EQ(form.Button2->Caption(), "Cancel");
    EXPECT_TRUE(form.Button2->Cancel());
    EXPECT_EQ(form.RTXTE->HelpContext(), 6000);
    // A limit of 100 thousandths shows as 0.100 nm; 12.5 knots as 12.5 kt.
    TWaypoint w;
    // Positions count thousandths of a minute, 60000 to the degree: 50 * 60000 + 30 * 1000 =
    // 3030000. South and west are negative, so 4 degrees 5.250 minutes west is -(240000 + 5250).
    w.Lat = 3030000;  // 50 30.000 N
    w.Lon = -245250;  // 4 5.250 W
    w.Speed = 12.5L;
    w.XteMax = 100;
    w.Text = "Fairway";
    form.FillFrom(w);
    EXPECT_EQ(form.RTLat->Text(), "05030000N");
    EXPECT_EQ(form.RTLong->Text(), "00405250W");
    // Text holds the bare digits and EditText the digits with the mask's literals. Tests that set
    // Text therefore give tenths of a knot and thousandths of a mile with no point.
    EXPECT_EQ(form.RTSpeed->Text(), "125");
    EXPECT_EQ(form.RTSpeed->EditText(), "12.5 kt");
    EXPECT_EQ(form.RTXTE->Text(), "0100");
    EXPECT_EQ(form.RTXTE->EditText(), "0.100 nm");
    EXPECT_EQ(form.RTText->Text(), "Fairway");
    EXPECT_TRUE(form.PosGroup->Visible());
}

TEST_F(WaypointDialog, UpdateTakesEveryField) {
    Tmark* a = Waypoint(0, 0, 5, 250);
    Tmark* b = Waypoint(30000, 30000, 12.5L, 1000, "Old");
    // A press and release with no move between them selects this marker alone and does not count
    // as a drag, so its position stays put.
    b->MouseDown(markers::mkLeft, markers::kLeftDown, 6, 6);
    b->MouseUp(markers::mkLeft, 0, 6, 6);
    // Cleared after the set-up, so a true value at the end can only come from the dialog.
    Route.Modified = false;
    OnShow([](markers::TRteEdFrm& f) {
        EXPECT_EQ(f.RTXTE->EditText(), "1.000 nm");
        // 0 degrees 31.500 minutes south is stored as -31500, and 1 degree east as 60000.
        f.RTLat->SetText("00031500S");
        f.RTLong->SetText("00100000E");
        f.RTSpeed->SetText("072");
        f.RTXTE->SetText("2500");
        f.RTText->SetText("New");
        f.Button1->Click();
    });
    const int invalidations = View.Invalidations;
    Route.EditWaypoint();
    EXPECT_EQ(shown, 1);
    // The caption shows the number counted from 0, so the second waypoint is 1.
    EXPECT_EQ(captions.at(0), "Waypoint : 1");
    EXPECT_EQ(form.Outcome, 1);
    EXPECT_EQ(b->Waypoint().Lat, -31500);
    EXPECT_EQ(b->Waypoint().Lon, 60000);
    // 7.2 has no exact binary form, so the expected value is rounded to the stored 48-bit format
    // first. Values such as 5.0 are exact and compare directly.
    EXPECT_EQ(b->Waypoint().Speed.Value(), base::AsReal48(7.2L));
    EXPECT_EQ(b->Waypoint().XteMax, 2500);
    EXPECT_EQ(b->Waypoint().Text, "New");
    EXPECT_TRUE(Route.Modified);
    EXPECT_GT(View.Invalidations, invalidations);
    // The marker moved to the new position (pixel 600, 915: off the chart).
    EXPECT_FALSE(b->Visible());
    EXPECT_EQ(a->Waypoint().Speed.Value(), 5.0L);
}

TEST_F(WaypointDialog, AnUntouchedUpdateKeepsTheLimitAndSpeed) {
    struct Case {
        int32_t Xte;
        long double Speed;
    };
    // 1000 (1.000 nm) was cut to 100 by the two-decimal field; values beyond the fields' digits
    // and absurd ones stay as stored.
    const Case cases[] = {
        {1000, 12.5L}, {100, 6}, {20000, 150}, {-2147483647 - 1, 1e30L}, {9999, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Xte));
        // Each case starts from an empty route, so its waypoint is the only one and the one being
        // edited.
        Route.EmptyRoute();
        Tmark* m = Waypoint(1000, 1000, c.Speed, c.Xte);
        OnShow([](markers::TRteEdFrm& f) { f.Button1->Click(); });
        Route.EditWaypoint();
        EXPECT_EQ(m->Waypoint().XteMax, c.Xte);
        EXPECT_EQ(m->Waypoint().Speed.Value(), base::AsReal48(c.Speed));
        EXPECT_EQ(m->Waypoint().Lat, 1000);
        EXPECT_TRUE(Route.Modified);
    }
}

TEST_F(WaypointDialog, CancelAndCloseChangeNothing) {
    Tmark* m = Waypoint(1000, 1000, 6, 250, "Keep");
    const std::vector<std::function<void(markers::TRteEdFrm&)>> leaves = {
        [](markers::TRteEdFrm& f) {
            f.RTText->SetText("Lost");
            f.Button2->Click();
        },
        [](markers::TRteEdFrm& f) {  // the window manager's close, after an earlier Update
            f.RTText->SetText("Lost");
            f.Close();
        },
    };
    for (const auto& leave : leaves) {
        Route.Modified = false;
        // Set as if an earlier dialog had ended with Update. Closing the window must not be taken
        // for that old result, or "Lost" would be stored.
        form.Outcome = 1;
        OnShow(leave);
        Route.EditWaypoint();
        EXPECT_EQ(m->Waypoint().Text, "Keep");
        EXPECT_FALSE(Route.Modified);
    }
    // Without this count the test would also pass if no dialog had appeared at all.
    EXPECT_EQ(shown, 2);
}

TEST_F(WaypointDialog, AFieldThatDoesNotConvertChangesNothingAndKeepsTheDialogOpen) {
    struct Case {
        const char* Lat;
        const char* Lon;
        const char* Speed;
        const char* Xte;
        const char* Message;  // the start of the message
    };
    // Each row has one bad field and valid values elsewhere. The valid ones differ from the stored
    // position, so storing field by field before all are converted would show up in the checks
    // below.
    const Case cases[] = {
        {"05030000W", "00100000E", "060", "0250", "Latitude: the hemisphere must be N or S."},
        {"09500000N", "00100000E", "060", "0250", "Latitude: a latitude is at most 90\xB0."},
        {"04560000N", "00100000E", "060", "0250", "Latitude: minutes must be under 60."},
        {"04500000N", "18100000E", "060", "0250", "Longitude: a longitude is at most 180\xB0."},
        {"04500000N", "00100000N", "060", "0250", "Longitude: the hemisphere must be E or W."},
        {"04500000N", "00100000E", "", "0250", "Speed: '__._ kt' is not complete."},
        {"04500000N", "00100000E", "060", "", "XTE Max: '_.___ nm' is not complete."},
        // Half-typed: never read as 0.1 kt or 0.002 nm.
        {"04500000N", "00100000E", "1", "0250", "Speed: '1_._ kt' is not complete."},
        {"04500000N", "00100000E", "0 5", "0250", "Speed: '0_.5 kt' is not complete."},
        {"04500000N", "00100000E", "060", "2", "XTE Max: '2.___ nm' is not complete."},
        {"056", "00100000E", "060", "0250",
         "Latitude: '056\xB0"
         "__.___ _' is not complete."},
        {"04500000N", "00100000", "060", "0250",
         "Longitude: '001\xB0"
         "00.000 _' is not complete."},
        {"04500000N", "00100000E", "0x5", "0250", "Speed: '0x5' is not a whole number."},
    };
    Tmark* m = Waypoint(1000, 2000, 6, 250, "Keep");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        errors.clear();
        Route.Modified = false;
        bool openAfterError = false;
        OnShow([&](markers::TRteEdFrm& f) {
            f.RTLat->SetText(c.Lat);
            f.RTLong->SetText(c.Lon);
            f.RTSpeed->SetText(c.Speed);
            f.RTXTE->SetText(c.Xte);
            f.RTText->SetText("Changed");
            f.Button1->Click();
            // Read inside the hook, between the refused Update and the Cancel, since the form is
            // closed by the time EditWaypoint returns.
            openAfterError = f.isVisible() && f.Outcome == 3;
            // A refused Update leaves the dialog open, so the action still has to close it.
            f.Button2->Click();
        });
        Route.EditWaypoint();
        // One click gives one message.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.Message);
        EXPECT_TRUE(openAfterError);
        EXPECT_EQ(m->Waypoint().Lat, 1000);
        EXPECT_EQ(m->Waypoint().Lon, 2000);
        EXPECT_EQ(m->Waypoint().Text, "Keep");
        EXPECT_EQ(m->Waypoint().Speed.Value(), 6.0L);
        EXPECT_EQ(m->Waypoint().XteMax, 250);
        EXPECT_FALSE(Route.Modified);
    }
}

// Several waypoints: a half-typed speed or limit is refused too, not given to every waypoint.
TEST_F(WaypointDialog, SeveralWaypointsRefuseAHalfTypedField) {
    Tmark* a = Waypoint(0, 0, 5, 100, "A");
    Tmark* b = Waypoint(0, 1000, 6, 200, "B");
    // The waypoint appended last is still selected, and a Ctrl click toggles, so without this the
    // click on b would switch it off.
    Route.SetAllPlain();
    a->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    b->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    // The other field stays all zeros, which means "leave unchanged" here, so only the half-typed
    // one can cause the refusal.
    const struct {
        const char* speed;
        const char* xte;
        const char* message;
    } cases[] = {{"1", "0000", "Speed: '1_._ kt' is not complete."},
                 {"000", "2", "XTE Max: '2.___ nm' is not complete."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        errors.clear();
        Route.Modified = false;
        OnShow([&](markers::TRteEdFrm& f) {
            f.RTSpeed->SetText(c.speed);
            f.RTXTE->SetText(c.xte);
            f.Button1->Click();
            f.Button2->Click();
        });
        Route.EditWaypoint();
        EXPECT_EQ(captions.back(), "Waypoint : Multiedit");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.message);
        for (Tmark* m : {a, b}) {
            EXPECT_EQ(m->Waypoint().Speed.Value(), m == a ? 5.0L : 6.0L);
            EXPECT_EQ(m->Waypoint().XteMax, m == a ? 100 : 200);
        }
        EXPECT_FALSE(Route.Modified);
    }
}

TEST_F(WaypointDialog, SeveralWaypointsAtOnce) {
    Tmark* a = Waypoint(0, 0, 5, 100, "A");
    Tmark* b = Waypoint(0, 1000, 6, 200, "B");
    Tmark* c = Waypoint(0, 2000, 7, 300, "C");
    Route.SetAllPlain();
    a->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    c->MouseDown(markers::mkLeft, markers::kLeftDown | markers::kCtrlKey, 6, 6);
    // The waypoint in the middle stays unselected and serves as the control: it must keep its
    // values while its neighbours change.
    ASSERT_FALSE(b->Selected());
    // Zero fields and an empty text: nothing changes, yet the route counts as modified.
    Route.Modified = false;
    OnShow([](markers::TRteEdFrm& f) {
        EXPECT_EQ(f.RTLat->Text(), "00000000N");
        EXPECT_EQ(f.RTXTE->Text(), "0000");
        EXPECT_EQ(f.RTSpeed->Text(), "000");
        // With several waypoints the position is not offered for editing, as it would put them all
        // on one spot.
        EXPECT_FALSE(f.PosGroup->Visible());
        f.Button1->Click();
    });
    Route.EditWaypoint();
    EXPECT_EQ(captions.at(0), "Waypoint : Multiedit");
    EXPECT_TRUE(Route.Modified);
    EXPECT_EQ(a->Waypoint().XteMax, 100);
    EXPECT_EQ(c->Waypoint().Speed.Value(), 7.0L);
    EXPECT_EQ(c->Waypoint().Text, "C");
    // A speed and a text for the selected ones only.
    OnShow([](markers::TRteEdFrm& f) {
        f.RTSpeed->SetText("085");
        f.RTText->SetText("Same");
        f.Button1->Click();
    });
    // The selection outlives the first dialog, so the same two waypoints are edited again without
    // new clicks.
    Route.EditWaypoint();
    EXPECT_EQ(a->Waypoint().Speed.Value(), base::AsReal48(8.5L));
    EXPECT_EQ(c->Waypoint().Speed.Value(), base::AsReal48(8.5L));
    EXPECT_EQ(b->Waypoint().Speed.Value(), 6.0L);
    EXPECT_EQ(a->Waypoint().Text, "Same");
    EXPECT_EQ(b->Waypoint().Text, "B");
    // The limit field was left at zero, so each waypoint keeps its own limit even though speed and
    // text were given.
    EXPECT_EQ(a->Waypoint().XteMax, 100);
    EXPECT_EQ(a->Waypoint().Lat, 0);
}

TEST_F(WaypointDialog, NothingWithoutSelectionOrWhileFollowing) {
    Waypoint(0, 0, 5, 100);
    Route.SetAllPlain();
    // No dialog is expected, but if one did appear this would close it, and the count would then
    // report it.
    OnShow([](markers::TRteEdFrm& f) { f.Button2->Click(); });
    Route.EditWaypoint();
    EXPECT_EQ(shown, 0);
    // With a waypoint selected again, the exceptions below can only come from following the route
    // and not from an empty selection.
    Route.FirstMark->SetLook(markers::kThisOnly, markers::kLookSelected);
    Route.Following = true;
    EXPECT_THROW(Route.EditWaypoint(), markers::ERouteFollowed);
    EXPECT_THROW(Route.EditSelectedWaypoints(), markers::ERouteFollowed);
    EXPECT_EQ(shown, 0);
}

}  // namespace
