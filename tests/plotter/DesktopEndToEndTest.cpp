// The real kelvane on a virtual X display, driven as a user drives it with xdotool: the options
// dialog opened from the form's menu, "Update Interval" changed and saved, the program quit; the
// settings file holds the new value, and the next start shows it in the dialog. Skipped only when
// Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "DesktopTestKit.h"
#include "navcore/IniFile.h"
#include "platform/Profile.h"

namespace {

class DesktopEndToEnd : public kvtest::DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::ofstream(dir + "KELVANE.INI", std::ios::binary)
            << "[Program Setup]\r\nCom Port=0\r\nShow Time=5\r\n"
            << "[Program State]\r\nAuto Scroll=0\r\nShow Trace=0\r\n";
    }
    void Start() { StartKelvane(); }
    // The form's menu (a right click on the window beside the chart) and its "&Setup".
    // On a loaded machine the menu may open after its key was sent: then the stray menu is
    // closed and the command tried again.
    // The dialog is given the keyboard before anything is clicked or typed in it: without a
    // window manager, keys sent while it is still being mapped go to the main window.
    std::string OpenOptions() {
        for (int i = 0; i < 3; ++i) {
            Menu(200, 100, {"s"});
            const std::string w = WaitWindow("^Kelvane Setup$", 10000);
            if (!w.empty()) {
                Xdo("windowfocus --sync " + w);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return w;
            }
            Xdo("key Escape");
        }
        return {};
    }
    void Quit() {
        Menu(200, 100, {"q"});  // "&Quit"; the question is answered yes
        EXPECT_TRUE(Ended()) << "the program did not end with exit code 0";
    }
    std::string ShowTime() {
        platform::FlushPrivateProfileCache();
        return navcore::IniReadString("Program Setup", "Show Time", "<missing>",
                                      dir + "KELVANE.INI");
    }
};

// Places in the dialog's client area (457 x 281): "Update Interval" on the first page, "Save".
constexpr int kUpdX = 137, kUpdY = 65;
constexpr int kSaveX = 320, kSaveY = 260;

TEST_F(DesktopEndToEnd, ASettingSavedInTheOptionsDialogIsWrittenAndReadAtTheNextStart) {
    Start();
    // On a loaded machine a click or the keys can still be lost: then the file keeps "5" and
    // the sequence is tried again. A Save that writes a wrong value fails every time.
    std::string written;
    for (int attempt = 0; attempt < 3 && written != "17"; ++attempt) {
        const std::string dialog = OpenOptions();
        ASSERT_FALSE(dialog.empty()) << "the options dialog did not come up";
        ClickIn(dialog, kUpdX, kUpdY, 3);  // selects the number
        Xdo("type 17");
        ClickIn(dialog, kSaveX, kSaveY);
        EXPECT_TRUE(Xdo("search --onlyvisible --name '^Kelvane Setup$'").empty()) << "still open";
        written = ShowTime();
        if (written != "17") {
            EXPECT_EQ(written, "5") << "neither the old value nor the new one";
        }
    }
    EXPECT_EQ(written, "17") << "written at Save";
    Quit();
    EXPECT_EQ(ShowTime(), "17");

    // The next start reads it: "Save" untouched writes back what the dialog shows.
    Start();
    const std::string again = OpenOptions();
    ASSERT_FALSE(again.empty());
    // Through the file only: put another value there first, so that "Save" must write.
    navcore::IniWriteString("Program Setup", "Show Time", "9", dir + "KELVANE.INI");
    ClickIn(again, kSaveX, kSaveY);
    EXPECT_EQ(ShowTime(), "17");
    Quit();
}

}  // namespace
