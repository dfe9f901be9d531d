// The COM-port functions on pseudo-terminals.
#include "platform/Comm.h"
#include "platform/NotifyWindow.h"
#include "serial/Pty.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;
using testing_serial::AllByteValues;
using testing_serial::EnsureApp;
using testing_serial::Pty;
using testing_serial::PumpFor;
using testing_serial::PumpUntil;

namespace {

class CommPty : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        SetComDevice(1, pty.SlavePath());
    }
    void TearDown() override {
        for (int16_t i = 0; i < 9; ++i)
            CloseComm(i);
        for (int n = 1; n <= 9; ++n)
            SetComDevice(n, "");
        SetCommClock(nullptr);
    }

    int16_t Open(uint16_t inQueue = 2048) {
        const int16_t id = OpenComm("COM1:", inQueue, 2048);
        EXPECT_GE(id, 0);
        return id;
    }

    // Reads through ReadComm until n bytes have come.
    static std::vector<uint8_t> ReadAll(int16_t id, size_t n, int16_t chunk = 255) {
        std::vector<uint8_t> got;
        std::vector<uint8_t> buf(static_cast<size_t>(chunk));
        PumpUntil([&] {
            const int16_t r = ReadComm(id, buf.data(), chunk);
            EXPECT_GE(r, 0);
            if (r > 0) got.insert(got.end(), buf.begin(), buf.begin() + r);
            return got.size() >= n || r < 0;
        });
        return got;
    }

    Pty pty;
};

TEST_F(CommPty, OpensTheDeviceInRawMode) {
    termios before = pty.Settings();
    ASSERT_NE(before.c_lflag & ICANON, 0u);  // a new terminal is cooked
    const int16_t id = Open();
    EXPECT_EQ(id, 0);  // COM1 is id 0
    const termios t = pty.Settings();
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
}

TEST_F(CommPty, EveryByteValuePassesUnchangedBothWays) {
    const int16_t id = Open();
    const std::vector<uint8_t> all = AllByteValues();
    pty.Send(all);
    EXPECT_EQ(ReadAll(id, all.size()), all);

    ASSERT_EQ(WriteComm(id, all.data(), static_cast<int16_t>(all.size())), 256);
    EXPECT_EQ(pty.Receive(all.size()), all);
}

TEST_F(CommPty, NothingWaitingReadsZero) {
    const int16_t id = Open();
    uint8_t buf[16];
    EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
    COMSTAT st;
    EXPECT_EQ(GetCommError(id, &st), 0);
    EXPECT_EQ(st.cbInQue, 0);
    EXPECT_EQ(st.cbOutQue, 0);
}

