// The timer: OnTimer runs every Interval milliseconds while Enabled, also during modal showings
// (their nested event loops serve it). As on the old platform a new timer is enabled with an
// interval of 1000 ms; it fires only while Enabled, Interval > 0 and OnTimer is assigned.
// A tick that comes while the same timer's handler is still running (it waits in a dialog, or
// the error box of its exception is open) is skipped, so a failing handler cannot pile up
// nested error boxes.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

#include "widgets/Kit.h"

namespace widgets {

class TTimer : public QObject {
  public:
    explicit TTimer(QObject* owner = nullptr);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t ms);
    // Runs the handler once as a tick does (tests drive timers with this).
    void Tick();

    TNotifyEvent OnTimer;

  private:
    void Update();
    QTimer timer_;
    bool enabled_ = true;
    uint32_t interval_ = 1000;
    bool running_ = false;
};

}  // namespace widgets
