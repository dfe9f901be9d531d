// The serial port component on pseudo-terminals.
#include "serial/SerialPort.h"

#include "platform/Comm.h"
#include "serial/Pty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace serial;
using testing_serial::AllByteValues;
using testing_serial::EnsureApp;
using testing_serial::Pty;
using testing_serial::PumpFor;
using testing_serial::PumpUntil;
using testing_serial::WaitUntil;

namespace {

// Runs the TVosk component against a pseudo-terminal, so that opening, framing, transfers and
// notifications are checked on real terminal devices. The fixture points COM1 to COM9 at one slave
// path. A test then loads a component, plays the remote side through the master, and reads the
// effect from the component, from the platform calls or from the terminal's settings. The ports,
// device paths and clock are process-wide state, which TearDown puts back after each test.
// Notifications arrive only while the Qt event loop runs, so a test must pump it before it looks
// at what the handlers recorded.
class Vosk : public ::testing::Test {
  protected:
    void SetUp() override {
        // The application object must exist before a test pumps events or a component expects
        // notifications.
        EnsureApp();
        for (int n = 1; n <= 9; ++n)
            platform::SetComDevice(n, pty.SlavePath());
    }
    void TearDown() override {
        // Ids run from 0 to 8 for COM1 to COM9. Closing them all here keeps a port that a failed
        // test left open from reaching the next one.
        for (int16_t i = 0; i < 9; ++i)
            platform::CloseComm(i);
        for (int n = 1; n <= 9; ++n)
            platform::SetComDevice(n, "");
        // A test may have installed a clock that refers to one of its local variables, which is
        // gone by now, so the clock must not stay in place.
        platform::SetCommClock(nullptr);
    }

    // As the class library reads a form: the stored setters, then Loaded.
    static void Load(TVosk& v, TPort port) {
        // Before Loaded the setter only stores the port; the opening happens in Loaded.
        v.SetPort(port);
        v.Loaded();
    }

    // True when the device can be opened, that is, no one holds it.
    static bool DeviceFree(int n = 1) {
        const std::string name = "COM" + std::to_string(n) + ":";
        // Probes by really opening the port: a negative id means it could not be had. On success
        // the port is closed again at once, or the probe itself would hold the device.
        const int16_t id = platform::OpenComm(name.c_str(), 64, 64);
        if (id < 0) return false;
        platform::CloseComm(id);
        return true;
    }

    // Sets the device to 300 baud behind the component's back: an opening sets it again.
    void Disturb() {
        // Works through the slave descriptor that Pty keeps open. The settings belong to the
        // terminal and not to a descriptor, so the component's port is changed too.
        termios t = pty.Settings();
        cfsetospeed(&t, B300);
        cfsetispeed(&t, B300);
        ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &t), 0);
    }
    // Reads the rate from the terminal itself, so it shows what was applied and not what the
    // component has stored.
    speed_t Speed() const {
        const termios t = pty.Settings();
        return cfgetospeed(&t);
    }

    // Collects input in pieces of up to 255 bytes; 256 bytes therefore need at least two reads. It
    // ends once n bytes have come, on a negative result, or at PumpUntil's time limit. The outcome
    // of the wait is dropped, so the caller must check the size or content of what it gets.
    std::vector<uint8_t> ReadAll(TVosk& v, size_t n) {
        std::vector<uint8_t> got;
        uint8_t buf[255];
        PumpUntil([&] {
            // The reading is done inside the condition, so each round of the event loop makes one
            // attempt. A result of 0 just means nothing has come yet.
            const int16_t r = v.ReadBytes(buf, 255);
            if (r > 0) got.insert(got.end(), buf, buf + r);
            return got.size() >= n || r < 0;
        });
        return got;
    }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so the slave path
    // stays valid while ports are open.
    Pty pty;
};

