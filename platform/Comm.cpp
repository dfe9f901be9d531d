/*
 * Emulates message-based serial port calls on Linux terminal devices, keeping the state of nine
 * ports in one static table indexed by port id. Input reaches a port's ring through Drain, run by
 * a Qt notifier or timer or by GetCommError, and ReadComm empties the ring before it touches the
 * device; writes go directly to the descriptor. Changes found on the way become bits in the event
 * and error words and posted messages. A lost device leaves its port open with descriptor -1, and
 * TryReopen later restores it from the saved path and settings. Nothing is locked, so all of it
 * depends on running on one thread.
 */
#include "platform/Comm.h"

#include "platform/CommTermios.h"
#include "platform/NotifyWindow.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kPorts = 9;
// The hung-up timer fires more often than this; TryReopen compares the time itself, so ticks and
// direct calls together still make at most one try per interval.
constexpr auto kReopenInterval = std::chrono::seconds(1);
constexpr int kPollMs = 20;         // output and modem-line polling while something is pending
constexpr int kReopenPollMs = 250;  // a hung-up port looks for its device (tries once a second)

// Events that need the device polled: modem lines and line errors.
constexpr uint16_t kLineEvents =
    EV_CTS | EV_DSR | EV_RLSD | EV_RING | EV_RINGTE | EV_CTSS | EV_DSRS | EV_RLSDS;
constexpr uint16_t kErrorEvents = EV_ERR | EV_BREAK;

// A symbolic link as it stands: a link made anew (by udev or a multiplexer) differs in inode or
// change time from the one it replaced.
struct LinkId {
    // False for a missing path or one that is no link; two such values compare equal.
    bool link = false;
    dev_t dev = 0;
    ino_t ino = 0;
    timespec changed{};

    bool operator==(const LinkId& o) const {
        return link == o.link && dev == o.dev && ino == o.ino &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// Uses lstat, which looks at the link itself; stat would describe the device behind it and miss a
// link made anew.
LinkId LinkOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    return {true, st.st_dev, st.st_ino, st.st_ctim};
}

// Slave side of a pseudo-terminal (the Unix98 majors 136 to 143).
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

// One slot of the port table. Assigning Port{} returns it to the closed state and destroys its
// notifier and timer, but fd is a plain number, so CloseDevice has to run first.
struct Port {
    bool open = false;  // between OpenComm and CloseComm
    int fd = -1;        // -1 while the device is hung up
    std::string path;
    // SetCommState updates this even while the device is hung up, so the new settings take effect
    // when it is reopened.
    termios settings{};  // as last applied; given again to a reopened device
    char evtChar = 0;

    bool hungUp = false;
    // HangUp sets it as well, so the first try comes a full interval after the loss.
    std::chrono::steady_clock::time_point lastReopenTry{};
    // A pseudo-terminal does not come back after its other side closed: its number goes to the
    // next pseudo-terminal opened on the machine, which belongs to another program. Such a
    // device is reopened only through a link made anew since it was opened.
    bool pseudo = false;
    LinkId link;  // the path as it stood when the device was opened

    // Input queue: a ring of in.size() bytes.
    std::vector<uint8_t> in;
    // Index of the oldest byte; the next free place is (head + count) % in.size(). With 8 bytes,
    // head 6 and count 5, the data lies at 6, 7, 0, 1, 2 and the next byte goes to 3.
    size_t head = 0;
    size_t count = 0;

    uint16_t eventMask = 0;
    uint16_t eventWord = 0;
    uint16_t errorWord = 0;

    uint16_t window = 0;
    int16_t rxThreshold = -1;
    int16_t txThreshold = -1;
    bool rxNotified = false;  // CN_RECEIVE posted, queue not yet below the threshold
    bool txPending = false;   // written, output queue not yet seen empty
    bool txNotified = false;  // CN_TRANSMIT posted for the last write

    // Goes false at the first failed request, which ends the polling of a device without modem
    // lines; TryReopen sets it again because the new device may differ.
    bool modemOk = true;  // TIOCMGET works on the device
    int modemLines = 0;
    bool countsOk = true;  // TIOCGICOUNT works on the device
    serial_icounter_struct counts{};

