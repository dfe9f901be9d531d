// The real kelvane on a virtual X display, driven as a user drives it with xdotool: the options
// dialog opened from the form's menu, "Update Interval" changed and saved, the program quit; the
// settings file holds the new value, and the next start shows it in the dialog. Skipped only when
// Xvfb or xdotool is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "navcore/IniFile.h"
#include "platform/Profile.h"

namespace {

const std::string kBin = std::string(KV_BINARY_DIR) + "/bin/";

bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string file = dirs.substr(at, end - at) + "/" + name;
        if (::access(file.c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// A child process; its standard output on a pipe, its standard error into a file.
class Proc {
  public:
    Proc(const std::vector<std::string>& args, const std::vector<std::string>& env,
         const std::string& errFile) {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> a = args;
        std::vector<std::string> vars = env;
        pid_ = fork();
        if (pid_ == 0) {
            for (auto& n : vars)
                putenv(n.data());
            dup2(out[1], 1);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) dup2(err, 2);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (auto& s : a)
                argv.push_back(s.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~Proc() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    std::string ReadLine(int timeoutMs) {
        std::string line;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char c;
            if (::read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    bool Wait(int timeoutMs, int& status) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
};

class DesktopEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
        char tmpl[] = "/tmp/kv-desk-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
        ASSERT_TRUE(std::filesystem::exists(kBin + "kelvane")) << kBin;
        // A display number that is free: Xvfb picks it and tells it on its standard output.
        xvfb =
            std::make_unique<Proc>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen",
                                                            "0", "1024x768x24", "-nolisten", "tcp"},
                                   std::vector<std::string>{}, dir + "xvfb.err");
        const std::string number = xvfb->ReadLine(10000);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        display = ":" + number;
        std::ofstream(dir + "KELVANE.INI", std::ios::binary)
            << "[Program Setup]\r\nCom Port=0\r\nShow Time=5\r\n"
            << "[Program State]\r\nAuto Scroll=0\r\nShow Trace=0\r\n";
    }
    void TearDown() override {
        kelvane.reset();
        xvfb.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // Runs xdotool with the arguments on the display; its first output line.
    std::string Xdo(const std::string& args) {
        Proc p({"sh", "-c", "exec timeout 15 xdotool " + args}, {"DISPLAY=" + display},
               dir + "xdotool.err");
        std::string line = p.ReadLine(16000);
        int status = 0;
        p.Wait(16000, status);
        return line;
    }
    void Start() {
        kelvane = std::make_unique<Proc>(
            std::vector<std::string>{kBin + "kelvane"},
            std::vector<std::string>{"KELVANE_HOME=" + dir, "DISPLAY=" + display,
                                     "QT_QPA_PLATFORM=xcb", "KELVANE_TEST_ANSWER=yes"},
            dir + "kelvane.err");
        mainWindow = Xdo("search --sync --onlyvisible --name '^Kelvane$'");
        ASSERT_FALSE(mainWindow.empty()) << "the main window did not come up";
    }
    // The form's menu (a right click on the window beside the chart) and its "&Setup".
    std::string OpenOptions() {
        Xdo("mousemove --window " + mainWindow + " 200 100 click 3");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Xdo("key s");
        return Xdo("search --sync --onlyvisible --name '^Kelvane Setup$'");
    }
    // The dialog's controls at their places in its client area.
    void ClickIn(const std::string& window, int x, int y, int times = 1) {
        Xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
            " click --repeat " + std::to_string(times) + " 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    void Quit() {
        Xdo("mousemove --window " + mainWindow + " 200 100 click 3");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Xdo("key q");  // "&Quit"; the question is answered yes
        int status = 0;
        ASSERT_TRUE(kelvane->Wait(15000, status)) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string ShowTime() {
        platform::FlushPrivateProfileCache();
        return navcore::IniReadString("Program Setup", "Show Time", "<missing>",
                                      dir + "KELVANE.INI");
    }

    std::string dir;
    std::string display;
    std::string mainWindow;
    std::unique_ptr<Proc> xvfb;
    std::unique_ptr<Proc> kelvane;
};

// Places in the dialog's client area (457 x 281): "Update Interval" on the first page, "Save".
constexpr int kUpdX = 137, kUpdY = 65;
constexpr int kSaveX = 320, kSaveY = 260;

TEST_F(DesktopEndToEnd, ASettingSavedInTheOptionsDialogIsWrittenAndReadAtTheNextStart) {
    Start();
    const std::string dialog = OpenOptions();
    ASSERT_FALSE(dialog.empty()) << "the options dialog did not come up";
    ClickIn(dialog, kUpdX, kUpdY, 3);  // selects the number
    Xdo("type 17");
    ClickIn(dialog, kSaveX, kSaveY);
    EXPECT_TRUE(Xdo("search --onlyvisible --name '^Kelvane Setup$'").empty()) << "still open";
    EXPECT_EQ(ShowTime(), "17") << "written at Save";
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
