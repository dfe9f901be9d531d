// Test helpers for the real programs on a virtual X display: child processes, Xvfb on a free
// display, xdotool to drive the windows as a user does. A test using them is skipped only when
// Xvfb or xdotool is not installed.
#pragma once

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
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

inline const std::string kBin = std::string(KV_BINARY_DIR) + "/bin/";

inline bool OnPath(const std::string& name) {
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

// A child process with the environment given added to the test's own; its standard output on
// a pipe, its standard error into a file.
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
    pid_t Pid() const { return pid_; }
    bool Running() {
        int status = 0;
        if (exited_) return false;
        if (waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
};

// Xvfb on a free display and a fresh data directory; the programs started on that display.
class DesktopFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
        char tmpl[] = "/tmp/kv-desk-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
        // A display number that is free: Xvfb picks it and tells it on its standard output.
        xvfb =
            std::make_unique<Proc>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen",
                                                            "0", "1024x768x24", "-nolisten", "tcp"},
                                   std::vector<std::string>{}, dir + "xvfb.err");
        const std::string number = xvfb->ReadLine(10000);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        display = ":" + number;
    }
    void TearDown() override {
        kelvane.reset();
        xvfb.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // Runs xdotool with the arguments on the display; its first output line.
    std::string Xdo(const std::string& args) {
        Proc p({"sh", "-c", "exec timeout 45 xdotool " + args}, {"DISPLAY=" + display},
               dir + "xdotool.err");
        std::string line = p.ReadLine(16000);
        int status = 0;
        p.Wait(16000, status);
        return line;
    }
    // A program of the build on the display, its standard error into <dir><program>.err, the
    // environment given added; started in workDir when one is given (the test's own else).
    std::unique_ptr<Proc> Launch(const std::string& program, const std::vector<std::string>& env,
                                 const std::string& workDir = "") {
        std::vector<std::string> vars = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"};
        vars.insert(vars.end(), env.begin(), env.end());
        std::vector<std::string> args = {kBin + program};
        if (!workDir.empty()) args = {"sh", "-c", "cd '" + workDir + "' && exec '" + args[0] + "'"};
        return std::make_unique<Proc>(args, vars, dir + program + ".err");
    }
    // kelvane on the data directory, questions answered yes (later entries of env override
    // these); waits for its main window.
    void StartKelvane(const std::vector<std::string>& env = {}, const std::string& workDir = "") {
        ASSERT_TRUE(std::filesystem::exists(kBin + "kelvane")) << kBin;
        std::vector<std::string> vars = {"KELVANE_HOME=" + dir, "KELVANE_TEST_ANSWER=yes"};
        vars.insert(vars.end(), env.begin(), env.end());
        kelvane = Launch("kelvane", vars, workDir);
        mainWindow = Xdo("search --sync --onlyvisible --name '^Kelvane'");
        ASSERT_FALSE(mainWindow.empty()) << "the main window did not come up";
    }
    // The screen as a picture when KV_DESKTOP_SHOTS names a directory (to look at by hand).
    void Shot(const std::string& name) {
        const char* shots = std::getenv("KV_DESKTOP_SHOTS");
        if (shots == nullptr || *shots == '\0') return;
        Proc p({"import", "-window", "root", std::string(shots) + "/" + name + ".png"},
               {"DISPLAY=" + display}, dir + "import.err");
        int status = 0;
        p.Wait(10000, status);
    }
    // A click (or several) at a point of a window's client area.
    void ClickIn(const std::string& window, int x, int y, int times = 1) {
        Xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
            " click --repeat " + std::to_string(times) + " 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    // A right click at a point of the main window, then the keys of its menu entries in turn.
    void Menu(int x, int y, const std::vector<std::string>& keys) {
        Xdo("mousemove --window " + mainWindow + " " + std::to_string(x) + " " + std::to_string(y) +
            " click 3");
        // Time for the menu to open on a loaded machine (tests run side by side).
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        for (const std::string& k : keys) {
            Xdo("key " + k);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    // The id of a visible window whose name matches, polled for at most ms; empty when none.
    std::string WaitWindow(const std::string& name, int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            const std::string w = Xdo("search --onlyvisible --name '" + name + "'");
            if (!w.empty()) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (std::chrono::steady_clock::now() < until);
        return {};
    }
    // Waits for the program to end by itself; true with exit code 0.
    bool Ended() {
        int status = 0;
        if (!kelvane->Wait(15000, status)) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string dir;
    std::string display;
    std::string mainWindow;
    std::unique_ptr<Proc> xvfb;
    std::unique_ptr<Proc> kelvane;
};

}  // namespace kvtest
