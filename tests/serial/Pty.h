// Pseudo-terminals and a Qt event loop for the serial tests.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace testing_serial {

// The notifications need a Qt event loop: one application object for the whole test program.
inline void EnsureApp() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_serial";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Runs the event loop until done() holds or the time is up (a safety limit, not a wait).
inline bool PumpUntil(const std::function<bool()>& done, int limitMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until done() holds or the time is up, without running the event loop: nothing posted
// meanwhile is delivered.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the event loop for a while, to show that something does not happen.
inline void PumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A pseudo-terminal: the master side plays the GPS receiver, the slave path is the device.
// The slave stays open here as well, so the master keeps working while the port is closed.
class Pty {
  public:
    Pty() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
            return;
        }
        slavePath_ = ::ttyname(slave_);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() { Close(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Closes both sides: the device hangs up.
    void Close() {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        master_ = slave_ = -1;
    }

    const std::string& SlavePath() const { return slavePath_; }
    int Slave() const { return slave_; }
    int Master() const { return master_; }

    void Send(const std::vector<uint8_t>& bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t r = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (r > 0) {
                done += static_cast<size_t>(r);
            } else {
                ASSERT_EQ(errno, EAGAIN) << std::strerror(errno);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    void Send(const std::string& text) const {
        Send(std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Reads what the device sent until n bytes have come (or the time is up).
    std::vector<uint8_t> Receive(size_t n, int limitMs = 3000) const {
        std::vector<uint8_t> got;
        uint8_t buf[4096];
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            const ssize_t r = ::read(master_, buf, sizeof buf);
            if (r > 0)
                got.insert(got.end(), buf, buf + r);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }

    // The device's settings, as the driver holds them.
    termios Settings() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

inline std::vector<uint8_t> AllByteValues() {
    std::vector<uint8_t> v(256);
    for (int i = 0; i < 256; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return v;
}

}  // namespace testing_serial