    // Null when no application object existed at opening, so users of it test the pointer first.
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QTimer> timer;
};

std::array<Port, kPorts>& Ports() {
    static std::array<Port, kPorts> ports;
    return ports;
}

// Indexed by the port number n, not by the id n - 1; element 0 stays unused.
std::array<std::string, kPorts + 1>& Devices() {
    static std::array<std::string, kPorts + 1> devices;
    return devices;
}

CommClock& Clock() {
    static CommClock clock;
    return clock;
}

std::chrono::steady_clock::time_point Now() {
    return Clock() ? Clock()() : std::chrono::steady_clock::now();
}

// A hung-up port is still found here, so callers must test fd before they use the device.
Port* Lookup(int16_t id) {
    if (id < 0 || id >= kPorts) return nullptr;
    Port& p = Ports()[id];
    return p.open ? &p : nullptr;
}

// "COMn" or "COMn:" with n from 1 to 9, any case; 0 otherwise.
int PortNumber(const char* name) {
    if (name == nullptr) return 0;
    // The tests run left to right and stop at the first mismatch, so a short string such as "CO"
    // is never read past its terminating zero.
    if (std::toupper(static_cast<unsigned char>(name[0])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'O' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'M')
        return 0;
    if (name[3] < '1' || name[3] > '9') return 0;
    const char* rest = name + 4;
    if (*rest == ':') ++rest;
    // Anything after the digit and the optional colon is refused: "COM10" leaves "0" here and
    // gives 0.
    return *rest == '\0' ? name[3] - '0' : 0;
}

// Opens and locks a terminal device; the descriptor, or a negative IE_ code.
int OpenDevice(const std::string& path) {
    // Checked before opening, so that a regular file or a FIFO configured by mistake is not opened
    // at all.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return IE_HARDWARE;
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // EBUSY is what open reports for a terminal that another holder has put into exclusive mode
    // with TIOCEXCL.
    if (fd < 0) return errno == EBUSY ? IE_OPEN : IE_HARDWARE;
    if (!::isatty(fd)) {
        ::close(fd);
        return IE_HARDWARE;
    }
    // flock binds only programs that also ask for the lock, while TIOCEXCL makes later opens fail
    // for ordinary users. The lock belongs to this open descriptor, so two COM names set to the
    // same device also collide here.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return IE_OPEN;
    }
    ::ioctl(fd, TIOCEXCL);
    return fd;
}

void CloseDevice(Port& p) {
    // The notifier is only disabled, not deleted: HangUp can arrive here from the notifier's own
    // activated signal, by way of Service and Drain. WatchDevice replaces it after a reopening.
    if (p.reader) p.reader->setEnabled(false);  // before the descriptor goes
    if (p.fd >= 0) {
        ::ioctl(p.fd, TIOCNXCL);
        ::close(p.fd);
    }
    p.fd = -1;
}

// True only when the message was posted. CheckReceive and CheckOutput store the result as their
// "notified" flag, so a failed post does not count as a notification.
bool PostNotify(int16_t id, Port& p, uint16_t code) {
    if (p.window == 0) return false;
    return PostMessage(p.window, WM_COMMNOTIFY, static_cast<uint16_t>(id), code);
}

// Records events of the mask; posts CN_EVENT when one of them was not yet in the word.
void AddEvents(int16_t id, Port& p, uint16_t bits) {
    bits &= p.eventMask;
    // A bit still set in the word posts nothing more; GetCommEventMask has to clear it before the
    // same event notifies again.
    const uint16_t fresh = bits & ~p.eventWord;
    p.eventWord |= bits;
    if (fresh != 0) PostNotify(id, p, CN_EVENT);
}

// Takes only the bytes that have just arrived, so an event character already in the ring is not
// reported twice. Both bits go to AddEvents together and cause one message at most.
void Received(int16_t id, Port& p, const uint8_t* data, size_t n) {
    if (n == 0) return;
    uint16_t bits = EV_RXCHAR;
    if ((p.eventMask & EV_RXFLAG) != 0 && std::memchr(data, p.evtChar, n) != nullptr)
        bits |= EV_RXFLAG;
    AddEvents(id, p, bits);
}

void CheckReceive(int16_t id, Port& p) {
    if (p.rxThreshold < 0 || p.window == 0) return;
    // With a threshold of 10, reaching 10 bytes posts once and growing to 15 posts nothing;
    // reading down to 9 arms it again. Only bytes in the ring count, not those still in the
    // kernel.
    if (p.count < static_cast<size_t>(p.rxThreshold)) {
        p.rxNotified = false;
    } else if (!p.rxNotified && p.count > 0) {
        p.rxNotified = PostNotify(id, p, CN_RECEIVE);
    }
}

void Service(int16_t id);

void AddCleanup();

// soon: look at the device at the next turn of the event loop (after a write).
void UpdateTimer(int16_t id, Port& p, bool soon = false) {
    // Without an event loop the port still works, but it is looked at only when the program calls
    // a function.
    if (QCoreApplication::instance() == nullptr) return;
    int interval = -1;
    if (p.fd >= 0) {
        const bool lines = (p.eventMask & kLineEvents) != 0 && p.modemOk;
        const bool errors = (p.eventMask & kErrorEvents) != 0 && p.countsOk;
        // An interval of 0 lasts for one turn: Service ends with an UpdateTimer call without soon,
        // which goes back to kPollMs or stops the timer.
        if (p.txPending || lines || errors) interval = soon ? 0 : kPollMs;
    } else if (p.hungUp) {
        interval = kReopenPollMs;
    }
    if (interval < 0) {
        if (p.timer) p.timer->stop();
        return;
    }
    if (!p.timer) {
        AddCleanup();
        p.timer = std::make_unique<QTimer>();
        p.timer->setTimerType(Qt::PreciseTimer);
        // The callback holds the id rather than the Port, and Service looks it up again, so a tick
        // for a closed port does nothing.
        QObject::connect(p.timer.get(), &QTimer::timeout, [id] { Service(id); });
    }
    // Starting a running QTimer begins its period anew. Without this test, a program calling
    // GetCommError more often than the interval would keep pushing the tick back.
    if (p.timer->interval() != interval || !p.timer->isActive()) p.timer->start(interval);
}

// The notifiers and timers must go while the application object still exists.
void CloseAllPorts() {
    for (Port& p : Ports()) {
        if (!p.open) continue;
        CloseDevice(p);
        p = Port{};
    }
}

void AddCleanup() {
    static bool added = false;
    if (!added) qAddPostRoutine(CloseAllPorts);
    added = true;
}

// Needs p.fd to be set already, since the notifier is bound to that descriptor number for its
// whole life.
void WatchDevice(int16_t id, Port& p) {
    if (QCoreApplication::instance() == nullptr || p.fd < 0) return;
    AddCleanup();
    p.reader = std::make_unique<QSocketNotifier>(p.fd, QSocketNotifier::Read);
    QObject::connect(p.reader.get(), &QSocketNotifier::activated, [id] { Service(id); });
}

// Modem lines and error counters as they stand now, so that only later changes count.
void TakeLineBaseline(Port& p) {
    if (p.fd < 0) return;
    if (p.modemOk && ::ioctl(p.fd, TIOCMGET, &p.modemLines) != 0) p.modemOk = false;
    if (p.countsOk && ::ioctl(p.fd, TIOCGICOUNT, &p.counts) != 0) p.countsOk = false;
}

// The port stays open and its ring is kept, so bytes received before the loss can still be read.
// Output that was pending is given up and raises no EV_TXEMPTY.
void HangUp(int16_t id, Port& p) {
    CloseDevice(p);
    p.hungUp = true;
    p.lastReopenTry = Now();
    p.txPending = false;
    p.errorWord |= CE_IOE;
    UpdateTimer(id, p);
}

bool IsHungUp(int fd) {
    // poll reports POLLHUP, POLLERR and POLLNVAL without being asked for them; the timeout of 0
    // keeps the call from waiting.
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Result of read()/write() that failed: true when the device is lost.
bool DeviceLost(ssize_t r, int fd) {
    if (r == 0) return IsHungUp(fd);  // raw mode with VMIN 1: 0 bytes only at a hang-up
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

// Opens the device of a hung-up port again, at most once per interval.
void TryReopen(int16_t id, Port& p) {
    if (!p.hungUp) return;
    const auto now = Now();
    if (now - p.lastReopenTry < kReopenInterval) return;
    // Set before the attempt, so a failed try also uses up the interval.
    p.lastReopenTry = now;
    // Read before the device is opened: if the link is replaced in between, the older identity is
    // stored and the newer link still counts as made anew.
    const LinkId link = LinkOf(p.path);
    if (p.pseudo && (!link.link || link == p.link)) return;  // the same name, someone else's
    const int fd = OpenDevice(p.path);
    if (fd < 0) return;
    // The port counts as back only once its settings are on the device; otherwise the descriptor
    // is closed and the next interval tries again.
    if (::tcsetattr(fd, TCSANOW, &p.settings) != 0) {
        ::close(fd);
        return;
    }
    p.fd = fd;
    p.hungUp = false;
    // Determined afresh, because the path may now lead to another kind of device.
    p.pseudo = IsPseudoTerminal(fd);
    p.link = link;
    p.modemOk = true;
    p.countsOk = true;
    TakeLineBaseline(p);
    WatchDevice(id, p);
    UpdateTimer(id, p);
}

// Moves what the device has received into the input queue.
void Drain(int16_t id, Port& p) {
    while (p.fd >= 0) {
        const size_t cap = p.in.size();
        const size_t room = cap - p.count;
        // The notifier signals for as long as unread bytes remain, so with a full ring it would
        // fire without end. The rest waits in the kernel until ReadComm or FlushComm makes room
        // and enables it again.
        if (room == 0) {
            if (p.reader) p.reader->setEnabled(false);  // resumes when the program reads
            break;
        }
        const size_t tail = (p.head + p.count) % cap;
        // One read can fill only up to the end of the buffer. With 8 bytes, head 5 and count 1,
        // the first pass reads up to 2 bytes at 6; the next wraps to 0 with room for 5.
        const size_t chunk = std::min(room, cap - tail);
        const ssize_t r = ::read(p.fd, p.in.data() + tail, chunk);
        if (r > 0) {
            p.count += static_cast<size_t>(r);
            Received(id, p, p.in.data() + tail, static_cast<size_t>(r));
            continue;
        }
        if (DeviceLost(r, p.fd)) HangUp(id, p);
        break;
    }
    CheckReceive(id, p);
}

void CheckOutput(int16_t id, Port& p) {
    if (!p.txPending || p.fd < 0) return;
    int out = 0;
    // A device that cannot report its output queue counts as empty, otherwise txPending would keep
    // the timer running for good.
    if (::ioctl(p.fd, TIOCOUTQ, &out) != 0) out = 0;
    // With a threshold of 100 and 250 bytes queued, the message goes out at the first look that
    // finds 99 or fewer; EV_TXEMPTY follows when a look finds 0.
    if (!p.txNotified && p.txThreshold >= 0 && out < p.txThreshold)
        p.txNotified = PostNotify(id, p, CN_TRANSMIT);
    if (out == 0) {
        p.txPending = false;
        AddEvents(id, p, EV_TXEMPTY);
    }
}

// The driver's counters only accumulate, so an error shows as a difference from the last look;
// several of one kind between two looks set one bit. The error word gets them whatever the event
// mask says, while AddEvents filters the events.
void CheckErrors(int16_t id, Port& p) {
    if (p.fd < 0 || !p.countsOk) return;
    serial_icounter_struct c{};
    if (::ioctl(p.fd, TIOCGICOUNT, &c) != 0) {
        p.countsOk = false;
        return;
    }
    uint16_t errors = 0;
    if (c.frame != p.counts.frame) errors |= CE_FRAME;
    if (c.overrun != p.counts.overrun) errors |= CE_OVERRUN;
    if (c.parity != p.counts.parity) errors |= CE_RXPARITY;
    if (c.brk != p.counts.brk) errors |= CE_BREAK;
    if (c.buf_overrun != p.counts.buf_overrun) errors |= CE_RXOVER;
    p.counts = c;
    p.errorWord |= errors;
    uint16_t events = 0;
    // A buffer overrun is left out here: CE_RXOVER reaches the error word but raises no event.
    if ((errors & (CE_FRAME | CE_OVERRUN | CE_RXPARITY)) != 0) events |= EV_ERR;
    if ((errors & CE_BREAK) != 0) events |= EV_BREAK;
    AddEvents(id, p, events);
}

void CheckLines(int16_t id, Port& p) {
    if (p.fd < 0 || !p.modemOk || (p.eventMask & kLineEvents) == 0) return;
    int now = 0;
    if (::ioctl(p.fd, TIOCMGET, &now) != 0) {
        p.modemOk = false;
        return;
    }
    // XOR leaves the lines that differ from the last look; a pulse that begins and ends between
    // two looks goes unseen. The state bit is added only when the line is now on, and for the ring
    // line a rise and a fall give different events.
    const int changed = now ^ p.modemLines;
    p.modemLines = now;
    uint16_t events = 0;
    if ((changed & TIOCM_CTS) != 0) events |= EV_CTS | ((now & TIOCM_CTS) ? EV_CTSS : 0);
    if ((changed & TIOCM_DSR) != 0) events |= EV_DSR | ((now & TIOCM_DSR) ? EV_DSRS : 0);
    if ((changed & TIOCM_CD) != 0) events |= EV_RLSD | ((now & TIOCM_CD) ? EV_RLSDS : 0);
    if ((changed & TIOCM_RI) != 0) events |= (now & TIOCM_RI) ? EV_RING : EV_RINGTE;
    AddEvents(id, p, events);
}

// Everything the event loop watches: new input, the output queue, lines, errors, reopening.
void Service(int16_t id) {
    Port* p = Lookup(id);
    if (p == nullptr) return;
    // Reopening comes first so that Drain can read the new device in the same turn. UpdateTimer
    // comes last because the steps before it can change the descriptor, the pending output and the
    // capability flags on which the interval depends.
    TryReopen(id, *p);
    Drain(id, *p);
    CheckOutput(id, *p);
    CheckLines(id, *p);
    if ((p->eventMask & kErrorEvents) != 0) CheckErrors(id, *p);
    UpdateTimer(id, *p);
}

size_t TakeFromQueue(Port& p, uint8_t* out, size_t n) {
    n = std::min(n, p.count);
    const size_t cap = p.in.size();
    // Runs at most twice, as the data can wrap once. With 8 bytes, head 6, count 5 and n 4, it
    // copies 2 bytes from 6, then 2 from 0, leaving head 2 and count 1.
    for (size_t done = 0; done < n;) {
        const size_t chunk = std::min(n - done, cap - p.head);
        std::memcpy(out + done, p.in.data() + p.head, chunk);
        p.head = (p.head + chunk) % cap;
        done += chunk;
    }
    p.count -= n;
    // An empty ring starts again at 0, so the next Drain can use the whole buffer in one read.
    if (p.count == 0) p.head = 0;
    return n;
}

struct RateEntry {
    uint32_t code;  // CBR_ code, 0 when the rate has none
    uint32_t rate;
    speed_t speed;
};

// Searched in both directions, by SpeedOf and BaudOf. A code of 0 cannot match in SpeedOf, which
// compares codes only from 0xFF00 up.
constexpr RateEntry kRates[] = {
    {0, 50, B50},
    {0, 75, B75},
    {CBR_110, 110, B110},
    {0, 134, B134},
    {0, 150, B150},
    {0, 200, B200},
    {CBR_300, 300, B300},
    {CBR_600, 600, B600},
    {CBR_1200, 1200, B1200},
    {0, 1800, B1800},
    {CBR_2400, 2400, B2400},
    {CBR_4800, 4800, B4800},
    {CBR_9600, 9600, B9600},
    {CBR_19200, 19200, B19200},
    {CBR_38400, 38400, B38400},
    {0, 57600, B57600},
    {0, 115200, B115200},
    {0, 230400, B230400},
    {0, 460800, B460800},
    {0, 500000, B500000},
    {0, 576000, B576000},
    {0, 921600, B921600},
    {0, 1000000, B1000000},
    {0, 1152000, B1152000},
    {0, 1500000, B1500000},
    {0, 2000000, B2000000},
    {0, 2500000, B2500000},
    {0, 3000000, B3000000},
    {0, 3500000, B3500000},
    {0, 4000000, B4000000},
};

bool CurrentSettings(const Port& p, termios& t) {
    // A hung-up port answers with its saved settings, so its state can be read and changed while
    // the device is away.
    if (p.fd < 0) {
        t = p.settings;
        return true;
    }
    return ::tcgetattr(p.fd, &t) == 0;
}

// The termios speed of a BaudRate field, or false when termios cannot set it.
bool SpeedOf(uint32_t baud, speed_t& speed) {
    for (const RateEntry& e : kRates) {
        // Values from 0xFF00 to 0xFFFF are taken as codes, all others as rates: 0xFF16 and 9600
        // both give B9600, and 115200 lies above the range and matches as a rate.
        if (baud >= 0xFF00 && baud <= 0xFFFF ? e.code == baud : e.rate == baud) {
            speed = e.speed;
            return true;
        }
    }
    return false;
}

// Prefers the code: B9600 gives 0xFF16, B115200 has none and gives 115200. A speed outside the
// table gives 0, which SpeedOf refuses.
uint32_t BaudOf(speed_t speed) {
    for (const RateEntry& e : kRates)
        if (e.speed == speed) return e.code != 0 ? e.code : e.rate;
    return 0;
}

}  // namespace

// Changes t only after every field has been accepted. The caller passes the current settings in t,
// so raw mode, CLOCAL and CREAD survive: only the bits that the DCB describes are replaced.
int16_t DcbToTermios(const DCB& dcb, termios& t) {
    speed_t speed{};
    if (!SpeedOf(dcb.BaudRate, speed)) return IE_BAUDRATE;
    tcflag_t size{};
    switch (dcb.ByteSize) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return IE_BYTESIZE;
    }
    tcflag_t parity{};
    switch (dcb.Parity) {
        case NOPARITY:
            parity = 0;
            break;
        case ODDPARITY:
            parity = PARENB | PARODD;
            break;
        case EVENPARITY:
            parity = PARENB;
            break;
        case MARKPARITY:
            // CMSPAR turns the parity bit into a constant, and PARODD then selects 1 (mark)
            // instead of 0 (space).
            parity = PARENB | CMSPAR | PARODD;
            break;
        case SPACEPARITY:
            parity = PARENB | CMSPAR;
            break;
        default:
            return IE_DEFAULT;
    }
    tcflag_t stop{};
    switch (dcb.StopBits) {
        case ONESTOPBIT:
            stop = 0;
            break;
        case ONE5STOPBITS:
            if (dcb.ByteSize != 5) return IE_DEFAULT;  // the hardware gives 1.5 only at 5 bits
            stop = CSTOPB;
            break;
        case TWOSTOPBITS:
            stop = CSTOPB;
            break;
        default:
            return IE_DEFAULT;
    }
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS)) | size |
                parity | stop | (dcb.fOutxCtsFlow ? CRTSCTS : 0);
    t.c_iflag = (t.c_iflag & ~(INPCK | IXON | IXOFF)) | (dcb.fParity ? INPCK : 0) |
                (dcb.fOutX ? IXON : 0) | (dcb.fInX ? IXOFF : 0);
    t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    return 0;
}

