// Forms, controls, menus, timers and the error box, driven as a user or the event loop would.
#include <gtest/gtest.h>

#include <algorithm>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "base/Convert.h"
#include "base/Exceptions.h"
#include "widgets/Controls.h"
#include "widgets/CoreHooks.h"
#include "widgets/Cursors.h"
#include "widgets/Forms.h"
#include "widgets/Menus.h"
#include "widgets/Timer.h"

using namespace widgets;

namespace {

// A dialog with a timer and an OK button, as the plotter's dialogs are built.
class TestDialog : public TForm {
  public:
    // The OK button has no click handler. Its modal result alone ends a modal showing, and
    // ShowModal then returns mrOk. The button spans 60 to 140 across and 60 to 85 down, inside the
    // 200 x 100 client area.
    TestDialog() {
        SetCaption("About Kelvane  ");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetClientWidth(200);
        SetClientHeight(100);
        Ok = new TButton(this);
        Ok->SetCaption("&Ok");
        Ok->SetModalResult(mrOk);
        Ok->SetBounds(60, 60, 80, 25);
    }
    // A child of the form, which deletes it.
    TButton* Ok;
};

// The hook is shared by the whole program and outlives a test unless it is taken out. Declare the
// guard after the locals its lambda captures: it is then destroyed first, and the hook cannot be
// called with references to dead variables.
struct ModalHookGuard {
    explicit ModalHookGuard(ModalFormHook h) { SetModalFormHook(std::move(h)); }
    ~ModalHookGuard() { SetModalFormHook({}); }
};

}  // namespace

