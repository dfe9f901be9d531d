// The dead-reckoning input form: its fields, "Put Boat", "Update", closing, the refresh by
// dead reckoning, and typed input that is refused.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "PlotterTestKit.h"
#include "base/Real48.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "platform/Profile.h"
#include "plotter/DRForm.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"

namespace {

using plotter::TDRForm;
using plotter::TFrm;

class DRFormFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        kvtest::App();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        platform::FlushPrivateProfileCache();
        home = std::make_unique<kvtest::TempHome>();
        // The default chart and trace directories, so that no box says one is missing.
        std::filesystem::create_directories(home->Path("CHARTS"));
        std::filesystem::create_directories(home->Path("TRACES"));
        // No port: the ticks fall back to dead reckoning.
        home->Write("KELVANE.INI", "[Program Setup]\r\nCom Port=0\r\n");
        frm = std::make_unique<TFrm>();
        plotter::Frm = frm.get();
        frm->FormCreate(frm.get());
        frm->ComTimer->SetEnabled(false);
        form = std::make_unique<TDRForm>();
        plotter::DRForm = form.get();
    }
    void TearDown() override {
        form.reset();
        plotter::DRForm = nullptr;
        frm.reset();
        plotter::Frm = nullptr;
        home.reset();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
    }
    // The boat at 60 degrees north, 5 degrees east.
    void PlaceBoat(long double courseDeg, long double knots) {
        navcore::BoatData.Lat = 3600000;
        navcore::BoatData.Lon = 300000;
        navcore::BoatData.Course = navcore::DegToRad(courseDeg);
        navcore::BoatData.Speed = knots;
    }
    void Open() { frm->DRUpdate->Click(); }
    // Ticks until a dead-reckoning step has run.
    void DeadReckoningStep() {
        for (int i = 0; i < plotter::TGpsPoll::kFixTimeout; ++i)
            frm->PollGPS();
    }

    std::unique_ptr<kvtest::TempHome> home;
    std::unique_ptr<TFrm> frm;
    std::unique_ptr<TDRForm> form;
    kvtest::DialogRecorder dialogs;
};

