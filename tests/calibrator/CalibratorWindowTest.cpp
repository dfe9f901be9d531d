// The calibration tool's main window and its dialogs on a temporary data directory, driven as
// the user drives them: menu entries, presses on the chart, the dialogs answered through the
// kit's hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "TarnicFixture.h"
#include "base/Exceptions.h"
#include "base/Unblocked.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/SkippedText.h"
#include "platform/Profile.h"

namespace tarnictest {
namespace {

using calibrator::TCalFrm;
using calibrator::TChtInst;
using navcore::CurrentChart;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Types a coordinate's edit text into a masked field as the user does: select all, type.
void TypeInto(widgets::TMaskEdit* field, const std::string& editTextTyped) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(editTextTyped.c_str()));
}

// A "Calibrate" action: checks nothing, types the four coordinates, presses Apply (or Cancel).
std::function<void(widgets::TForm&)> CalibrateWith(const std::string& m1Lat,
                                                   const std::string& m1Long,
                                                   const std::string& m2Lat,
                                                   const std::string& m2Long, bool apply = true) {
    return [=](widgets::TForm& form) {
        auto* cal = dynamic_cast<TCalFrm*>(&form);
        if (!cal) {
            form.Close();
            ADD_FAILURE() << "expected the Calibrate dialog";
            return;
        }
        TypeInto(cal->CTLat, m1Lat);
        TypeInto(cal->CTLong, m1Long);
        TypeInto(cal->CBLat, m2Lat);
        TypeInto(cal->CBLong, m2Long);
        (apply ? cal->Button1 : cal->Button2)->Click();
    };
}

class TarnicTest : public TarnicFixture {
  protected:
    void SetUp() override {
        TarnicFixture::SetUp();
        WriteRegister(kHarbourLine);
        CreateForms();
    }
    // The worked example: markers at (150, 100) and (450, 300) of the 600 x 400 chart.
    void OpenAndPlaceMarkers() {
        OpenChart("Harbour");
        PlaceMarker(1, 150, 100);
        PlaceMarker(2, 450, 300);
    }
    void CalibrateWorkedExample() {
        modalActions.push_back(CalibrateWith("05000000n", "01000000e", "04900000n", "01100000e"));
        frm->MCal->Click();
    }
};

TEST_F(TarnicTest, StartUpReadsSettingsAndListsTheChartDirectoryWhereverItWorks) {
    EXPECT_EQ(frm->Caption(), "Kelvane. [Tarnic]");
    EXPECT_EQ(widgets::Application->HelpFile(), home + "KVHELP.HLP");
    EXPECT_EQ(calibrator::ChtInst->Files->Items(), std::vector<std::string>{"HARBOUR.BMP"});
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), StartCwd()) << "the working directory stays";
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(frm->Img->Width(), 25);
    EXPECT_EQ(frm->Img->Height(), 25);
}

// "Calibrate" and "Install Chart" show no close box: they are left through their buttons (a
// close by the window manager all the same is a Cancel); "Load Chart" keeps its system menu,
// which closes it without a choice.
TEST_F(TarnicTest, DialogFramesCarryTheirBorderIcons) {
    const struct {
        widgets::TForm* form;
        bool closeBox;
    } cases[] = {{calibrator::CalFrm, false},
                 {calibrator::ChtInst, false},
                 {calibrator::LoadChartDlg, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form->Caption());
        const Qt::WindowFlags f = c.form->windowFlags();
        EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint));
        EXPECT_EQ(f.testFlag(Qt::WindowCloseButtonHint), c.closeBox);
        EXPECT_EQ(f.testFlag(Qt::WindowSystemMenuHint), c.closeBox);
        // Without the customize hint the window system adds the default buttons all the same.
        EXPECT_EQ(f.testFlag(Qt::CustomizeWindowHint), !c.closeBox);
    }
}

TEST_F(TarnicTest, OpenMapLoadsTheChosenChart) {
    OpenChart("Harbour");
    EXPECT_EQ(frm->Caption(), "Tarnic : Harbour");
    EXPECT_EQ(CurrentChart.Valid, 1);
    EXPECT_EQ(frm->NormWidth, 600);
    EXPECT_EQ(frm->NormHeight, 400);
    EXPECT_EQ(frm->Map->Width(), 600);
    EXPECT_EQ(frm->Util->Height(), 400);
    EXPECT_EQ(frm->LatTop, 3060000);
    EXPECT_EQ(frm->LongLeft, 540000);
    EXPECT_EQ(frm->LatSpan, 2820000 - 3060000);
    EXPECT_EQ(frm->LongSpan, 720000 - 540000);
    EXPECT_EQ(frm->Mark1Lat, 3060000);
    EXPECT_EQ(frm->Mark2Long, 720000);
    EXPECT_FALSE(frm->MMark1->Visible());
    EXPECT_FALSE(frm->MMark2->Visible());
    // Marker 1 centred on the top-left corner, marker 2 on the point (W, H).
    EXPECT_EQ(frm->MMark1->Left(), -10);
    EXPECT_EQ(frm->MMark2->Left(), 590);
    EXPECT_EQ(frm->MMark2->Top(), 390);
    EXPECT_EQ(calibrator::PanMode, 0);
    EXPECT_EQ(frm->Util->Cursor(), widgets::crCross);
}

TEST_F(TarnicTest, OpenMapClosedWithoutChoice) {
    // Before any chart: nothing changes.
    frm->Openmap1->Click();
    EXPECT_EQ(frm->Caption(), "Kelvane. [Tarnic]");
    EXPECT_EQ(frm->NormWidth, 0);
    // After a chart: the current entry opens again at its natural size, scrolled home.
    OpenChart("Harbour");
    frm->ZoomIn1->Click();
    PlaceMarker(1, 10, 10);
    frm->UtilDblClick(frm->Util);
    frm->Openmap1->Click();
    EXPECT_EQ(frm->Img->Width(), 600);
    EXPECT_EQ(frm->Map->Left(), 0);
    EXPECT_FALSE(frm->MMark1->Visible());
    EXPECT_EQ(calibrator::PanMode, 0);
}

TEST_F(TarnicTest, CalibrateFillsTheDialogAndComputesTheCorners) {
    OpenAndPlaceMarkers();
    modalActions.push_back([](widgets::TForm& form) {
        auto* cal = dynamic_cast<TCalFrm*>(&form);
        ASSERT_NE(cal, nullptr);
        // Pixel rows beside the latitudes, columns beside the longitudes; the registered corners.
        EXPECT_EQ(cal->M1La->Caption(), "100");
        EXPECT_EQ(cal->M1Lo->Caption(), "150");
        EXPECT_EQ(cal->M2La->Caption(), "300");
        EXPECT_EQ(cal->M2Lo->Caption(), "450");
        EXPECT_EQ(cal->CTLat->Text(), "05100000N");
        EXPECT_EQ(cal->CTLong->EditText(),
                  "009\xB0"
                  "00.000 E");
        EXPECT_EQ(cal->CBLat->Text(), "04700000N");
        EXPECT_EQ(cal->CBLong->Text(), "01200000E");
        form.Close();
    });
    frm->MCal->Click();
    EXPECT_EQ(frm->CalChanged, 0);  // closed without Apply

    CalibrateWorkedExample();
    EXPECT_EQ(calibrator::CalFrm->Applied, 1);
    EXPECT_EQ(CurrentChart.TLLat, 3030000);
    EXPECT_EQ(CurrentChart.BRLat, 2910000);
    EXPECT_EQ(CurrentChart.TLLong, 570000);
    EXPECT_EQ(CurrentChart.BRLong, 690000);
    EXPECT_EQ(frm->LatTop, 3030000);
    EXPECT_EQ(frm->LatSpan, -120000);
    EXPECT_EQ(frm->LongLeft, 570000);
    EXPECT_EQ(frm->LongSpan, 120000);
    EXPECT_EQ(frm->CalChanged, 1);
    // Nothing is written by Calibrate.
    EXPECT_EQ(ReadFile(RegisterFile()), std::string("[RegisterdCharts]\r\n") + kHarbourLine);
}

TEST_F(TarnicTest, CalibrateCancelChangesNothing) {
    OpenAndPlaceMarkers();
    modalActions.push_back(CalibrateWith("05000000n", "01000000e", "04900000n", "01100000e",
                                         /*apply=*/false));
    frm->MCal->Click();
    EXPECT_EQ(calibrator::CalFrm->Applied, 0);
    EXPECT_EQ(frm->Mark1Lat, 3060000);
    EXPECT_EQ(frm->LatTop, 3060000);
    EXPECT_EQ(CurrentChart.TLLat, 3060000);
    EXPECT_EQ(frm->CalChanged, 0);
}

