// Writes the warning sound DING.WAV: a two-tone chime (E6 then C6 with their overtones, each
// struck and decaying), 16-bit mono at 22050 Hz, 0.4 s long.
//   mkding [output path]    (default: DING.WAV in the current directory)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "platform/Wave.h"

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "DING.WAV";
    platform::WaveData wave;
    wave.Channels = 1;
    wave.SampleRate = 22050;
    wave.BitsPerSample = 16;
    const int frames = static_cast<int>(wave.SampleRate * 0.4);
    const double strike2 = 0.14;  // the second tone starts here (seconds)
    auto tone = [](double t, double f) {
        if (t < 0) return 0.0;
        const double attack = std::min(1.0, t / 0.004);
        const double decay = std::exp(-t * 9.0);
        return attack * decay *
               (std::sin(2 * std::numbers::pi * f * t) +
                0.35 * std::sin(2 * std::numbers::pi * 2 * f * t) +
                0.12 * std::sin(2 * std::numbers::pi * 3 * f * t));
    };
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / wave.SampleRate;
        double v = 0.45 * tone(t, 1318.51) + 0.45 * tone(t - strike2, 1046.50);
        // A short fade at the very end keeps the last sample from clicking.
        const double tail = (frames - i) / (0.01 * wave.SampleRate);
        if (tail < 1) v *= tail;
        const auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000));
        wave.Samples.push_back(static_cast<uint8_t>(s & 0xFF));
        wave.Samples.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    if (!platform::WriteWaveFile(path, wave)) {
        std::fprintf(stderr, "mkding: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