// ShowModal does not return until the form is closed, so the test plays the user from the hook,
// which is called with the form while the modal showing is under way.
TEST(Form, ShowModalKeepsTimersRunningAndEndsWithTheButtonsResult) {
    TestDialog dlg;
    TTimer timer;
    timer.SetInterval(1);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    bool closedBeforeTicks = false;
    ModalHookGuard hook([&](TForm& form) {
        // The cast holds because dlg is the only form shown modally while this hook is set.
        auto* d = static_cast<TestDialog*>(&form);
        // Let the modal loop serve the timer, then press OK as the user does.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000);
        closedBeforeTicks = ticks < 3;
        QTest::mouseClick(d->Ok, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(closedBeforeTicks);
    EXPECT_FALSE(dlg.isVisible());
    // The modal state must be gone once ShowModal returns, not just the window.
    EXPECT_FALSE(dlg.Modal());
}

// The steps are: OK asks the query, which refuses; the result is dropped and the dialog stays;
// then Close asks again, is allowed, and ends the showing with mrCancel. That makes two questions
// in all.
TEST(Form, CloseQueryCanRefuseEndingAModalShowingAndCloseGivesCancel) {
    TestDialog dlg;
    int asked = 0;
    bool allow = false;
    dlg.OnCloseQuery = [&](TObject*, bool& canClose) {
        ++asked;
        canClose = allow;
    };
    ModalHookGuard hook([&](TForm& form) {
        auto* d = static_cast<TestDialog*>(&form);
        d->Ok->Click();
        QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 5000);
        EXPECT_TRUE(d->Modal()) << "refused: the dialog stays";
        // The refused mrOk is put back to mrNone. Left in place, it would still stand as a request
        // to end the showing.
        EXPECT_EQ(d->ModalResult(), mrNone);
        // The query handler holds this variable by reference, so the next question gets the new
        // answer.
        allow = true;
        d->Close();
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
}

// Closing a form shown without ShowModal has two stages. OnCloseQuery may refuse, and then OnClose
// is not reached. Otherwise OnClose receives the action, preset to caHide, and the form is hidden
// but not destroyed, so it can be examined afterwards.
TEST(Form, CloseRunsOnCloseAndHidesUnlessRefused) {
    TForm form;
    form.Show();
    std::vector<std::string> order;
    bool canClose = false;
    form.OnCloseQuery = [&](TObject*, bool& c) {
        order.push_back("query");
        c = canClose;
    };
    form.OnClose = [&](TObject*, TCloseAction& a) {
        order.push_back("close");
        EXPECT_EQ(a, caHide);
    };
    form.Close();
    EXPECT_TRUE(form.isVisible());
    canClose = true;
    form.Close();
    EXPECT_FALSE(form.isVisible());
    // The first "query" belongs to the refused call, which has no "close" after it.
    EXPECT_EQ(order, (std::vector<std::string>{"query", "query", "close"}));
}

TEST(Form, ClientSizeCaptionAndAlignedPanels) {
    TForm form;
    form.SetCaption("Kelvane");
    form.SetClientWidth(640);
    form.SetClientHeight(480);
    // The panels are made with new and given the form as parent, which deletes them.
    auto* info = new TPanel(&form);
    info->SetHeight(15);
    info->SetAlign(alBottom);
    auto* dash = new TPanel(&form);
    dash->SetWidth(111);
    dash->SetAlign(alRight);
    form.Show();
    EXPECT_EQ(form.windowTitle(), QString("Kelvane"));
    EXPECT_EQ(form.ClientWidth(), 640);
    // The bottom panel takes the full width first: 480 - 15 gives its top, 465. The right panel
    // gets the height left above it, and 640 - 111 gives its left edge, 529.
    EXPECT_EQ(info->geometry(), QRect(0, 465, 640, 15));
    EXPECT_EQ(dash->geometry(), QRect(529, 0, 111, 465));
    // No events are processed between hiding and checking, so the form must lay out its panels
    // again at once. The same goes for the change of width below, where 700 - 111 gives 589.
    info->Hide();
    EXPECT_EQ(dash->geometry(), QRect(529, 0, 111, 480)) << "a hidden panel takes no room";
    form.SetClientWidth(700);
    EXPECT_EQ(dash->Left(), 589);
}

// The order under test is that a release gives OnClick before OnMouseUp. Handlers write short
// strings into one list, so order and arguments are compared together.
TEST(Controls, MouseEventsComeInTheOrderOfTheOldPlatform) {
    TForm form;
    auto* box = new TPaintBox(&form);
    box->SetBounds(0, 0, 100, 100);
    std::vector<std::string> events;
    // "down0L@10,20" reads as button 0, the left one, with the left button in the shift state, at
    // x 10 and y 20. A "d" before the "L" marks the press of a double click.
    box->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int32_t x, int32_t y) {
        events.push_back("down" + std::to_string(b) + (s & ssDouble ? "d" : "") +
                         (s & ssLeft ? "L" : "") + "@" + std::to_string(x) + "," +
                         std::to_string(y));
    };
    box->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int32_t, int32_t) {
        events.push_back("up" + std::to_string(b));
    };
    box->OnClick = [&](TObject*) { events.push_back("click"); };
    box->OnDblClick = [&](TObject*) { events.push_back("dbl"); };
    box->OnMouseMove = [&](TObject*, TShiftState s, int32_t x, int32_t) {
        events.push_back("move" + std::string(s & ssLeft ? "L" : "") + std::to_string(x));
    };
    form.Show();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_EQ(events, (std::vector<std::string>{"down0L@10,20", "click", "up0"}));
    events.clear();
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(box, QPoint(30, 20));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(30, 20));
    // The number of moves delivered may vary, so only the first event and the presence of the
    // dragged move are checked.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "down0L@10,20");
    EXPECT_NE(std::find(events.begin(), events.end(), "moveL30"), events.end());
    events.clear();
    // What the window system delivers for a double click: press, release, double click, release.
    auto send = [&](QEvent::Type t, Qt::MouseButton b, Qt::MouseButtons held, QPoint at) {
        QMouseEvent e(t, QPointF(at), QPointF(box->mapToGlobal(at)), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &e);
    };
    const QPoint p55(5, 5);
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, p55);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, p55);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, p55);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, p55);
    // Qt sends a double click in place of the second press. The control turns it into OnDblClick
    // and then an OnMouseDown with ssDouble, and the release that follows gives no second OnClick.
    EXPECT_EQ(events, (std::vector<std::string>{"down0L@5,5", "click", "up0", "dbl", "down0dL@5,5",
                                                "up0"}));
    events.clear();
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(7, 8));
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(7, 8));
    EXPECT_EQ(events, (std::vector<std::string>{"down1@7,8", "up1"}))
        << "no click for the right button";
}

