// The real kelvane program on a temporary data directory: nmea-replay plays a log into a
// pseudo-terminal that the settings file maps to COM1, the program runs a few seconds, is closed
// as a user closes it (the quit question answered), and its settings file must hold the position
// that was sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "navcore/IniFile.h"
#include "navcore/Nmea.h"

namespace {

const std::string kBin = std::string(KV_BINARY_DIR) + "/bin/";

// A child process with its standard output on a pipe and its standard error in a file.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const std::string& errFile) {
        int out[2];
        if (pipe(out) != 0) return;
        // Everything the child needs is made before the fork.
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string v = *e;
            bool replaced = false;
            for (const auto& n : env)
                replaced = replaced || v.compare(0, n.find('=') + 1, n, 0, n.find('=') + 1) == 0;
            if (!replaced) envStrings.push_back(v);
        }
        for (const auto& n : env)
            envStrings.push_back(n);
        std::vector<char*> envp;
        for (auto& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStrings = args;
        std::vector<char*> argv;
        for (auto& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) dup2(err, 2);
            ::close(out[0]);
            ::close(out[1]);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~Child() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    pid_t Pid() const { return pid_; }
    // The first line of the child's output, waiting at most timeoutMs.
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
    // Waits for the exit; true with the exit status when it came within timeoutMs.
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

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
        ASSERT_TRUE(std::filesystem::exists(kBin + "kelvane")) << kBin;
        ASSERT_TRUE(std::filesystem::exists(kBin + "nmea-replay"));
        // A receiver at anchor at 50 deg 30' N, 4 deg 10.5' W, with other sentences and noise
        // between its fixes; the log ends its lines with a line feed alone, as recorded logs
        // often do (the replay sends them as CR LF).
        std::ofstream log(dir + "anchor.nmea", std::ios::binary);
        log << "# a recorded log\n";
        for (int s = 0; s < 5; ++s) {
            const std::string t = "1200" + std::to_string(10 + s);
            log << navcore::AddChecksum("$GPGGA," + t + ",5030.000,N,00410.500,W,1,08,0.9,5,M,,,,")
                << "\n";
            log << navcore::AddChecksum("$GPRMC," + t +
                                        ",A,5030.000,N,00410.500,W,0.0,0.0,010524,1.0,W")
                << "\n";
            log << "noise \x01\x7f, no sentence\n";
        }
        log.close();
        replay =
            std::make_unique<Child>(std::vector<std::string>{kBin + "nmea-replay", "--rate", "10",
                                                             "--loop", dir + "anchor.nmea"},
                                    std::vector<std::string>{}, dir + "replay.err");
        slave = replay->ReadLine(5000);
        ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;
        std::ofstream ini(dir + "KELVANE.INI", std::ios::binary);
        ini << "[Program Setup]\r\nCom Port=1\r\nWarning Sound=0\r\n"
            << "[Program State]\r\nAuto Scroll=0\r\nShow Trace=0\r\nLast Position=1;2\r\n"
            << "[Ports]\r\nCOM1=" << slave << "\r\n";
    }
    void TearDown() override {
        if (replay) kill(replay->Pid(), SIGTERM);
        int status = 0;
        if (replay) replay->Wait(3000, status);
        replay.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::unique_ptr<Child> StartPlotter(const std::string& answer) {
        return std::make_unique<Child>(
            std::vector<std::string>{kBin + "kelvane"},
            std::vector<std::string>{"KELVANE_HOME=" + dir, "QT_QPA_PLATFORM=offscreen",
                                     "KELVANE_TEST_ANSWER=" + answer},
            dir + "kelvane.err");
    }
    std::string LastPosition() {
        return navcore::IniReadString("Program State", "Last Position", "<missing>",
                                      dir + "KELVANE.INI");
    }

    std::string dir;
    std::string slave;
    std::unique_ptr<Child> replay;
};

TEST_F(EndToEnd, ClosedByTheUserWritesThePositionSent) {
    auto plotter = StartPlotter("yes");
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_TRUE(plotter->Running()) << ReadText(dir + "kelvane.err");
    kill(plotter->Pid(), SIGTERM);  // closes the main window as the user does
    int status = 0;
    ASSERT_TRUE(plotter->Wait(15000, status)) << ReadText(dir + "kelvane.err");
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string err = ReadText(dir + "kelvane.err");
    const std::size_t asked = err.find("\"Do you want to quit\"");
    ASSERT_NE(asked, std::string::npos) << err;
    EXPECT_EQ(err.find("\"Do you want to quit\"", asked + 1), std::string::npos)
        << "asked once: " << err;
    // Longitude first: 4 deg 10.5' W, 50 deg 30' N.
    EXPECT_EQ(LastPosition(), "-250500;3030000") << err;
    EXPECT_EQ(navcore::IniReadString("Program State", "Show Trace", "?", dir + "KELVANE.INI"), "0");
}

TEST_F(EndToEnd, AnsweringNoKeepsItRunning) {
    auto plotter = StartPlotter("no");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(plotter->Running()) << ReadText(dir + "kelvane.err");
    kill(plotter->Pid(), SIGTERM);
    int status = 0;
    EXPECT_FALSE(plotter->Wait(1500, status)) << "No keeps the program running";
    EXPECT_NE(ReadText(dir + "kelvane.err").find("\"Do you want to quit\""), std::string::npos);
    EXPECT_EQ(LastPosition(), "1;2") << "nothing written while it runs";
}

}  // namespace
