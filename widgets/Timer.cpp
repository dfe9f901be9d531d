/*
 * Wraps a QTimer that Update starts or stops whenever the enabled state or interval changes.
 */
#include "widgets/Timer.h"

namespace widgets {

TTimer::TTimer(QObject* owner) : QObject(owner) {
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    Update();
}

void TTimer::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    Update();
}

void TTimer::SetInterval(uint32_t ms) {
    // Equal values return early because starting a running timer again would restart its current
    // wait.
    if (ms == interval_) return;
    interval_ = ms;
    Update();
}

void TTimer::Update() {
    if (enabled_ && interval_ > 0)
        timer_.start(static_cast<int>(interval_));
    else
        timer_.stop();
}

void TTimer::Tick() {
    if (running_ || !OnTimer) return;
    running_ = true;
    CallHandler(OnTimer, this);
    running_ = false;
}

}  // namespace widgets