TEST_F(Vosk, CreateSetsTheDefaults) {
    TVosk v;
    EXPECT_EQ(v.Port(), TPort::NoPort);
    EXPECT_EQ(v.BaudRate(), TBaudRate::br9600);
    EXPECT_EQ(v.Parity(), TParity::None);
    EXPECT_EQ(v.DataBits(), TDataBits::_8);
    EXPECT_EQ(v.StopBits(), TStopBits::_1);
    EXPECT_EQ(v.WriteBufferSize(), 2048);
    EXPECT_EQ(v.ReadBufferSize(), 2048);
    EXPECT_EQ(v.RxFullCount(), 1024);
    EXPECT_EQ(v.TxLowCount(), 1024);
    EXPECT_TRUE(v.Events().Empty());
    EXPECT_EQ(v.CommId(), -1);
    EXPECT_FALSE(v.IsLoaded());
    EXPECT_FALSE(v.ErrorFlag());
    EXPECT_NE(v.WindowHandle(), 0);
    EXPECT_EQ(platform::NotifyWindow::Find(v.WindowHandle()) != nullptr, true);
    EXPECT_FALSE(v.OnRxChar);
    EXPECT_FALSE(v.OnReceive);
    uint8_t buf[4];
    // Without an open port both transfers answer -1, and the error flag stays down.
    EXPECT_EQ(v.ReadBytes(buf, 4), -1);
    EXPECT_EQ(v.WriteBytes(buf, 4), -1);
    EXPECT_FALSE(v.ErrorFlag());
}

TEST_F(Vosk, EventSetHoldsThirteenBits) {
    // The two members sit at the ends of the set, bits 0 and 12: 0x0001 | 0x1000 = 0x1001.
    const TCommEvents s{TCommEvent::BreakMask, TCommEvent::TxEmptyMask};
    EXPECT_EQ(s.Bits(), 0x1001);
    // Bits above the thirteenth are dropped: 0xFFFF becomes 0x1FFF.
    EXPECT_EQ(TCommEvents::FromBits(0xFFFF).Bits(), 0x1FFF);
    EXPECT_TRUE(s.Contains(TCommEvent::TxEmptyMask));
    EXPECT_FALSE(s.Contains(TCommEvent::RxCharMask));
}

TEST_F(Vosk, CreatedInCodeOrDesignedNeverOpens) {
    TVosk inCode;
    inCode.SetPort(TPort::Com1);
    EXPECT_EQ(inCode.Port(), TPort::Com1);
    EXPECT_EQ(inCode.CommId(), -1);
    EXPECT_TRUE(DeviceFree());

    TVosk designed;
    // Design mode must be set before Load, since Loaded is where a port would otherwise be opened.
    designed.SetDesigning(true);
    Load(designed, TPort::Com1);
    EXPECT_TRUE(designed.IsLoaded());
    EXPECT_EQ(designed.CommId(), -1);
    designed.SetPort(TPort::Com2);
    EXPECT_EQ(designed.CommId(), -1);
    EXPECT_TRUE(DeviceFree());
}

// The plotter's form stores only the rate: 4800 baud, no parity, 8 data bits, 1 stop bit.
TEST_F(Vosk, FormStoringOnlyTheRateOpensAt4800WithDefaults) {
    TVosk v;
    v.SetBaudRate(TBaudRate::br4800);
    v.Loaded();
    EXPECT_EQ(v.CommId(), -1);  // the form stored no port
    EXPECT_TRUE(DeviceFree());
    // Once loaded, setting a port opens it at once, with the rate stored earlier.
    v.SetPort(TPort::Com1);
    ASSERT_EQ(v.CommId(), 0);
    EXPECT_FALSE(v.TestError());
    const termios t = pty.Settings();
    EXPECT_EQ(cfgetospeed(&t), B4800);
    // Equality with CS8 alone checks three things together: 8 data bits, and both the parity and
    // the second stop bit switched off.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(platform::GetCommEventMask(v.CommId(), 0), 0);
    EXPECT_FALSE(DeviceFree());
}

