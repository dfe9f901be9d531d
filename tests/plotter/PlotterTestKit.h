// Test helpers for the plotter's main window: the application object, a temporary program
// directory (KELVANE_HOME), a pseudo-terminal standing in for the GPS receiver, and recorded
// dialog answers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "widgets/Dialogs.h"
#include "widgets/Forms.h"

namespace kvtest {

// The answer to a box that no test expects: the test fails with the box's text and the box is
// cancelled, instead of waiting for ever on a display that nobody sees.
inline widgets::DialogAnswerHook UnexpectedBoxHook() {
    return [](const widgets::DialogRequest& r) {
        ADD_FAILURE() << "unexpected box \"" << r.Caption << "\": " << r.Text;
        return widgets::mrCancel;
    };
}

// A box that a test left queued (posted for the event loop, not shown yet) would pop up in a
// later test of the same program. At the end of every test the boxes still queued are delivered
// here instead: each fails the test that left it, with its text, and is cancelled.
class QueuedBoxCheck : public ::testing::EmptyTestEventListener {
  public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (QCoreApplication::instance() == nullptr) return;
        const widgets::DialogAnswerHook answer = widgets::GetDialogAnswerHook();
        std::vector<widgets::DialogRequest> left;
        widgets::SetDialogAnswerHook([&left](const widgets::DialogRequest& r) {
            left.push_back(r);
            return widgets::mrCancel;
        });
        QCoreApplication::sendPostedEvents();
        widgets::SetDialogAnswerHook(answer);
        for (const widgets::DialogRequest& r : left)
            ADD_FAILURE() << "box left queued \"" << r.Caption << "\": " << r.Text;
    }
};
inline const bool kQueuedBoxCheck = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new QueuedBoxCheck);
    return true;
}();

// The one application object of the test program. Until a test answers boxes itself (a
// DialogRecorder), an unexpected box fails it; the recorder puts that answer back when it goes.
inline widgets::TApplication& App() {
    static int argc = 1;
    static char name[] = "test_plotter";
    static char* argv[] = {name, nullptr};
    static widgets::TApplication* app = [] {
        auto* a = new widgets::TApplication(argc, argv);
        if (!widgets::GetDialogAnswerHook()) widgets::SetDialogAnswerHook(UnexpectedBoxHook());
        return a;
    }();
    return *app;
}

// A fresh directory named by KELVANE_HOME while the object lives.
class TempHome {
  public:
    TempHome() {
        char tmpl[] = "/tmp/kv-plotter-XXXXXX";
        const char* d = mkdtemp(tmpl);
        dir_ = d != nullptr ? std::string(d) + "/" : std::string("/tmp/");
        setenv("KELVANE_HOME", dir_.c_str(), 1);
    }
    ~TempHome() {
        unsetenv("KELVANE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + name; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream out(Path(name), std::ios::binary);
        out << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

  private:
    std::string dir_;
};

// A pseudo-terminal: the test writes to the master, the program opens the slave.
class Pty {
  public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            const char* s = ptsname(master_);
            if (s != nullptr) slave_ = s;
        }
        if (master_ >= 0) fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Pty() { Close(); }
    bool Ok() const { return master_ >= 0 && !slave_.empty(); }
    const std::string& Slave() const { return slave_; }
    // Writes all of s (waiting for room when the terminal's buffer is full).
    bool Write(const std::string& s) {
        std::size_t done = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (done < s.size() && std::chrono::steady_clock::now() < until) {
            const ssize_t n = ::write(master_, s.data() + done, s.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return done == s.size();
    }
    // What the program has written to its side so far (nothing waits).
    std::string Read() {
        std::string out;
        char buf[512];
        for (;;) {
            const ssize_t n = master_ >= 0 ? ::read(master_, buf, sizeof buf) : -1;
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    void Close() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
    std::string slave_;
};

// Answers every dialog with `answer` and records what was asked.
class DialogRecorder {
  public:
    DialogRecorder() {
        widgets::SetDialogAnswerHook([this](const widgets::DialogRequest& r) {
            asked.push_back(r);
            return answer;
        });
    }
    ~DialogRecorder() { widgets::SetDialogAnswerHook(UnexpectedBoxHook()); }
    widgets::TModalResult answer = widgets::mrYes;
    std::vector<widgets::DialogRequest> asked;
};

// Lets the kernel pass bytes on for a moment (pseudo-terminals deliver written bytes a little
// later) while serving the event loop.
inline void Settle(int ms = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace kvtest
