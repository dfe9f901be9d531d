// RIFF WAVE files of PCM samples: reading (with every length checked against the file) and
// writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct WaveData {
    uint16_t Channels = 0;         // 1 or 2
    uint32_t SampleRate = 0;       // frames per second
    uint16_t BitsPerSample = 0;    // 8 (unsigned) or 16 (signed, little-endian)
    std::vector<uint8_t> Samples;  // interleaved frames, whole frames only

    uint32_t FrameBytes() const { return Channels * (BitsPerSample / 8u); }
    size_t Frames() const { return FrameBytes() ? Samples.size() / FrameBytes() : 0; }
    // Length in milliseconds.
    uint64_t DurationMs() const {
        return SampleRate ? static_cast<uint64_t>(Frames()) * 1000u / SampleRate : 0;
    }
};

// Parses a WAV file's bytes. Accepts format 1 (PCM) with 1 or 2 channels of 8 or 16 bits and
// a rate of 1 to 384000 Hz; chunks other than "fmt " and "data" are skipped. A data chunk longer
// than the file is cut to what is there (to whole frames). Returns false with a reason otherwise.
bool ParseWave(const uint8_t* bytes, size_t size, WaveData& out, std::string* error = nullptr);
bool ReadWaveFile(const std::string& path, WaveData& out, std::string* error = nullptr);

// The bytes of a canonical 44-byte-header WAV file.
std::vector<uint8_t> EncodeWave(const WaveData& wave);
bool WriteWaveFile(const std::string& path, const WaveData& wave);

}  // namespace platform