// A read takes at most count bytes of what waits, for any count up to the largest; the buffer
// is exactly count bytes long, so a read past its end is caught by the sanitizers.
TEST_F(CommPty, ReadsOfAnyCountTakeAtMostWhatWaits) {
    struct Case {
        int16_t count;
        size_t waiting;
        bool queued;  // the bytes have gone through the event loop into the input queue
    };
    const Case cases[] = {{1, 100, false},      {1, 100, true},      {255, 100, false},
                          {255, 1000, true},    {32767, 300, false}, {32767, 2000, true},
                          {32767, 4000, false}, {2048, 2048, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " waiting " << c.waiting
                                        << (c.queued ? " queued" : " in the device"));
        const int16_t id = Open();
        std::vector<uint8_t> sent(c.waiting);
        for (size_t i = 0; i < sent.size(); ++i)
            sent[i] = static_cast<uint8_t>(i * 7 + 3);
        pty.Send(sent);
        if (c.queued) {
            ASSERT_TRUE(PumpUntil([&] {
                COMSTAT st;
                GetCommError(id, &st);  // moves up to the queue size into the input queue
                return st.cbInQue == c.waiting;
            }));
        } else {
            // No event loop: everything still waits in the device.
            for (int tries = 0; tries < 3000; ++tries) {
                int pending = 0;
                ::ioctl(pty.Slave(), FIONREAD, &pending);
                if (pending == static_cast<int>(c.waiting)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        std::vector<uint8_t> buf(static_cast<size_t>(c.count));
        std::vector<uint8_t> got;
        while (got.size() < sent.size()) {
            const int16_t r = ReadComm(id, buf.data(), c.count);
            ASSERT_GT(r, 0);
            ASSERT_LE(r, c.count);
            got.insert(got.end(), buf.begin(), buf.begin() + r);
        }
        EXPECT_EQ(got, sent);
        EXPECT_EQ(ReadComm(id, buf.data(), c.count), 0);
        CloseComm(id);
    }
}

TEST_F(CommPty, ZeroOrNegativeCountsMoveNothing) {
    const int16_t id = Open();
    pty.Send("abc");
    uint8_t buf[4] = {};
    EXPECT_EQ(ReadComm(id, buf, 0), 0);
    EXPECT_EQ(ReadComm(id, buf, -5), 0);
    EXPECT_EQ(WriteComm(id, buf, -1), 0);
    EXPECT_EQ(ReadAll(id, 3), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

// A small input queue wraps around; order and content survive.
TEST_F(CommPty, SmallInputQueueKeepsOrderAcrossItsEnd) {
    const int16_t id = Open(16);
    std::vector<uint8_t> expect;
    uint8_t next = 0;
    uint8_t buf[6];
    for (int round = 0; round < 5; ++round) {
        std::vector<uint8_t> chunk(10);
        for (auto& b : chunk)
            b = next++;
        pty.Send(chunk);
        PumpFor(15);  // the event loop moves it into the queue
        ASSERT_EQ(ReadComm(id, buf, 6), 6);
        expect.insert(expect.end(), chunk.begin(), chunk.end());
        EXPECT_TRUE(std::equal(buf, buf + 6, expect.begin()));
        expect.erase(expect.begin(), expect.begin() + 6);
    }
    EXPECT_EQ(ReadAll(id, expect.size()), expect);
}

// With the input queue full, the rest waits in the device instead of being dropped.
TEST_F(CommPty, FullInputQueueLosesNothing) {
    const int16_t id = Open(64);
    std::vector<uint8_t> sent(1000);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<uint8_t>(i);
    pty.Send(sent);
    PumpFor(30);
    EXPECT_EQ(ReadAll(id, sent.size(), 100), sent);
    EXPECT_EQ(GetCommError(id, nullptr), 0);
}

TEST_F(CommPty, FlushDiscardsWhatWaits) {
    const int16_t id = Open(32);
    pty.Send(std::string(100, 'x'));
    COMSTAT st;
    ASSERT_TRUE(PumpUntil([&] {
        GetCommError(id, &st);
        return st.cbInQue == 100;
    }));
    EXPECT_EQ(FlushComm(id, 1), 0);
    uint8_t buf[255];
    EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
    GetCommError(id, &st);
    EXPECT_EQ(st.cbInQue, 0);
    pty.Send("new");
    EXPECT_EQ(ReadAll(id, 3), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(FlushComm(id, 0), 0);
    EXPECT_LT(FlushComm(id, 2), 0);
}

TEST_F(CommPty, SecondOpeningOfTheDeviceIsRefused) {
    const int16_t id = Open();
    EXPECT_EQ(OpenComm("COM1:", 2048, 2048), IE_OPEN);  // the same port
    SetComDevice(2, pty.SlavePath());
    EXPECT_EQ(OpenComm("COM2:", 2048, 2048), IE_OPEN);  // another port, the same device
    // Another program that locks the device the same way is refused too.
    const int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    ASSERT_EQ(CloseComm(id), 0);
    const int16_t second = OpenComm("COM2:", 2048, 2048);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(OpenComm("com1", 2048, 2048), IE_OPEN);  // COM2 holds the device now
}

TEST_F(CommPty, RateCodesSetTheDeviceSpeed) {
    const int16_t id = Open();
    struct Case {
        uint32_t code;
        speed_t speed;
    };
    const Case cases[] = {{CBR_110, B110},   {CBR_300, B300},     {CBR_600, B600},
                          {CBR_1200, B1200}, {CBR_2400, B2400},   {CBR_4800, B4800},
                          {CBR_9600, B9600}, {CBR_19200, B19200}, {CBR_38400, B38400},
                          {57600, B57600},   {115200, B115200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        DCB dcb;
        ASSERT_EQ(GetCommState(id, dcb), 0);
        dcb.BaudRate = c.code;
        EXPECT_EQ(SetCommState(dcb), 0);
        const termios t = pty.Settings();
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        DCB back;
        ASSERT_EQ(GetCommState(id, back), 0);
        EXPECT_EQ(back.BaudRate, c.code);
    }
}

TEST_F(CommPty, RefusedSettingsLeaveThePortAsItWas) {
    const int16_t id = Open();
    DCB dcb;
    ASSERT_EQ(GetCommState(id, dcb), 0);
    dcb.BaudRate = CBR_4800;
    ASSERT_EQ(SetCommState(dcb), 0);
    struct Case {
        const char* what;
        void (*change)(DCB&);
        int16_t result;
    };
    const Case cases[] = {
        {"14400", [](DCB& d) { d.BaudRate = CBR_14400; }, IE_BAUDRATE},
        {"56000", [](DCB& d) { d.BaudRate = CBR_56000; }, IE_BAUDRATE},
        {"128000", [](DCB& d) { d.BaudRate = CBR_128000; }, IE_BAUDRATE},
        {"256000", [](DCB& d) { d.BaudRate = CBR_256000; }, IE_BAUDRATE},
        {"unknown code", [](DCB& d) { d.BaudRate = 0xFF19; }, IE_BAUDRATE},
        {"odd rate", [](DCB& d) { d.BaudRate = 14400; }, IE_BAUDRATE},
        {"4 bits", [](DCB& d) { d.ByteSize = 4; }, IE_BYTESIZE},
        {"9 bits", [](DCB& d) { d.ByteSize = 9; }, IE_BYTESIZE},
        {"parity 5", [](DCB& d) { d.Parity = 5; }, IE_DEFAULT},
        {"1.5 stop at 8 bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; }, IE_DEFAULT},
        {"stop 3", [](DCB& d) { d.StopBits = 3; }, IE_DEFAULT},
    };
    const termios before = pty.Settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DCB d;
        ASSERT_EQ(GetCommState(id, d), 0);
        c.change(d);
        d.fOutxCtsFlow = true;  // refused as a whole: nothing of it is applied
        EXPECT_EQ(SetCommState(d), c.result);
        const termios t = pty.Settings();
        EXPECT_EQ(cfgetospeed(&t), B4800);
        EXPECT_EQ(t.c_cflag, before.c_cflag);
    }
}

// A pseudo-terminal takes stop bits but neither parity nor data bits other than 8: those are
// refused as a driver refuses them, and the port keeps running as it was.
TEST_F(CommPty, FramingThatTheDriverRefusesLeavesItsState) {
    const int16_t id = Open();
    DCB d;
    ASSERT_EQ(GetCommState(id, d), 0);
    d.StopBits = TWOSTOPBITS;
    ASSERT_EQ(SetCommState(d), 0);
    EXPECT_NE(pty.Settings().c_cflag & CSTOPB, 0u);
    for (uint8_t parity : {ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY}) {
        SCOPED_TRACE(int(parity));
        ASSERT_EQ(GetCommState(id, d), 0);
        d.Parity = parity;
        SetCommState(d);
        DCB back;
        ASSERT_EQ(GetCommState(id, back), 0);
        EXPECT_EQ(back.Parity, NOPARITY);
        EXPECT_EQ(back.StopBits, TWOSTOPBITS);
        EXPECT_EQ(pty.Settings().c_cflag & (PARENB | CSIZE), static_cast<tcflag_t>(CS8));
    }
}

// A change of one field keeps the others as the driver reports them.
TEST_F(CommPty, OtherFieldsSurviveAChangeOfOne) {
    const int16_t id = Open();
    DCB d;
    ASSERT_EQ(GetCommState(id, d), 0);
    d.fOutxCtsFlow = true;
    d.fInX = true;
    d.XonChar = 0x21;
    ASSERT_EQ(SetCommState(d), 0);
    DCB e;
    ASSERT_EQ(GetCommState(id, e), 0);
    e.BaudRate = CBR_2400;
    ASSERT_EQ(SetCommState(e), 0);
    const termios t = pty.Settings();
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(t.c_iflag & IXOFF, 0u);
    EXPECT_EQ(t.c_cc[VSTART], 0x21);
    EXPECT_EQ(cfgetospeed(&t), B2400);
}

// Collects the messages that reach a notification window.
struct Recorder {
    std::vector<TMessage> messages;
    NotifyWindow window{[this](TMessage& m) { messages.push_back(m); }};
    int Count(uint16_t code) const {
        int n = 0;
        for (const TMessage& m : messages)
            if (m.Msg == WM_COMMNOTIFY && (m.LParam & 0xFFFF) == code) ++n;
        return n;
    }
};

TEST_F(CommPty, ReceiveNotificationComesOnceAtTheThreshold) {
    const int16_t id = Open();
    Recorder rec;
    ASSERT_TRUE(EnableCommNotification(id, rec.window.Handle(), 10, -1));
    ASSERT_TRUE(SetCommEventMask(id, EV_RXCHAR));
    pty.Send("12345");
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CN_EVENT) == 1; }));
    PumpFor(20);
    EXPECT_EQ(rec.Count(CN_RECEIVE), 0);  // 5 of 10

    pty.Send("67890");
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CN_RECEIVE) == 1; }));
    for (const TMessage& m : rec.messages) {
        EXPECT_EQ(m.WParam, id);
        EXPECT_EQ(m.LParam >> 16, 0);
    }
    pty.Send("more");
    PumpFor(30);
    EXPECT_EQ(rec.Count(CN_RECEIVE), 1);  // not again while the queue stays above

    ReadAll(id, 14);
    pty.Send("0123456789");
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CN_RECEIVE) == 2; }));
}

