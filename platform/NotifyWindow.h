// Hidden notification windows: a handle number that messages can be posted to, and an object
// method that receives them as message records. Stand-in for the hidden window that a
// non-visual component allocates to receive driver notifications.
//
// Posted messages travel through the Qt event loop of the thread that owns the window (the
// program's one thread); they are delivered in order, between the program's other events.
// Releasing a window (destroying the object) drops every message still on its way to it.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

namespace platform {

// One message: its number, its two parameters and the result that the receiver leaves.
struct TMessage {
    uint16_t Msg = 0;
    uint16_t WParam = 0;
    int32_t LParam = 0;
    int32_t Result = 0;
};

class NotifyWindow : public QObject {
  public:
    using Handler = std::function<void(TMessage&)>;

    // Allocates a handle (never 0) and hands every message for it to handler.
    explicit NotifyWindow(Handler handler);
    ~NotifyWindow() override;
    NotifyWindow(const NotifyWindow&) = delete;
    NotifyWindow& operator=(const NotifyWindow&) = delete;

    uint16_t Handle() const { return handle_; }

    // The window of a handle, or nullptr when no window has it.
    static NotifyWindow* Find(uint16_t handle);

  protected:
    bool event(QEvent* e) override;

  private:
    Handler handler_;
    uint16_t handle_;
};

// Queues msg for the window of handle; false when no window has that handle.
bool PostMessage(uint16_t handle, uint16_t msg, uint16_t wParam, int32_t lParam);
// Hands msg to the window of handle at once and returns the result it left (0 without window).
int32_t SendMessage(uint16_t handle, uint16_t msg, uint16_t wParam, int32_t lParam);
// Default treatment of a message that a window does not handle itself: nothing, result 0.
int32_t DefWindowProc(uint16_t handle, uint16_t msg, uint16_t wParam, int32_t lParam);

}  // namespace platform