// Through the window system's own path (the events enter at the window, Qt finds the control
// under the cursor and makes the double click from the timing): a chart-like stack of a panel
// with an image and a paint box over it, as the plotter builds it.
TEST(Controls, WindowSystemEventsReachTheTopControlInTheOldOrder) {
    TForm form;
    form.SetClientWidth(200);
    form.SetClientHeight(150);
    auto* panel = new TPanel(&form);
    panel->SetBounds(10, 20, 120, 100);
    auto* image = new TImage(panel);
    image->SetBounds(0, 0, 120, 100);
    // Made after the image with the same parent and bounds, so Qt stacks it on top and it gets the
    // mouse first.
    auto* box = new TPaintBox(panel);
    box->SetBounds(0, 0, 120, 100);
    std::vector<std::string> events;
    // The handlers are called long after this lambda has returned, so each keeps its own copy of
    // the name. The list is held by reference, as all three controls write into the same one.
    auto record = [&](const std::string& who, auto* c) {
        c->OnMouseDown = [&events, who](TObject*, TMouseButton b, TShiftState s, int32_t x,
                                        int32_t y) {
            events.push_back(who + "down" + std::to_string(b) + (s & ssDouble ? "d" : "") + "@" +
                             std::to_string(x) + "," + std::to_string(y));
        };
        c->OnMouseUp = [&events, who](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
            events.push_back(who + "up");
        };
        c->OnClick = [&events, who](TObject*) { events.push_back(who + "click"); };
        c->OnDblClick = [&events, who](TObject*) { events.push_back(who + "dbl"); };
        c->OnMouseMove = [&events, who](TObject*, TShiftState s, int32_t x, int32_t y) {
            events.push_back(who + "move" + (s & ssLeft ? "L" : "") + "@" + std::to_string(x) +
                             "," + std::to_string(y));
        };
    };
    record("panel", panel);
    record("image", image);
    record("box", box);
    form.Show();
    // The window must be on screen before events can enter through it, and windowHandle gives null
    // until the form has a native window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWindow* win = form.windowHandle();
    ASSERT_NE(win, nullptr);

    // A move with no button held reaches the top control, in its own pixels.
    QTest::mouseMove(win, QPoint(40, 50));
    ASSERT_FALSE(events.empty());
    // The panel stands at (10, 20) and the box at its origin, so the window's (40, 50) is the
    // box's (30, 30).
    EXPECT_EQ(events.back(), "boxmove@30,30");
    // rfind with position 0 matches only at the start, so this counts the entries that do not
    // begin with "box".
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("box", 0) != 0; }),
              0)
        << "the controls beneath see nothing";
    events.clear();

    // A double click: press, release (a click), the double click, its press, its release.
    QTest::mouseDClick(win, Qt::LeftButton, {}, QPoint(40, 50));
    std::vector<std::string> buttons;
    // Moves may be mixed in with the button events and are left out, so that the order of the
    // buttons can be compared exactly.
    for (const auto& e : events)
        if (e.find("move") == std::string::npos) buttons.push_back(e);
    EXPECT_EQ(buttons, (std::vector<std::string>{"boxdown0@30,30", "boxclick", "boxup", "boxdbl",
                                                 "boxdown0d@30,30", "boxup"}));
}

