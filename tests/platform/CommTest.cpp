// The COM-port functions without a terminal: names, the device table, refused devices, bad ids,
// the DCB translation, and the notification windows.
#include "platform/Comm.h"
#include "platform/CommTermios.h"
#include "platform/NotifyWindow.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace platform;

namespace {

// The device table is reached through free functions, so it outlives a fixture object, and a path
// set in one test would still be there in the next. The teardown therefore walks the whole range
// of ports, 1 to 9, whichever of them the test has touched.
class ComDevices : public ::testing::Test {
  protected:
    void TearDown() override {
        for (int n = 1; n <= 9; ++n)
            SetComDevice(n, "");
    }
};

// Ports count from 1 but the default device names count from 0, so port n falls back to ttyS(n-1):
// 1 gives ttyS0 and 9 gives ttyS8.
TEST_F(ComDevices, DefaultsAndEntries) {
    EXPECT_EQ(ComDevice(1), "/dev/ttyS0");
    EXPECT_EQ(ComDevice(9), "/dev/ttyS8");
    EXPECT_EQ(ComDevice(0), "");
    EXPECT_EQ(ComDevice(10), "");
    SetComDevice(1, "/dev/ttyUSB0");
    SetComDevice(0, "/dev/ttyUSB1");   // no such port: ignored
    SetComDevice(10, "/dev/ttyUSB2");  // likewise
    EXPECT_EQ(ComDevice(1), "/dev/ttyUSB0");
    // Port 2 still shows its default, so the writes to 1, 0 and 10 did not spill into a
    // neighbouring entry.
    EXPECT_EQ(ComDevice(2), "/dev/ttyS1");
    SetComDevice(1, "");
    EXPECT_EQ(ComDevice(1), "/dev/ttyS0");
}

// Ports 1 and 9 point at a missing path, so the error code tells how far a call came: IE_BADID
// means the name was refused, IE_HARDWARE that it was accepted and the device then failed. It also
// keeps the test off real serial ports. The accepted names show that the colon is optional and
// that case does not matter.
TEST_F(ComDevices, NamesOtherThanCom1ToCom9AreBadIds) {
    SetComDevice(1, "/nonexistent/kv-tty");
    SetComDevice(9, "/nonexistent/kv-tty");
    for (const char* name :
         {"COM0:", "COM10:", "COM1::", "COMA:", "COM", "", "LPT1:", " COM1:", "COM1: ", "CON"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenComm(name, 2048, 2048), IE_BADID);
    }
    EXPECT_EQ(OpenComm(nullptr, 2048, 2048), IE_BADID);
    // Good names reach the device table, whose device is missing here.
    for (const char* name : {"COM1:", "COM1", "com1:", "Com9"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenComm(name, 2048, 2048), IE_HARDWARE);
    }
}

TEST_F(ComDevices, DevicesThatAreNoTerminalsAreRefused) {
    // The process id in the name keeps two test runs on one machine out of each other's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("kv-comm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "ttyFAKE";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before OpenComm is given its path.
    std::ofstream(file) << "not a terminal";
    const auto fifo = dir / "fifo";
    // Nobody holds the other end of this FIFO, so a plain blocking open for reading or for writing
    // alone would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {file.string(), dir.string(), fifo.string(),
                                    std::string("/dev/null"), (dir / "missing").string()}) {
        SCOPED_TRACE(path);
        // Ids count from 0, so COM2 would have id 1. That is the id closed below to show that the
        // refused open kept no port.
        SetComDevice(2, path);
        EXPECT_EQ(OpenComm("COM2:", 2048, 2048), IE_HARDWARE);
        EXPECT_EQ(CloseComm(1), IE_BADID);  // nothing was left open
    }
    std::ifstream in(file);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "not a terminal");  // and nothing was written to it
    std::filesystem::remove_all(dir);
}