TEST_F(TarnicTest, SaveWritesTheRegisterLineByteForByte) {
    WriteRegister(
        "Harbour=HARBOUR.BMP;25000;05100000N;00900000E;04700000N;01200000E;\r\n"
        "Other=OTHER.BMP;50000;05000000N;00100000W;04900000N;00000000E;\r\n");
    OpenAndPlaceMarkers();
    CalibrateWorkedExample();
    frm->Save->Click();
    EXPECT_EQ(frm->CalChanged, 0);
    EXPECT_EQ(ReadFile(RegisterFile()),
              "[RegisterdCharts]\r\n"
              "Harbour=HARBOUR.BMP;25000;05030000N;00930000E;04830000N;01130000E;\r\n"
              "Other=OTHER.BMP;50000;05000000N;00100000W;04900000N;00000000E;\r\n");
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(TarnicTest, SaveWithoutCalibrateUsesTheRegisteredCornersAsMarkerCoordinates) {
    OpenChart("Harbour");
    // Markers exactly on the corners' pixels give the registered corners back.
    PlaceMarker(1, 0, 0);
    PlaceMarker(2, 600, 400);
    frm->Save->Click();
    EXPECT_TRUE(Contains(ReadFile(RegisterFile()),
                         "Harbour=HARBOUR.BMP;25000;05100000N;00900000E;04700000N;01200000E;"));
}

TEST_F(TarnicTest, NoMarkersFromBothCommands) {
    OpenChart("Harbour");
    PlaceMarker(2, 100, 100);  // only one of the two
    frm->MCal->Click();
    frm->Save->Click();
    ASSERT_EQ(dialogs.size(), 2u);
    for (const auto& d : dialogs) {
        EXPECT_EQ(d.Text, "No Markers");
        EXPECT_EQ(d.Caption, "Warning");
        EXPECT_EQ(d.Buttons, widgets::TMsgDlgButtons({widgets::mbOK}));
    }
    EXPECT_EQ(modalShowings, 1);  // only the Load Chart dialog was shown
    EXPECT_EQ(ReadFile(RegisterFile()), std::string("[RegisterdCharts]\r\n") + kHarbourLine);
}

TEST_F(TarnicTest, SaveBeforeAnyChartIsRefused) {
    // Markers can be placed on the empty image.
    PlaceMarker(1, 2, 2);
    PlaceMarker(2, 20, 20);
    std::remove(RegisterFile().c_str());
    frm->Save->Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, "No chart is open"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(RegisterFile())));
    EXPECT_EQ(frm->LatTop, 0);
}

TEST_F(TarnicTest, MarkersOnOneRowShowTheDivisionErrorAndWriteNothing) {
    OpenChart("Harbour");
    PlaceMarker(1, 100, 200);
    PlaceMarker(2, 300, 200);
    frm->Save->Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, "Floating point division by zero"));
    EXPECT_EQ(frm->CalChanged, 0);
    EXPECT_EQ(frm->LatTop, 3060000);  // the view is not changed
    EXPECT_EQ(ReadFile(RegisterFile()), std::string("[RegisterdCharts]\r\n") + kHarbourLine);
}

TEST_F(TarnicTest, MarkersInOneColumnStopAfterTheLatitudes) {
    OpenChart("Harbour");
    PlaceMarker(1, 150, 100);
    PlaceMarker(2, 150, 300);
    CalibrateWorkedExample();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, "Floating point division by zero"));
    // The typed coordinates and the latitudes are done; the longitudes and the view are not.
    EXPECT_EQ(frm->Mark1Lat, 3000000);
    EXPECT_EQ(CurrentChart.TLLat, 3030000);
    EXPECT_EQ(CurrentChart.TLLong, 540000);
    EXPECT_EQ(frm->LatTop, 3060000);
    EXPECT_EQ(frm->CalChanged, 0);
}

// The dialog converts all its fields before anything changes: a field that does not convert is
// named, the dialog stays open, and closing it changes nothing.
TEST_F(TarnicTest, TypedCoordinateWithBlanksShowsTheConversionError) {
    OpenAndPlaceMarkers();
    bool openAfterApply = false;
    modalActions.push_back([&](widgets::TForm& form) {
        auto* cal = dynamic_cast<TCalFrm*>(&form);
        ASSERT_NE(cal, nullptr);
        TypeInto(cal->CTLat, "04900000n");
        // Two places of the minutes blanked with the Backspace key.
        cal->CBLat->setFocus();
        cal->CBLat->setCursorPosition(9);
        QTest::keyClick(cal->CBLat, Qt::Key_Backspace);
        QTest::keyClick(cal->CBLat, Qt::Key_Backspace);
        EXPECT_EQ(cal->CBLat->EditText(),
                  "047\xB0"
                  "00.__0 N");
        cal->Button1->Click();
        openAfterApply = cal->Modal() && cal->ModalResult() == widgets::mrNone;
    });
    frm->MCal->Click();
    EXPECT_TRUE(openAfterApply);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text,
              "Marker 2 latitude: '047\xB0"
              "00.__0 N' is not complete.");
    EXPECT_EQ(dialogs[0].Caption, "Calibrate");
    EXPECT_EQ(calibrator::CalFrm->Applied, 0);
    // Marker 1's latitude, typed before the failing field, is not taken either.
    EXPECT_EQ(frm->Mark1Lat, 3060000);
    EXPECT_EQ(frm->Mark2Lat, 2820000);
    EXPECT_EQ(frm->LatTop, 3060000);
    EXPECT_EQ(frm->CalChanged, 0);
}

// "Apply" with positions that cannot calibrate the chart: the message names what is wrong, the
// dialog stays open, and closing it changes nothing.
struct CalibrateRefusalCase {
    const char* name;
    const char* m1Lat;
    const char* m1Long;
    const char* m2Lat;
    const char* m2Long;
    const char* message;
};
class CalibrateRefusal : public TarnicFixture,
                         public ::testing::WithParamInterface<CalibrateRefusalCase> {};

TEST_P(CalibrateRefusal, KeepsTheDialogOpenAndChangesNothing) {
    WriteRegister(kHarbourLine);
    CreateForms();
    OpenChart("Harbour");
    PlaceMarker(1, 150, 100);
    PlaceMarker(2, 450, 300);
    const CalibrateRefusalCase& c = GetParam();
    bool openAfterApply = false;
    modalActions.push_back([&](widgets::TForm& form) {
        CalibrateWith(c.m1Lat, c.m1Long, c.m2Lat, c.m2Long)(form);
        openAfterApply = form.Modal() && form.ModalResult() == widgets::mrNone;
    });
    frm->MCal->Click();
    EXPECT_TRUE(openAfterApply);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, c.message)) << dialogs[0].Text;
    EXPECT_EQ(dialogs[0].Caption, "Calibrate");
    EXPECT_EQ(calibrator::CalFrm->Applied, 0);
    EXPECT_EQ(frm->Mark1Lat, 3060000);
    EXPECT_EQ(frm->Mark2Long, 720000);
    EXPECT_EQ(CurrentChart.TLLat, 3060000);
    EXPECT_EQ(frm->LatTop, 3060000);
    EXPECT_EQ(frm->CalChanged, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CalibrateRefusal,
    ::testing::Values(
        CalibrateRefusalCase{"Latitude91", "09100000n", "01000000e", "04900000n", "01100000e",
                             "Marker 1 latitude: a latitude is at most 90"},
        CalibrateRefusalCase{"Longitude181", "05000000n", "01000000e", "04900000n", "18100000w",
                             "Marker 2 longitude: a longitude is at most 180"},
        CalibrateRefusalCase{"Minutes60", "05000000n", "01060000e", "04900000n", "01100000e",
                             "Marker 1 longitude: minutes must be under 60"},
        CalibrateRefusalCase{"LongitudeLetterForLatitude", "05000000e", "01000000e", "04900000n",
                             "01100000e", "Marker 1 latitude: the hemisphere must be N or S"},
        CalibrateRefusalCase{"SamePosition", "05000000n", "01000000e", "05000000n", "01000000e",
                             "were given the same position"},
        CalibrateRefusalCase{"SameLatitude", "05000000n", "01000000e", "05000000n", "01100000e",
                             "same latitude: the chart would have no height"},
        CalibrateRefusalCase{"SameLongitude", "05000000n", "01000000e", "04900000n", "01000000e",
                             "same longitude: the chart would have no width"}),
    [](const ::testing::TestParamInfo<CalibrateRefusalCase>& i) {
        return std::string(i.param.name);
    });