// The reverse of DcbToTermios, except for Id and EvtChar, which termios does not hold and
// GetCommState adds.
void TermiosToDcb(const termios& t, DCB& dcb) {
    dcb.BaudRate = BaudOf(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
        case CS5:
            dcb.ByteSize = 5;
            break;
        case CS6:
            dcb.ByteSize = 6;
            break;
        case CS7:
            dcb.ByteSize = 7;
            break;
        default:
            dcb.ByteSize = 8;
            break;
    }
    if ((t.c_cflag & PARENB) == 0)
        dcb.Parity = NOPARITY;
    else if ((t.c_cflag & CMSPAR) != 0)
        dcb.Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
        dcb.Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    // Needs ByteSize from above: the same CSTOPB flag means 1.5 stop bits with 5 data bits and 2
    // with more.
    if ((t.c_cflag & CSTOPB) == 0)
        dcb.StopBits = ONESTOPBIT;
    else
        dcb.StopBits = dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    dcb.fParity = (t.c_iflag & INPCK) != 0;
    dcb.fOutxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
    dcb.fOutX = (t.c_iflag & IXON) != 0;
    dcb.fInX = (t.c_iflag & IXOFF) != 0;
    dcb.XonChar = static_cast<char>(t.c_cc[VSTART]);
    dcb.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
}