TEST_F(DRFormFixture, OpeningShowsTheBoatAndTheFormsOwnHeading) {
    EXPECT_EQ(form->Caption(), "Dead Reckoning Input");
    EXPECT_EQ(form->FormStyle(), widgets::fsStayOnTop);
    EXPECT_FALSE(form->Visible());
    PlaceBoat(359.7L, 6.4L);
    navcore::BoatData.Lat = -3030500;  // 50 30.500 S
    navcore::BoatData.Lon = -245250;   // 4 05.250 W
    Open();
    ASSERT_TRUE(form->Visible());
    EXPECT_EQ(form->BoatRef, &navcore::BoatData);
    EXPECT_EQ(form->DRLat->Text(), "05030500S");
    EXPECT_EQ(form->DRLat->EditText(),
              "050\xB0"
              "30.500 S");
    EXPECT_EQ(form->DRLong->Text(), "00405250W");
    // The whole coordinate is readable, hemisphere letter included.
    for (widgets::TMaskEdit* f : {form->DRLat, form->DRLong}) {
        const int text = f->fontMetrics().horizontalAdvance(f->text());
        EXPECT_GE(f->width(), text + 6) << f->objectName().toStdString();
        EXPECT_LE(f->x() + f->width(), f->parentWidget()->width());
    }
    // The first opening of a run: the copy's heading, not the boat's.
    EXPECT_EQ(form->DRCompass->Value(), 0);
    EXPECT_EQ(form->DRSpeed->Value(), 0);

    // A dead-reckoning step refreshes the copy: the next opening shows its heading, 359.7
    // degrees limited to 359.
    form->Close();
    DeadReckoningStep();
    Open();
    EXPECT_EQ(form->DRCompass->Value(), 359);
    EXPECT_EQ(form->DRSpeed->Value(), 6);

    // Closing keeps what the fields held; opening shows it again.
    form->DRCompass->SetValue(123);
    form->DRSpeed->SetValue(9);
    form->Button1->Click();
    EXPECT_FALSE(form->Visible());
    Open();
    EXPECT_EQ(form->DRCompass->Value(), 123);
    EXPECT_EQ(form->DRSpeed->Value(), 9);
    // Opening again while it is shown hands over the place but refills nothing.
    form->DRCompass->SetValue(200);
    frm->CursorPos = {100, 200};
    Open();
    EXPECT_EQ(form->DRCompass->Value(), 200);
    EXPECT_EQ(form->PutBoatPos.Lat, 100);
    EXPECT_EQ(form->PutBoatPos.Lon, 200);
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(DRFormFixture, PutBoatThenUpdateMovesTheBoatToTheRightClickedPlace) {
    PlaceBoat(10, 3);
    frm->CursorPos = {3000000, -120000};  // 50 N, 2 W: where the chart was right-clicked
    Open();
    form->DRCompass->SetValue(270);
    form->DRSpeed->SetValue(4);
    form->Button3->Click();
    EXPECT_EQ(form->DRLat->Text(), "05000000N");
    EXPECT_EQ(form->DRLong->Text(), "00200000W");
    EXPECT_EQ(navcore::BoatData.Lat, 3600000) << "Put Boat alone changes nothing";

    // What the form does not hold stays the boat's: the display state of the chart shown now.
    navcore::BoatData.PixPerNM = 77;
    navcore::BoatData.Variation = 0.1L;
    // A redraw that is not due unless forced.
    navcore::SecTimer.GetTicks(navcore::BoatData.LastDrawTick);
    navcore::SecTimer.Tick();
    navcore::ShowTime = 5;
    form->Button2->Click();
    EXPECT_EQ(navcore::BoatData.Lat, 3000000);
    EXPECT_EQ(navcore::BoatData.Lon, -120000);
    EXPECT_EQ(navcore::BoatData.Course.Value(), base::AsReal48(navcore::DegToRad(270)));
    EXPECT_EQ(navcore::BoatData.Speed.Value(), 4);
    EXPECT_EQ(navcore::BoatData.PixPerNM, 77);
    EXPECT_EQ(navcore::BoatData.Variation.Value(), base::AsReal48(0.1L));
    // The boat was redrawn at once: texts of the new place, the redraw taken though not due.
    EXPECT_EQ(plotter::BoatLatText.str(),
              "50\xB0"
              " 0.000 N");
    uint16_t now = 0;
    navcore::SecTimer.GetTicks(now);
    EXPECT_EQ(navcore::BoatData.LastDrawTick, now);
    EXPECT_TRUE(form->Visible()) << "the form stays open";
    EXPECT_TRUE(dialogs.asked.empty());
}

// The position "Put Boat" filled in is the user's input: the refresh of a dead-reckoning step
// leaves it until "Update" takes it or the form closes.
TEST_F(DRFormFixture, APutBoatPositionIsKeptThroughTheRefreshUntilUpdate) {
    PlaceBoat(0, 20);
    frm->CursorPos = {3000000, -120000};  // 50 N, 2 W
    Open();
    form->DRSpeed->SetValue(20);
    form->Button3->Click();
    DeadReckoningStep();
    EXPECT_EQ(navcore::BoatData.Lat, 3600028) << "the boat goes on meanwhile";
    EXPECT_EQ(form->DRLat->Text(), "05000000N");
    EXPECT_EQ(form->DRLong->Text(), "00200000W");
    form->Button2->Click();
    EXPECT_EQ(navcore::BoatData.Lat, 3000000);
    EXPECT_EQ(navcore::BoatData.Lon, -120000);
    // Taken: the fields follow the steps again.
    DeadReckoningStep();
    EXPECT_EQ(form->DRLat->Text(), "05000028N");

    // Closed before "Update": the next opening shows the boat, and the steps refresh it.
    form->Button3->Click();
    form->Button1->Click();
    Open();
    EXPECT_EQ(form->DRLat->Text(), "05000028N");
    DeadReckoningStep();
    EXPECT_EQ(form->DRLat->Text(), "05000056N");
    EXPECT_TRUE(dialogs.asked.empty());
}

// Numbers typed beyond a field's range are refused whole, naming the field: "400" is not taken
// as 40.
TEST_F(DRFormFixture, ATypedNumberBeyondTheRangeIsRefusedNamingTheField) {
    PlaceBoat(45, 5);
    Open();
    const struct {
        widgets::TSpinEdit* field;
        const char* typed;
        const char* message;
    } cases[] = {
        {form->DRCompass, "400",
         "Compass: \"400\" is not allowed; type whole degrees from 0 to 359."},
        {form->DRCompass, "360",
         "Compass: \"360\" is not allowed; type whole degrees from 0 to 359."},
        {form->DRSpeed, "100", "Speed: \"100\" is not allowed; type whole knots from 0 to 99."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.asked.clear();
        form->DRCompass->SetValue(10);
        form->DRSpeed->SetValue(5);
        c.field->setFocus();
        c.field->selectAll();
        QTest::keyClicks(c.field, c.typed);
        EXPECT_EQ(c.field->Text(), c.typed);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].Text, c.message);
        EXPECT_EQ(navcore::BoatData.Course.Value(), base::AsReal48(navcore::DegToRad(45)));
        EXPECT_EQ(navcore::BoatData.Speed.Value(), 5);
    }
}