TEST_F(CommPty, EventNotificationComesWhenTheEventWordGainsABit) {
    const int16_t id = Open();
    Recorder rec;
    ASSERT_TRUE(EnableCommNotification(id, rec.window.Handle(), -1, -1));
    ASSERT_TRUE(SetCommEventMask(id, EV_RXCHAR | EV_RXFLAG));
    DCB d;
    ASSERT_EQ(GetCommState(id, d), 0);
    d.EvtChar = '\n';
    ASSERT_EQ(SetCommState(d), 0);

    pty.Send("$GP");
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CN_EVENT) == 1; }));
    pty.Send("RMC");
    PumpFor(30);
    EXPECT_EQ(rec.Count(CN_EVENT), 1);  // the bit was still set
    EXPECT_EQ(GetCommEventMask(id, EV_RXCHAR), EV_RXCHAR);
    EXPECT_EQ(GetCommEventMask(id, 0), 0);

    pty.Send(",\r");
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CN_EVENT) == 2; }));
    EXPECT_EQ(GetCommEventMask(id, 0), EV_RXCHAR);  // no event character yet
    pty.Send("\n");
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CN_EVENT) == 3; }));
    EXPECT_EQ(GetCommEventMask(id, 0xFFFF), EV_RXCHAR | EV_RXFLAG);
    EXPECT_EQ(rec.Count(CN_RECEIVE), 0);  // threshold -1: off
}

