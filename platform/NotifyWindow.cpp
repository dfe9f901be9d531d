/*
 * Delivers numbered messages to handler functions by wrapping them in a custom Qt event. The
 * constructor enters the object in a shared handle map and the destructor takes it out, so
 * PostMessage and SendMessage find only live windows. Both routes end in NotifyWindow::event,
 * which runs the handler.
 */
#include "platform/NotifyWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <unordered_map>

namespace platform {

namespace {

// Handles in use; one thread, so no lock.
std::unordered_map<uint16_t, NotifyWindow*>& Windows() {
    static std::unordered_map<uint16_t, NotifyWindow*> windows;
    return windows;
}

uint16_t NextFreeHandle() {
    static uint16_t last = 0;
    // Counting on from the last handle, not from the lowest free one, delays the reuse of a
    // released number; after 65535 comes 1.
    do {
        ++last;  // wraps; 0 is never a handle
    } while (last == 0 || Windows().count(last) != 0);
    return last;
}

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
  public:
    explicit MessageEvent(const TMessage& m) : QEvent(kMessageEvent), message(m) {}
    TMessage message;
};

}  // namespace

NotifyWindow::NotifyWindow(Handler handler)
    : handler_(std::move(handler)), handle_(NextFreeHandle()) {
    Windows()[handle_] = this;
}

NotifyWindow::~NotifyWindow() {
    Windows().erase(handle_);
}

NotifyWindow* NotifyWindow::Find(uint16_t handle) {
    auto it = Windows().find(handle);
    return it == Windows().end() ? nullptr : it->second;
}

bool NotifyWindow::event(QEvent* e) {
    if (e->type() != kMessageEvent) return QObject::event(e);
    // A reference, so that the Result the handler sets stays in the event, where SendMessage reads
    // it.
    TMessage& m = static_cast<MessageEvent*>(e)->message;
    if (handler_) handler_(m);
    return true;
}

bool PostMessage(uint16_t handle, uint16_t msg, uint16_t wParam, int32_t lParam) {
    NotifyWindow* w = NotifyWindow::Find(handle);
    if (w == nullptr) return false;
    // Qt takes ownership of a posted event and deletes it after delivery, hence new; the handler's
    // Result is lost.
    QCoreApplication::postEvent(w, new MessageEvent(TMessage{msg, wParam, lParam, 0}));
    return true;
}

int32_t SendMessage(uint16_t handle, uint16_t msg, uint16_t wParam, int32_t lParam) {
    NotifyWindow* w = NotifyWindow::Find(handle);
    if (w == nullptr) return 0;
    MessageEvent e(TMessage{msg, wParam, lParam, 0});
    QCoreApplication::sendEvent(w, &e);
    return e.message.Result;
}

int32_t DefWindowProc(uint16_t, uint16_t, uint16_t, int32_t) {
    return 0;
}

}  // namespace platform
