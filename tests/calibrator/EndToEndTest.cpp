// Across the two programs: a chart calibrated and saved by the calibrator on a data directory is
// loaded from that directory's register the way the plotter loads it, and chosen for a boat
// inside it; then the plotter itself starts on the directory when it has been built.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>

#include "TarnicFixture.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"

namespace tarnictest {
namespace {

class EndToEnd : public TarnicFixture {
  protected:
    // Calibrates the 600 x 400 Harbour chart from the worked example's markers and saves it.
    void CalibrateAndSave() {
        WriteRegister(kHarbourLine);
        CreateForms();
        OpenChart("Harbour");
        PlaceMarker(1, 150, 100);
        PlaceMarker(2, 450, 300);
        modalActions.push_back([](widgets::TForm& form) {
            auto* cal = dynamic_cast<calibrator::TCalFrm*>(&form);
            ASSERT_NE(cal, nullptr);
            cal->CTLat->SetText("05000000N");
            cal->CTLong->SetText("01000000E");
            cal->CBLat->SetText("04900000N");
            cal->CBLong->SetText("01100000E");
            cal->Button1->Click();
        });
        frm->MCal->Click();
        frm->Save->Click();
        ASSERT_TRUE(dialogs.empty());
        DestroyForms();
    }

    static const navcore::TChartEntry* Find(const std::string& name) {
        for (const auto& e : navcore::ChartRegList)
            if (e.Name.str() == name) return &e;
        return nullptr;
    }
};

TEST_F(EndToEnd, SavedCalibrationIsLoadedAndChosenByThePlotterCore) {
    CalibrateAndSave();
    navcore::ResetGlobals();
    navcore::LoadSettingsAndCharts();
    EXPECT_TRUE(navcore::ChartRegSkipped.empty());
    const navcore::TChartEntry* e = Find("Harbour");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FileName.str(), "HARBOUR.BMP");
    EXPECT_EQ(e->Scale, 25000);
    EXPECT_EQ(e->TLLat, 3030000);
    EXPECT_EQ(e->TLLong, 570000);
    EXPECT_EQ(e->BRLat, 2910000);
    EXPECT_EQ(e->BRLong, 690000);

    // A boat at 49°30' N, 10°30' E, lying still, is inside: the chart is chosen.
    navcore::TBoatData boat;
    boat.Lat = 2970000;
    boat.Lon = 630000;
    navcore::TChartEntry current;
    EXPECT_TRUE(navcore::FindBestChart(boat, current));
    EXPECT_EQ(current.Name.str(), "Harbour");
    EXPECT_EQ(current.Valid, 1);
    // At 50°45' N it lay inside the old registration but is outside the calibrated chart.
    boat.Lat = 3045000;
    navcore::TChartEntry none;
    EXPECT_FALSE(navcore::FindBestChart(boat, none));
}

TEST_F(EndToEnd, InstalledEntryIsReadBackByTheRegisterLoader) {
    std::remove(RegisterFile().c_str());
    CreateForms();
    calibrator::ChtInst->CName->SetText("Approach");
    calibrator::ChtInst->CFile->SetText("HARBOUR.BMP");
    calibrator::ChtInst->CScale->SetText("50000");
    calibrator::ChtInst->CTLat->SetText("05100000N");
    calibrator::ChtInst->CTLong->SetText("00100000W");
    calibrator::ChtInst->CBLat->SetText("05000000N");
    calibrator::ChtInst->CBLong->SetText("00030000E");
    calibrator::ChtInst->Save->Click();
    ASSERT_TRUE(dialogs.empty());
    DestroyForms();
    navcore::ResetGlobals();
    navcore::LoadSettingsAndCharts();
    const navcore::TChartEntry* e = Find("Approach");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->TLLong, -60000);
    EXPECT_EQ(e->BRLong, 30000);
    EXPECT_EQ(e->Scale, 50000);
}

// The plotter program started on the calibrated directory runs, reports no register or chart
// error, and ends with exit code 0 when asked to close.
TEST_F(EndToEnd, PlotterStartsOnTheCalibratedDirectory) {
    const QString kelvane = QString(KV_BINARY_DIR) + "/bin/kelvane";
    if (!QFileInfo(kelvane).isExecutable()) GTEST_SKIP() << "kelvane is not built";
    CalibrateAndSave();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVANE_HOME", QString::fromStdString(home));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KELVANE_TEST_ANSWER", "yes");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(home));
    p.start(kelvane, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Give it its start-up (register, settings, forms); it must still be running.
    EXPECT_FALSE(p.waitForFinished(2000)) << p.readAllStandardError().toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(20000));
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err;
    EXPECT_EQ(err.find("Harbour:"), std::string::npos) << err;
    EXPECT_EQ(err.find("not valid"), std::string::npos) << err;
    // The register the plotter read is still the calibrator's.
    EXPECT_NE(ReadFile(RegisterFile())
                  .find("Harbour=HARBOUR.BMP;25000;05030000N;00930000E;04830000N;01130000E;"),
              std::string::npos);
}

}  // namespace
}  // namespace tarnictest