// A "Calibrate" dialog closed by the window manager after coordinates were typed is a Cancel,
// though the last showing ended with "Apply".
TEST_F(TarnicTest, CalibrateClosedByTheWindowManagerIsACancel) {
    OpenAndPlaceMarkers();
    CalibrateWorkedExample();
    ASSERT_EQ(calibrator::CalFrm->Applied, 1);
    frm->Save->Click();
    ASSERT_EQ(frm->CalChanged, 0);
    const std::string saved = ReadFile(RegisterFile());
    int16_t appliedAtShow = -1;
    modalActions.push_back([&](widgets::TForm& form) {
        auto* cal = dynamic_cast<TCalFrm*>(&form);
        ASSERT_NE(cal, nullptr);
        appliedAtShow = cal->Applied;
        TypeInto(cal->CTLat, "06000000n");
        form.close();  // the window manager's close, not a button
    });
    frm->MCal->Click();
    EXPECT_EQ(appliedAtShow, 0);
    EXPECT_EQ(calibrator::CalFrm->Applied, 0);
    EXPECT_EQ(frm->Mark1Lat, 3000000);
    EXPECT_EQ(frm->LatTop, 3030000);
    EXPECT_EQ(CurrentChart.TLLat, 3030000);
    EXPECT_EQ(frm->CalChanged, 0);
    EXPECT_EQ(ReadFile(RegisterFile()), saved);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(TarnicTest, FailedRegisterWriteShowsUnableToWrite) {
    OpenAndPlaceMarkers();
    navcore::ChartRegFileName = home + "NO_SUCH_DIR/KELCHART.DIR";
    frm->Save->Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, "Unable to write to " + navcore::ChartRegFileName));
    EXPECT_EQ(frm->CalChanged, 0);
}

// A written calibration is saved; one whose write failed is still unsaved.
TEST_F(TarnicTest, FailedWriteAfterCalibrateLeavesTheCalibrationUnsaved) {
    OpenAndPlaceMarkers();
    CalibrateWorkedExample();
    ASSERT_EQ(frm->CalChanged, 1);
    const std::string registered = navcore::ChartRegFileName;
    navcore::ChartRegFileName = home + "NO_SUCH_DIR/KELCHART.DIR";
    frm->Save->Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, "Unable to write to " + navcore::ChartRegFileName));
    EXPECT_EQ(frm->CalChanged, 1);
    navcore::ChartRegFileName = registered;
    frm->Save->Click();
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(frm->CalChanged, 0);
}

// "Save" of a calibration whose corners no plotter could use: refused as "Install Chart" refuses
// such an entry, nothing written, the calibration still unsaved.
struct SaveRefusalCase {
    const char* name;
    int32_t x1, y1, x2, y2;  // the markers' pixels on the 600 x 400 chart
    const char* m1Lat;
    const char* m1Long;
    const char* m2Lat;
    const char* m2Long;
    const char* message;
};
void PrintTo(const SaveRefusalCase& c, std::ostream* os) {
    *os << c.name;
}
class SaveRefusal : public TarnicFixture, public ::testing::WithParamInterface<SaveRefusalCase> {};

TEST_P(SaveRefusal, NothingIsWritten) {
    WriteRegister(kHarbourLine);
    CreateForms();
    const SaveRefusalCase& c = GetParam();
    OpenChart("Harbour");
    PlaceMarker(1, c.x1, c.y1);
    PlaceMarker(2, c.x2, c.y2);
    modalActions.push_back(CalibrateWith(c.m1Lat, c.m1Long, c.m2Lat, c.m2Long));
    frm->MCal->Click();
    ASSERT_TRUE(dialogs.empty()) << "Calibrate takes these positions: " << dialogs[0].Text;
    ASSERT_EQ(frm->CalChanged, 1);
    frm->Save->Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, c.message)) << dialogs[0].Text;
    EXPECT_TRUE(Contains(dialogs[0].Text, "Nothing was saved.")) << dialogs[0].Text;
    EXPECT_EQ(dialogs[0].Caption, "Save");
    EXPECT_EQ(ReadFile(RegisterFile()), std::string("[RegisterdCharts]\r\n") + kHarbourLine);
    EXPECT_EQ(frm->CalChanged, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, SaveRefusal,
    ::testing::Values(
        // Half a degree beyond each marker: 89°45' N and 88°45' N give 90°15' N at the top.
        SaveRefusalCase{"BeyondTheNorthPole", 150, 100, 450, 300, "08945000n", "01000000e",
                        "08845000n", "01100000e", "Upper-left latitude: a latitude is at most 90"},
        SaveRefusalCase{"BeyondTheSouthPole", 150, 100, 450, 300, "08845000s", "01000000e",
                        "08945000s", "01100000e", "Lower-right latitude: a latitude is at most 90"},
        // 179°00' E and 179°45' E: the right edge at 180°07.500' E.
        SaveRefusalCase{"EastBeyondTheDateLine", 150, 100, 450, 300, "05000000n", "17900000e",
                        "04900000n", "17945000e",
                        "Lower-right longitude: a longitude is at most 180"},
        SaveRefusalCase{"WestBeyondTheDateLine", 150, 100, 450, 300, "05000000n", "17945000w",
                        "04900000n", "17900000w",
                        "Upper-left longitude: a longitude is at most 180"},
        // Markers 20 rows apart, 30° apart: the top at 315° N, which a coordinate text would
        // keep as 59° N.
        SaveRefusalCase{"FarBeyondThePole", 150, 190, 450, 210, "03000000n", "01000000e",
                        "00000000n", "01100000e", "Upper-left latitude: a latitude is at most 90"}),
    [](const ::testing::TestParamInfo<SaveRefusalCase>& i) { return std::string(i.param.name); });

// "Save" without "Calibrate" from an entry of no height: the markers take its corners, so the
// corners are again of no height; refused like the same entry in "Install Chart".
TEST_F(TarnicFixture, SaveOfAChartOfNoHeightIsRefused) {
    const std::string flat = "Flat=HARBOUR.BMP;25000;05000000N;00900000E;05000000N;01200000E;\r\n";
    WriteRegister(flat);
    CreateForms();
    OpenChart("Flat");
    PlaceMarker(1, 150, 100);
    PlaceMarker(2, 450, 300);
    frm->Save->Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text,
              "The upper-left corner must lie north of the lower-right one. Nothing was saved.");
    EXPECT_EQ(ReadFile(RegisterFile()), "[RegisterdCharts]\r\n" + flat);
}

TEST_F(TarnicTest, BitmapThatIsNotABmpShowsAnErrorAndKeepsTheView) {
    WriteRegister(std::string(kHarbourLine) +
                  "Broken=BROKEN.BMP;5000;05000000N;00000000E;04900000N;00100000E;\r\n");
    WriteFile(home + "CHARTS/BROKEN.BMP", "this is no bitmap at all");
    OpenChart("Harbour");
    OpenChart("Broken");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, "Bitmap image is not valid"));
    // The caption names the chart that is still shown.
    EXPECT_EQ(frm->Caption(), "Tarnic : Harbour");
    EXPECT_EQ(frm->NormWidth, 600);
    EXPECT_EQ(frm->LatTop, 3060000);
    EXPECT_EQ(frm->Img->Picture().Width(), 600);
}

// An entry that went bad after the list was shown (the register was changed beside the tool):
// the error names the chart and the field, and nothing of the entry is taken.
TEST_F(TarnicTest, LoadChartWithBadLineShowsTheErrorAndStaysOpen) {
    WriteRegister(std::string(kHarbourLine) +
                  "Bad=BAD.BMP;1000;05000000N;00000000E;04900000N;00100000E;\r\n");
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"Bad=BAD.BMP;12x5;05000000N;;;;\r\n",
         "The chart 'Bad' cannot be read: its scale '12x5' is not a valid integer value."},
        {"Bad=BAD.BMP;1000;05000000N;00000000E;04900000N;0010000XE;\r\n",
         "The chart 'Bad' cannot be read: its lower-right longitude '0000X' is not a valid "
         "integer value."},
        {"", "The chart 'Bad' is no longer in the chart register "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        dialogs.clear();
        bool openAfterError = false;
        modalActions.push_back([&](widgets::TForm& form) {
            auto* dlg = dynamic_cast<calibrator::TLoadChartDlg*>(&form);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->ChartList->Items(), (std::vector<std::string>{"Bad", "Harbour"}));
            WriteRegister(std::string(kHarbourLine) + c.line);
            QListWidgetItem* item = dlg->ChartList->item(0);
            dlg->ChartList->doItemsLayout();
            QTest::mouseClick(dlg->ChartList->viewport(), Qt::LeftButton, {},
                              dlg->ChartList->visualItemRect(item).center());
            openAfterError = dlg->ModalResult() == widgets::mrNone;
            form.Close();
        });
        frm->Openmap1->Click();
        EXPECT_TRUE(openAfterError);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_TRUE(Contains(dialogs[0].Text, c.message)) << dialogs[0].Text;
        EXPECT_EQ(CurrentChart.Valid, 0);
        EXPECT_EQ(CurrentChart.FileName.str(), "") << "nothing of a bad entry is taken";
        EXPECT_EQ(frm->NormWidth, 0);
        WriteRegister(std::string(kHarbourLine) +
                      "Bad=BAD.BMP;1000;05000000N;00000000E;04900000N;00100000E;\r\n");
    }
}