TEST_F(Vosk, MissingDeviceSetsTheErrorFlagOnce) {
    platform::SetComDevice(3, "/nonexistent/kv-no-such-tty");
    TVosk v;
    Load(v, TPort::Com3);
    // CommId doubles as the result of the opening: 0 or more is an open port, a negative value is
    // the failure code.
    EXPECT_LT(v.CommId(), 0);
    EXPECT_EQ(v.CommId(), platform::IE_HARDWARE);  // the opening's code is kept
    EXPECT_EQ(std::string(DeviceName), "COM3:");
    // TestError clears the flag as it reports it, so the second call answers false.
    EXPECT_TRUE(v.TestError());
    EXPECT_FALSE(v.TestError());
    uint8_t buf[8];
    EXPECT_EQ(v.ReadBytes(buf, 8), -1);
    EXPECT_EQ(v.WriteBytes(buf, 8), -1);
    v.FlushInput();
    EXPECT_EQ(v.CommError(), 0);
    EXPECT_FALSE(v.TestError());  // the closed port touches no flag
}

TEST_F(Vosk, DeviceThatIsNoTerminalFailsToOpen) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("kv-vosk-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "plain";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the port tries it.
    std::ofstream(file) << "$GPRMC\r\n";
    // A regular file, a directory and a character device that is no terminal: the last one can be
    // opened for reading and writing, so opening alone does not prove a serial line.
    for (const std::string& path : {file.string(), dir.string(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        platform::SetComDevice(2, path);
        TVosk v;
        Load(v, TPort::Com2);
        EXPECT_LT(v.CommId(), 0);
        EXPECT_TRUE(v.TestError());
        uint8_t buf[8];
        EXPECT_EQ(v.ReadBytes(buf, 8), -1);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(Vosk, BytesPassBothWaysUnchanged) {
    TVosk v;
    Load(v, TPort::Com1);
    ASSERT_GE(v.CommId(), 0);
    // The 256 values include those a terminal in its usual mode would act on or change, such as
    // carriage return, Ctrl-C and XON/XOFF, so the test fails unless the line is set to pass raw
    // bytes.
    const std::vector<uint8_t> all = AllByteValues();
    pty.Send(all);
    EXPECT_EQ(ReadAll(v, all.size()), all);
    ASSERT_EQ(v.WriteBytes(all.data(), 256), 256);
    EXPECT_EQ(pty.Receive(256), all);
    EXPECT_FALSE(v.TestError());
}

TEST_F(Vosk, LargestReadIsSafe) {
    TVosk v;
    Load(v, TPort::Com1);
    // 3000 bytes are more than the default read queue of 2048, so the data need not arrive in one
    // read.
    std::vector<uint8_t> sent(3000, 0xA5);
    pty.Send(sent);
    PumpFor(20);
    std::vector<uint8_t> buf(32767);
    size_t total = 0;
    ASSERT_TRUE(PumpUntil([&] {
        const int16_t r = v.ReadBytes(buf.data(), 32767);
        EXPECT_GE(r, 0);
        // A negative result counts as 0 here; cast straight to size_t it would become a huge
        // number and end the loop as if all had come.
        total += static_cast<size_t>(std::max<int16_t>(r, 0));
        return total >= sent.size();
    }));
    EXPECT_EQ(total, sent.size());
}

TEST_F(Vosk, FlushInputDiscardsWhatWaits) {
    TVosk v;
    Load(v, TPort::Com1);
    pty.Send("$GPRMC,123519,A,4807.038,N\r\n");
    // All 28 bytes must be in the queue before the flush. Otherwise the rest of the sentence could
    // come in afterwards and spoil the check for an empty queue.
    ASSERT_TRUE(PumpUntil([&] {
        platform::COMSTAT st;
        platform::GetCommError(v.CommId(), &st);
        return st.cbInQue == 28;
    }));
    v.FlushInput();
    EXPECT_FALSE(v.TestError());
    uint8_t buf[255];
    // 0 and not -1: the port is still open, it merely has nothing to give.
    EXPECT_EQ(v.ReadBytes(buf, 255), 0);
    pty.Send("$");
    EXPECT_EQ(ReadAll(v, 1), std::vector<uint8_t>{'$'});
}

TEST_F(Vosk, QueueSizeIsClampedAndReopensThePort) {
    struct Case {
        uint16_t value, stored;
    };
    // Sizes above 8192 are stored as 8192, while 8192 itself and smaller ones are kept as given.
    const Case cases[] = {{10000, 8192}, {8193, 8192}, {65535, 8192}, {8192, 8192}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TVosk closed;  // not loaded: only stores
        closed.SetReadBufferSize(c.value);
        closed.SetWriteBufferSize(c.value);
        EXPECT_EQ(closed.ReadBufferSize(), c.stored);
        EXPECT_EQ(closed.WriteBufferSize(), c.stored);
        EXPECT_EQ(closed.CommId(), -1);
    }
    TVosk v;
    Load(v, TPort::Com1);
    ASSERT_GE(v.CommId(), 0);
    // The rate is spoiled first, because a reopened port may get the same id; the return to 9600
    // is what proves the reopening.
    Disturb();
    v.SetReadBufferSize(10000);
    EXPECT_EQ(v.ReadBufferSize(), 8192);
    EXPECT_GE(v.CommId(), 0);
    EXPECT_EQ(Speed(), B9600);  // the reopening applied the settings again
    Disturb();
    v.SetWriteBufferSize(9000);
    EXPECT_EQ(v.WriteBufferSize(), 8192);
    EXPECT_EQ(Speed(), B9600);
}

TEST_F(Vosk, NoPortClosesAndDestroyClosesNothingMore) {
    int16_t mine = -1;
    {
        TVosk v;
        Load(v, TPort::Com1);
        ASSERT_EQ(v.CommId(), 0);
        v.SetPort(TPort::NoPort);
        EXPECT_EQ(v.CommId(), -1);
        uint8_t buf[4];
        EXPECT_EQ(v.ReadBytes(buf, 4), -1);
        EXPECT_FALSE(v.ErrorFlag());
        // Someone else now holds COM1 (id 0); destroying the component must leave it open.
        mine = platform::OpenComm("COM1:", 64, 64);
        ASSERT_EQ(mine, 0);
    }
    platform::DCB d;
    // A result of 0 shows that the port outlived the component; the closing below would fail if it
    // had not.
    EXPECT_EQ(platform::GetCommState(mine, d), 0);
    EXPECT_EQ(platform::CloseComm(mine), 0);
}

TEST_F(Vosk, SettingTheOpenPortAgainReopensIt) {
    TVosk v;
    Load(v, TPort::Com1);
    ASSERT_EQ(v.CommId(), 0);
    // The id is 0 before and after, so only the restored rate shows that setting the same port was
    // not skipped.
    Disturb();
    v.SetPort(TPort::Com1);
    EXPECT_EQ(v.CommId(), 0);
    EXPECT_EQ(Speed(), B9600);
    EXPECT_FALSE(v.TestError());
}

TEST_F(Vosk, ChangingPortsClosesTheFirst) {
    platform::SetComDevice(2, "");  // COM2 has its own device: a second terminal
    Pty other;
    platform::SetComDevice(2, other.SlavePath());
    TVosk v;
    Load(v, TPort::Com1);
    ASSERT_EQ(v.CommId(), 0);
    v.SetPort(TPort::Com2);
    // The id is the port number less one, so COM2 gives 1.
    EXPECT_EQ(v.CommId(), 1);
    EXPECT_EQ(std::string(DeviceName), "COM2:");
    EXPECT_TRUE(DeviceFree(1));
    // Sent on the second terminal only, so receiving it proves that the port reads the new device.
    other.Send("x");
    EXPECT_EQ(ReadAll(v, 1), std::vector<uint8_t>{'x'});
}

TEST_F(Vosk, Com9OpensTheDeviceOfCom9) {
    TVosk v;
    Load(v, TPort::Com9);
    EXPECT_EQ(v.CommId(), 8);
    // Six bytes take in the terminating zero, so nothing may follow the colon.
    EXPECT_EQ(std::memcmp(DeviceName, "COM9:", 6), 0);
    v.SetPort(TPort::NoPort);
    EXPECT_EQ(std::string(DeviceName), "COM9:");  // keeps the digit of the last port opened
}

TEST_F(Vosk, FramingWaitsForTheNextOpening) {
    TVosk v;
    v.Loaded();  // loaded, no port yet
    v.SetBaudRate(TBaudRate::br19200);
    v.SetStopBits(TStopBits::_2);
    // With no port open the setters only store; the terminal still runs at its former rate.
    EXPECT_NE(Speed(), B19200);
    EXPECT_EQ(pty.Settings().c_cflag & CSTOPB, 0u);
    v.SetPort(TPort::Com1);
    const termios t = pty.Settings();
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
}

// On an open port a setter takes effect at once; a value the driver refuses, or one beyond the
// enumeration, leaves the port as it runs.
TEST_F(Vosk, FramingOnAnOpenPortTakesEffectAtOnce) {
    TVosk v;
    Load(v, TPort::Com1);
    struct Case {
        const char* what;
        std::function<void(TVosk&)> set;
        speed_t speed;
        // The flags expected after the setter, compared under the mask below.
        tcflag_t framing;  // CSIZE | PARENB | CSTOPB
    };
    const tcflag_t mask = CSIZE | PARENB | CSTOPB;
    // A pseudo-terminal takes rates and stop bits; parity and data bits other than 8 it refuses.
    const Case cases[] = {
        {"38400", [](TVosk& x) { x.SetBaudRate(TBaudRate::br38400); }, B38400, CS8},
        {"14400 refused", [](TVosk& x) { x.SetBaudRate(TBaudRate::br14400); }, B38400, CS8},
        {"56000 refused", [](TVosk& x) { x.SetBaudRate(TBaudRate::br56000); }, B38400, CS8},
        {"128000 refused", [](TVosk& x) { x.SetBaudRate(TBaudRate::br128000); }, B38400, CS8},
        {"256000 refused", [](TVosk& x) { x.SetBaudRate(TBaudRate::br256000); }, B38400, CS8},
        {"rate beyond", [](TVosk& x) { x.SetBaudRate(static_cast<TBaudRate>(13)); }, B38400, CS8},
        {"110", [](TVosk& x) { x.SetBaudRate(TBaudRate::br110); }, B110, CS8},
        {"2 stop", [](TVosk& x) { x.SetStopBits(TStopBits::_2); }, B110, CS8 | CSTOPB},
        {"mark refused", [](TVosk& x) { x.SetParity(TParity::Mark); }, B110, CS8 | CSTOPB},
        {"parity beyond", [](TVosk& x) { x.SetParity(static_cast<TParity>(9)); }, B110,
         CS8 | CSTOPB},
        {"7 bits refused", [](TVosk& x) { x.SetDataBits(TDataBits::_7); }, B110, CS8 | CSTOPB},
        {"4 bits refused", [](TVosk& x) { x.SetDataBits(TDataBits::_4); }, B110, CS8 | CSTOPB},
        {"1.5 stop refused at 8", [](TVosk& x) { x.SetStopBits(TStopBits::_1_5); }, B110,
         CS8 | CSTOPB},
        {"1 stop", [](TVosk& x) { x.SetStopBits(TStopBits::_1); }, B110, CS8},
        {"stop beyond", [](TVosk& x) { x.SetStopBits(static_cast<TStopBits>(7)); }, B110, CS8},
        {"2400", [](TVosk& x) { x.SetBaudRate(TBaudRate::br2400); }, B2400, CS8},
    };
    // The cases share one port and build on each other, so their order matters: a refused value
    // must leave what the case before it set. After 38400, the refused 14400 still expects B38400.
    // Refused values stay stored in the component, yet must not hinder later setters: "1 stop"
    // takes effect although 4 data bits were stored before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(v);
        const termios t = pty.Settings();
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & mask, c.framing);
    }
    EXPECT_EQ(v.BaudRate(), TBaudRate::br2400);
    EXPECT_EQ(v.Parity(), static_cast<TParity>(9));  // stored all the same
    EXPECT_FALSE(v.TestError());                     // a refused setting reports nothing
}

// Records which handler ran and what it was given.
struct Calls {
    // Every handler adds its name here in the order of the calls, but Line handlers fill only
    // events and Queue handlers only counts. With both kinds in use, the indexes of the three
    // lists do not match.
    std::vector<std::string> names;
    std::vector<uint16_t> events;
    std::vector<uint16_t> counts;
    // The handler keeps a pointer to this object, so a Calls must stay in place as long as a
    // component can call it. The name is captured by value, since the argument may be a temporary.
    TNotifyBreak Line(const std::string& name, TVosk* expected) {
        return [this, name, expected](TVosk* sender, TCommEvents e) {
            EXPECT_EQ(sender, expected);
            names.push_back(name);
            events.push_back(e.Bits());
        };
    }
    TNotifyReceiveEvent Queue(const std::string& name, TVosk* expected) {
        return [this, name, expected](TVosk* sender, uint16_t count) {
            EXPECT_EQ(sender, expected);
            names.push_back(name);
            counts.push_back(count);
        };
    }
};

TEST_F(Vosk, OnlyAssignedHandlersRunWithTheWholeEventSet) {
    TVosk v;
    Calls calls;
    const TCommEvents events{TCommEvent::RxCharMask, TCommEvent::TxEmptyMask};
    v.SetEvents(events);
    v.OnRxChar = calls.Line("RxChar", &v);
    Load(v, TPort::Com1);
    ASSERT_GE(v.CommId(), 0);

    pty.Send("$");
    ASSERT_TRUE(PumpUntil([&] { return !calls.names.empty(); }));
    // Pumps on after the first call, to catch a handler that runs twice or a second one that
    // should not run.
    PumpFor(30);
    EXPECT_EQ(calls.names, std::vector<std::string>{"RxChar"});
    // The handler gets the whole set given to SetEvents, with TxEmptyMask in it, although only a
    // character came in.
    EXPECT_EQ(calls.events, std::vector<uint16_t>{events.Bits()});

    // EV_TXEMPTY without a handler calls nothing; with one, it runs.
    const char out[] = "$GPAPA\r\n";
    ASSERT_EQ(v.WriteBytes(out, 8), 8);
    PumpFor(60);
    EXPECT_EQ(calls.names.size(), 1u);
    // Assigned while the port is open; the next write must already reach it.
    v.OnTxEmpty = calls.Line("TxEmpty", &v);
    ASSERT_EQ(v.WriteBytes(out, 8), 8);
    ASSERT_TRUE(PumpUntil([&] { return calls.names.size() == 2; }));
    EXPECT_EQ(calls.names.back(), "TxEmpty");
    EXPECT_EQ(calls.events.back(), events.Bits());
}

// Several events of one notification run in the fixed order, RingTE last.
TEST_F(Vosk, DispatchRunsHandlersInOrder) {
    TVosk v;
    Calls calls;
    v.SetEvents({TCommEvent::RxFlagMask, TCommEvent::RxCharMask, TCommEvent::BreakMask,
                 TCommEvent::RingTEMask});
    // These handlers all record "other", so any of them running by mistake would show up in the
    // list of names.
    for (auto* h : {&v.OnBreak, &v.OnCts, &v.OnCtss, &v.OnDsr, &v.OnErr, &v.OnPErr, &v.OnRing,
                    &v.OnRlsd, &v.OnRlsds, &v.OnTxEmpty, &v.OnRingTE})
        *h = calls.Line("other", &v);
    // Assigned in the opposite order to the one expected, so the result cannot come from the order
    // of assignment.
    v.OnRxFlag = calls.Line("RxFlag", &v);
    v.OnRxChar = calls.Line("RxChar", &v);
    Load(v, TPort::Com1);
    // The driver's event character is 0: a zero byte flags EV_RXFLAG beside EV_RXCHAR.
    pty.Send(std::vector<uint8_t>{0});
    ASSERT_TRUE(PumpUntil([&] { return calls.names.size() >= 2; }));
    PumpFor(30);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"RxChar", "RxFlag"}));
}