TEST(CommBadId, EveryFunctionRefusesAPortThatIsNotOpen) {
    // With nine ports the valid ids are 0 to 8. So 0 and 8 are in range but not open, while -1, 9,
    // 100 and -32768 lie outside and must be refused before they are used as an index.
    for (int16_t id :
         {int16_t(-1), int16_t(0), int16_t(8), int16_t(9), int16_t(100), int16_t(-32768)}) {
        SCOPED_TRACE(id);
        uint8_t buf[8] = {};
        EXPECT_EQ(ReadComm(id, buf, 8), IE_BADID);
        EXPECT_EQ(WriteComm(id, buf, 8), IE_BADID);
        EXPECT_LT(FlushComm(id, 1), 0);
        COMSTAT st;
        // The counters start at a nonzero value so that the zeros below prove GetCommError fills
        // in the structure even when it reports an error.
        st.cbInQue = 7;
        st.cbOutQue = 7;
        EXPECT_EQ(GetCommError(id, &st), CE_MODE);
        EXPECT_EQ(st.cbInQue, 0);
        EXPECT_EQ(st.cbOutQue, 0);
        EXPECT_EQ(GetCommEventMask(id, 0xFFFF), 0);
        EXPECT_FALSE(SetCommEventMask(id, EV_RXCHAR));
        EXPECT_FALSE(EnableCommNotification(id, 1, 1, 1));
        DCB d;
        EXPECT_EQ(GetCommState(id, d), IE_BADID);
        // SetCommState takes its port from the DCB, whose Id is cast to 8 bits here: -1 becomes
        // 255 and -32768 becomes 0, which is in range but not open.
        d.Id = static_cast<uint8_t>(id);
        EXPECT_EQ(SetCommState(d), IE_BADID);
        EXPECT_EQ(CloseComm(id), IE_BADID);
    }
}

// Starts from zeroed fields, then 8 data bits without parity at 9600. Tests that ask for another
// rate or framing can thus tell a real change from a leftover.
termios RawSettings() {
    termios t{};
    ::cfmakeraw(&t);
    ::cfsetospeed(&t, B9600);
    ::cfsetispeed(&t, B9600);
    return t;
}

TEST(CommTermios, FramingMapsToTermiosAndBack) {
    struct Case {
        uint8_t byteSize, parity, stopBits;
        tcflag_t flags;  // CSIZE | PARENB | PARODD | CMSPAR | CSTOPB
    };
    // CSTOPB stands for both 1.5 and 2 stop bits, so the way back has to look at the byte size:
    // CS5 with CSTOPB reads as ONE5STOPBITS, CS6 with CSTOPB as TWOSTOPBITS. Mark and space parity
    // both set CMSPAR and differ in PARODD.
    const Case cases[] = {
        {8, NOPARITY, ONESTOPBIT, CS8},
        {7, EVENPARITY, ONESTOPBIT, CS7 | PARENB},
        {7, ODDPARITY, TWOSTOPBITS, CS7 | PARENB | PARODD | CSTOPB},
        {8, MARKPARITY, ONESTOPBIT, CS8 | PARENB | PARODD | CMSPAR},
        {8, SPACEPARITY, TWOSTOPBITS, CS8 | PARENB | CMSPAR | CSTOPB},
        {6, NOPARITY, TWOSTOPBITS, CS6 | CSTOPB},
        {5, NOPARITY, ONE5STOPBITS, CS5 | CSTOPB},
        {5, EVENPARITY, ONESTOPBIT, CS5 | PARENB},
    };
    // The comparison is limited to the framing bits because c_cflag holds other settings as well,
    // on Linux the speed among them.
    const tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.byteSize) << int(c.parity) << int(c.stopBits));
        termios t = RawSettings();
        t.c_cflag |= PARENB | PARODD | CMSPAR | CSTOPB;  // all of it is replaced
        DCB d;
        d.BaudRate = CBR_4800;
        d.ByteSize = c.byteSize;
        d.Parity = c.parity;
        d.StopBits = c.stopBits;
        ASSERT_EQ(DcbToTermios(d, t), 0);
        EXPECT_EQ(t.c_cflag & mask, c.flags);
        EXPECT_EQ(cfgetospeed(&t), B4800);
        DCB back;
        TermiosToDcb(t, back);
        EXPECT_EQ(back.ByteSize, c.byteSize);
        EXPECT_EQ(back.Parity, c.parity);
        EXPECT_EQ(back.StopBits, c.stopBits);
        EXPECT_EQ(back.BaudRate, CBR_4800);
    }
}

