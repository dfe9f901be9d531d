// TVosk: a non-visual component that owns one COM port. Its properties choose the port, the
// speed and framing, the queue sizes, the notification thresholds and the line events to watch;
// a hidden notification window turns the driver's WM_COMMNOTIFY messages into the component's
// events. The component never throws and never shows a message: failures go to ErrorFlag and
// the results of its methods.
//
// Names: the rate enumerators are spelt br110 ... br256000 (the form names ____110, ___9600 ...
// hold double underscores, which C++ reserves); every enumeration is scoped, so the other
// names stay as they are (TDataBits::_8, TStopBits::_1_5, TParity::None).
#pragma once

#include "platform/Comm.h"
#include "platform/NotifyWindow.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

namespace serial {

// Ordinal n from 1 to 9 opens the device COMn:.
enum class TPort : uint8_t { NoPort, Com1, Com2, Com3, Com4, Com5, Com6, Com7, Com8, Com9 };

enum class TBaudRate : uint8_t {
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br128000,
    br256000
};

enum class TParity : uint8_t { None, Odd, Even, Mark, Space };
enum class TDataBits : uint8_t { _4, _5, _6, _7, _8 };
enum class TStopBits : uint8_t { _1, _1_5, _2 };

enum class TCommEvent : uint8_t {
    BreakMask,
    CtsMask,
    CtssMask,
    DsrMask,
    ErrMask,
    PerrMask,
    RingMask,
    RingTEMask,
    RlsdMask,
    RlsdsMask,
    RxCharMask,
    RxFlagMask,
    TxEmptyMask
};

// Set of TCommEvent in 16 bits: bit n is the member of ordinal n; bits 13 to 15 stay 0.
class TCommEvents {
  public:
    constexpr TCommEvents() = default;
    constexpr TCommEvents(std::initializer_list<TCommEvent> members) {
        for (TCommEvent e : members)
            Include(e);
    }
    static constexpr TCommEvents FromBits(uint16_t bits) {
        TCommEvents s;
        s.bits_ = bits & kValid;
        return s;
    }
    constexpr uint16_t Bits() const { return bits_; }
    constexpr bool Contains(TCommEvent e) const { return (bits_ & Bit(e)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TCommEvents& Include(TCommEvent e) {
        bits_ = (bits_ | Bit(e)) & kValid;
        return *this;
    }
    constexpr TCommEvents& Exclude(TCommEvent e) {
        bits_ &= static_cast<uint16_t>(~Bit(e));
        return *this;
    }
    friend constexpr bool operator==(TCommEvents a, TCommEvents b) { return a.bits_ == b.bits_; }

  private:
    static constexpr uint16_t kValid = 0x1FFF;
    static constexpr uint16_t Bit(TCommEvent e) {
        return static_cast<uint16_t>(1u << (static_cast<unsigned>(e) & 15u));
    }
    uint16_t bits_ = 0;
};

class TVosk;

// Line events: the component and its whole Events property.
using TNotifyBreak = std::function<void(TVosk* Sender, TCommEvents CommEvent)>;
using TNotifyCts = TNotifyBreak;
using TNotifyCtss = TNotifyBreak;
using TNotifyDsr = TNotifyBreak;
using TNotifyErr = TNotifyBreak;
using TNotifyPErr = TNotifyBreak;
using TNotifyRing = TNotifyBreak;
using TNotifyRlsd = TNotifyBreak;
using TNotifyRlsds = TNotifyBreak;
using TNotifyRxChar = TNotifyBreak;
using TNotifyRxFlag = TNotifyBreak;
using TNotifyTxEmpty = TNotifyBreak;
using TNotifyRingTE = TNotifyBreak;
// Queue events: the component and the bytes in the input (output) queue.
using TNotifyReceiveEvent = std::function<void(TVosk* Sender, uint16_t Count)>;
using TNotifyTransmitEvent = TNotifyReceiveEvent;

// The device name handed to OpenComm, shared by all instances: "COM1:" until a port is opened,
// then the digit of the last port opened.
extern char DeviceName[6];

class TVosk {
  public:
    static constexpr uint16_t kMaxQueue = 8192;

    // Create: defaults, the hidden window; no port is opened.
    TVosk();
    // Destroy: releases the hidden window, then closes an open port.
    ~TVosk();
    TVosk(const TVosk&) = delete;
    TVosk& operator=(const TVosk&) = delete;

    // The holding form has been read: opens the stored port, if any.
    void Loaded();
    // While designing, the port is never opened.
    void SetDesigning(bool designing) { FDesigning = designing; }
    bool Designing() const { return FDesigning; }

    TPort Port() const { return FPort; }
    TBaudRate BaudRate() const { return FBaudRate; }
    TParity Parity() const { return FParity; }
    TDataBits DataBits() const { return FDataBits; }
    TStopBits StopBits() const { return FStopBits; }
    uint16_t WriteBufferSize() const { return FWriteBufferSize; }
    uint16_t ReadBufferSize() const { return FReadBufferSize; }
    uint16_t RxFullCount() const { return FRxFullCount; }
    uint16_t TxLowCount() const { return FTxLowCount; }
    TCommEvents Events() const { return FEvents; }

    // Closes any open port and, once loaded and not designing, opens the chosen one.
    void SetPort(TPort value);
    void SetBaudRate(TBaudRate value);
    void SetParity(TParity value);
    void SetDataBits(TDataBits value);
    void SetStopBits(TStopBits value);
    // Queue sizes (bytes, at most kMaxQueue): reopen the port with the new size.
    void SetWriteBufferSize(uint16_t value);
    void SetReadBufferSize(uint16_t value);
    // Notification thresholds in bytes.
    void SetRxFullCount(uint16_t value);
    void SetTxLowCount(uint16_t value);
    void SetEvents(TCommEvents value);

    TNotifyBreak OnBreak;
    TNotifyCts OnCts;
    TNotifyCtss OnCtss;
    TNotifyDsr OnDsr;
    TNotifyErr OnErr;
    TNotifyPErr OnPErr;
    TNotifyRing OnRing;
    TNotifyRlsd OnRlsd;
    TNotifyRlsds OnRlsds;
    TNotifyRxChar OnRxChar;
    TNotifyRxFlag OnRxFlag;
    TNotifyTxEmpty OnTxEmpty;
    TNotifyRingTE OnRingTE;
    TNotifyReceiveEvent OnReceive;
    TNotifyTransmitEvent OnTransmit;

    // At most count bytes into buffer: the count read, 0 when nothing waits, negative on an
    // error (ErrorFlag set), -1 with the port closed. Clears the port's event word.
    int16_t ReadBytes(void* buffer, int16_t count);
    // The same for writing count bytes from buffer.
    int16_t WriteBytes(const void* buffer, int16_t count);
    // Returns ErrorFlag and clears it.
    bool TestError();
    // Discards the receive queue of the open port.
    void FlushInput();
    // Reads and clears the driver's error word (the CE_ bits); 0 with the port closed.
    uint16_t CommError();

    // Message method of the hidden window, and the dispatchers it calls.
    void CommWndProc(platform::TMessage& Msg);
    void DispatchEvents();
    void DoReceive();
    void DoTransmit();

    uint16_t WindowHandle() const { return FWindowHandle; }
    // The port's id; negative while no port is open (an opening's error code after a failure).
    int16_t CommId() const { return FCommId; }
    bool IsLoaded() const { return FIsLoaded; }
    bool ErrorFlag() const { return FErrorFlag; }

  private:
    // GetCommState, one change, SetCommState; on an open port only.
    void ApplyFraming(const std::function<void(platform::DCB&)>& change);
    void EnableNotification();

    TPort FPort = TPort::NoPort;
    TBaudRate FBaudRate = TBaudRate::br9600;
    TParity FParity = TParity::None;
    TDataBits FDataBits = TDataBits::_8;
    TStopBits FStopBits = TStopBits::_1;
    uint16_t FReadBufferSize = 2048;
    uint16_t FWriteBufferSize = 2048;
    uint16_t FRxFullCount = 1024;
    uint16_t FTxLowCount = 1024;
    TCommEvents FEvents;
    std::unique_ptr<platform::NotifyWindow> FWindow;
    uint16_t FWindowHandle = 0;
    int16_t FCommId = -1;
    bool FIsLoaded = false;
    bool FErrorFlag = false;
    bool FDesigning = false;
};

}  // namespace serial