TEST_F(CommPty, TransmitNotificationAndTxEmptyFollowAWrite) {
    const int16_t id = Open();
    Recorder rec;
    ASSERT_TRUE(EnableCommNotification(id, rec.window.Handle(), -1, 1024));
    ASSERT_TRUE(SetCommEventMask(id, EV_TXEMPTY));
    const char sentence[] = "$GPAPB,A,A,0.10,R,N,V,V,011,M,DEST,011,M,011,M*3C\r\n";
    ASSERT_EQ(WriteComm(id, sentence, sizeof sentence - 1), int16_t(sizeof sentence - 1));
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CN_TRANSMIT) == 1 && rec.Count(CN_EVENT) == 1; }));
    EXPECT_EQ(GetCommEventMask(id, 0xFFFF), EV_TXEMPTY);
    PumpFor(30);
    EXPECT_EQ(rec.Count(CN_TRANSMIT), 1);  // once per write
    EXPECT_EQ(pty.Receive(sizeof sentence - 1).size(), sizeof sentence - 1);
}

TEST_F(CommPty, NoWindowNoNotification) {
    const int16_t id = Open();
    Recorder rec;
    ASSERT_TRUE(EnableCommNotification(id, rec.window.Handle(), 1, 1024));
    ASSERT_TRUE(EnableCommNotification(id, 0, 1, 1024));
    ASSERT_TRUE(SetCommEventMask(id, EV_RXCHAR | EV_TXEMPTY));
    pty.Send("x");
    WriteComm(id, "y", 1);
    ASSERT_TRUE(PumpUntil([&] { return GetCommEventMask(id, 0) == (EV_RXCHAR | EV_TXEMPTY); }));
    EXPECT_TRUE(rec.messages.empty());
}

// A pseudo-terminal has no modem lines: their events never occur, the others still do.
TEST_F(CommPty, ModemLineEventsNeverFireOnAPseudoTerminal) {
    const int16_t id = Open();
    const uint16_t lines = EV_CTS | EV_DSR | EV_RLSD | EV_RING | EV_RINGTE | EV_CTSS | EV_DSRS |
                           EV_RLSDS | EV_BREAK | EV_ERR | EV_PERR;
    ASSERT_TRUE(SetCommEventMask(id, lines | EV_RXCHAR));
    pty.Send("abc");
    ASSERT_TRUE(PumpUntil([&] { return (GetCommEventMask(id, 0) & EV_RXCHAR) != 0; }));
    PumpFor(50);
    EXPECT_EQ(GetCommEventMask(id, 0xFFFF), EV_RXCHAR);
}

