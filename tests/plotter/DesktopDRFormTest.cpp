// The real kelvane under a window manager (openbox) on a virtual X display, driven with xdotool:
// the dead-reckoning form, always on top, refuses a latitude beyond 90 degrees; its error box
// must open above the form, where the user can answer it, and the form's "Close" must work once
// it is answered. Skipped only when Xvfb, xdotool, openbox or xprop is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DesktopTestKit.h"
#include "navcore/IniFile.h"
#include "platform/Profile.h"

namespace {

using kvtest::kBin;

class DesktopDRForm : public kvtest::DesktopFixture {
  protected:
    void SetUp() override {
        if (!kvtest::OnPath("openbox") || !kvtest::OnPath("xprop"))
            GTEST_SKIP() << "openbox or xprop missing";
        DesktopFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        kvtest::Proc gen({kBin + "mkcharts", dir}, {"QT_QPA_PLATFORM=offscreen"},
                         dir + "mkcharts.err");
        int status = 0;
        ASSERT_TRUE(gen.Wait(60000, status));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // No GPS: after five seconds the boat goes on by dead reckoning from the harbour
        // (56 02 N, 2 54 E), and the automatic charts load the harbour chart.
        const std::string ini = dir + "KELVANE.INI";
        ASSERT_TRUE(navcore::IniWriteString("Program Setup", "Com Port", "0", ini));
        ASSERT_TRUE(navcore::IniWriteString("Program Setup", "Show Time", "1", ini));
        ASSERT_TRUE(navcore::IniWriteString("Program State", "Auto Scroll", "1", ini));
        ASSERT_TRUE(
            navcore::IniWriteString("Program State", "Last Position", "174000;3362000", ini));
        platform::FlushPrivateProfileCache();
        wm = std::make_unique<kvtest::Proc>(std::vector<std::string>{"openbox"},
                                            std::vector<std::string>{"DISPLAY=" + display},
                                            dir + "openbox.err");
        // The window manager is up once it has put its check window on the root.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (Xprop("-root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "openbox did not come up";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    void TearDown() override {
        kelvane.reset();
        wm.reset();
        DesktopFixture::TearDown();
    }
    std::string Xprop(const std::string& args) {
        kvtest::Proc p({"sh", "-c", "exec timeout 20 xprop " + args}, {"DISPLAY=" + display},
                       dir + "xprop.err");
        std::string line = p.ReadLine(10000);
        int status = 0;
        p.Wait(10000, status);
        return line;
    }
    // The program's windows from the bottom of the stack to its top, as the window manager
    // stacks them.
    std::vector<unsigned long> Stacking() {
        std::vector<unsigned long> ids;
        const std::string line = Xprop("-root _NET_CLIENT_LIST_STACKING");
        for (std::size_t at = line.find("0x"); at != std::string::npos;
             at = line.find("0x", at + 2))
            ids.push_back(std::stoul(line.substr(at), nullptr, 16));
        return ids;
    }
    static int Place(const std::vector<unsigned long>& stack, const std::string& window) {
        const unsigned long id = std::stoul(window);
        for (std::size_t i = 0; i < stack.size(); ++i)
            if (stack[i] == id) return static_cast<int>(i);
        return -1;
    }
    // The client size of a window.
    void Size(const std::string& window, int& w, int& h) {
        kvtest::Proc p({"sh", "-c", "exec timeout 20 xdotool getwindowgeometry " + window},
                       {"DISPLAY=" + display}, dir + "xdotool.err");
        w = h = 0;
        for (int i = 0; i < 3; ++i) {
            const std::string line = p.ReadLine(10000);
            if (const std::size_t at = line.find("Geometry: "); at != std::string::npos)
                std::sscanf(line.c_str() + at, "Geometry: %dx%d", &w, &h);
        }
        int status = 0;
        p.Wait(10000, status);
    }
    // "DR &Update" of the chart's "&Tools" menu; a menu that opened after its keys is closed
    // and the command tried again.
    std::string OpenDRForm() {
        for (int i = 0; i < 3; ++i) {
            Menu(400, 330, {"t", "u"});
            const std::string w = WaitWindow("^Dead Reckoning Input$", 10000);
            if (!w.empty()) return w;
            Xdo("key Escape");
            Xdo("key Escape");
        }
        return {};
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<kvtest::Proc> wm;
};

// Places in the form's client area: the latitude field, "Update" and "Close".
constexpr int kLatX = 60, kLatY = 26;
constexpr int kUpdateX = 50, kUpdateY = 80;
constexpr int kCloseX = 245, kCloseY = 80;

TEST_F(DesktopDRForm, TheFormsErrorBoxOpensAboveItAndTheFormClosesOnceItIsAnswered) {
    // The boxes are shown, not answered by the program itself.
    StartKelvane({"KELVANE_TEST_ANSWER="});
    ASSERT_FALSE(WaitWindow("Skarn Harbour", 30000).empty())
        << "the harbour chart did not come up\n"
        << ReadFile(dir + "kelvane.err");
    const std::string form = OpenDRForm();
    ASSERT_FALSE(form.empty()) << "the dead-reckoning form did not come up";

    // 956 degrees north.
    ClickIn(form, kLatX, kLatY);
    Xdo("key Home");
    Xdo("type 9");
    ClickIn(form, kUpdateX, kUpdateY);
    const std::string box = WaitWindow("^Kelvane$", 10000);
    ASSERT_FALSE(box.empty()) << "no error box";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Shot("drform-box");
    const std::vector<unsigned long> stack = Stacking();
    ASSERT_GE(Place(stack, form), 0);
    ASSERT_GE(Place(stack, box), 0);
    EXPECT_GT(Place(stack, box), Place(stack, form)) << "the box is behind the form";
    EXPECT_GT(Place(stack, box), Place(stack, mainWindow));

    // Its "OK", at the bottom right, clicked where the user sees it.
    int w = 0, h = 0;
    Size(box, w, h);
    ASSERT_GT(w, 60);
    ASSERT_GT(h, 30);
    ClickIn(box, w - 50, h - 22);
    EXPECT_TRUE(WaitWindow("^Kelvane$", 0).empty()) << "the box is still open";
    ClickIn(form, kCloseX, kCloseY);
    bool closed = false;
    for (int i = 0; i < 25 && !closed; ++i) {
        closed = Xdo("search --onlyvisible --name '^Dead Reckoning Input$'").empty();
        if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(closed) << "the form's Close did nothing";
    EXPECT_TRUE(kelvane->Running());
}

}  // namespace