// A bitmap name with a NUL would open the file its first part names: it names no file.
TEST_F(TarnicTest, ABitmapNameWithAControlCharacterNamesNoFile) {
    const std::string harbour = calibrator::ChartFilePath("Harbour", "HARBOUR.BMP");
    EXPECT_TRUE(Contains(harbour, "HARBOUR.BMP")) << harbour;
    const struct {
        std::string file;
        const char* message;
    } cases[] = {{std::string("HARBOUR.BMP\0.TXT", 16),
                  "The bitmap file name 'HARBOUR.BMP .TXT' of Harbour holds a control character"},
                 {"HARBOUR.BMP\n",
                  "The bitmap file name 'HARBOUR.BMP ' of Harbour holds a "
                  "control character"}};
    for (const auto& c : cases) {
        try {
            const std::string path = calibrator::ChartFilePath("Harbour", c.file);
            ADD_FAILURE() << "opens " << path;
        } catch (const widgets::EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The list offers what can be opened: the entries that the start-up box reported as left out
// (no fields, a value cut at 255 characters, a NUL in the name, a name too long to find its
// line) are not offered, and every entry offered opens, one whose name is longer than the 40
// characters that the caption shows included.
TEST_F(TarnicTest, LoadChartOffersOnlyTheEntriesThatCanBeOpened) {
    const std::string corners = ";05100000N;00900000E;04700000N;01200000E;\r\n";
    const std::string long41 = "Passage chart of the approaches, west end";
    ASSERT_EQ(long41.size(), 41u);
    WriteRegister(std::string(kHarbourLine) + "NoFields=HARBOUR.BMP\r\n" +
                  "TooLong=" + std::string(250, 'A') + ".BMP;25000" + corners +
                  std::string("Nul\0Name=HARBOUR.BMP;25000", 26) + corners + std::string(300, 'K') +
                  "=HARBOUR.BMP;25000" + corners + "Other=HARBOUR.BMP;50000" + corners + long41 +
                  "=HARBOUR.BMP;10000" + corners);
    DestroyForms();
    dialogs.clear();
    CreateForms();
    ASSERT_EQ(dialogs.size(), 1u) << "the start-up box";
    EXPECT_TRUE(Contains(dialogs[0].Text, "NoFields")) << dialogs[0].Text;
    EXPECT_TRUE(Contains(dialogs[0].Text, "TooLong")) << dialogs[0].Text;
    EXPECT_TRUE(Contains(dialogs[0].Text, "Nul Name")) << dialogs[0].Text;
    EXPECT_TRUE(Contains(dialogs[0].Text, "longer than 127 characters")) << dialogs[0].Text;
    dialogs.clear();
    std::vector<std::string> listed;
    modalActions.push_back([&](widgets::TForm& form) {
        auto* dlg = dynamic_cast<calibrator::TLoadChartDlg*>(&form);
        ASSERT_NE(dlg, nullptr);
        listed = dlg->ChartList->Items();
        form.Close();
    });
    frm->Openmap1->Click();
    EXPECT_EQ(listed, (std::vector<std::string>{"Harbour", "Other", long41}));
    for (const std::string& name : listed) {
        OpenChart(name);
        EXPECT_EQ(frm->Caption(), "Tarnic : " + name.substr(0, 40));
    }
    EXPECT_EQ(CurrentChart.Scale, 10000);
    EXPECT_TRUE(dialogs.empty()) << dialogs.front().Text;
}

TEST_F(TarnicTest, LoadChartArrowKeyReadsTheEntryAtOnce) {
    WriteRegister(std::string(kHarbourLine) +
                  "Alpha=ALPHA.BMP;1000;05000000N;00000000E;04900000N;00100000E;\r\n");
    modalActions.push_back([](widgets::TForm& form) {
        auto* dlg = dynamic_cast<calibrator::TLoadChartDlg*>(&form);
        ASSERT_NE(dlg, nullptr);
        dlg->ChartList->setFocus();
        QTest::keyClick(dlg->ChartList, Qt::Key_Down);
        // The choice closes the dialog (its modal result is set).
        EXPECT_NE(dlg->ModalResult(), widgets::mrNone);
        if (dlg->ModalResult() == widgets::mrNone) form.Close();
    });
    calibrator::LoadChartDlg->ShowModal();
    EXPECT_EQ(CurrentChart.Name.str(), "Alpha");
    EXPECT_EQ(CurrentChart.Scale, 1000);
}

TEST_F(TarnicTest, EditMapBeforeAnyChartShowsEmptyFields) {
    modalActions.push_back([](widgets::TForm& f) { f.Close(); });  // Load Chart: no choice
    modalActions.push_back([](widgets::TForm& form) {
        auto* d = dynamic_cast<TChtInst*>(&form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->CName->Text(), "");
        EXPECT_EQ(d->CFile->Text(), "");
        EXPECT_EQ(d->CTLat->Text(), "00000000N");
        EXPECT_EQ(d->CTLong->Text(), "00000000E");
        EXPECT_EQ(d->CBLat->Text(), "00000000N");
        EXPECT_EQ(d->CBLong->Text(), "00000000E");
        EXPECT_EQ(d->CScale->Text(), "0");
        d->Cancel->Click();
    });
    frm->EditMap1->Click();
    EXPECT_EQ(modalShowings, 2);
}

TEST_F(TarnicTest, EditMapAfterCalibrateSavesTheCalibrationWithTheEntrysNameFileScale) {
    OpenAndPlaceMarkers();
    CalibrateWorkedExample();
    modalActions.push_back([](widgets::TForm& f) { f.Close(); });
    modalActions.push_back([](widgets::TForm& form) {
        auto* d = dynamic_cast<TChtInst*>(&form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->CName->Text(), "Harbour");
        EXPECT_EQ(d->CFile->Text(), "HARBOUR.BMP");
        EXPECT_EQ(d->CScale->Text(), "25000");
        EXPECT_EQ(d->CTLat->EditText(),
                  "050\xB0"
                  "30.000 N");
        EXPECT_EQ(d->CBLong->Text(), "01130000E");
        d->Save->Click();
    });
    frm->EditMap2->Click();
    EXPECT_EQ(ReadFile(RegisterFile()),
              "[RegisterdCharts]\r\n"
              "Harbour=HARBOUR.BMP;25000;05030000N;00930000E;04830000N;01130000E;\r\n");
}

// The name field's limit of 30 characters holds for typing: a longer registered name, filled in
// by "Edit Map", stays whole, so "Delete" removes that entry and not one of a cut name.
TEST_F(TarnicTest, EditMapKeepsANameLongerThanTheFieldsLimit) {
    const std::string longName = "Harbour approaches, eastern part";  // 32 characters
    WriteRegister(std::string(kHarbourLine) + longName +
                  "=EAST.BMP;5000;05000000N;00000000E;04900000N;00100000E;\r\n");
    modalActions.push_back(ChooseChart(longName));
    modalActions.push_back([&](widgets::TForm& form) {
        auto* d = dynamic_cast<TChtInst*>(&form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->CName->Text(), longName);
        // Typing adds nothing while the text is at or beyond the limit.
        d->CName->setFocus();
        d->CName->setCursorPosition(0);
        QTest::keyClick(d->CName, Qt::Key_X);
        EXPECT_EQ(d->CName->Text(), longName);
        d->DelMap->Click();
    });
    frm->EditMap1->Click();
    EXPECT_EQ(ReadFile(RegisterFile()), std::string("[RegisterdCharts]\r\n") + kHarbourLine);
}

TEST_F(TarnicTest, InstallChartWritesTheFieldsAsTheyStand) {
    std::remove(RegisterFile().c_str());
    frm->NewMap1->Click();
    TChtInst* d = calibrator::ChtInst;
    EXPECT_TRUE(d->Visible());
    EXPECT_FALSE(d->Modal());
    QTest::keyClicks(d->CName, "Harbour");
    // The initial lower-right corner (0 deg E) lies east of nothing: typed to 21 deg E.
    TypeInto(d->CBLong, "02100000e");
    // A double click on the bitmap puts only its name into the file field.
    d->Files->SetItemIndex(0);
    d->FilesDblClick(d->Files);
    EXPECT_EQ(d->CFile->Text(), "HARBOUR.BMP");
    d->Save->Click();
    EXPECT_FALSE(d->Visible());
    EXPECT_EQ(ReadFile(RegisterFile()),
              "[RegisterdCharts]\r\n"
              "Harbour=HARBOUR.BMP;200000;05000000N;02000000E;00000000N;02100000E;\r\n");
    // The scale typed as 5000 in the eight-place field is written as 5000.
    frm->NewMap1->Click();
    d->CScale->setFocus();
    d->CScale->selectAll();
    QTest::keyClicks(d->CScale, "5000");
    EXPECT_EQ(d->CScale->EditText(), "5000____");
    d->Save->Click();
    EXPECT_TRUE(Contains(ReadFile(RegisterFile()),
                         "Harbour=HARBOUR.BMP;5000;05000000N;02000000E;00000000N;02100000E;\r\n"));
}

// An entry the register could not be read back from is refused with a message; nothing written.
struct RefusalCase {
    const char* name;
    std::function<void(TChtInst&)> spoil;
    const char* message;
};
class InstallChartRefusal : public TarnicFixture,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(InstallChartRefusal, NothingIsWritten) {
    WriteRegister(kHarbourLine);
    CreateForms();
    TChtInst& d = *calibrator::ChtInst;
    // A usable entry, then the one field spoilt.
    d.CName->SetText("Harbour");
    d.CFile->SetText("HARBOUR.BMP");
    d.CBLong->SetText("02100000E");
    GetParam().spoil(d);
    frm->NewMap1->Click();
    d.Save->Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, GetParam().message)) << dialogs[0].Text;
    EXPECT_TRUE(d.Visible());  // the dialog stays open
    EXPECT_EQ(ReadFile(RegisterFile()), std::string("[RegisterdCharts]\r\n") + kHarbourLine);
    d.Cancel->Click();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, InstallChartRefusal,
    ::testing::Values(
        RefusalCase{"EmptyName", [](TChtInst& d) { d.CName->SetText(""); }, "name is missing"},
        RefusalCase{"BlankName", [](TChtInst& d) { d.CName->SetText("   "); }, "name is missing"},
        RefusalCase{"EmptyScale", [](TChtInst& d) { d.CScale->SetText(""); }, "scale is missing"},
        RefusalCase{"BlankInScale", [](TChtInst& d) { d.CScale->SetText("20 000"); },
                    "'20 000' is not a number"},
        RefusalCase{"BlankInCoordinate", [](TChtInst& d) { d.CTLong->SetText("020 0000E"); },
                    "upper-left longitude is incomplete"},
        RefusalCase{"NoHemisphere", [](TChtInst& d) { d.CBLat->SetText("00000000"); },
                    "lower-right latitude is incomplete"},
        // Names that the register cannot keep as keys: each with its own message, not a
        // failed write.
        RefusalCase{"NameHoldsEquals", [](TChtInst& d) { d.CName->SetText("Harbour=East"); },
                    "name 'Harbour=East' holds \"=\""},
        RefusalCase{"NameBeginsWithSemicolon", [](TChtInst& d) { d.CName->SetText(";Harbour"); },
                    "begins with \";\""},
        RefusalCase{"NameBeginsWithSemicolonAfterBlanks",
                    [](TChtInst& d) { d.CName->SetText("  ;Harbour"); }, "begins with \";\""},
        RefusalCase{"NameBeginsWithBracket", [](TChtInst& d) { d.CName->SetText("[Harbour]"); },
                    "begins with \"[\""},
        RefusalCase{"NameHoldsATab", [](TChtInst& d) { d.CName->SetText("Har\tbour"); },
                    "name 'Har bour' holds a control character"},
        RefusalCase{"FileHoldsAnEscape", [](TChtInst& d) { d.CFile->SetText("\x1B[2J.BMP"); },
                    "file name ' [2J.BMP' holds a control character"},
        // Entries that the plotter could not use.
        RefusalCase{"EmptyFile", [](TChtInst& d) { d.CFile->SetText(""); },
                    "bitmap file is missing"},
        RefusalCase{"BlankFile", [](TChtInst& d) { d.CFile->SetText("   "); },
                    "bitmap file is missing"},
        RefusalCase{"ScaleZero", [](TChtInst& d) { d.CScale->SetText("0"); },
                    "scale '0' must be 1 or more"},
        RefusalCase{"Latitude99", [](TChtInst& d) { d.CTLat->SetText("09900000N"); },
                    "Upper-left latitude: a latitude is at most 90"},
        RefusalCase{"Latitude90AndABit", [](TChtInst& d) { d.CTLat->SetText("09000001N"); },
                    "Upper-left latitude: a latitude is at most 90"},
        RefusalCase{"Longitude181", [](TChtInst& d) { d.CBLong->SetText("18100000E"); },
                    "Lower-right longitude: a longitude is at most 180"},
        RefusalCase{"Minutes60", [](TChtInst& d) { d.CBLat->SetText("00060000N"); },
                    "Lower-right latitude: minutes must be under 60"},
        RefusalCase{"LatitudeHemisphereLetter", [](TChtInst& d) { d.CTLong->SetText("02000000N"); },
                    "Upper-left longitude: the hemisphere must be E or W"},
        RefusalCase{"SameLatitudes", [](TChtInst& d) { d.CBLat->SetText("05000000N"); },
                    "upper-left corner must lie north of the lower-right one"},
        RefusalCase{"UpperLeftSouthOfLowerRight",
                    [](TChtInst& d) {
                        d.CTLat->SetText("00000000N");
                        d.CBLat->SetText("00100000N");
                    },
                    "upper-left corner must lie north of the lower-right one"},
        RefusalCase{"InitialLongitudes", [](TChtInst& d) { d.CBLong->SetText("00000000E"); },
                    "upper-left corner must lie west of the lower-right one"},
        RefusalCase{"WestAcrossGreenwich",
                    [](TChtInst& d) {
                        d.CTLong->SetText("00100000E");
                        d.CBLong->SetText("00100000W");
                    },
                    "upper-left corner must lie west of the lower-right one"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST_F(TarnicTest, DeleteRemovesTheNamedEntryWithoutAQuestion) {
    WriteRegister(std::string(kHarbourLine) +
                  "Other=OTHER.BMP;50000;05000000N;00100000W;04900000N;00000000E;\r\n");
    frm->NewMap1->Click();
    calibrator::ChtInst->CName->SetText("Harbour");
    calibrator::ChtInst->DelMap->Click();
    EXPECT_FALSE(calibrator::ChtInst->Visible());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(ReadFile(RegisterFile()),
              "[RegisterdCharts]\r\n"
              "Other=OTHER.BMP;50000;05000000N;00100000W;04900000N;00000000E;\r\n");
    // A name that is not registered changes nothing.
    frm->NewMap1->Click();
    calibrator::ChtInst->CName->SetText("Nowhere");
    calibrator::ChtInst->DelMap->Click();
    EXPECT_TRUE(Contains(ReadFile(RegisterFile()), "Other=OTHER.BMP"));
}

// "Delete" whose register write fails says so, keeps the dialog open and leaves the entry.
TEST_F(TarnicTest, DeleteThatCannotWriteTheRegisterSaysSoAndStaysOpen) {
    frm->NewMap1->Click();
    calibrator::ChtInst->CName->SetText("Harbour");
    platform::SetProfileWriteFault(platform::ProfileWriteStep::Rename);
    calibrator::ChtInst->DelMap->Click();
    platform::SetProfileWriteFault(std::nullopt);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, "Unable to write to " + RegisterFile()))
        << dialogs[0].Text;
    EXPECT_TRUE(calibrator::ChtInst->Visible());
    EXPECT_EQ(ReadFile(RegisterFile()), std::string("[RegisterdCharts]\r\n") + kHarbourLine);
    // A name that the register cannot hold is not registered: nothing to delete, no write.
    dialogs.clear();
    calibrator::ChtInst->CName->SetText("Harbour=x");
    platform::SetProfileWriteFault(platform::ProfileWriteStep::Rename);
    calibrator::ChtInst->DelMap->Click();
    platform::SetProfileWriteFault(std::nullopt);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(calibrator::ChtInst->Visible());
    EXPECT_EQ(ReadFile(RegisterFile()), std::string("[RegisterdCharts]\r\n") + kHarbourLine);
}

// The file list of "Install Chart" is read at every showing, modeless or modal.
TEST_F(TarnicTest, InstallChartListsBitmapsCopiedInWhileTheToolRuns) {
    WriteFile(home + "CHARTS/LATER.BMP", Bmp8(10, 10));
    frm->NewMap1->Click();
    EXPECT_EQ(calibrator::ChtInst->Files->Items(),
              (std::vector<std::string>{"HARBOUR.BMP", "LATER.BMP"}));
    calibrator::ChtInst->Cancel->Click();
    WriteFile(home + "CHARTS/ANCHOR.BMP", Bmp8(10, 10));
    std::remove((home + "CHARTS/LATER.BMP").c_str());
    std::vector<std::string> listed;
    modalActions.push_back([](widgets::TForm& f) { f.Close(); });  // Load Chart: no choice
    modalActions.push_back([&](widgets::TForm& form) {
        auto* d = dynamic_cast<TChtInst*>(&form);
        ASSERT_NE(d, nullptr);
        listed = d->Files->Items();
        d->Cancel->Click();
    });
    frm->EditMap1->Click();
    EXPECT_EQ(listed, (std::vector<std::string>{"ANCHOR.BMP", "HARBOUR.BMP"}));
}

TEST_F(TarnicTest, MarkerPlacementAndPressReadouts) {
    OpenChart("Harbour");
    frm->Mark1Click(nullptr);
    frm->Mark2Click(nullptr);      // a later choice replaces the pending one
    frm->UtilDblClick(frm->Util);  // pan mode places a pending marker as well
    frm->UtilMouseDown(frm->Util, widgets::mbLeft, widgets::ssLeft, 123, 45);
    EXPECT_EQ(frm->MarkMode, 0);
    EXPECT_TRUE(frm->MMark2->Visible());
    EXPECT_FALSE(frm->MMark1->Visible());
    EXPECT_EQ(frm->Mark2X, 123);
    EXPECT_EQ(frm->Mark2Y, 45);
    EXPECT_EQ(frm->MMark2->Left(), 113);
    EXPECT_EQ(frm->MMark2->Top(), 35);
    EXPECT_EQ(frm->P1->Caption(), "123");
    EXPECT_EQ(frm->P2->Caption(), "45");
    // The next press places nothing.
    frm->UtilMouseDown(frm->Util, widgets::mbLeft, widgets::ssLeft, 5, 6);
    EXPECT_EQ(frm->Mark2X, 123);
    EXPECT_EQ(frm->P1->Caption(), "5");
}

TEST_F(TarnicTest, MarkerPlacedByARealMouseClick) {
    OpenChart("Harbour");
    frm->Show();
    frm->Mark1->Click();
    QTest::mouseClick(frm->Util, Qt::LeftButton, {}, QPoint(77, 66));
    EXPECT_TRUE(frm->MMark1->Visible());
    EXPECT_EQ(frm->Mark1X, 77);
    EXPECT_EQ(frm->Mark1Y, 66);
    EXPECT_EQ(frm->P1->Caption(), "77");
    frm->Hide();
}

TEST_F(TarnicTest, NudgeButtonsMoveAVisibleMarkerOnly) {
    OpenChart("Harbour");
    frm->SpeedButton4->Click();  // marker 1 hidden: nothing
    EXPECT_EQ(frm->Mark1X, 0);
    EXPECT_EQ(frm->MMark1->Left(), -10);
    PlaceMarker(1, 0, 0);
    PlaceMarker(2, 599, 399);
    const std::string p1 = frm->P1->Caption();
    struct Step {
        widgets::TSpeedButton* button;
        int16_t x1, y1, x2, y2;
    } steps[] = {
        {frm->SpeedButton1, 0, -1, 599, 399}, {frm->SpeedButton2, 0, 0, 599, 399},
        {frm->SpeedButton3, -1, 0, 599, 399}, {frm->SpeedButton4, 0, 0, 599, 399},
        {frm->SpeedButton9, 0, 0, 599, 398},  {frm->SpeedButton10, 0, 0, 599, 399},
        {frm->SpeedButton12, 0, 0, 600, 399}, {frm->SpeedButton11, 0, 0, 599, 399},
    };
    for (const Step& s : steps) {
        s.button->Click();
        EXPECT_EQ(frm->Mark1X, s.x1);
        EXPECT_EQ(frm->Mark1Y, s.y1);
        EXPECT_EQ(frm->Mark2X, s.x2);
        EXPECT_EQ(frm->Mark2Y, s.y2);
        EXPECT_EQ(frm->MMark1->Left(), s.x1 - 10);
        EXPECT_EQ(frm->MMark1->Top(), s.y1 - 10);
        EXPECT_EQ(frm->MMark2->Left(), s.x2 - 10);
        EXPECT_EQ(frm->MMark2->Top(), s.y2 - 10);
    }
    // Beyond the image's edge is allowed; nothing else changes.
    frm->SpeedButton3->Click();
    EXPECT_EQ(frm->Mark1X, -1);
    EXPECT_EQ(frm->P1->Caption(), p1);
    EXPECT_EQ(frm->CalChanged, 0);
}

TEST_F(TarnicTest, ZoomSizes) {
    // Zoom Out from the empty 25 x 25 image: 16, 10, 6, 4, 2, 1, 0.
    const int32_t out[] = {16, 10, 6, 4, 2, 1, 0};
    for (int32_t side : out) {
        frm->ZoomOut1->Click();
        frm->UtilMouseMove(frm->Util, 0, 0, 0);  // read-outs without a division error
        EXPECT_EQ(frm->Img->Width(), side);
        EXPECT_EQ(frm->Img->Height(), side);
        EXPECT_EQ(frm->Map->Width(), side);
        EXPECT_EQ(frm->Util->Width(), side);
    }
    EXPECT_TRUE(dialogs.empty());

    WriteFile(home + "CHARTS/SMALL.BMP", Bmp8(400, 300));
    WriteRegister("Small=SMALL.BMP;1000;05000000N;00000000E;04900000N;00100000E;\r\n");
    OpenChart("Small");
    frm->ZoomIn1->Click();
    EXPECT_EQ(frm->Img->Width(), 600);
    EXPECT_EQ(frm->Img->Height(), 450);
    EXPECT_TRUE(frm->Img->Stretch());
    frm->ZoomIn1->Click();
    EXPECT_EQ(frm->Img->Width(), 900);
    EXPECT_EQ(frm->Img->Height(), 675);
    frm->ZoomNormal1->Click();
    EXPECT_EQ(frm->Img->Width(), 400);
    EXPECT_EQ(frm->Img->Height(), 300);
    EXPECT_FALSE(frm->Img->Stretch());
    EXPECT_EQ(frm->Map->Left(), 0);
}

TEST_F(TarnicTest, ZoomKeepsTheMarkersOnThePanel) {
    OpenChart("Harbour");
    PlaceMarker(1, 100, 50);
    frm->ZoomIn1->Click();
    EXPECT_EQ(frm->MMark1->Left(), 90);
    EXPECT_EQ(frm->Mark1X, 100);
}

TEST_F(TarnicTest, ZoomInStopsAtSixteenBitSides) {
    frm->Img->SetWidth(21845);  // 32767 after the step
    frm->Img->SetHeight(100);
    frm->ZoomIn1->Click();
    EXPECT_EQ(frm->Img->Width(), 32767);
    EXPECT_EQ(frm->Img->Height(), 150);
    frm->ZoomIn1->Click();  // 49150 would not fit 16 bits: the step is not taken
    EXPECT_EQ(frm->Img->Width(), 32767);
    EXPECT_EQ(frm->Img->Height(), 150);
}

TEST_F(TarnicTest, PanningIsClampedToTheVisibleArea) {
    WriteFile(home + "CHARTS/BIG.BMP", Bmp8(1500, 1000));
    WriteRegister("Big=BIG.BMP;1000;05000000N;00000000E;04900000N;00100000E;\r\n");
    OpenChart("Big");
    frm->UtilDblClick(frm->Util);
    EXPECT_EQ(calibrator::PanMode, 1);
    EXPECT_EQ(frm->Util->Cursor(), widgets::crSize);
    const int32_t usrW = frm->ClientWidth(), usrH = frm->ClientHeight() - frm->InfoList->Height();
    // Drag far to the left and up: the image's right and bottom edges stop at the window's.
    frm->UtilMouseDown(frm->Util, widgets::mbLeft, widgets::ssLeft, 1000, 900);
    EXPECT_EQ(frm->P1->Caption(), "1000");
    frm->UtilMouseMove(frm->Util, widgets::ssLeft, 800, 800);
    EXPECT_EQ(frm->Map->Left(), -200);
    EXPECT_EQ(frm->Map->Top(), -100);
    // The press point follows the mouse: a move to the same paint-box point changes nothing.
    frm->UtilMouseMove(frm->Util, widgets::ssLeft, 1000, 900);
    EXPECT_EQ(frm->Map->Left(), -200);
    frm->UtilMouseMove(frm->Util, widgets::ssLeft, -5000, -5000);
    EXPECT_EQ(frm->Map->Left(), usrW - 1500);
    EXPECT_EQ(frm->Map->Top(), usrH - 1000);
    // And never beyond 0, 0 the other way.
    frm->UtilMouseMove(frm->Util, widgets::ssLeft, 9000, 9000);
    EXPECT_EQ(frm->Map->Left(), 0);
    EXPECT_EQ(frm->Map->Top(), 0);
    // Without the left button held, moves do not pan.
    frm->UtilMouseMove(frm->Util, 0, 100, 100);
    EXPECT_EQ(frm->Map->Left(), 0);
    frm->UtilDblClick(frm->Util);
    EXPECT_EQ(calibrator::PanMode, 0);
    EXPECT_EQ(frm->Util->Cursor(), widgets::crCross);
}

TEST_F(TarnicTest, ImageSmallerThanTheWindowStaysAtTheOrigin) {
    WriteFile(home + "CHARTS/SMALL.BMP", Bmp8(200, 100));
    WriteRegister("Small=SMALL.BMP;1000;05000000N;00000000E;04900000N;00100000E;\r\n");
    OpenChart("Small");
    frm->UtilDblClick(frm->Util);
    frm->UtilMouseDown(frm->Util, widgets::mbLeft, widgets::ssLeft, 50, 50);
    for (int32_t v : {-300, 300, 0}) {
        frm->UtilMouseMove(frm->Util, widgets::ssLeft, v, v);
        EXPECT_EQ(frm->Map->Left(), 0);
        EXPECT_EQ(frm->Map->Top(), 0);
    }
}

TEST_F(TarnicTest, RubberBandInvertsAndRestoresThePicture) {
    OpenChart("Harbour");
    frm->Show();
    QApplication::processEvents();
    const QImage before = frm->Map->grab().toImage();
    frm->UtilMouseDown(frm->Util, widgets::mbLeft, widgets::ssLeft, 10, 10);
    frm->UtilMouseMove(frm->Util, widgets::ssLeft, 60, 40);
    EXPECT_TRUE(calibrator::RectShown);
    const QImage during = frm->Map->grab().toImage();
    const QRgb edgeBefore = before.pixel(10, 20), edgeDuring = during.pixel(10, 20);
    EXPECT_EQ(qRed(edgeDuring), 255 - qRed(edgeBefore));
    EXPECT_EQ(during.pixel(30, 25), before.pixel(30, 25));   // inside: clear brush
    frm->UtilMouseMove(frm->Util, widgets::ssLeft, 80, 50);  // moved: the old band goes
    const QImage moved = frm->Map->grab().toImage();
    EXPECT_NE(during.pixel(30, 39), before.pixel(30, 39));  // the old band's bottom edge
    EXPECT_EQ(moved.pixel(30, 39), before.pixel(30, 39));
    EXPECT_EQ(qRed(moved.pixel(30, 49)), 255 - qRed(before.pixel(30, 49)));
    EXPECT_EQ(frm->P3->Caption().size(), 12u);
    frm->UtilMouseUp(frm->Util, widgets::mbLeft, 0, 80, 50);
    EXPECT_FALSE(calibrator::RectShown);
    EXPECT_FALSE(calibrator::MouseIsDown);
    EXPECT_EQ(frm->P3->Caption(), "");
    EXPECT_EQ(frm->Map->grab().toImage(), before);
    frm->Hide();
}

TEST_F(TarnicTest, MouseMoveShowsThePositionUnderTheMouse) {
    OpenChart("Harbour");
    frm->UtilMouseMove(frm->Util, 0, 0, 0);
    // Column 0 of the 600-pixel image: 9°00.000' E plus 300 / 599 of a unit, rounded up.
    EXPECT_EQ(frm->P3->Caption(), "009\xB0 0.001 E");
    EXPECT_EQ(frm->P4->Caption(), "51\xB0 0.001 N");
}

// MapLong / ScreenLong on an image 601 pixels wide with LongLeft 600000 and LongSpan 60000.
TEST_F(TarnicTest, PixelPositionConversions) {
    frm->Img->SetWidth(601);
    frm->Img->SetHeight(401);
    frm->LongLeft = 600000;
    frm->LongSpan = 60000;
    frm->LatTop = 3000000;
    frm->LatSpan = -60000;
    EXPECT_EQ(frm->MapLong(0), 600000);    // Round(600000.5)
    EXPECT_EQ(frm->MapLong(1), 600100);    // Round(600100.5)
    EXPECT_EQ(frm->MapLong(600), 660000);  // Round(660000.5)
    EXPECT_EQ(frm->MapLong(-1), 599900);
    EXPECT_EQ(frm->ScreenLong(630000), 301);  // (30000 × 601 + 30000) div 60000
    EXPECT_EQ(frm->ScreenLong(600000), 0);
    // Latitude: (−60000 × Y + 200) / 400 from the top edge.
    EXPECT_EQ(frm->MapLat(0), 3000000);
    EXPECT_EQ(frm->MapLat(400), 2940000);
    EXPECT_EQ(frm->MapLat(1), 2999850);
    EXPECT_EQ(frm->ScreenLat(2970000), 201);  // (−30000 × 401 − 30000) div −60000
    // The result is the low 16 bits of the 32-bit value.
    frm->LongSpan = 1;
    EXPECT_EQ(frm->ScreenLong(600000 + 100), static_cast<int16_t>(100 * 601));
}

TEST_F(TarnicTest, CloseQueryAnswers) {
    bool canClose = false;
    frm->FormCloseQuery(frm, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(dialogs.empty());

    OpenAndPlaceMarkers();
    CalibrateWorkedExample();
    ASSERT_EQ(frm->CalChanged, 1);
    const int showings = modalShowings;

    answers.push_back(widgets::mrCancel);
    frm->FormCloseQuery(frm, canClose);
    EXPECT_FALSE(canClose);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Calibration not saved. Save?");
    EXPECT_EQ(dialogs[0].Caption, "Warning");
    EXPECT_EQ(dialogs[0].Type, widgets::mtWarning);
    EXPECT_EQ(dialogs[0].Buttons, widgets::mbYesNoCancel);

    answers.push_back(widgets::mrNo);
    frm->FormCloseQuery(frm, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(modalShowings, showings);
    EXPECT_EQ(ReadFile(RegisterFile()), std::string("[RegisterdCharts]\r\n") + kHarbourLine);

    // Yes: "Edit Map" lets the user write the entry, then the window closes.
    answers.push_back(widgets::mrYes);
    modalActions.push_back([](widgets::TForm& f) { f.Close(); });
    modalActions.push_back([](widgets::TForm& f) {
        auto* d = dynamic_cast<TChtInst*>(&f);
        ASSERT_NE(d, nullptr);
        d->Save->Click();
    });
    frm->FormCloseQuery(frm, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(modalShowings, showings + 2);
    EXPECT_TRUE(Contains(ReadFile(RegisterFile()),
                         "Harbour=HARBOUR.BMP;25000;05030000N;00930000E;04830000N;01130000E;"));
}

// "Save?" answered Yes at closing, and "Install Chart" left without writing the entry: the
// window stays open with the calibration.
struct UnsavedCloseCase {
    const char* name;
    std::function<void(TChtInst&)> leave;
};
void PrintTo(const UnsavedCloseCase& c, std::ostream* os) {
    *os << c.name;
}
class UnsavedClose : public TarnicTest, public ::testing::WithParamInterface<UnsavedCloseCase> {};

TEST_P(UnsavedClose, KeepsTheWindowOpen) {
    OpenAndPlaceMarkers();
    CalibrateWorkedExample();
    ASSERT_EQ(frm->CalChanged, 1);
    frm->Show();
    const int showings = modalShowings;
    answers.push_back(widgets::mrYes);
    modalActions.push_back([](widgets::TForm& f) { f.Close(); });  // "Load Chart": no choice
    modalActions.push_back([this](widgets::TForm& f) {
        auto* d = dynamic_cast<TChtInst*>(&f);
        ASSERT_NE(d, nullptr);
        GetParam().leave(*d);
        // Whatever the dialog left, the user then closes it.
        if (d->Modal() && d->ModalResult() == widgets::mrNone) d->Cancel->Click();
    });
    frm->Close();
    EXPECT_EQ(modalShowings, showings + 2);
    EXPECT_TRUE(frm->Visible());
    EXPECT_EQ(halts, 0);
    EXPECT_EQ(frm->CalChanged, 1);
    EXPECT_FALSE(Contains(ReadFile(RegisterFile()), "05030000N"));
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs[0].Text, "Calibration not saved. Save?");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UnsavedClose,
    ::testing::Values(UnsavedCloseCase{"Cancel", [](TChtInst& d) { d.Cancel->Click(); }},
                      UnsavedCloseCase{"WindowManagerClose", [](TChtInst& d) { d.close(); }},
                      // A refused entry keeps the dialog open; the user gives up.
                      UnsavedCloseCase{"SaveRefused",
                                       [](TChtInst& d) {
                                           d.CScale->SetText("0");
                                           d.Save->Click();
                                       }},
                      UnsavedCloseCase{"SaveFailed",
                                       [](TChtInst& d) {
                                           navcore::ChartRegFileName = "/nonexistent/KELCHART.DIR";
                                           d.Save->Click();
                                       }},
                      UnsavedCloseCase{"Delete", [](TChtInst& d) { d.DelMap->Click(); }}),
    [](const ::testing::TestParamInfo<UnsavedCloseCase>& i) { return std::string(i.param.name); });

TEST_F(TarnicTest, QuitClosesAndHalts) {
    frm->Show();
    frm->Quit1->Click();
    EXPECT_FALSE(frm->Visible());
    EXPECT_EQ(halts, 1);
}

TEST_F(TarnicTest, HelpButtonAsksForContext17000) {
    std::vector<int32_t> contexts;
    widgets::Application->OnHelp = [&](uint16_t cmd, int32_t data, bool& callHelp) {
        if (cmd == widgets::HELP_CONTEXT) contexts.push_back(data);
        callHelp = false;
        return true;
    };
    frm->Button1->Click();
    widgets::Application->OnHelp = nullptr;
    EXPECT_EQ(contexts, std::vector<int32_t>{17000});
    EXPECT_EQ(frm->HelpContext(), 17000);
    EXPECT_EQ(frm->Map->HelpContext(), 17000);
    EXPECT_EQ(frm->Button1->HelpContext(), 17000);
}

TEST_F(TarnicTest, MenusHoldTheCommandsInOrder) {
    std::vector<std::string> captions;
    for (int32_t i = 0; i < frm->PopupMenu1->Items().Count(); ++i)
        captions.push_back(frm->PopupMenu1->Items().Items(i)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Open map", "New Map", "Edit Map", "Quit", "-",
                                                  "Zoom In", "Zoom Out", "Zoom Normal", "-",
                                                  "Marker 1", "Marker 2", "Calibrate", "Save"}));
    EXPECT_EQ(frm->PopupMenu2->Items().Count(), 3);
    EXPECT_EQ(frm->Util->PopupMenu(), frm->PopupMenu1);
    EXPECT_EQ(frm->Map->PopupMenu(), frm->PopupMenu2);
}

// A register entry that cannot be read at start-up is reported once; the tool starts all the same.
TEST_F(TarnicFixture, BadRegisterEntryIsReportedAtStartUp) {
    WriteRegister("Bad=BAD.BMP;oops;05000000N;00000000E;04900000N;00100000E;\r\n");
    CreateForms();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text,
              "These entries of the chart register could not be read and are left out:\n"
              "Bad: 'oops' is not a valid integer value");
    EXPECT_EQ(dialogs[0].Caption, "Warning");
    // The start went on: the help file is set and the chart directory listed.
    EXPECT_EQ(widgets::Application->HelpFile(), home + "KVHELP.HLP");
    EXPECT_EQ(calibrator::ChtInst->Files->Count(), 1);
}

// A register save killed half-way leaves its temporary file: the start removes it, and leaves the
// leftovers of the plotter's saves to the plotter.
TEST_F(TarnicFixture, TheStartRemovesTheLeftoversOfCutRegisterSaves) {
    WriteFile(home + ".KELCHART.DIR.AbC123", "half");
    WriteFile(home + ".KELVANE.INI.AbC123", "the plotter's");
    WriteFile(home + ".KELCHART.DIR.AbC12", "other");
    CreateForms();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(home + ".KELCHART.DIR.AbC123")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(home + ".KELVANE.INI.AbC123")));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(home + ".KELCHART.DIR.AbC12")));
}