TEST_F(DRFormFixture, DeadReckoningGoesOnFromTheTypedCourseAndSpeed) {
    PlaceBoat(0, 0);
    Open();
    form->DRCompass->SetValue(90);
    form->DRSpeed->SetValue(6);
    form->Button2->Click();
    DeadReckoningStep();
    // 6 knots for 5 seconds: 8 thousandths of a mile east; at 60 degrees north a mile of
    // departure is two minutes of longitude.
    EXPECT_EQ(navcore::BoatData.Lat, 3600000);
    EXPECT_EQ(navcore::BoatData.Lon, 300016);
    // The open form follows the step.
    EXPECT_EQ(form->DRLong->Text(), "00500016E");
    EXPECT_EQ(plotter::ErrorText.str(), "DR");
}

TEST_F(DRFormFixture, AFieldBeingEditedIsNotOverwrittenByTheRefresh) {
    PlaceBoat(0, 20);
    Open();
    form->DRLat->setFocus();
    form->DRLat->SetSelStart(0);
    QTest::keyClicks(form->DRLat, "01");
    ASSERT_TRUE(form->DRLat->Modified());
    const std::string typed = form->DRLat->Text();
    DeadReckoningStep();  // north at 20 knots: 28 thousandths
    EXPECT_EQ(navcore::BoatData.Lat, 3600028);
    EXPECT_EQ(form->DRLat->Text(), typed);
    EXPECT_EQ(form->DRBoat.Lat, 3600028) << "the copy follows all the same";
    // A field not touched is refreshed.
    EXPECT_EQ(form->DRLong->Text(), "00500000E");
    // Once taken by "Update", the field follows the steps again.
    form->DRLat->SetText("06000000N");
    form->DRLat->SetModified(true);
    form->DRSpeed->SetValue(20);
    form->Button2->Click();
    DeadReckoningStep();
    EXPECT_EQ(form->DRLat->Text(), "06000028N");
}