// BaudRate holds either a CBR_ code or a plain number. The way back prefers the code, so 4800
// returns as CBR_4800, while 57600 and the faster rates here return as numbers.
TEST(CommTermios, RatesByCodeOrInBitsPerSecond) {
    struct Case {
        uint32_t baud;
        speed_t speed;
        uint32_t reported;
    };
    const Case cases[] = {
        {CBR_110, B110, CBR_110},    {CBR_300, B300, CBR_300},       {CBR_600, B600, CBR_600},
        {CBR_1200, B1200, CBR_1200}, {CBR_2400, B2400, CBR_2400},    {CBR_4800, B4800, CBR_4800},
        {CBR_9600, B9600, CBR_9600}, {CBR_19200, B19200, CBR_19200}, {CBR_38400, B38400, CBR_38400},
        {4800, B4800, CBR_4800},     {57600, B57600, 57600},         {115200, B115200, 115200},
        {921600, B921600, 921600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        termios t = RawSettings();
        DCB d;
        d.BaudRate = c.baud;
        ASSERT_EQ(DcbToTermios(d, t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        DCB back;
        TermiosToDcb(t, back);
        EXPECT_EQ(back.BaudRate, c.reported);
    }
}

TEST(CommTermios, RefusalsLeaveTheSettingsUntouched) {
    struct Case {
        const char* what;
        void (*change)(DCB&);
        int16_t result;
    };
    // Each entry spoils one field of an otherwise acceptable DCB, so the result names that field.
    // 0x1FF16 would shrink to 0xFF16 if the rate were cut to 16 bits before the check.
    const Case cases[] = {
        {"14400", [](DCB& d) { d.BaudRate = CBR_14400; }, IE_BAUDRATE},
        {"56000", [](DCB& d) { d.BaudRate = CBR_56000; }, IE_BAUDRATE},
        {"128000", [](DCB& d) { d.BaudRate = CBR_128000; }, IE_BAUDRATE},
        {"256000", [](DCB& d) { d.BaudRate = CBR_256000; }, IE_BAUDRATE},
        {"no code", [](DCB& d) { d.BaudRate = 0xFF00; }, IE_BAUDRATE},
        {"14400 bit/s", [](DCB& d) { d.BaudRate = 14400; }, IE_BAUDRATE},
        {"0 bit/s", [](DCB& d) { d.BaudRate = 0; }, IE_BAUDRATE},
        {"0x1FF16", [](DCB& d) { d.BaudRate = 0x1FF16; }, IE_BAUDRATE},
        {"4 bits", [](DCB& d) { d.ByteSize = 4; }, IE_BYTESIZE},
        {"0 bits", [](DCB& d) { d.ByteSize = 0; }, IE_BYTESIZE},
        {"9 bits", [](DCB& d) { d.ByteSize = 9; }, IE_BYTESIZE},
        {"parity 5", [](DCB& d) { d.Parity = 5; }, IE_DEFAULT},
        {"1.5 stop at 8 bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; }, IE_DEFAULT},
        {"stop 3", [](DCB& d) { d.StopBits = 3; }, IE_DEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        termios t = RawSettings();
        const termios before = t;
        DCB d;
        d.BaudRate = CBR_4800;
        // Like the 4800 rate, this differs from what RawSettings gives. A conversion that stored
        // some fields before refusing a later one would therefore show up in the memcmp.
        d.fOutxCtsFlow = true;
        c.change(d);
        EXPECT_EQ(DcbToTermios(d, t), c.result);
        EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
    }
}

TEST(CommTermios, FlowControlAndSpecialCharacters) {
    termios t = RawSettings();
    t.c_lflag |= ECHO;  // not a DCB matter: left alone
    DCB d;
    d.BaudRate = CBR_9600;
    d.fOutxCtsFlow = true;
    d.fOutX = true;
    // Set opposite to fOutX to show that the directions are separate: fOutX goes to IXON and fInX
    // to IXOFF.
    d.fInX = false;
    d.fParity = true;
    // These are not the usual XON and XOFF codes 0x11 and 0x13, so finding them again after the
    // round trip shows that they travelled through the termios.
    d.XonChar = 0x21;
    d.XoffChar = 0x22;
    ASSERT_EQ(DcbToTermios(d, t), 0);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(t.c_iflag & IXON, 0u);
    EXPECT_EQ(t.c_iflag & IXOFF, 0u);
    EXPECT_NE(t.c_iflag & INPCK, 0u);
    EXPECT_NE(t.c_lflag & ECHO, 0u);
    DCB back;
    TermiosToDcb(t, back);
    EXPECT_TRUE(back.fOutxCtsFlow);
    EXPECT_TRUE(back.fOutX);
    EXPECT_FALSE(back.fInX);
    EXPECT_TRUE(back.fParity);
    EXPECT_EQ(back.XonChar, 0x21);
    EXPECT_EQ(back.XoffChar, 0x22);
}

// Qt allows one application object at a time, so an existing one is reused. The object keeps
// referring to argc and argv, which is why they are static too.
void EnsureApp() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

TEST(NotifyWindows, MessagesReachTheirWindowInOrder) {
    EnsureApp();
    std::vector<TMessage> got;
    // The handler gets the message by reference: it stores a copy, then sets Result, which
    // SendMessage hands back to its caller. It refers to got, which is declared first and so
    // outlives the window.
    NotifyWindow a([&](TMessage& m) {
        got.push_back(m);
        m.Result = 5;
    });
    NotifyWindow b([](TMessage&) {});
    EXPECT_NE(a.Handle(), 0);
    EXPECT_NE(a.Handle(), b.Handle());
    EXPECT_EQ(NotifyWindow::Find(a.Handle()), &a);
    EXPECT_TRUE(PostMessage(a.Handle(), WM_COMMNOTIFY, 3, CN_RECEIVE));
    EXPECT_TRUE(PostMessage(a.Handle(), WM_COMMNOTIFY, 3, CN_EVENT));
    EXPECT_TRUE(got.empty());  // queued, not called
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].LParam, CN_RECEIVE);
    EXPECT_EQ(got[1].LParam, CN_EVENT);
    EXPECT_EQ(got[0].WParam, 3);
    // SendMessage runs the handler at once, without processEvents: the handler's 5 comes back and
    // got grows from 2 to 3.
    EXPECT_EQ(SendMessage(a.Handle(), 0x10, 0, 0), 5);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(DefWindowProc(a.Handle(), 0x10, 0, 0), 0);
}

TEST(NotifyWindows, ReleasedWindowGetsNothing) {
    EnsureApp();
    int calls = 0;
    uint16_t handle = 0;
    {
        NotifyWindow w([&](TMessage&) { ++calls; });
        handle = w.Handle();
        // The message is queued while the window lives, but the window is destroyed at the end of
        // this block, before events are processed. The pending message must be dropped, not
        // delivered to a dead handler.
        EXPECT_TRUE(PostMessage(handle, WM_COMMNOTIFY, 0, CN_EVENT));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(NotifyWindow::Find(handle), nullptr);
    // The old handle stays harmless to use: posting reports failure, and sending gives 0, which a
    // live handler could return as well.
    EXPECT_FALSE(PostMessage(handle, WM_COMMNOTIFY, 0, CN_EVENT));
    EXPECT_EQ(SendMessage(handle, WM_COMMNOTIFY, 0, CN_EVENT), 0);
}

}  // namespace