void SetComDevice(int n, std::string path) {
    // A port that is already open keeps its own copy of the path, so a change here applies from
    // the next OpenComm on.
    if (n >= 1 && n <= kPorts) Devices()[n] = std::move(path);
}

std::string ComDevice(int n) {
    if (n < 1 || n > kPorts) return "";
    if (!Devices()[n].empty()) return Devices()[n];
    return "/dev/ttyS" + std::to_string(n - 1);
}

void SetCommClock(CommClock clock) {
    Clock() = std::move(clock);
}

int16_t OpenComm(const char* name, uint16_t inQueue, uint16_t outQueue) {
    const int n = PortNumber(name);
    if (n == 0) return IE_BADID;
    const int16_t id = static_cast<int16_t>(n - 1);
    Port& p = Ports()[id];
    if (p.open) return IE_OPEN;

    const std::string path = ComDevice(n);
    const LinkId link = LinkOf(path);
    const int fd = OpenDevice(path);
    if (fd < 0) return static_cast<int16_t>(fd);

    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return IE_HARDWARE;
    }
    ::cfmakeraw(&t);
    // CLOCAL makes the driver ignore the carrier line, so a device that does not raise it can
    // still be used; CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;  // a read of 0 bytes then means a hang-up (non-blocking: EAGAIN)
    t.c_cc[VTIME] = 0;
    // tcsetattr succeeds when any part of the request was applied, so the settings are read back
    // and the saved copy holds what the driver really took.
    if (::tcsetattr(fd, TCSANOW, &t) != 0 || ::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return IE_HARDWARE;
    }

    // Reached only after every step that can fail, so a failed opening leaves the slot closed.
    p = Port{};
    // At least one byte, because the ring arithmetic takes remainders by the buffer size.
    p.in.assign(std::max<size_t>(inQueue, 1), 0);
    (void)outQueue;  // the device's kernel buffer is the output queue
    p.open = true;
    p.fd = fd;
    p.path = path;
    p.pseudo = IsPseudoTerminal(fd);
    p.link = link;
    p.settings = t;
    TakeLineBaseline(p);
    WatchDevice(id, p);
    return id;
}

