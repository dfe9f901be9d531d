// The seconds counter: a 16-bit tick count advanced once a second by the plotter's timer.
#pragma once

#include <cstdint>

namespace navcore {

class TSecTimer {
  public:
    // count := count + 1, wrapping from 65535 to 0.
    void Tick() { ++count_; }
    // mark := the current count.
    void GetTicks(uint16_t& mark) const { mark = count_; }
    // Ticks passed since mark, modulo 65536.
    uint16_t TicksSince(uint16_t mark) const { return static_cast<uint16_t>(count_ - mark); }
    uint16_t Count() const { return count_; }

  private:
    uint16_t count_ = 0;
};

}  // namespace navcore