// Drives the message method directly with the event word already set and posting switched off.
class VoskMessages : public Vosk {
  protected:
    void SetUp() override {
        // The base must go first: it creates the application object and assigns the device that
        // Load opens.
        Vosk::SetUp();
        v.SetEvents({TCommEvent::RxCharMask});
        v.OnRxChar = calls.Line("RxChar", &v);
        v.OnReceive = calls.Queue("Receive", &v);
        v.OnTransmit = calls.Queue("Transmit", &v);
        Load(v, TPort::Com1);
        ASSERT_GE(v.CommId(), 0);
        // From here on no notification is posted, so the handlers run only when a test calls the
        // message method itself.
        platform::EnableCommNotification(v.CommId(), 0, -1, -1);
        pty.Send("abcde");
        ASSERT_TRUE(PumpUntil([&] {
            platform::COMSTAT st;
            platform::GetCommError(v.CommId(), &st);
            return st.cbInQue == 5;
        }));
        // A second argument of 0 reads the event word without clearing it, so the tests still find
        // EV_RXCHAR set.
        ASSERT_EQ(platform::GetCommEventMask(v.CommId(), 0), platform::EV_RXCHAR);
    }
    void Send(int32_t lParam, uint16_t msg = platform::WM_COMMNOTIFY) {
        // 77 is a marker in Result: if it is still there after the call, the message method wrote
        // no result.
        last = platform::TMessage{msg, static_cast<uint16_t>(v.CommId()), lParam, 77};
        v.CommWndProc(last);
    }
    TVosk v;
    Calls calls;
    platform::TMessage last;
};

