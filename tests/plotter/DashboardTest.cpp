// The dashboard and the info line on the offscreen platform: the texts of a followed leg, the
// steering indicator against the magnetic course, the status lights, the end of a route, the
// swap of the two displays, the UTC field before the first fix, a refresh with nothing new that
// repaints nothing, and what a double-click on each part of the dashboard runs.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "PlotterTestKit.h"
#include "base/DateTime.h"
#include "markers/RouteControl.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"
#include "widgets/Kit.h"

namespace {

using plotter::TFrm;

// Counts the paint events of a window and every widget in it.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* top) {
        top->installEventFilter(this);
        for (QWidget* w : top->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class Dashboard : public ::testing::Test {
  protected:
    void SetUp() override {
        kvtest::App();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        home = std::make_unique<kvtest::TempHome>();
    }
    void TearDown() override {
        frm.reset();
        plotter::Frm = nullptr;
        home.reset();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
    }
    void Start(const std::string& state = "Dashboard=1\r\n") {
        // The default chart and trace directories, so that no box says one is missing.
        std::filesystem::create_directories(home->Path("CHARTS"));
        std::filesystem::create_directories(home->Path("TRACES"));
        home->Write("KELVANE.INI", "[Program State]\r\n" + state);
        frm = std::make_unique<TFrm>();
        plotter::Frm = frm.get();
        frm->FormCreate(frm.get());
        frm->ComTimer->SetEnabled(false);
        frm->resize(800, 600);
        frm->show();
        // A georeference for placing waypoints: one degree square from the equator.
        plotter::WorldConvert->LatTop = 60000;
        plotter::WorldConvert->LatSpan = -60000;
        plotter::WorldConvert->LongSpan = 60000;
        plotter::WorldConvert->ViewWidth = plotter::WorldConvert->ViewHeight = 600;
        plotter::WorldConvert->NormWidth = plotter::WorldConvert->NormHeight = 600;
    }
    markers::Tmark* AddAt(int32_t lat, int32_t lon, const std::string& text = "") {
        frm->RouteControl->AppendWaypoint({0, 0});
        markers::Tmark* m = frm->RouteControl->CurrentMark;
        markers::TWaypoint w = m->Waypoint();
        w.Lat = lat;
        w.Lon = lon;
        w.Speed = 10;
        w.XteMax = 100;
        w.Text = text;
        m->SetWaypoint(w);
        return m;
    }
    // A three-waypoint route followed from beside its first leg.
    void Follow(const std::string& secondText = "") {
        AddAt(0, 0);
        AddAt(10000, 0, secondText);
        AddAt(10000, 10000);
        frm->RouteControl->RouteName = "Harbour run";
        navcore::BoatData.Lat = 4000;
        navcore::BoatData.Lon = 10;
        navcore::BoatData.Speed = 12;
        frm->RteActiveClick(nullptr);
        ASSERT_TRUE(frm->RouteControl->Following);
    }
    // The displays as they stand once Qt has painted what is due.
    static void Paint() { kvtest::Settle(30); }

    std::unique_ptr<kvtest::TempHome> home;
    std::unique_ptr<TFrm> frm;
};

TEST_F(Dashboard, FollowedLegOnTheDashboardAndTheInfoLine) {
    Start();
    Follow();
    // By hand: a range of 6000, 10 thousandths right of the leg.
    frm->ShowInfo();
    EXPECT_TRUE(frm->DBRTEB->Visible());
    EXPECT_EQ(frm->DBRtName->Caption(), "Harbour run");
    EXPECT_EQ(frm->DBRteWPID->Caption(), "WP: 1");
    EXPECT_EQ(frm->DBRteWPID->Font().Size(), 10);
    EXPECT_EQ(frm->DBRteWPID->Font().Style(), widgets::fsBold);
    EXPECT_EQ(frm->DBRteBRG->Caption(), " 0.0");
    EXPECT_EQ(frm->DBRteCRS->Caption(), "359.9");
    EXPECT_EQ(frm->DBRteXTE->Caption(), " 0.01");
    EXPECT_EQ(frm->DBRteRNG->Caption(), " 6.00");
    EXPECT_EQ(frm->DBRteTTG->Caption(), "00:30:00");
    EXPECT_EQ(frm->DBRteTRNG->Caption(), "16.00");
    EXPECT_EQ(frm->DBRteTTTG->Caption(), "01:30:00");  // 1800 s and 10 NM at 10 knots
    EXPECT_EQ(frm->DBRteNEXT->Caption(), "90.0");
    EXPECT_EQ(frm->DBRteHINT->Caption(), "__||____<<");  // v = 0.2 x 10 = 2
    EXPECT_EQ(frm->DBRteXTE->Color(), widgets::clBtnFace);

    // Figures that the leg gives at other moments, set by hand, with the alarm on.
    plotter::TFrm& f = *frm;
    f.RouteStatus.XTE = -1234;
    f.RouteStatus.BRG = navcore::DegToRad(45.2L);
    f.RouteStatus.CRS = navcore::DegToRad(47.6L);
    f.RouteStatus.RNG = 2000;
    f.RouteStatus.TTG = 600;
    f.RouteStatus.TRNG = 12346;
    f.RouteStatus.TTTG = 97380;
    f.RouteStatus.NEXT = navcore::DegToRad(0.4L);
    f.RouteStatus.WPID = 3;
    f.RouteControl->XteAlarm = true;
    navcore::BoatData.Course = navcore::DegToRad(45.2L);
    f.ShowInfo();
    EXPECT_EQ(f.DBRteXTE->Caption(), "-1.23");
    EXPECT_EQ(f.DBRteXTE->Color(), widgets::clRed);
    EXPECT_EQ(f.DBRteBRG->Caption(), "45.2");
    EXPECT_EQ(f.DBRteCRS->Caption(), "47.6");
    EXPECT_EQ(f.DBRteRNG->Caption(), " 2.00");
    EXPECT_EQ(f.DBRteTTG->Caption(), "00:10:00");
    EXPECT_EQ(f.DBRteTRNG->Caption(), "12.35");
    EXPECT_EQ(f.DBRteTTTG->Caption(), "27:03:00");
    EXPECT_EQ(f.DBRteNEXT->Caption(), " 0.4");
    EXPECT_EQ(f.DBRteWPID->Caption(), "WP: 3");
    EXPECT_EQ(f.DBRteHINT->Caption(), ">>>>>>>>>>");

    // The info line shows the same leg once it is the display.
    navcore::ShowDashboard = false;
    f.DashShowUpdate();
    EXPECT_TRUE(f.InfoList->Visible());
    EXPECT_FALSE(f.DashBoard->Visible());
    EXPECT_TRUE(f.ILRTEB->Visible());
    EXPECT_EQ(f.ILRteXTE->Caption(), "-1.23");
    EXPECT_EQ(f.ILRteXTE->Color(), widgets::clRed);
    EXPECT_EQ(f.ILRteBRG->Caption(), "45.2");
    EXPECT_EQ(f.ILRteHINT->Caption(), ">>>>>>>>>>");
    f.RouteControl->XteAlarm = false;
    f.ShowInfo();
    EXPECT_EQ(f.ILRteXTE->Color(), widgets::clBtnFace);
}

TEST_F(Dashboard, TargetTextInRegularSmallType) {
    Start();
    Follow("Buoy 3");
    frm->ShowInfo();
    EXPECT_EQ(frm->DBRteWPID->Caption(), "Buoy 3");
    EXPECT_EQ(frm->DBRteWPID->Font().Size(), 8);
    EXPECT_EQ(frm->DBRteWPID->Font().Style(), 0);
}

// A text read from a file may hold CR LF and other control characters: they show as blanks and
// the waypoint keeps its text.
TEST_F(Dashboard, ControlCharactersOfTheTargetTextShowAsBlanks) {
    Start();
    const std::string text = "Buoy\r\n3\t\x1B";
    Follow(text);
    frm->ShowInfo();
    EXPECT_EQ(frm->DBRteWPID->Caption(), "Buoy  3  ");
    EXPECT_EQ(frm->RouteControl->TargetText(), text);
}

TEST_F(Dashboard, SteeringIndicatorComparesMagneticWithMagnetic) {
    Start();
    Follow();
    // 10 degrees east: the leg (true 0) is 350 magnetic; a boat heading true north on the leg.
    navcore::BoatData.Variation = navcore::DegToRad(10);
    navcore::BoatData.Course = 0;
    frm->RouteStatus.BRG = navcore::DegToRad(350);
    frm->RouteStatus.XTE = 0;
    frm->ShowInfo();
    EXPECT_EQ(frm->DBRteHINT->Caption(), "____||____");
    EXPECT_NEAR(navcore::RadToDeg(frm->RouteStatus.COG.Value()), 350, 1e-6);
    // Heading 20 degrees to the right of the leg.
    navcore::BoatData.Course = navcore::DegToRad(20);
    frm->ShowInfo();
    EXPECT_EQ(frm->DBRteHINT->Caption(), "||____<<<<");
}

TEST_F(Dashboard, StatusLights) {
    Start();
    navcore::AutoScrollOn = true;
    frm->TraceStart1->SetChecked(false);
    frm->ShowInfo();
    EXPECT_EQ(frm->DBI_AUTO->Caption(), "AUTOMATIC ON");
    EXPECT_EQ(frm->DBI_AUTO->Color(), widgets::clBtnFace);
    EXPECT_EQ(frm->DBI_AUTO->Font().Color(), widgets::clBlack);
    EXPECT_EQ(frm->DBI_TRACE->Caption(), "TRACE OFF");
    EXPECT_EQ(frm->DBI_TRACE->Color(), widgets::clRed);
    EXPECT_EQ(frm->DBI_TRACE->Font().Color(), widgets::clWhite);
    EXPECT_EQ(frm->DBI_PILOT->Caption(), "") << "no route followed";
    EXPECT_EQ(frm->DBI_PILOT->Color(), widgets::clBtnFace);

    frm->RouteEditing = true;
    frm->ShowInfo();
    EXPECT_EQ(frm->DBI_AUTO->Caption(), "ROUTE EDITOR");
    EXPECT_EQ(frm->DBI_AUTO->Color(), widgets::clAqua);
    EXPECT_EQ(frm->DBI_AUTO->Font().Color(), widgets::clBlack);
    frm->RouteEditing = false;
    navcore::AutoScrollOn = false;
    frm->TraceStart1->SetChecked(true);
    frm->ShowInfo();
    EXPECT_EQ(frm->DBI_AUTO->Caption(), "AUTOMATIC OFF");
    EXPECT_EQ(frm->DBI_AUTO->Color(), widgets::clRed);
    EXPECT_EQ(frm->DBI_TRACE->Caption(), "TRACE ON");

    Follow();
    frm->ShowInfo();
    EXPECT_EQ(frm->DBI_PILOT->Caption(), "AUTOPILOT OFF");
    frm->AutoPilot1Click(nullptr);
    EXPECT_EQ(frm->DBI_PILOT->Caption(), "AUTOPILOT ON");
    EXPECT_EQ(frm->DBI_PILOT->Color(), widgets::clBtnFace);
}

TEST_F(Dashboard, TheEndOfTheRouteHidesTheRouteParts) {
    Start();
    Follow();
    frm->AutoPilot1Click(nullptr);
    ASSERT_TRUE(frm->ActivateRoute1->Checked());
    ASSERT_TRUE(frm->DBRTEB->Visible());
    frm->RouteControl->Following = false;  // the last waypoint reached
    frm->ShowInfo();
    EXPECT_FALSE(frm->DBRTEB->Visible());
    EXPECT_FALSE(frm->ActivateRoute1->Checked());
    EXPECT_EQ(frm->DBI_PILOT->Caption(), "");
    EXPECT_TRUE(frm->AutoPilot1->Checked()) << "the autopilot switch keeps its state";

    // The info line likewise.
    frm->RouteControl->Following = true;
    navcore::ShowDashboard = false;
    frm->DashShowUpdate();
    ASSERT_TRUE(frm->ILRTEB->Visible());
    frm->RouteControl->Following = false;
    frm->ShowInfo();
    EXPECT_FALSE(frm->ILRTEB->Visible());
}

TEST_F(Dashboard, BeforeTheFirstFixAndAfterTheSwap) {
    Start("Dashboard=0\r\n");
    ASSERT_TRUE(frm->InfoList->Visible());
    frm->ShowInfo();
    EXPECT_EQ(frm->ILBlat->Caption(), "");
    EXPECT_EQ(frm->ILBhead->Caption(), "\xB0");
    EXPECT_EQ(frm->ILBspeed->Caption(), "kt");
    EXPECT_FALSE(frm->ILRTEB->Visible());

    // The dashboard, hidden until now, is filled as soon as it is shown; UTC stays empty.
    plotter::BoatLatText =
        "50\xB0"
        "30.000 N";
    navcore::ShowDashboard = true;
    frm->DashShowUpdate();
    EXPECT_TRUE(frm->DashBoard->Visible());
    EXPECT_FALSE(frm->InfoList->Visible());
    EXPECT_EQ(frm->DBBLat->Caption(),
              "50\xB0"
              "30.000 N");
    EXPECT_EQ(frm->DBBdt->Caption(), "");
    navcore::BoatData.FixTime = base::EncodeDate(2026, 6, 1) + base::EncodeTime(12, 35, 19, 0);
    frm->ShowInfo();
    EXPECT_EQ(frm->DBBdt->Caption(), base::DateTimeToStr(navcore::BoatData.FixTime));
    EXPECT_NE(frm->DBBdt->Caption().find("12:35:19"), std::string::npos);
}

TEST_F(Dashboard, ARefreshWithNothingNewRepaintsNothing) {
    for (bool dashboard : {true, false}) {
        SCOPED_TRACE(dashboard ? "dashboard" : "info line");
        TearDown();
        SetUp();
        Start(dashboard ? "Dashboard=1\r\n" : "Dashboard=0\r\n");
        Follow();
        frm->AutoPilot1Click(nullptr);
        plotter::ErrorText = "GPS";
        plotter::BoatLatText =
            "00\xB0"
            " 4.000 N";
        frm->ShowInfo();
        Paint();
        PaintCounter counter(frm.get());
        for (int i = 0; i < 50; ++i)
            frm->ShowInfo();  // mouse moves over the chart
        Paint();
        EXPECT_EQ(counter.paints, 0);
        // The counter sees a change: one new text.
        plotter::BoatLatText =
            "00\xB0"
            " 4.001 N";
        frm->ShowInfo();
        Paint();
        EXPECT_GT(counter.paints, 0);
    }
}

// Every label of the dashboard and the steering indicator show their whole texts at the widest
// values they can hold, in the font the system draws them in, at the window's least size: each
// text fits its control, inside its box, clear of the other labels, and the boxes inside the
// dashboard.
TEST_F(Dashboard, EveryTextIsWholeAtTheWidestValues) {
    Start();
    frm->SetWidth(300);
    frm->SetHeight(200);
    frm->FormResize(frm.get());
    Follow();
    plotter::TFrm& f = *frm;
    Paint();

    auto check = [&](const std::string& state) {
        SCOPED_TRACE(state);
        QWidget* dash = f.DashBoard;
        ASSERT_TRUE(dash->isVisible());
        EXPECT_LE(dash->x() + dash->width(), f.ClientWidth());
        for (auto* box : dash->findChildren<widgets::TGroupBox*>()) {
            if (!box->isVisible()) continue;
            EXPECT_GE(box->x(), 0) << box->objectName().toStdString();
            EXPECT_LE(box->x() + box->width(), dash->width()) << box->objectName().toStdString();
            EXPECT_LE(box->y() + box->height(), dash->height()) << box->objectName().toStdString();
            const QList<widgets::TLabel*> labels = box->findChildren<widgets::TLabel*>();
            auto textRect = [](widgets::TLabel* l) {
                const int w = l->fontMetrics().horizontalAdvance(l->text());
                const int left =
                    l->alignment() & Qt::AlignHCenter ? l->x() + (l->width() - w) / 2 : l->x();
                return QRect(left, l->y(), w, l->fontMetrics().height());
            };
            for (widgets::TLabel* l : labels) {
                if (!l->isVisible() || l->text().isEmpty()) continue;
                const std::string what = l->text().toStdString();
                const QRect t = textRect(l);
                EXPECT_LE(t.width(), l->width()) << what;
                EXPECT_GE(t.left(), 1) << what;
                EXPECT_LE(t.right(), box->width() - 2) << what << " in " << box->width();
                EXPECT_LE(l->y() + l->height(), box->height()) << what;
                for (widgets::TLabel* other : labels) {
                    if (other == l || !other->isVisible() || other->text().isEmpty()) continue;
                    EXPECT_FALSE(t.intersects(textRect(other)))
                        << what << " runs into " << other->text().toStdString();
                }
            }
        }
        const QString hint = widgets::ToQt(f.DBRteHINT->Caption());
        EXPECT_LE(f.DBRteHINT->fontMetrics().horizontalAdvance(hint),
                  f.DBRteHINT->contentsRect().width())
            << f.DBRteHINT->Caption();
        EXPECT_LE(f.DBRteHINT->x() + f.DBRteHINT->width(), f.DBRTEB->width() - 2);
    };

    // The boat at the widest coordinates, course, speed and variation, at the last second of a
    // day; the mark at the farthest distance.
    navcore::BoatData.Lat = -5399999;
    navcore::BoatData.Lon = -10799999;
    navcore::BoatData.Course = navcore::DegToRad(359.9L);
    navcore::BoatData.Speed = 99.9L;
    navcore::BoatData.Variation = navcore::DegToRad(-179.9L);
    navcore::BoatData.FixTime = base::EncodeDate(2026, 12, 28) + base::EncodeTime(23, 59, 59, 0);
    f.ShowBoat();
    plotter::MarkLatText = navcore::CoordText(5399999, true);
    plotter::MarkLonText = navcore::CoordText(10799999, false);
    plotter::MarkBrgText = "359.9\xB0";
    plotter::MarkDistText = "10800.0nm";
    // The longest figures of the leg: six characters of thousandths, hours of four digits.
    f.RouteStatus.RNG = 112585000;
    f.RouteStatus.TRNG = 999999000;
    f.RouteStatus.XTE = -99999000;
    f.RouteStatus.TTG = 1876 * 3600 + 21 * 60 + 13;
    f.RouteStatus.TTTG = 9999 * 3600 + 59 * 60 + 59;
    f.RouteStatus.BRG = navcore::DegToRad(359.9L);
    f.RouteStatus.CRS = navcore::DegToRad(359.9L);
    f.RouteStatus.NEXT = navcore::DegToRad(359.9L);
    f.RouteStatus.WPID = 32767;
    navcore::AutoScrollOn = false;
    f.TraceStart1->SetChecked(false);
    f.ShowInfo();
    ASSERT_EQ(f.DBRteRNG->Caption(), "112585");
    ASSERT_EQ(f.DBRteTTG->Caption(), "1876:21:13");
    ASSERT_EQ(f.DBRteTTTG->Caption(), "9999:59:59");
    ASSERT_EQ(f.DBRteWPID->Caption(), "WP: 32767");
    ASSERT_EQ(f.DBI_PILOT->Caption(), "AUTOPILOT OFF");
    check("widest figures");

    // The steering indicator at every side and the lights in every state.
    f.RouteStatus.RNG = 6000;
    navcore::BoatData.Course = 0;
    navcore::BoatData.Variation = 0;
    f.RouteStatus.BRG = 0;
    for (int32_t xte : {-99999000, -40, -15, 0, 15, 40, 99999000}) {
        f.RouteStatus.XTE = xte;
        f.ShowInfo();
        check(f.DBRteHINT->Caption());
    }
    ASSERT_EQ(f.DBRteHINT->Caption(), "<<<<<<<<<<");
    f.RouteEditing = true;
    f.ShowInfo();
    ASSERT_EQ(f.DBI_AUTO->Caption(), "ROUTE EDITOR");
    check("route editor");
}

// A double-click as the user makes it: at window point p, on the widget shown there.
QWidget* DoubleClickAt(QWidget* window, QPoint p) {
    QWidget* target = window->childAt(p);
    if (target == nullptr) return nullptr;
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(window, p));
    return target;
}

// A window point on w's own surface, where none of its children is shown.
QPoint Bare(QWidget* window, QWidget* w) {
    for (int y = w->height() - 3; y > 0; --y)
        for (int x = 3; x < w->width() - 3; ++x) {
            const QPoint p = w->mapTo(window, QPoint(x, y));
            if (window->childAt(p) == w) return p;
        }
    ADD_FAILURE() << w->objectName().toStdString() << " has no bare surface";
    return {};
}

// Every label of the GPS box, and the box itself, runs Find Boat on a double-click; the
// dashboard's surface and the route box's ask to deactivate the route; each status light
// switches its function; the mark box runs nothing.
TEST_F(Dashboard, DoubleClicksOnTheDashboard) {
    Start();
    Follow();
    kvtest::DialogRecorder dialogs;
    dialogs.answer = widgets::mrNo;
    navcore::BoatData.FixTime = base::EncodeDate(2026, 6, 1) + base::EncodeTime(12, 35, 19, 0);
    frm->ShowBoat();
    plotter::TFrm& f = *frm;
    QWidget* window = frm.get();

    // Find Boat shows the boat where it is now: its readout follows a moved boat.
    int32_t lat = 4000;
    auto findsTheBoat = [&](QWidget* w, QPoint p) {
        SCOPED_TRACE(w->objectName().isEmpty() ? w->property("text").toString().toStdString()
                                               : w->objectName().toStdString());
        navcore::BoatData.Lat = ++lat;
        QWidget* hit = DoubleClickAt(window, p);
        EXPECT_EQ(hit, w) << "covered by " << (hit ? hit->metaObject()->className() : "nothing");
        EXPECT_EQ(plotter::BoatLatText.str(), navcore::CoordText(lat, true));
        EXPECT_TRUE(dialogs.asked.empty());
    };
    const QList<widgets::TLabel*> gpsLabels = frm->DBGPSB->findChildren<widgets::TLabel*>();
    for (widgets::TLabel* value : {f.DBBLat, f.DBBLong, f.DBBhead, f.DBBspeed, f.DBBMErr, f.DBBdt})
        EXPECT_TRUE(gpsLabels.contains(value)) << value->objectName().toStdString();
    for (widgets::TLabel* l : gpsLabels) {
        EXPECT_FALSE(l->Caption().empty()) << "a label that shows nothing";
        findsTheBoat(l, l->mapTo(window, l->rect().center()));
    }
    findsTheBoat(frm->DBGPSB, Bare(window, frm->DBGPSB));

    // Nothing of the mark box runs Find Boat or asks.
    for (widgets::TLabel* l : frm->GroupBox2->findChildren<widgets::TLabel*>()) {
        const std::string before = plotter::BoatLatText.str();
        navcore::BoatData.Lat = ++lat;
        DoubleClickAt(window, l->mapTo(window, l->rect().center()));
        EXPECT_EQ(plotter::BoatLatText.str(), before) << l->objectName().toStdString();
    }
    EXPECT_TRUE(dialogs.asked.empty());

    for (QWidget* w : std::initializer_list<QWidget*>{frm->DashBoard, frm->DBRTEB}) {
        SCOPED_TRACE(w->objectName().toStdString());
        dialogs.asked.clear();
        EXPECT_EQ(DoubleClickAt(window, Bare(window, w)), w);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].Text, "Deactivate Route");
        EXPECT_TRUE(frm->RouteControl->Following) << "answered no";
    }

    dialogs.asked.clear();
    const struct {
        widgets::TLabel* light;
        std::function<bool()> on;
    } lights[] = {
        {frm->DBI_AUTO, [] { return navcore::AutoScrollOn; }},
        {frm->DBI_TRACE, [this] { return frm->TraceStart1->Checked(); }},
        {frm->DBI_PILOT, [this] { return frm->AutoPilot1->Checked(); }},
    };
    for (const auto& c : lights) {
        SCOPED_TRACE(c.light->objectName().toStdString());
        const bool before = c.on();
        EXPECT_EQ(DoubleClickAt(window, c.light->mapTo(window, c.light->rect().center())), c.light);
        EXPECT_NE(c.on(), before);
    }
    EXPECT_TRUE(dialogs.asked.empty());
}

}  // namespace