TEST(Controls, LabelPanelAndShapeShowTheirProperties) {
    TForm form;
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    auto* label = new TLabel(&form);
    // The degree sign is one byte of the ANSI text and becomes U+00B0 in Qt. It is added as a
    // separate char because a hex escape takes in all the hex digits after it, and "\xB030" would
    // not be the intended byte.
    label->SetCaption(std::string("50") + '\xB0' + "30.000 N");
    label->SetColor(clRed);
    label->Font().SetColor(clWhite);
    label->SetHint("Latitude");
    auto* shape = new TShape(&form);
    shape->SetShape(stCircle);
    // The circle fills 100 to 120 across and 10 to 30 down, with its centre at (110, 20). With a
    // pen 4 wide, the points 2 pixels in from the top and the left lie on the ring.
    shape->SetBounds(100, 10, 20, 20);
    shape->Brush().SetStyle(bsClear);
    shape->Pen().SetColor(clFuchsia);
    shape->Pen().SetWidth(4);
    form.Show();
    EXPECT_EQ(label->text(), QString::fromUtf8("50\u00B030.000 N"));
    EXPECT_EQ(label->toolTip(), QString("Latitude"));
    EXPECT_GT(label->Width(), 20) << "auto-sized to its caption";
    const QImage img = kvtest::Grab(&form);
    // The mask drops the alpha byte. One pixel in from the label's corner is background, clear of
    // the white letters.
    EXPECT_EQ(img.pixel(label->Left() + 1, label->Top() + 1) & 0xFFFFFF, 0xFF0000u);
    // The pixel at (5, 90) is bare form and serves as the reference, so the test need not know the
    // form's own colour.
    EXPECT_EQ(img.pixel(110, 20), img.pixel(5, 90)) << "clear brush: the form shows through";
    EXPECT_EQ(img.pixel(110, 12) & 0xFFFFFF, 0xFF00FFu) << "the ring's top";
    EXPECT_EQ(img.pixel(102, 20) & 0xFFFFFF, 0xFF00FFu) << "the ring's left";
    EXPECT_EQ(img.pixel(100, 10), img.pixel(5, 90)) << "corner outside the circle";
}