TEST_F(VoskMessages, CodesOtherThanOneTwoFourRaiseNothing) {
    // Codes such as 3, 5 and 7 contain the bits of the valid ones, and 0x0104 ends in 04. They
    // raise nothing only if the whole low word is compared.
    for (int32_t code : {0, 3, 5, 6, 7, 8, 0x0104, 0xFFFF}) {
        SCOPED_TRACE(code);
        Send(code);
        EXPECT_EQ(last.Result, 77);  // untouched
    }
    EXPECT_TRUE(calls.names.empty());
    EXPECT_EQ(platform::GetCommEventMask(v.CommId(), 0), platform::EV_RXCHAR);  // not read
}

TEST_F(VoskMessages, LowWordSelectsTheDispatcher) {
    Send(0x00030004);  // the high word is not looked at
    EXPECT_EQ(calls.names, std::vector<std::string>{"RxChar"});
    EXPECT_EQ(platform::GetCommEventMask(v.CommId(), 0), 0);  // read and cleared
    Send(platform::CN_RECEIVE);
    Send(platform::CN_TRANSMIT);
    EXPECT_EQ(calls.names, (std::vector<std::string>{"RxChar", "Receive", "Transmit"}));
    // Receive reports the five bytes of "abcde" still waiting, and Transmit an empty output queue.
    EXPECT_EQ(calls.counts, (std::vector<uint16_t>{5, 0}));
    EXPECT_EQ(last.Result, 77);
}