int16_t CloseComm(int16_t id) {
    Port* p = Lookup(id);
    if (p == nullptr) return IE_BADID;
    // Must come before the reset, which would lose the descriptor number without closing it.
    CloseDevice(*p);
    *p = Port{};
    return 0;
}

int16_t GetCommState(int16_t id, DCB& dcb) {
    Port* p = Lookup(id);
    if (p == nullptr) return IE_BADID;
    termios t{};
    if (!CurrentSettings(*p, t)) return IE_HARDWARE;
    dcb = DCB{};
    TermiosToDcb(t, dcb);
    dcb.Id = static_cast<uint8_t>(id);
    dcb.EvtChar = p->evtChar;
    return 0;
}

int16_t SetCommState(const DCB& dcb) {
    const int16_t id = dcb.Id;
    Port* p = Lookup(id);
    if (p == nullptr) return IE_BADID;
    termios t{};
    if (!CurrentSettings(*p, t)) return IE_HARDWARE;
    const int16_t result = DcbToTermios(dcb, t);
    // Only the local copy has been touched so far, so a refused DCB changes neither the device nor
    // the port.
    if (result != 0) return result;
    if (p->fd >= 0) {
        if (::tcsetattr(p->fd, TCSANOW, &t) != 0) return IE_DEFAULT;
        ::tcgetattr(p->fd, &t);  // what the driver took
    }
    p->settings = t;
    p->evtChar = dcb.EvtChar;
    return 0;
}