// The device of the port is a symbolic link, as a udev rule gives a USB receiver; unplugging
// closes the pseudo-terminal, plugging in again makes a new one behind the same link.
class CommHangUp : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        dir = std::filesystem::temp_directory_path() /
              ("kv-comm-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        link = (dir / "gps").string();
        first = std::make_unique<Pty>();
        std::filesystem::create_symlink(first->SlavePath(), link);
        SetComDevice(1, link);
        SetCommClock([this] { return now; });
    }
    void TearDown() override {
        for (int16_t i = 0; i < 9; ++i)
            CloseComm(i);
        SetComDevice(1, "");
        SetCommClock(nullptr);
        std::filesystem::remove_all(dir);
    }
    void Plug(Pty& p) {
        std::filesystem::remove(link);
        std::filesystem::create_symlink(p.SlavePath(), link);
    }

    // Closes the first pseudo-terminal and lets the port notice; then opens pseudo-terminals
    // until one has the freed number, as the next program to open one would get it. Null when
    // another program took the number first.
    std::unique_ptr<Pty> UnplugAndReuseNumber(int16_t id) {
        const std::string path = first->SlavePath();
        first->Close();
        uint8_t buf[16];
        EXPECT_LT(ReadComm(id, buf, sizeof buf), 0);  // hung up: the device is closed
        for (int i = 0; i < 8; ++i) {
            auto next = std::make_unique<Pty>();
            if (next->SlavePath() == path) return next;
            spare.push_back(std::move(next));
        }
        return nullptr;
    }

    std::filesystem::path dir;
    std::string link;
    std::unique_ptr<Pty> first;
    std::vector<std::unique_ptr<Pty>> spare;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

TEST_F(CommHangUp, PortComesBackWithItsSettings) {
    const int16_t id = OpenComm("COM1:", 2048, 2048);
    ASSERT_EQ(id, 0);
    DCB d;
    ASSERT_EQ(GetCommState(id, d), 0);
    d.BaudRate = CBR_4800;
    d.StopBits = TWOSTOPBITS;
    d.fOutxCtsFlow = true;
    ASSERT_EQ(SetCommState(d), 0);
    Recorder rec;
    ASSERT_TRUE(SetCommEventMask(id, EV_RXCHAR));
    ASSERT_TRUE(EnableCommNotification(id, rec.window.Handle(), -1, -1));

    first->Send("a");
    uint8_t buf[255];
    ASSERT_TRUE(PumpUntil([&] { return ReadComm(id, buf, sizeof buf) == 1; }));

    first->Close();  // unplugged
    EXPECT_LT(ReadComm(id, buf, sizeof buf), 0);
    EXPECT_EQ(GetCommError(id, nullptr) & CE_IOE, CE_IOE);
    EXPECT_LT(WriteComm(id, "x", 1), 0);
    EXPECT_LT(ReadComm(id, buf, sizeof buf), 0);
    EXPECT_EQ(GetCommError(id, nullptr), CE_IOE);
    ASSERT_EQ(GetCommState(id, d), 0);  // the settings are kept meanwhile
    EXPECT_EQ(d.BaudRate, CBR_4800);

    now += std::chrono::seconds(5);
    EXPECT_LT(ReadComm(id, buf, sizeof buf), 0);  // the device is still missing

    Pty second;
    Plug(second);
    now += std::chrono::milliseconds(900);  // within a second of the last try: not yet
    EXPECT_LT(ReadComm(id, buf, sizeof buf), 0);
    GetCommError(id, nullptr);
    now += std::chrono::milliseconds(100);
    EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);  // open again, nothing waiting yet
    EXPECT_EQ(GetCommError(id, nullptr), 0);

    const termios t = second.Settings();
    EXPECT_EQ(cfgetospeed(&t), B4800);
    EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));
    EXPECT_EQ(t.c_lflag & ICANON, 0u);

    PumpFor(20);  // what was posted before the hang-up
    rec.messages.clear();
    GetCommEventMask(id, 0xFFFF);
    second.Send("$GPRMC\r\n");
    ASSERT_TRUE(PumpUntil([&] { return rec.Count(CN_EVENT) == 1; }));  // watched again
    std::vector<uint8_t> got;
    ASSERT_TRUE(PumpUntil([&] {
        const int16_t r = ReadComm(id, buf, sizeof buf);
        if (r > 0) got.insert(got.end(), buf, buf + r);
        return got.size() >= 8;
    }));
    EXPECT_EQ(std::string(got.begin(), got.end()), "$GPRMC\r\n");
    ASSERT_EQ(WriteComm(id, "ok", 2), 2);
    EXPECT_EQ(second.Receive(2), (std::vector<uint8_t>{'o', 'k'}));

    // The reopened device is locked again.
    const int other = ::open(second.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
}