// Many bad entries: at most 20 named, then how many more.
TEST_F(TarnicFixture, ManyBadRegisterEntriesAreCappedAtTwenty) {
    std::string lines;
    for (int i = 1; i <= 23; ++i)
        lines += "Bad" + std::to_string(100 + i) + "=B.BMP;x;05000000N;00000000E;04900000N;" +
                 "00100000E;\r\n";
    WriteRegister(lines);
    CreateForms();
    ASSERT_EQ(dialogs.size(), 1u);
    const std::string& text = dialogs[0].Text;
    EXPECT_TRUE(Contains(text, "\nBad101: 'x' is not a valid integer value\n"));
    EXPECT_TRUE(Contains(text, "\nBad120: 'x'"));
    EXPECT_FALSE(Contains(text, "Bad121"));
    EXPECT_EQ(text.substr(text.rfind('\n')), "\n... and 3 more");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
    EXPECT_EQ(navcore::SkippedChartsText({}), "");
}

// An entry whose bitmap is missing: the message names the file with its full path, and the
// caption goes back to what it was.
TEST_F(TarnicFixture, MissingBitmapIsNamedAndTheCaptionRestored) {
    WriteRegister(std::string(kHarbourLine) +
                  "Gone=GONE.BMP;5000;05000000N;00000000E;04900000N;00100000E;\r\n"
                  "Pipe=PIPE.BMP;5000;05000000N;00000000E;04900000N;00100000E;\r\n"
                  "NoFile=;5000;05000000N;00000000E;04900000N;00100000E;\r\n");
    CreateForms();
    const std::string charts =
        QDir(QString::fromStdString(home + "CHARTS")).canonicalPath().toStdString();
    OpenChart("Gone");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, "Cannot open file " + charts + "/GONE.BMP.");
    EXPECT_EQ(frm->Caption(), "Kelvane. [Tarnic]");
    EXPECT_EQ(frm->NormWidth, 0);
    // A FIFO in the bitmap's place would block "Open map" for ever: it is said as a missing file.
    ASSERT_EQ(::mkfifo((home + "CHARTS/PIPE.BMP").c_str(), 0600), 0);
    EXPECT_EQ(kvtest::CheckUnblocked([&] {
                  OpenChart("Pipe");
                  return dialogs.size() == 2 &&
                         dialogs[1].Text == "Cannot open file " + charts + "/PIPE.BMP." &&
                         frm->Caption() == "Kelvane. [Tarnic]";
              }),
              "");
    OpenChart("Harbour");
    OpenChart("NoFile");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].Text, "The chart register names no bitmap file for NoFile.");
    EXPECT_EQ(frm->Caption(), "Tarnic : Harbour");
    EXPECT_EQ(frm->NormWidth, 600);
    // The entry of the chart shown stays current, so that "Save" writes that chart.
    EXPECT_EQ(navcore::CurrentChart.Name, "Harbour");
    EXPECT_EQ(navcore::CurrentChart.FileName, "HARBOUR.BMP");
}

