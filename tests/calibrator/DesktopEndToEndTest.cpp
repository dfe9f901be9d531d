// The real tarnic on a virtual X display, driven as a user drives it with xdotool, started from
// the data directory's parent with a relative KELVANE_HOME: "Open map" lists the register's
// charts and opens each of them from the chart directory. Skipped only when Xvfb or xdotool is
// not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "TarnicFixture.h"
#include "plotter/DesktopTestKit.h"

namespace {

class DesktopTarnic : public kvtest::DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(std::filesystem::exists(kvtest::kBin + "tarnic")) << kvtest::kBin;
        std::filesystem::create_directories(dir + "CHARTS");
        tarnictest::WriteFile(dir + "KELVANE.INI", "[Program Setup]\r\nChart Dir=.\\CHARTS\\\r\n");
        tarnictest::WriteFile(dir + "CHARTS/HARBOUR.BMP", tarnictest::Bmp8(600, 400));
        tarnictest::WriteFile(dir + "CHARTS/APPROACH.BMP", tarnictest::Bmp8(300, 200));
        tarnictest::WriteFile(
            dir + "KELCHART.DIR",
            "[RegisterdCharts]\r\n"
            "Harbour=HARBOUR.BMP;25000;05100000N;00900000E;04700000N;01200000E;\r\n"
            "Approach=approach.bmp;50000;05200000N;00800000E;04600000N;01300000E;\r\n");
    }
    // tarnic started in the directory above the data directory, which KELVANE_HOME names by
    // its last part.
    void StartRelative() {
        const std::filesystem::path home = std::filesystem::path(dir).parent_path();
        tarnic = Launch("tarnic", {"KELVANE_HOME=" + home.filename().string()},
                        home.parent_path().string());
        mainWindow = Xdo("search --sync --onlyvisible --name '^Kelvane. .Tarnic.$'");
        ASSERT_FALSE(mainWindow.empty()) << "the main window did not come up";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // "Open map" (the first entry of the window's menu), then the list's row `row` (from 0).
    std::string OpenMap(int row) {
        std::string list;
        for (int i = 0; i < 3 && list.empty(); ++i) {
            Xdo("mousemove --window " + mainWindow + " 20 20 click 3");
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            Xdo("key Down Return");
            list = WaitWindow("^Load Chart$", 5000);
            if (list.empty()) Xdo("key Escape");
        }
        if (list.empty()) return "<no Load Chart dialog>";
        Shot("load-chart-" + std::to_string(row));
        ClickIn(list, 40, 6 + 13 * row);
        const std::string shown = WaitWindow("^Tarnic : ", 5000);
        if (shown.empty()) {
            Xdo("windowunmap " + list);
            return "<no chart opened>";
        }
        return Xdo("getwindowname " + shown);
    }
    void TearDown() override {
        tarnic.reset();
        DesktopFixture::TearDown();
    }
    std::unique_ptr<kvtest::Proc> tarnic;
};

// The list is sorted: "Approach" first (registered in lower case), "Harbour" second.
TEST_F(DesktopTarnic, ARelativeHomeListsAndOpensTheRegistersCharts) {
    StartRelative();
    EXPECT_EQ(OpenMap(0), "Tarnic : Approach");
    EXPECT_EQ(OpenMap(1), "Tarnic : Harbour");
    EXPECT_TRUE(tarnic->Running()) << tarnictest::ReadFile(dir + "tarnic.err");
}

}  // namespace