TEST_F(DRFormFixture, RefusedInputChangesNothing) {
    PlaceBoat(45, 5);
    Open();
    const struct {
        const char* lat;
        const char* lon;
        const char* compass;
        const char* speed;
        const char* named;
    } cases[] = {
        {"09100000N", "00500000E", "10", "5", "Latitude"},  // beyond 90 degrees
        {"09000001N", "00500000E", "10", "5", "Latitude"},
        {"05060000N", "00500000E", "10", "5", "Latitude"},  // 60 minutes
        {"05000000E", "00500000E", "10", "5", "Latitude"},  // a longitude's letter
        {"05 00000N", "00500000E", "10", "5", "Latitude"},  // a blank left in the mask
        {"", "00500000E", "10", "5", "Latitude"},
        {"05000000N", "18100000E", "10", "5", "Longitude"},
        {"05000000N", "00500000N", "10", "5", "Longitude"},
        {"05000000N", "0050000", "10", "5", "Longitude"},  // too short
        {"05000000N", "00500000E", "360", "5", "Compass"},
        {"05000000N", "00500000E", "400", "5", "Compass"},
        {"05000000N", "00500000E", "-1", "5", "Compass"},
        {"05000000N", "00500000E", "abc", "5", "Compass"},
        {"05000000N", "00500000E", "", "5", "Compass"},
        {"05000000N", "00500000E", "10", "100", "Speed"},
        {"05000000N", "00500000E", "10", "5.5", "Speed"},
    };
    const navcore::TBoatData copy = form->DRBoat;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lat) + " " + c.lon + " " + c.compass + " " + c.speed);
        dialogs.asked.clear();
        form->DRLat->SetText(c.lat);
        form->DRLong->SetText(c.lon);
        form->DRCompass->SetText(c.compass);
        form->DRSpeed->SetText(c.speed);
        form->Button2->Click();
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].Text.rfind(c.named, 0), 0u) << dialogs.asked[0].Text;
        EXPECT_EQ(dialogs.asked[0].Caption, "Kelvane");
        EXPECT_EQ(navcore::BoatData.Lat, 3600000);
        EXPECT_EQ(navcore::BoatData.Lon, 300000);
        EXPECT_EQ(navcore::BoatData.Speed.Value(), 5);
        EXPECT_EQ(navcore::BoatData.Course.Value(), base::AsReal48(navcore::DegToRad(45)));
        EXPECT_EQ(form->DRBoat.Lat, copy.Lat);
        EXPECT_EQ(form->DRBoat.Speed.Value(), copy.Speed.Value());
        EXPECT_TRUE(form->Visible());
    }
    // The edges that are allowed.
    form->DRLat->SetText("09000000S");
    form->DRLong->SetText("18000000W");
    form->DRCompass->SetText("359");
    form->DRSpeed->SetText("99");
    dialogs.asked.clear();
    form->Button2->Click();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(navcore::BoatData.Lat, -5400000);
    EXPECT_EQ(navcore::BoatData.Lon, -10800000);
    EXPECT_EQ(navcore::BoatData.Speed.Value(), 99);
}

// A position left half-typed is refused as incomplete, with what the field shows: never read as
// if its blanks were not there.
TEST_F(DRFormFixture, AHalfTypedPositionIsRefusedAsIncomplete) {
    PlaceBoat(45, 5);
    Open();
    const struct {
        const char* lat;
        const char* lon;
        const char* message;
    } cases[] = {
        {"05 00000N", "00500000E",
         "Latitude: '05_\xB0"
         "00.000 N' is not complete."},
        {"05000000N", "005000 0E",
         "Longitude: '005\xB0"
         "00.0_0 E' is not complete."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.asked.clear();
        form->DRLat->SetText(c.lat);
        form->DRLong->SetText(c.lon);
        form->Button2->Click();
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].Text, c.message);
        EXPECT_EQ(navcore::BoatData.Lat, 3600000);
    }
}

TEST_F(DRFormFixture, ClosingDropsWhatDoesNotConvertAndKeepsThePreviousValues) {
    PlaceBoat(0, 0);
    Open();
    form->DRLat->SetText("09900000N");  // refused
    form->DRLong->SetText("00712000E");
    form->DRCompass->SetText("500");  // refused
    form->DRSpeed->SetText("7");
    form->Button1->Click();
    EXPECT_FALSE(form->Visible()) << "closing is never refused";
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(form->DRBoat.Lat, 3600000);
    EXPECT_EQ(form->DRBoat.Lon, 432000);
    EXPECT_EQ(form->DRBoat.Course.Value(), 0);
    EXPECT_EQ(form->DRBoat.Speed.Value(), 7);
    EXPECT_EQ(navcore::BoatData.Lon, 300000) << "the boat state is not touched by closing";
    // Esc closes it too.
    Open();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->Visible());
}

}  // namespace
