// COM-port functions over POSIX termios, with the contracts of the old communications driver.
//
// A port is opened by its name "COM1:" to "COM9:" (the colon is optional, case does not matter);
// the device behind COMn comes from a table that the program fills at start-up (SetComDevice),
// by default /dev/ttyS<n-1>. The device is opened non-blocking, without becoming the controlling
// terminal, in raw mode, and locked for exclusive use (flock and TIOCEXCL): a second opening,
// from this program or another, fails with IE_OPEN.
//
// Queues: received bytes wait in the kernel's buffer and, once the Qt event loop has seen them,
// in the port's own input queue of the size given to OpenComm (when it is full, reading from the
// device pauses until the program reads; nothing is dropped). Output goes straight to the
// device's kernel buffer, which is the output queue.
//
// Notifications: while the Qt event loop runs (a QCoreApplication exists when the port is
// opened), the open descriptor is watched through a QSocketNotifier and, while needed, a timer.
// EnableCommNotification arms WM_COMMNOTIFY messages to a NotifyWindow handle, each with one
// code in the low word of lParam and the port's id in wParam:
//   CN_RECEIVE  when the input queue holds at least the receive threshold (once, until the queue
//               falls below it again);
//   CN_TRANSMIT once after each write, when the output queue holds fewer bytes than the transmit
//               threshold;
//   CN_EVENT    when an event of the event mask occurs whose bit was clear in the event word.
// A threshold of -1 disables its notification, window 0 disables all.
//
// Events: EV_RXCHAR (bytes received), EV_RXFLAG (the DCB's EvtChar received), EV_TXEMPTY (the
// output queue ran empty after a write). Modem lines (EV_CTS, EV_DSR, EV_RLSD, EV_RING,
// EV_RINGTE and the state bits EV_CTSS, EV_DSRS, EV_RLSDS) and line errors (EV_ERR, EV_BREAK)
// are polled from the device while they are in the mask, where the device reports them (TIOCMGET,
// TIOCGICOUNT); a pseudo-terminal reports none, so they never occur there. EV_PERR (printer
// error) never occurs.
//
// Hang-up: when a read or write finds the device hung up or gone (a USB receiver unplugged), the
// call fails with a negative result and CE_IOE enters the error word; from then on every read or
// write fails the same way until the same device path can be opened again. That is tried at most
// once a second, on ReadComm, WriteComm and GetCommError and from the event loop, and the
// reopened device gets the same settings, so the port comes back by itself. A pseudo-terminal is
// the exception: once its other side has closed it never comes back, and its number goes to the
// next pseudo-terminal opened on the machine, which belongs to another program. So a port on a
// pseudo-terminal is reopened only through a symbolic link made anew since it was opened (as a
// multiplexer makes one for each new pseudo-terminal), never by the same /dev/pts name.
//
// Rates: the CBR_ codes or a rate in bits per second that termios can set. 14400, 56000, 128000
// and 256000 bit/s are no termios rates: SetCommState refuses them with IE_BAUDRATE and the port
// keeps its rate. 4 data bits are refused with IE_BYTESIZE; 1.5 stop bits need 5 data bits.
//
// One thread: every function must be called on the thread that runs the Qt event loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Results of OpenComm and SetCommState.
constexpr int16_t IE_BADID = -1;      // no such port, or a bad id
constexpr int16_t IE_OPEN = -2;       // the port or its device is already open
constexpr int16_t IE_NOPEN = -3;      // the port is not open
constexpr int16_t IE_MEMORY = -4;     // no memory for the queues
constexpr int16_t IE_DEFAULT = -5;    // a setting that the device cannot take
constexpr int16_t IE_HARDWARE = -10;  // the device is missing, unusable or no terminal
constexpr int16_t IE_BYTESIZE = -11;  // unsupported data bits
constexpr int16_t IE_BAUDRATE = -12;  // unsupported rate

// Rate codes of the DCB's BaudRate field (a value below 0xFF00 is a rate in bits per second).
constexpr uint32_t CBR_110 = 0xFF10;
constexpr uint32_t CBR_300 = 0xFF11;
constexpr uint32_t CBR_600 = 0xFF12;
constexpr uint32_t CBR_1200 = 0xFF13;
constexpr uint32_t CBR_2400 = 0xFF14;
constexpr uint32_t CBR_4800 = 0xFF15;
constexpr uint32_t CBR_9600 = 0xFF16;
constexpr uint32_t CBR_14400 = 0xFF17;
constexpr uint32_t CBR_19200 = 0xFF18;
constexpr uint32_t CBR_38400 = 0xFF1B;
constexpr uint32_t CBR_56000 = 0xFF1F;
constexpr uint32_t CBR_128000 = 0xFF23;
constexpr uint32_t CBR_256000 = 0xFF27;

constexpr uint8_t NOPARITY = 0;
constexpr uint8_t ODDPARITY = 1;
constexpr uint8_t EVENPARITY = 2;
constexpr uint8_t MARKPARITY = 3;
constexpr uint8_t SPACEPARITY = 4;

constexpr uint8_t ONESTOPBIT = 0;
constexpr uint8_t ONE5STOPBITS = 1;
constexpr uint8_t TWOSTOPBITS = 2;