bool SetCommEventMask(int16_t id, uint16_t mask) {
    Port* p = Lookup(id);
    if (p == nullptr) return false;
    p->eventMask = mask;
    p->eventWord &= mask;
    // Starts the comparison afresh, so line changes and errors from before this call raise no
    // event under the new mask.
    TakeLineBaseline(*p);
    UpdateTimer(id, *p);
    return true;
}

uint16_t GetCommEventMask(int16_t id, uint16_t clear) {
    Port* p = Lookup(id);
    if (p == nullptr) return 0;
    const uint16_t word = p->eventWord;
    // Bits not named in clear stay set: with the word at 0x0005, clearing 0x0001 returns 0x0005
    // and leaves 0x0004.
    p->eventWord &= static_cast<uint16_t>(~clear);
    return word;
}

bool EnableCommNotification(int16_t id, uint16_t window, int16_t rxThreshold, int16_t txThreshold) {
    Port* p = Lookup(id);
    if (p == nullptr) return false;
    p->window = window;
    p->rxThreshold = rxThreshold;
    p->txThreshold = txThreshold;
    // Forgets an earlier message, so bytes already waiting at or above the new threshold are
    // announced at once, possibly to a new window.
    p->rxNotified = false;
    CheckReceive(id, *p);
    return true;
}