TEST_F(VoskMessages, OtherMessagesGoToTheDefaultProcedure) {
    // The code would run the event handler under WM_COMMNOTIFY. Under another message it must not,
    // and the 77 replaced by 0 shows that the default procedure answered.
    Send(platform::CN_EVENT, 0x0010);
    EXPECT_EQ(last.Result, 0);
    EXPECT_TRUE(calls.names.empty());
}

TEST_F(Vosk, ReceiveAndTransmitEventsCarryTheQueueCounts) {
    TVosk v;
    Calls calls;
    // The text sent below is exactly 8 bytes long, so the count is reached with its last byte.
    v.SetRxFullCount(8);
    v.OnReceive = calls.Queue("Receive", &v);
    v.OnTransmit = calls.Queue("Transmit", &v);
    Load(v, TPort::Com1);
    pty.Send("$GPRMC,1");
    ASSERT_TRUE(PumpUntil([&] { return !calls.names.empty(); }));
    EXPECT_EQ(calls.names, std::vector<std::string>{"Receive"});
    EXPECT_EQ(calls.counts, std::vector<uint16_t>{8});
    // Empties the input queue before the transmit part.
    ASSERT_EQ(ReadAll(v, 8).size(), 8u);

    ASSERT_EQ(v.WriteBytes("$GPAPB\r\n", 8), 8);
    ASSERT_TRUE(PumpUntil([&] { return calls.names.size() == 2; }));
    EXPECT_EQ(calls.names.back(), "Transmit");
    // The count is what is left to send when the notification is handled: all 8 bytes have gone.
    EXPECT_EQ(calls.counts.back(), 0);

    v.SetTxLowCount(0xFFFF);  // off
    ASSERT_EQ(v.WriteBytes("$GPAPB\r\n", 8), 8);
    PumpFor(60);
    EXPECT_EQ(calls.names.size(), 2u);
}

