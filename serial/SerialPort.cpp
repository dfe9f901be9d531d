/*
 * Keeps one communications port open with the component's settings and turns the driver's
 * notifications into handler calls. Each setter stores its value first and applies it only if the
 * port is open; SetPort opens the port and applies all the stored values again. Notifications
 * arrive at a window owned by the component, whose procedure sends them on to the event, receive
 * or transmit handlers. A negative FCommId means closed throughout. Failures to open, read, write
 * or flush are remembered in FErrorFlag until TestError fetches them.
 */
#include "serial/SerialPort.h"

#include <array>

namespace serial {

// Five characters and the terminating zero; SetPort overwrites the digit at index 3.
char DeviceName[6] = "COM1:";

namespace {

// Indexed by the ordinal of TBaudRate, so the order must match that enum.
constexpr std::array<uint32_t, 13> kRateCodes = {
    platform::CBR_110,   platform::CBR_300,   platform::CBR_600,   platform::CBR_1200,
    platform::CBR_2400,  platform::CBR_4800,  platform::CBR_9600,  platform::CBR_14400,
    platform::CBR_19200, platform::CBR_38400, platform::CBR_56000, platform::CBR_128000,
    platform::CBR_256000};

// Event bit of each member, by ordinal.
constexpr std::array<uint16_t, 13> kEventBits = {
    platform::EV_BREAK,  platform::EV_CTS,   platform::EV_CTSS,   platform::EV_DSR,
    platform::EV_ERR,    platform::EV_PERR,  platform::EV_RING,   platform::EV_RINGTE,
    platform::EV_RLSD,   platform::EV_RLSDS, platform::EV_RXCHAR, platform::EV_RXFLAG,
    platform::EV_TXEMPTY};

// Unsigned, so a single upper-bound comparison is enough to reject values outside an enum's range.
unsigned Ordinal(auto value) {
    return static_cast<unsigned>(value);
}

}  // namespace

TVosk::TVosk() {
    FWindow =
        std::make_unique<platform::NotifyWindow>([this](platform::TMessage& m) { CommWndProc(m); });
    FWindowHandle = FWindow->Handle();
}

TVosk::~TVosk() {
    FWindow.reset();  // no notification reaches the component from here on
    // The component owns the open port and closes it here.
    if (FCommId >= 0) platform::CloseComm(FCommId);
}

// Until this call SetPort only stores its value, so properties can be set in any order before the
// port is opened once with all of them.
void TVosk::Loaded() {
    FIsLoaded = true;
    SetPort(FPort);
}

// Closes and reopens even when the value is unchanged; the buffer size setters rely on that.
void TVosk::SetPort(TPort value) {
    FPort = value;
    if (FDesigning || !FIsLoaded) return;
    if (FCommId >= 0) {
        platform::CloseComm(FCommId);
        // Marks the port closed at once, so that the NoPort return below leaves no stale handle
        // behind.
        FCommId = -1;
    }
    if (value == TPort::NoPort) return;
    // The ordinal becomes the digit in the device name: 2 gives "COM2:".
    DeviceName[3] = static_cast<char>('0' + Ordinal(value));
    FCommId = platform::OpenComm(DeviceName, FReadBufferSize, FWriteBufferSize);
    // The component stays usable after a failed open: the negative handle makes later reads and
    // writes return -1, and TestError reports the failure.
    if (FCommId < 0) {
        FErrorFlag = true;
        return;
    }
    // A newly opened port knows none of the stored settings, so each setter is called with its own
    // stored value.
    SetBaudRate(FBaudRate);
    SetParity(FParity);
    SetDataBits(FDataBits);
    SetStopBits(FStopBits);
    SetEvents(FEvents);
    EnableNotification();
}

// Reads the current settings, changes one part and writes them back, so the other fields keep
// their values. On a closed port nothing happens, and the stored value is applied at the next
// open.
void TVosk::ApplyFraming(const std::function<void(platform::DCB&)>& change) {
    if (FCommId < 0) return;
    platform::DCB dcb;
    if (platform::GetCommState(FCommId, dcb) != 0) return;  // nothing valid to write back
    change(dcb);
    platform::SetCommState(dcb);
}

void TVosk::SetBaudRate(TBaudRate value) {
    FBaudRate = value;
    ApplyFraming([value](platform::DCB& dcb) {
        // An ordinal beyond the table leaves the port's current rate unchanged.
        if (Ordinal(value) < kRateCodes.size()) dcb.BaudRate = kRateCodes[Ordinal(value)];
    });
}

void TVosk::SetParity(TParity value) {
    FParity = value;
    ApplyFraming([value](platform::DCB& dcb) {
        if (Ordinal(value) <= Ordinal(TParity::Space)) dcb.Parity = static_cast<uint8_t>(value);
    });
}

void TVosk::SetDataBits(TDataBits value) {
    FDataBits = value;
    ApplyFraming([value](platform::DCB& dcb) {
        // Ordinal 0 means 4 data bits and ordinal 4 means 8.
        if (Ordinal(value) <= Ordinal(TDataBits::_8))
            dcb.ByteSize = static_cast<uint8_t>(4 + Ordinal(value));
    });
}

void TVosk::SetStopBits(TStopBits value) {
    FStopBits = value;
    ApplyFraming([value](platform::DCB& dcb) {
        if (Ordinal(value) <= Ordinal(TStopBits::_2)) dcb.StopBits = static_cast<uint8_t>(value);
    });
}

void TVosk::SetWriteBufferSize(uint16_t value) {
    // The size is passed to the driver only when the port is opened, so after capping the value an
    // open port is closed and opened again.
    FWriteBufferSize = value > kMaxQueue ? kMaxQueue : value;
    SetPort(FPort);
}

void TVosk::SetReadBufferSize(uint16_t value) {
    FReadBufferSize = value > kMaxQueue ? kMaxQueue : value;
    SetPort(FPort);
}

void TVosk::EnableNotification() {
    // The thresholds travel as the driver's signed counts: 0xFFFF switches a notification off.
    platform::EnableCommNotification(FCommId, FWindowHandle, static_cast<int16_t>(FRxFullCount),
                                     static_cast<int16_t>(FTxLowCount));
}

void TVosk::SetRxFullCount(uint16_t value) {
    // Stored even while the port is closed; SetPort passes it on at the next open.
    FRxFullCount = value;
    if (FCommId >= 0) EnableNotification();
}

void TVosk::SetTxLowCount(uint16_t value) {
    FTxLowCount = value;
    if (FCommId >= 0) EnableNotification();
}

void TVosk::SetEvents(TCommEvents value) {
    FEvents = value;
    if (FCommId < 0) return;
    // Translates the set into the driver's bit mask; the index serves both as the event's ordinal
    // and as its place in kEventBits.
    uint16_t mask = 0;
    for (unsigned i = 0; i < kEventBits.size(); ++i)
        if (value.Contains(static_cast<TCommEvent>(i))) mask |= kEventBits[i];
    platform::SetCommEventMask(FCommId, mask);
}

int16_t TVosk::ReadBytes(void* buffer, int16_t count) {
    if (FCommId < 0) return -1;
    const int16_t result = platform::ReadComm(FCommId, buffer, count);
    if (result < 0) FErrorFlag = true;
    // Fetching the event word also clears it, which is the purpose here; the value is not used.
    platform::GetCommEventMask(FCommId, 0xFFFF);
    return result;
}

int16_t TVosk::WriteBytes(const void* buffer, int16_t count) {
    if (FCommId < 0) return -1;
    const int16_t result = platform::WriteComm(FCommId, buffer, count);
    if (result < 0) FErrorFlag = true;
    platform::GetCommEventMask(FCommId, 0xFFFF);
    return result;
}

// Reading the flag resets it, so each failure is reported once.
bool TVosk::TestError() {
    const bool result = FErrorFlag;
    FErrorFlag = false;
    return result;
}

void TVosk::FlushInput() {
    // The argument 1 selects the receive queue; bytes waiting to be sent are kept.
    if (FCommId >= 0 && platform::FlushComm(FCommId, 1) != 0) FErrorFlag = true;
}

uint16_t TVosk::CommError() {
    // A closed port reads the same as one without errors.
    if (FCommId < 0) return 0;
    platform::COMSTAT status;
    return platform::GetCommError(FCommId, &status);
}

void TVosk::CommWndProc(platform::TMessage& Msg) {
    if (Msg.Msg != platform::WM_COMMNOTIFY) {
        Msg.Result = platform::DefWindowProc(FWindowHandle, Msg.Msg, Msg.WParam, Msg.LParam);
        return;
    }
    // The low word of LParam carries the notification code.
    const uint16_t code = static_cast<uint16_t>(Msg.LParam & 0xFFFF);
    if (code == platform::CN_EVENT)
        DispatchEvents();
    else if (code == platform::CN_RECEIVE)
        DoReceive();
    else if (code == platform::CN_TRANSMIT)
        DoTransmit();
}

void TVosk::DispatchEvents() {
    // Fetched once, because fetching clears it; all handlers below are judged by this one
    // snapshot.
    const uint16_t word = platform::GetCommEventMask(FCommId, 0xFFFF);
    // The table fixes the order of the calls, which differs from the ordinals: RingTE comes last.
    // It holds pointers to the handler members, so each is looked up when its turn comes.
    const std::array<std::pair<TCommEvent, TNotifyBreak*>, 13> order = {{
        {TCommEvent::BreakMask, &OnBreak},
        {TCommEvent::CtsMask, &OnCts},
        {TCommEvent::CtssMask, &OnCtss},
        {TCommEvent::DsrMask, &OnDsr},
        {TCommEvent::ErrMask, &OnErr},
        {TCommEvent::PerrMask, &OnPErr},
        {TCommEvent::RingMask, &OnRing},
        {TCommEvent::RlsdMask, &OnRlsd},
        {TCommEvent::RlsdsMask, &OnRlsds},
        {TCommEvent::RxCharMask, &OnRxChar},
        {TCommEvent::RxFlagMask, &OnRxFlag},
        {TCommEvent::TxEmptyMask, &OnTxEmpty},
        {TCommEvent::RingTEMask, &OnRingTE},
    }};
    for (const auto& [member, handler] : order) {
        // A handler runs only if its event is selected, its bit is set and a handler is assigned.
        if (FEvents.Contains(member) && (word & kEventBits[Ordinal(member)]) != 0 && *handler)
            (*handler)(this, FEvents);
    }
}

void TVosk::DoReceive() {
    if (FCommId < 0 || !OnReceive) return;
    platform::COMSTAT status;
    platform::GetCommError(FCommId, &status);
    // The handler gets the number of bytes waiting and must read them itself, for instance with
    // ReadBytes.
    OnReceive(this, status.cbInQue);
    // Asked again to clear any error that arose while the handler ran; the results are not used.
    platform::GetCommError(FCommId, &status);
}

void TVosk::DoTransmit() {
    if (FCommId < 0 || !OnTransmit) return;
    platform::COMSTAT status;
    platform::GetCommError(FCommId, &status);
    // The handler gets the number of bytes still unsent in the transmit queue.
    OnTransmit(this, status.cbOutQue);
}

}  // namespace serial