TEST_F(TarnicFixture, MissingChartDirectoryIsReportedAndTheStartGoesOn) {
    WriteFile(home + "KELVANE.INI", "[Program Setup]\r\nChart Dir=.\\NOWHERE\\\r\n");
    CreateForms();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Contains(dialogs[0].Text, "NOWHERE"));
    EXPECT_EQ(calibrator::ChtInst->Files->Count(), 0);
}

// Started on a relative KELVANE_HOME, the tool works where it started: "Open map" lists the
// register and opens each chart under "Chart Dir" by the name the register holds (in any case,
// below it, above it, or from the root), and "Install Chart" lists the chart directory, without
// the working directory moving.
TEST_F(TarnicFixture, ARelativeHomeListsAndOpensEveryChartOfTheRegister) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home + "CHARTS/SUB")));
    WriteFile(home + "CHARTS/SUB/INNER.BMP", Bmp8(200, 100));
    WriteFile(home + "UP.BMP", Bmp8(300, 200));
    std::string rooted = home + "CHARTS/HARBOUR.BMP";
    std::replace(rooted.begin(), rooted.end(), '/', '\\');
    const std::string tail = "5000;05000000N;00000000E;04900000N;00100000E;\r\n";
    WriteRegister(std::string(kHarbourLine) + "Lower=harbour.bmp;" + tail + "Sub=sub\\Inner.bmp;" +
                  tail + "Up=..\\UP.BMP;" + tail + "Rooted=" + rooted + ";" + tail);
    const QDir homeDir(QString::fromStdString(home));
    const std::string parent = QFileInfo(homeDir.absolutePath()).path().toStdString();
    const std::string relative = homeDir.dirName().toStdString();
    ASSERT_EQ(chdir(parent.c_str()), 0);
    setenv("KELVANE_HOME", relative.c_str(), 1);
    CreateForms();
    ASSERT_TRUE(dialogs.empty()) << dialogs[0].Text;
    EXPECT_EQ(calibrator::ChtInst->Files->Items(), std::vector<std::string>{"HARBOUR.BMP"});
    const struct {
        const char* name;
        int width;
    } charts[] = {{"Harbour", 600}, {"Lower", 600}, {"Sub", 200}, {"Up", 300}, {"Rooted", 600}};
    for (const auto& c : charts) {
        SCOPED_TRACE(c.name);
        OpenChart(c.name);
        EXPECT_TRUE(dialogs.empty()) << (dialogs.empty() ? "" : dialogs.back().Text);
        dialogs.clear();
        EXPECT_EQ(frm->Caption(), std::string("Tarnic : ") + c.name);
        EXPECT_EQ(frm->NormWidth, c.width);
    }
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    EXPECT_EQ(QDir(buf).canonicalPath(), QDir(QString::fromStdString(parent)).canonicalPath());
    // A chart registered later, and the list shown again, still come from the same directory.
    WriteFile(home + "CHARTS/NEW.BMP", Bmp8(100, 100));
    calibrator::ChtInst->Files->Update();
    EXPECT_EQ(calibrator::ChtInst->Files->Items(),
              (std::vector<std::string>{"HARBOUR.BMP", "NEW.BMP"}));
}

}  // namespace
}  // namespace tarnictest
