// The calibrator on a temporary data directory: the settings file, the chart directory with
// bitmaps, the register, the four forms created as the program creates them, and the answers
// to its questions and dialogs.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "calibrator/CalibrateDialog.h"
#include "calibrator/CalibratorWindow.h"
#include "calibrator/InstallChartDialog.h"
#include "calibrator/LoadChartDialog.h"
#include "navcore/Globals.h"
#include "widgets/Dialogs.h"
#include "widgets/Forms.h"

namespace tarnictest {

// An uncompressed 8-bit BMP (bottom-up) with a grey palette; pixel (x, y) = (x + y) % 256.
inline std::string Bmp8(int32_t w, int32_t h) {
    const int32_t stride = (w + 3) / 4 * 4;
    const uint32_t offset = 14 + 40 + 256 * 4;
    std::string b;
    auto u16 = [&](uint32_t v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    b += "BM";
    u32(offset + static_cast<uint32_t>(stride * h));
    u32(0);
    u32(offset);
    u32(40);
    u32(static_cast<uint32_t>(w));
    u32(static_cast<uint32_t>(h));
    u16(1);
    u16(8);
    u32(0);
    u32(static_cast<uint32_t>(stride * h));
    u32(2835);
    u32(2835);
    u32(256);
    u32(0);
    for (int i = 0; i < 256; ++i) {
        b.push_back(static_cast<char>(i));
        b.push_back(static_cast<char>(i));
        b.push_back(static_cast<char>(i));
        b.push_back(0);
    }
    for (int32_t row = h - 1; row >= 0; --row)
        for (int32_t x = 0; x < stride; ++x)
            b.push_back(static_cast<char>(x < w ? (x + row) % 256 : 0));
    return b;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class TarnicFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd_ = buf;
        home = home_.path().toStdString() + "/";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home + "CHARTS")));
        WriteFile(home + "KELVANE.INI", "[Program Setup]\r\nChart Dir=.\\CHARTS\\\r\n");
        WriteFile(home + "CHARTS/HARBOUR.BMP", Bmp8(600, 400));
        setenv("KELVANE_HOME", home.c_str(), 1);
        navcore::ResetGlobals();
        widgets::SetDialogAnswerHook([this](const widgets::DialogRequest& r) {
            dialogs.push_back(r);
            if (!answers.empty()) {
                const widgets::TModalResult a = answers.front();
                answers.pop_front();
                return a;
            }
            return r.Buttons.Contains(widgets::mbOK) ? widgets::mrOk : widgets::mrCancel;
        });
        widgets::SetModalFormHook([this](widgets::TForm& form) { OnModal(form); });
        calibrator::HaltProgram = [this] { ++halts; };
    }

    void TearDown() override {
        DestroyForms();
        widgets::SetModalFormHook(nullptr);
        widgets::SetDialogAnswerHook(nullptr);
        calibrator::HaltProgram = nullptr;
        ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
        unsetenv("KELVANE_HOME");
        navcore::ResetGlobals();
    }

    // The forms in the program's order, each created before the next (the main window reads the
    // settings, "Install Chart" then uses the chart directory).
    void CreateForms() {
        calibrator::Frm = new calibrator::TFrm();
        calibrator::Frm->DoCreate();
        calibrator::ChtInst = new calibrator::TChtInst();
        calibrator::ChtInst->DoCreate();
        calibrator::LoadChartDlg = new calibrator::TLoadChartDlg();
        calibrator::LoadChartDlg->DoCreate();
        calibrator::CalFrm = new calibrator::TCalFrm();
        calibrator::CalFrm->DoCreate();
        frm = calibrator::Frm;
    }

    void DestroyForms() {
        delete calibrator::CalFrm;
        delete calibrator::LoadChartDlg;
        delete calibrator::ChtInst;
        delete calibrator::Frm;
        calibrator::CalFrm = nullptr;
        calibrator::LoadChartDlg = nullptr;
        calibrator::ChtInst = nullptr;
        calibrator::Frm = nullptr;
        frm = nullptr;
    }

    // The working directory when the test began.
    const std::string& StartCwd() const { return oldCwd_; }
    std::string RegisterFile() const { return home + "KELCHART.DIR"; }
    void WriteRegister(const std::string& lines) {
        WriteFile(RegisterFile(), "[RegisterdCharts]\r\n" + lines);
    }
    static constexpr const char* kHarbourLine =
        "Harbour=HARBOUR.BMP;25000;05100000N;00900000E;04700000N;01200000E;\r\n";

    // Each modal showing runs the next action queued for it; a showing without one is closed,
    // and so is one that its action left open (a refused "Apply" or "Save"), as the user would.
    void OnModal(widgets::TForm& form) {
        ++modalShowings;
        if (!modalActions.empty()) {
            auto action = modalActions.front();
            modalActions.pop_front();
            action(form);
            if (form.Modal() && form.ModalResult() == widgets::mrNone) form.Close();
            return;
        }
        form.Close();
    }

    // A "Load Chart" action choosing the chart of that name as the user does, with the arrow
    // keys (the list is sorted).
    std::function<void(widgets::TForm&)> ChooseChart(const std::string& name);

    // Opens the chart of that name through "Open map".
    void OpenChart(const std::string& name) {
        modalActions.push_back(ChooseChart(name));
        frm->Openmap1->Click();
    }

    // Places marker 1 or 2 by the menu entry and a left press at (x, y).
    void PlaceMarker(int marker, int32_t x, int32_t y) {
        (marker == 1 ? frm->Mark1 : frm->Mark2)->Click();
        frm->UtilMouseDown(frm->Util, widgets::mbLeft, widgets::ssLeft, x, y);
        frm->UtilMouseUp(frm->Util, widgets::mbLeft, 0, x, y);
    }

    std::vector<std::string> DialogTexts() const {
        std::vector<std::string> t;
        for (const auto& d : dialogs)
            t.push_back(d.Text);
        return t;
    }

    std::string home;
    calibrator::TFrm* frm = nullptr;
    std::vector<widgets::DialogRequest> dialogs;
    std::deque<widgets::TModalResult> answers;
    std::deque<std::function<void(widgets::TForm&)>> modalActions;
    int modalShowings = 0;
    int halts = 0;

  private:
    QTemporaryDir home_;
    std::string oldCwd_;
};

}  // namespace tarnictest

#include <QListWidget>
#include <QTest>
#include <algorithm>

namespace tarnictest {

inline std::function<void(widgets::TForm&)> TarnicFixture::ChooseChart(const std::string& name) {
    return [name](widgets::TForm& form) {
        auto* dlg = dynamic_cast<calibrator::TLoadChartDlg*>(&form);
        if (dlg == nullptr) {
            form.Close();
            ADD_FAILURE() << "expected the Load Chart dialog";
            return;
        }
        const std::vector<std::string> items = dlg->ChartList->Items();
        const auto it = std::find(items.begin(), items.end(), name);
        if (it == items.end()) {
            form.Close();
            ADD_FAILURE() << "no chart " << name << " in the list";
            return;
        }
        QListWidgetItem* item = dlg->ChartList->item(static_cast<int>(it - items.begin()));
        dlg->ChartList->doItemsLayout();
        dlg->ChartList->scrollToItem(item);
        const QPoint at = dlg->ChartList->visualItemRect(item).center();
        QTest::mouseClick(dlg->ChartList->viewport(), Qt::LeftButton, {}, at);
        // A register line that does not convert leaves the dialog open: close it as the user
        // would, through the system menu.
        if (dlg->ModalResult() == widgets::mrNone) form.Close();
    };
}

}  // namespace tarnictest