int16_t ReadComm(int16_t id, void* buffer, int16_t count) {
    Port* p = Lookup(id);
    if (p == nullptr) return IE_BADID;
    if (count <= 0 || buffer == nullptr) return 0;
    TryReopen(id, *p);
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t want = static_cast<size_t>(count);
    size_t n = TakeFromQueue(*p, out, want);
    // The device is read directly only when the ring is empty; otherwise newer bytes would
    // overtake older ones. These bytes never enter the ring, so Received is called here to record
    // their events.
    if (p->count == 0 && n < want && p->fd >= 0) {
        // The queue is empty: read the rest straight from the device.
        const ssize_t r = ::read(p->fd, out + n, want - n);
        if (r > 0) {
            Received(id, *p, out + n, static_cast<size_t>(r));
            n += static_cast<size_t>(r);
        } else if (DeviceLost(r, p->fd)) {
            HangUp(id, *p);
        }
    }
    if (p->reader && p->fd >= 0 && p->count < p->in.size()) p->reader->setEnabled(true);
    CheckReceive(id, *p);
    // A loss is reported only when there is nothing to hand over: bytes obtained before the
    // hang-up are returned first, and a later call gives -1.
    if (n == 0 && p->fd < 0) {
        p->errorWord |= CE_IOE;
        return -1;
    }
    return static_cast<int16_t>(n);
}

