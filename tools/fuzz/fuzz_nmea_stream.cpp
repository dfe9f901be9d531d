// Arbitrary byte streams through the GPS tick: the bytes arrive in reads whose sizes the input
// chooses, over several ticks, through the line assembly, ParseNMEALine and the dead-reckoning
// fallback. Checks that the line being assembled keeps its shape and that BoatData stays whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "navcore/Globals.h"
#include "plotter/GpsPoll.h"
#include "plotter/PlotState.h"

namespace {

// Hands out the input in reads: each read's size is taken from the next byte of the input.
class StreamPort : public plotter::TGpsPort {
  public:
    StreamPort(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int16_t ReadBytes(char* buffer, int16_t count) override {
        if (pos_ >= size_) return 0;
        const std::size_t want = 1 + data_[pos_++] % 255;
        if (want == 255 && pos_ % 7 == 0) return -1;  // now and then a read error
        std::size_t n =
            want < static_cast<std::size_t>(count) ? want : static_cast<std::size_t>(count);
        if (n > size_ - pos_) n = size_ - pos_;
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return static_cast<int16_t>(n);
    }
    uint16_t CommError() override { return 0; }
    void FlushInput() override {}
    bool Done() const { return pos_ >= size_; }

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

void CheckLine(const plotter::TGpsPoll& poll) {
    const std::string_view line = poll.NmeaLine();
    if (line.size() > static_cast<std::size_t>(plotter::TGpsPoll::kMaxLine)) std::abort();
    if (!line.empty() && line[0] != '$') std::abort();
    if (line.find('\n') != std::string_view::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    navcore::ResetGlobals();
    plotter::ResetPlotState();
    plotter::ComState = 1;

    // The whole input as one line too.
    const std::string_view whole(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
    plotter::TGpsPoll::ParseNMEALine(whole);

    StreamPort port(data, size);
    plotter::TGpsPoll poll;
    poll.SetGpsPort(&port);
    // Ticks until the input is used up, and a few more for the fallback.
    for (int tick = 0; tick < 10000 && !port.Done(); ++tick) {
        poll.PollGPS();
        CheckLine(poll);
    }
    for (int tick = 0; tick < 6; ++tick)
        poll.PollGPS();
    CheckLine(poll);
    return 0;
}