TEST_F(Vosk, DestroyStopsNotifications) {
    Calls calls;
    uint16_t handle = 0;
    {
        TVosk v;
        v.SetRxFullCount(1);
        v.OnReceive = calls.Queue("Receive", &v);
        Load(v, TPort::Com1);
        // Kept in a variable outside the block, because the window is looked up after the
        // component is gone.
        handle = v.WindowHandle();
        pty.Send("x");
        // Without the event loop, so that the notification is still on its way when the
        // component goes.
        ASSERT_TRUE(WaitUntil([&] {
            platform::COMSTAT st;
            platform::GetCommError(v.CommId(), &st);  // posts the notification
            return st.cbInQue == 1;
        }));
    }
    // Only now is the event loop run, so a notification posted earlier is delivered after the
    // component's end and must find no receiver.
    PumpFor(30);
    EXPECT_TRUE(calls.names.empty());
    EXPECT_EQ(platform::NotifyWindow::Find(handle), nullptr);
    EXPECT_TRUE(DeviceFree());
}

// The plotter's flow across an unplugged and replugged receiver.
TEST_F(Vosk, ReceiverUnpluggedAndPluggedAgain) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kv-vosk-hup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The port is given a link and not the terminal's own path, so another terminal can later take
    // its place under the same name.
    const std::string link = (dir / "gps").string();
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<Pty>();
    std::filesystem::create_symlink(first->SlavePath(), link);
    platform::SetComDevice(4, link);
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(2));
    // The clock refers to the local variable, so time stands still until the test moves it.
    platform::SetCommClock([&now] { return now; });

    TVosk v;
    v.SetBaudRate(TBaudRate::br4800);
    Load(v, TPort::Com4);
    ASSERT_EQ(v.CommId(), 3);
    first->Send("$A\n");
    EXPECT_EQ(ReadAll(v, 3).size(), 3u);

    // Closes master and slave, which hangs up the line under the open port.
    first.reset();
    uint8_t buf[255];
    // An unplugged device gives a negative result, unlike the 0 of a line that is merely quiet.
    EXPECT_LT(v.ReadBytes(buf, 255), 0);
    EXPECT_TRUE(v.TestError());
    EXPECT_EQ(v.CommError() & platform::CE_IOE, platform::CE_IOE);

    Pty second;
    // The old link has to go first, since creating a link over an existing name fails.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.SlavePath(), link);
    now += std::chrono::seconds(1);
    second.Send("$B\n");
    // ReadAll gives up at the first negative result, so the very first read after the clock has
    // moved must already find the port working again.
    EXPECT_EQ(ReadAll(v, 3), (std::vector<uint8_t>{'$', 'B', '\n'}));
    EXPECT_EQ(v.CommId(), 3);
    const termios t = second.Settings();
    // The new terminal was never set up by the test, so 4800 baud shows that the component's
    // settings were applied to it too, without a new SetPort or Loaded.
    EXPECT_EQ(cfgetospeed(&t), B4800);
    std::filesystem::remove_all(dir);
}

}  // namespace