int16_t WriteComm(int16_t id, const void* buffer, int16_t count) {
    Port* p = Lookup(id);
    if (p == nullptr) return IE_BADID;
    if (count <= 0 || buffer == nullptr) return 0;
    TryReopen(id, *p);
    if (p->fd < 0) {
        p->errorWord |= CE_IOE;
        return -1;
    }
    const ssize_t r = ::write(p->fd, buffer, static_cast<size_t>(count));
    if (r < 0) {
        if (DeviceLost(r, p->fd)) {
            HangUp(id, *p);
            return -1;
        }
        // The device is still there but took nothing, for instance because its buffer is full; the
        // caller gets 0 and may try again.
        p->errorWord |= CE_TXFULL;
        return 0;
    }
    // A partial write is normal for a non-blocking device: if 200 of 300 bytes fit, the result is
    // 200 and the caller must send the other 100.
    if (r < count) p->errorWord |= CE_TXFULL;
    if (r > 0) {
        p->txPending = true;
        // Each write that queues something arms CN_TRANSMIT again, even when the output of the
        // previous one has not yet drained.
        p->txNotified = false;
        UpdateTimer(id, *p, true);
    }
    return static_cast<int16_t>(r);
}

int16_t FlushComm(int16_t id, int16_t queue) {
    Port* p = Lookup(id);
    if (p == nullptr) return IE_BADID;
    if (queue == 0) {
        // txPending is left alone, so after a write the next look finds the queue empty and still
        // reports EV_TXEMPTY.
        if (p->fd >= 0) ::tcflush(p->fd, TCOFLUSH);
        return 0;
    }
    if (queue != 1) return IE_BADID;
    // Both stores of input are emptied, the ring here and the kernel's buffer below; the notifier
    // may have been stopped by a full ring and is started again.
    p->head = 0;
    p->count = 0;
    if (p->fd >= 0) {
        ::tcflush(p->fd, TCIFLUSH);
        if (p->reader) p->reader->setEnabled(true);
    }
    CheckReceive(id, *p);
    return 0;
}

uint16_t GetCommError(int16_t id, COMSTAT* stat) {
    if (stat != nullptr) *stat = COMSTAT{};
    Port* p = Lookup(id);
    if (p == nullptr) return CE_MODE;
    TryReopen(id, *p);
    // Drained before the error word is taken, so a hang-up found here is part of this call's
    // result.
    Drain(id, *p);
    CheckOutput(id, *p);
    CheckErrors(id, *p);
    if (stat != nullptr) {
        size_t in = p->count;
        int pending = 0, out = 0;
        // Adds what did not fit into the ring: a full ring of 1024 bytes with 300 more in the
        // kernel gives 1324. Totals beyond 16 bits are held at 0xFFFF.
        if (p->fd >= 0 && ::ioctl(p->fd, FIONREAD, &pending) == 0 && pending > 0)
            in += static_cast<size_t>(pending);
        if (p->fd >= 0 && ::ioctl(p->fd, TIOCOUTQ, &out) != 0) out = 0;
        stat->cbInQue = static_cast<uint16_t>(std::min<size_t>(in, 0xFFFF));
        stat->cbOutQue = static_cast<uint16_t>(std::clamp(out, 0, 0xFFFF));
    }
    const uint16_t word = p->errorWord;
    p->errorWord = 0;
    UpdateTimer(id, *p);
    return word;
}

}  // namespace platform