TEST(Controls, ImageLoadsBitmapsSizesItselfAndStretches) {
    // The process number in the name keeps test programs running side by side out of each other's
    // files.
    const std::string dir = QDir::tempPath().toStdString() + "/kv_widgets_img-" +
                            std::to_string(QCoreApplication::applicationPid());
    QDir().mkpath(QString::fromStdString(dir));
    // The left five columns are red and the right five blue, so that stretching can be told from
    // tiling or plain copying.
    QImage pic(10, 10, QImage::Format_Indexed8);
    pic.setColor(0, qRgb(255, 0, 0));
    pic.setColor(1, qRgb(0, 0, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            pic.setPixel(x, y, x < 5 ? 0 : 1);
    ASSERT_TRUE(pic.save(QString::fromStdString(dir + "/CHART.BMP"), "BMP"));
    {
        // The block closes the file, and so writes it out, before it is loaded. The text starts
        // with "BM", the mark of a bitmap file, so a check of the first two bytes would not be
        // enough to reject it.
        QFile junk(QString::fromStdString(dir + "/JUNK.BMP"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("BM this is not a bitmap at all");
    }
    TForm form;
    auto* img = new TImage(&form);
    // Set before loading, so that the load itself must size the control to 10 x 10.
    img->SetAutoSize(true);
    // A backslash joins the name to a path written with forward slashes, and the loader has to
    // accept the mixture.
    img->Picture().LoadFromFile(dir + "\\CHART.BMP");
    EXPECT_EQ(img->Width(), 10);
    EXPECT_EQ(img->Height(), 10);
    // A file that cannot be read as a picture and a file that is not there raise different
    // exceptions, and neither load may disturb the picture already held.
    EXPECT_THROW(img->Picture().LoadFromFile(dir + "/JUNK.BMP"), EInvalidGraphic);
    EXPECT_THROW(img->Picture().LoadFromFile(dir + "/NONE.BMP"), EFOpenError);
    EXPECT_EQ(img->Picture().Width(), 10) << "the picture shown before stays";
    // Switched off first, so that the picture's size no longer rules the control's and the 30 x 30
    // bounds can hold.
    img->SetAutoSize(false);
    img->SetStretch(true);
    img->SetBounds(0, 0, 30, 30);
    form.Show();
    const QImage shown = kvtest::Grab(img);
    // Each picture pixel now covers three, and the colours meet at x = 15. Column 5 comes from
    // picture column 1, which is red, and column 25 from column 8, which is blue.
    EXPECT_EQ(shown.pixel(5, 15) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(25, 15) & 0xFFFFFF, 0x0000FFu);
}

TEST(Controls, CursorTableHoldsThePlottersCursors) {
    const char* names[] = {"CR_MAPMOVE", "CR_ROUTEADD", "CR_ROUTEINS"};
    std::vector<QImage> images;
    for (int i = 0; i < 3; ++i) {
        QImage img = CursorImage(names[i]);
        ASSERT_FALSE(img.isNull()) << names[i];
        // Each picture is compared with those before it, so two names giving the same cursor would
        // be noticed.
        for (const QImage& other : images)
            EXPECT_NE(img, other);
        images.push_back(img);
        // The three cursors get the numbers 100 to 102 in the table of the shared Screen, and stay
        // there after the test. A control then names a cursor by its number.
        Screen.SetCursors(static_cast<TCursor>(100 + i), LoadCursor(names[i]));
    }
    EXPECT_TRUE(CursorImage("CR_NOSUCH").isNull());
    // An unknown name gives a usable arrow, while CursorImage reports it with a null image.
    EXPECT_EQ(LoadCursor("CR_NOSUCH").shape(), Qt::ArrowCursor);
    TForm form;
    auto* box = new TPaintBox(&form);
    box->SetCursor(101);
    EXPECT_EQ(box->cursor().shape(), Qt::BitmapCursor);
    // Cursor 101 was entered with i = 1, so it must match images[1]. Going through a pixmap may
    // change the pixel format, so the image is converted back before comparing.
    EXPECT_EQ(box->cursor().pixmap().toImage().convertToFormat(images[1].format()), images[1]);
    box->SetCursor(crCross);
    EXPECT_EQ(box->cursor().shape(), Qt::CrossCursor);
    box->SetCursor(crDefault);
    // crDefault takes the control's own cursor away instead of setting an arrow, so Qt lets the
    // parent's cursor show.
    EXPECT_FALSE(box->testAttribute(Qt::WA_SetCursor));
}

// ---- Menus -----------------------------------------------------------------------------------

namespace {
// The hook stands in for the user and names the entry chosen from a popup. It is shared by the
// whole program, so it is cleared when the guard goes, and the guard must be declared after what
// its lambda captures.
struct MenuHookGuard {
    explicit MenuHookGuard(MenuAnswerHook h) { SetMenuAnswerHook(std::move(h)); }
    ~MenuHookGuard() { SetMenuAnswerHook({}); }
};
}  // namespace

TEST(Menus, QtMenuShowsCaptionsSeparatorsChecksVisibilityAndSubmenus) {
    TPopupMenu menu;
    menu.SetHelpContext(1000);
    TMenuItem* charts = menu.Add("&Charts");
    charts->Add("&Find Boat");
    charts->Add("-");
    charts->Add("&Print");
    TMenuItem* n5 = menu.Add("-");
    TMenuItem* trace = menu.Add("&Trace Boat");
    trace->SetChecked(true);
    TMenuItem* mob = menu.Add("&MARK MOB");
    mob->SetHint("Man Overboard");
    TMenuItem* routes = menu.Add("&Routes");
    routes->SetHelpContext(20000);
    TMenuItem* open = routes->Add("&Open Route");
    open->SetHelpContext(7000);
    TMenuItem* activate = routes->Add("&Activate Route");

    // The Qt menu is a picture of the items as they are at this call. Later changes to the items
    // need a new one, which is why it is made again below.
    auto shown = menu.CreateQMenu();
    QList<QAction*> acts = shown->actions();
    // Five entries at the top level: charts, separator, trace, mark and routes. Stopping here on a
    // wrong count keeps the indexing below within the list.
    ASSERT_EQ(acts.size(), 5);
    EXPECT_EQ(acts[0]->text(), QString("&Charts"));
    ASSERT_NE(acts[0]->menu(), nullptr);
    EXPECT_EQ(acts[0]->menu()->actions().size(), 3);
    EXPECT_TRUE(acts[0]->menu()->actions()[1]->isSeparator());
    EXPECT_TRUE(acts[1]->isSeparator());
    EXPECT_TRUE(acts[2]->isCheckable() && acts[2]->isChecked());
    EXPECT_FALSE(acts[3]->isChecked());
    EXPECT_EQ(acts[3]->toolTip(), QString("Man Overboard"));

    // Hiding "&Charts" and its separator, as automatic mode does.
    charts->SetVisible(false);
    n5->SetVisible(false);
    trace->SetChecked(false);
    shown = menu.CreateQMenu();
    // The list is fetched again because the old one points to the first menu's actions. Hidden
    // items are left out and not just greyed, so trace moves from place 2 to place 0.
    acts = shown->actions();
    ASSERT_EQ(acts.size(), 3);
    EXPECT_EQ(acts[0]->text(), QString("&Trace Boat"));
    EXPECT_FALSE(acts[0]->isChecked());

    // An item without a help context takes the nearest one above it. "Open Route" has its own
    // 7000, "Activate Route" takes 20000 from "Routes", and the mark entry, at the top level,
    // takes the menu's 1000.
    EXPECT_EQ(open->EffectiveHelpContext(), 7000);
    EXPECT_EQ(activate->EffectiveHelpContext(), 20000);
    EXPECT_EQ(mob->EffectiveHelpContext(), 1000);
}

TEST(Menus, RightClickPopsUpTheControlsMenuOrItsParentsAndRunsTheChosenEntry) {
    TForm form;
    TPopupMenu formMenu(&form), chartMenu(&form);
    form.SetPopupMenu(&formMenu);
    std::vector<std::string> ran;
    formMenu.Add("&Quit", [&](TObject*) { ran.push_back("quit"); });
    TMenuItem* zoom = chartMenu.Add("&Zoom", [&](TObject*) { ran.push_back("zoom"); });
    chartMenu.OnPopup = [&](TObject*) { ran.push_back("onpopup"); };
    auto* map = new TPanel(&form);
    map->SetBounds(0, 0, 100, 100);
    map->SetPopupMenu(&chartMenu);
    auto* img = new TImage(map);  // no menu of its own: the panel's shows
    img->SetBounds(0, 0, 50, 50);
    auto* label = new TLabel(&form);
    label->SetBounds(150, 150, 20, 20);
    form.SetClientWidth(200);
    form.SetClientHeight(200);
    form.Show();

    std::vector<TPopupMenu*> popped;
    // Notes which menu came up and returns the entry to run: "Zoom" for the chart menu and the
    // first entry for the form's menu.
    MenuHookGuard hook([&](TPopupMenu& m) -> TMenuItem* {
        popped.push_back(&m);
        return &m == &chartMenu ? zoom : m.Items().Items(0);
    });
    QContextMenuEvent onImage(QContextMenuEvent::Mouse, QPoint(10, 10),
                              img->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(img, &onImage);
    EXPECT_EQ(popped, std::vector<TPopupMenu*>{&chartMenu});
    // The component noted is the panel that owns the menu, not the image that was clicked. OnPopup
    // runs before the chosen entry, so a handler can still prepare the menu.
    EXPECT_EQ(chartMenu.PopupComponent(), map);
    EXPECT_EQ(ran, (std::vector<std::string>{"onpopup", "zoom"}));

    ran.clear();
    popped.clear();
    QContextMenuEvent onLabel(QContextMenuEvent::Mouse, QPoint(1, 1),
                              label->mapToGlobal(QPoint(1, 1)));
    // The label has no menu, so the search goes up to the form.
    QCoreApplication::sendEvent(label, &onLabel);
    EXPECT_EQ(popped, std::vector<TPopupMenu*>{&formMenu});
    EXPECT_EQ(ran, std::vector<std::string>{"quit"});

    // Automatic popup off (as after the first chart load): the right click shows nothing.
    popped.clear();
    formMenu.SetAutoPopup(false);
    // The hook is not even called, so neither a menu nor an entry can have run.
    QCoreApplication::sendEvent(label, &onLabel);
    EXPECT_TRUE(popped.empty());
}

// ---- Dialogs ---------------------------------------------------------------------------------

TEST(Dialogs, MessageDialogsOfferTheirButtonsUnderTheirCaptions) {
    // Answer is what the recorder replies in the user's place, and MessageDlg must return it
    // unchanged. Caption is what the dialog type should give; mtCustom has no title of its own and
    // shows the program's.
    struct Case {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        TModalResult Answer;
        const char* Caption;
    };
    const Case cases[] = {
        {mtWarning, {mbYes, mbNo}, mrNo, "Warning"},
        {mtWarning, mbOKCancel, mrOk, "Warning"},
        {mtConfirmation, mbYesNoCancel, mrCancel, "Confirmation"},
        {mtError, {mbOK}, mrOk, "Error"},
        {mtInformation, {mbOK}, mrOk, "Information"},
        {mtCustom, {mbOK}, mrOk, "Kelvane"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case starts with an empty list, so the count of one holds every
        // time round.
        kvtest::DialogRecorder rec;
        rec.Answer = c.Answer;
        EXPECT_EQ(MessageDlg("Route1 is not saved. Save?", c.Type, c.Buttons, 0), c.Answer);
        ASSERT_EQ(rec.Requests.size(), 1u);
        EXPECT_EQ(rec.Requests[0].Kind, DialogRequest::MessageDlgKind);
        EXPECT_EQ(rec.Requests[0].Caption, c.Caption);
        EXPECT_EQ(rec.Requests[0].Text, "Route1 is not saved. Save?");
        EXPECT_EQ(rec.Requests[0].Buttons, c.Buttons);
    }
}

TEST(Dialogs, MessageBoxFlagsGiveButtonsAndIcon) {
    kvtest::DialogRecorder rec;
    rec.Answer = IDYES;
    // One flag word carries both choices: MB_YESNO gives the buttons and MB_ICONQUESTION the
    // confirmation type.
    EXPECT_EQ(Application->MessageBox("Do you want to quit", "Kelvane", MB_YESNO | MB_ICONQUESTION),
              IDYES);
    ASSERT_EQ(rec.Requests.size(), 1u);
    EXPECT_EQ(rec.Requests[0].Buttons, mbYesNo);
    EXPECT_EQ(rec.Requests[0].Type, mtConfirmation);
    EXPECT_EQ(rec.Requests[0].Caption, "Kelvane");
    // The free function ends in the same recorder, as its second request.
    MessageBox("x", "y", MB_OK | MB_ICONSTOP);
    EXPECT_EQ(rec.Requests[1].Buttons, TMsgDlgButtons{mbOK});
    EXPECT_EQ(rec.Requests[1].Type, mtError);
}

// The second argument of PromptConfirm picks the buttons: true asks Yes or No, false asks OK or
// Cancel. Yes and OK both come back as true.
TEST(Dialogs, CorePromptHooksMapYesNoAndOkCancel) {
    kvtest::DialogRecorder rec;
    rec.Answer = mrYes;
    EXPECT_TRUE(PromptConfirm("R is not saved. Save?", true));
    rec.Answer = mrNo;
    EXPECT_FALSE(PromptConfirm("R is not saved. Save?", true));
    rec.Answer = mrOk;
    EXPECT_TRUE(PromptConfirm("R will be deleted. Ok?", false));
    rec.Answer = mrCancel;
    EXPECT_FALSE(PromptConfirm("R will be deleted. Ok?", false));
    // Requests 0 and 2 are the first calls of each kind, since each kind was asked twice.
    EXPECT_EQ(rec.Requests[0].Buttons, mbYesNo);
    EXPECT_EQ(rec.Requests[2].Buttons, mbOKCancel);
    EXPECT_EQ(rec.Requests[2].Type, mtWarning);
    PromptError("Kelvane", "No chart");
    EXPECT_EQ(rec.Requests.back().Flags, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(rec.Requests.back().Caption, "Kelvane");
}

// ---- Exceptions escaping handlers ------------------------------------------------------------

namespace {
// Throws from event itself, with none of the kit's controls in between, so only the application's
// event delivery can catch it.
class Thrower : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw base::EInOutError("Disk full");
        return QObject::event(e);
    }
};
}  // namespace

TEST(Exceptions, AnEscapedExceptionIsShownInTheErrorBoxAndTheProgramGoesOn) {
    kvtest::DialogRecorder rec;
    TForm form;
    auto* button = new TButton(&form);
    button->SetBounds(0, 0, 50, 20);
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        // Counted before the throw, so the count shows that the handler was entered both times.
        ++clicks;
        base::StrToInt("12x");
    };
    form.Show();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2) << "the second click is served: the program went on";
    ASSERT_EQ(rec.Requests.size(), 2u);
    EXPECT_EQ(rec.Requests[0].Text, "'12x' is not a valid integer value.");
    EXPECT_EQ(rec.Requests[0].Caption, "Kelvane");
    EXPECT_EQ(rec.Requests[0].Flags, MB_OK | MB_ICONSTOP);

    // An exception out of any Qt event handler is caught by the application's notify.
    Thrower t;
    QEvent user(QEvent::User);
    QCoreApplication::sendEvent(&t, &user);
    ASSERT_EQ(rec.Requests.size(), 3u);
    // The exception was made without a full stop, and the error box adds it.
    EXPECT_EQ(rec.Requests[2].Text, "Disk full.");

    // A timer whose handler fails keeps its place and serves the next tick.
    TTimer timer;
    // Kept disabled so that the ticks counted are the two direct calls. Tick runs the handler even
    // so.
    timer.SetEnabled(false);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        throw base::EZeroDivide();
    };
    timer.Tick();
    // Tick skips calls made while its handler is running, so the mark for that must be cleared
    // when the handler leaves by an exception too. Otherwise this second tick would be lost.
    timer.Tick();
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(rec.Requests.back().Text, "Floating point division by zero.");
}

TEST(Exceptions, FailingOnCreateIsReportedAndTheFormStillExists) {
    kvtest::DialogRecorder rec;
    struct Broken : TForm {
        Broken() {
            // OnCreate is attached in the constructor, so it can run only after that, from
            // CreateForm. Step stays at 1 because the conversion throws before the second
            // assignment.
            OnCreate = [this](TObject*) {
                Step = 1;
                base::StrToInt("abc");
                Step = 2;
            };
        }
        int Step = 0;
    };
    Broken* form = nullptr;
    // CreateForm sets the pointer passed to it. The failure is shown in the error box instead of
    // reaching the caller, and the form is kept.
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Step, 1);
    ASSERT_EQ(rec.Requests.size(), 1u);
    EXPECT_EQ(rec.Requests[0].Text, "'abc' is not a valid integer value.");
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    // The application owns the forms it created and destroys them here, so the pointer must not be
    // used afterwards.
    Application->DestroyForms();
    EXPECT_TRUE(destroyed);
}

TEST(Timer, ATickDuringItsOwnHandlerIsSkipped) {
    TTimer timer;
    timer.SetEnabled(false);
    int depth = 0, runs = 0, maxDepth = 0;
    // The depth would reach 2 if the inner Tick ran the handler, and that handler would tick again
    // without end.
    timer.OnTimer = [&](TObject*) {
        ++runs;
        maxDepth = std::max(maxDepth, ++depth);
        timer.Tick();  // as a nested loop (a dialog in the handler) would deliver it
        --depth;
    };
    timer.Tick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(maxDepth, 1);
    // The skipped tick is not saved up for later, and a tick after the handler has returned is
    // served as usual: two runs, not three.
    timer.Tick();
    EXPECT_EQ(runs, 2);
}

TEST(Timer, FiresOnlyWhileEnabledWithAnIntervalAndAHandler) {
    TTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    timer.SetInterval(1);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
    timer.SetEnabled(false);
    // The wait is twenty times the interval, so a timer still running would have moved the count.
    const int stopped = ticks;
    QTest::qWait(20);
    EXPECT_EQ(ticks, stopped);
}

TEST(Text, AnsiBytesRoundTripThroughQt) {
    // Byte 0 is left out and the other 255 are tried. The round trip holds only if each byte has a
    // character of its own, including those that the code page leaves undefined.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    EXPECT_EQ(FromQt(ToQt(all)), all);
    EXPECT_EQ(ToQt("\xB0"), QString(QChar(0x00B0)));
    // Byte 0x80 is the euro sign, as in Windows-1252. Latin-1 would give a control character, so
    // Qt's Latin-1 conversion would not do here.
    EXPECT_EQ(ToQt("\x80"), QString(QChar(0x20AC)));
    // A character with no byte in the code page becomes a question mark, so this direction can
    // lose text.
    EXPECT_EQ(FromQt(QString(QChar(0x4E2D))), "?");
}