// A dead pseudo-terminal's number goes to the next one opened: that one belongs to someone else,
// and an unchanged link to the number does not make it the receiver. A link made anew does.
TEST_F(CommHangUp, ReusedNumberIsTakenOnlyThroughALinkMadeAnew) {
    const int16_t id = OpenComm("COM1:", 2048, 2048);
    ASSERT_EQ(id, 0);
    const std::unique_ptr<Pty> stranger = UnplugAndReuseNumber(id);
    if (!stranger) GTEST_SKIP() << "another program took the freed pseudo-terminal number";
    uint8_t buf[16];
    for (int i = 0; i < 3; ++i) {
        now += std::chrono::seconds(2);
        EXPECT_LT(ReadComm(id, buf, sizeof buf), 0);
        PumpFor(5);  // the event loop's reopening as well
    }
    EXPECT_EQ(GetCommError(id, nullptr), CE_IOE);
    const int other = ::open(stranger->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the port holds the stranger's terminal";
    ::close(other);

    Plug(*stranger);  // plugged in again behind a new link, with the same number
    now += std::chrono::seconds(2);
    EXPECT_EQ(ReadComm(id, buf, sizeof buf), 0);
    EXPECT_EQ(GetCommError(id, nullptr), 0);
    stranger->Send("ok");
    std::vector<uint8_t> got;
    ASSERT_TRUE(PumpUntil([&] {
        const int16_t r = ReadComm(id, buf, sizeof buf);
        if (r > 0) got.insert(got.end(), buf, buf + r);
        return got.size() >= 2;
    }));
    EXPECT_EQ(std::string(got.begin(), got.end()), "ok");
}

// A port named by the pseudo-terminal itself never takes the next one with its number.
TEST_F(CommHangUp, PseudoTerminalNamedDirectlyStaysHungUp) {
    SetComDevice(1, first->SlavePath());
    const int16_t id = OpenComm("COM1:", 2048, 2048);
    ASSERT_EQ(id, 0);
    const std::unique_ptr<Pty> stranger = UnplugAndReuseNumber(id);
    if (!stranger) GTEST_SKIP() << "another program took the freed pseudo-terminal number";
    uint8_t buf[16];
    for (int i = 0; i < 3; ++i) {
        now += std::chrono::seconds(2);
        EXPECT_LT(WriteComm(id, "x", 1), 0);
        EXPECT_LT(ReadComm(id, buf, sizeof buf), 0);
        PumpFor(5);
    }
    EXPECT_EQ(GetCommError(id, nullptr), CE_IOE);
    EXPECT_TRUE(stranger->Receive(1, 20).empty()) << "written to the stranger's terminal";
    const int other = ::open(stranger->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0) << "the port holds the stranger's terminal";
    ::close(other);
}

// The event loop notices the hang-up and reopens by itself, without any read or write.
TEST_F(CommHangUp, EventLoopReopensWithoutCalls) {
    const int16_t id = OpenComm("COM1:", 2048, 2048);
    ASSERT_EQ(id, 0);
    Recorder rec;
    ASSERT_TRUE(SetCommEventMask(id, EV_RXCHAR));
    ASSERT_TRUE(EnableCommNotification(id, rec.window.Handle(), -1, -1));
    first->Close();
    Pty second;
    Plug(second);
    now += std::chrono::seconds(1);
    // The reopening timer runs once a second of real time.
    second.Send("x");
    ASSERT_TRUE(PumpUntil([&] {
        now += std::chrono::milliseconds(100);
        return rec.Count(CN_EVENT) == 1;
    }));
    EXPECT_EQ(GetCommError(id, nullptr), CE_IOE);  // the hang-up is still reported
}

}  // namespace