// Event bits of the event mask and the event word.
constexpr uint16_t EV_RXCHAR = 0x0001;
constexpr uint16_t EV_RXFLAG = 0x0002;
constexpr uint16_t EV_TXEMPTY = 0x0004;
constexpr uint16_t EV_CTS = 0x0008;
constexpr uint16_t EV_DSR = 0x0010;
constexpr uint16_t EV_RLSD = 0x0020;
constexpr uint16_t EV_BREAK = 0x0040;
constexpr uint16_t EV_ERR = 0x0080;
constexpr uint16_t EV_RING = 0x0100;
constexpr uint16_t EV_PERR = 0x0200;
constexpr uint16_t EV_CTSS = 0x0400;
constexpr uint16_t EV_DSRS = 0x0800;
constexpr uint16_t EV_RLSDS = 0x1000;
constexpr uint16_t EV_RINGTE = 0x2000;

// Bits of the communications error word.
constexpr uint16_t CE_RXOVER = 0x0001;    // the device's own buffer overflowed
constexpr uint16_t CE_OVERRUN = 0x0002;   // a character was lost by the hardware
constexpr uint16_t CE_RXPARITY = 0x0004;  // parity error
constexpr uint16_t CE_FRAME = 0x0008;     // framing error
constexpr uint16_t CE_BREAK = 0x0010;     // break received
constexpr uint16_t CE_TXFULL = 0x0100;    // a write did not fit into the output queue
constexpr uint16_t CE_IOE = 0x0400;       // the device hung up or is gone
constexpr uint16_t CE_MODE = 0x8000;      // bad id

// The notification message and its codes (low word of lParam).
constexpr uint16_t WM_COMMNOTIFY = 0x0044;
constexpr uint16_t CN_RECEIVE = 1;
constexpr uint16_t CN_TRANSMIT = 2;
constexpr uint16_t CN_EVENT = 4;

// Device control block: the settings of an open port.
struct DCB {
    uint8_t Id = 0;             // the port's id from OpenComm
    uint32_t BaudRate = 0;      // CBR_ code or bits per second (GetCommState reports the code
                                // where one exists, else the rate)
    uint8_t ByteSize = 8;       // data bits, 5 to 8
    uint8_t Parity = 0;         // NOPARITY ... SPACEPARITY
    uint8_t StopBits = 0;       // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
    bool fParity = false;       // check the parity of received bytes
    bool fOutxCtsFlow = false;  // RTS/CTS hardware flow control
    bool fOutX = false;         // XON/XOFF on output
    bool fInX = false;          // XON/XOFF on input
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char EvtChar = 0;  // the byte that flags EV_RXFLAG
};

// Status filled by GetCommError.
struct COMSTAT {
    uint8_t status = 0;     // hold flags; no hold state is reported
    uint16_t cbInQue = 0;   // bytes waiting to be read
    uint16_t cbOutQue = 0;  // bytes not yet sent
};

// Device table of the port names: n from 1 to 9; an empty path restores the default.
void SetComDevice(int n, std::string path);
std::string ComDevice(int n);  // "" for n out of 1..9

// Opens "COMn:" with the given queue sizes; the port's id (0 to 8) or a negative IE_ code.
int16_t OpenComm(const char* name, uint16_t inQueue, uint16_t outQueue);
// Closes the port; 0, or IE_BADID for an id that is not open.
int16_t CloseComm(int16_t id);

// 0 or a negative IE_ code. SetCommState changes the port named by dcb.Id; a refused setting
// leaves the port's state as it was.
int16_t GetCommState(int16_t id, DCB& dcb);
int16_t SetCommState(const DCB& dcb);

// Sets the events recorded in the event word (bits outside the mask leave it); false for a bad id.
bool SetCommEventMask(int16_t id, uint16_t mask);
// Returns the event word and clears the bits of clear; 0 for a bad id.
uint16_t GetCommEventMask(int16_t id, uint16_t clear);
// Arms the notifications of the port to window (0: none); false for a bad id.
bool EnableCommNotification(int16_t id, uint16_t window, int16_t rxThreshold, int16_t txThreshold);

// At most count bytes of what is waiting: the count moved, 0 when nothing waits, negative when
// the device failed or is gone (IE_BADID for a bad id).
int16_t ReadComm(int16_t id, void* buffer, int16_t count);
// Queues up to count bytes: the count queued (fewer when the output queue is full, CE_TXFULL
// then enters the error word), negative when the device failed or is gone.
int16_t WriteComm(int16_t id, const void* buffer, int16_t count);
// Discards the output (queue 0) or input (queue 1) queue; 0, or negative for a bad id or queue.
int16_t FlushComm(int16_t id, int16_t queue);
// Returns the error word and clears it; fills stat when not null. CE_MODE for a bad id.
uint16_t GetCommError(int16_t id, COMSTAT* stat);

// The clock of the once-a-second reopening; tests pass their own, nullptr restores the steady
// clock.
using CommClock = std::function<std::chrono::steady_clock::time_point()>;
void SetCommClock(CommClock clock);

}  // namespace platform
