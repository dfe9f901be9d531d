/*
 * Turns RIFF WAVE bytes into samples and back, for mono or stereo PCM of 8 or 16 bits. Reading
 * loads the whole file into memory and then walks its chunks there; writing builds the complete
 * byte image first and stores it in one go. Only the format fields and the samples are kept, so
 * other chunks are dropped when a sound is read and written again. Nothing is shared between
 * calls, and failures come back as false, on the reading side with an optional text.
 */
#include "platform/Wave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/RecordFile.h"

namespace platform {

namespace {

// Lowest byte first: 44 AC 00 00 gives 0xAC44, which is 44100. Each byte is widened before its
// shift so that the top one cannot run into a sign bit.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// text.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

}  // namespace

// Stops at the first data chunk, so later chunks are not looked at. After a false return `out` may
// already hold format fields, so use it only after true.
bool ParseWave(const uint8_t* bytes, size_t size, WaveData& out, std::string* error) {
    out = WaveData{};
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    bool haveFormat = false;
    size_t pos = 12;
    // Fewer than 8 bytes left cannot hold a chunk header. The test also keeps the subtraction for
    // `available` from wrapping.
    while (pos + 8 <= size) {
        const uint8_t* chunk = bytes + pos;
        const uint32_t length = Le32(chunk + 4);
        const size_t bodyStart = pos + 8;
        const size_t available = size - bodyStart;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Both the stated length and the bytes really there must cover the 16 bytes read
            // below.
            if (length < 16 || available < 16) return Fail(error, "short format chunk");
            const uint8_t* f = bytes + bodyStart;
            const uint16_t tag = Le16(f);
            out.Channels = Le16(f + 2);
            out.SampleRate = Le32(f + 4);
            out.BitsPerSample = Le16(f + 14);
            if (tag != 1) return Fail(error, "not PCM");
            if (out.Channels != 1 && out.Channels != 2) return Fail(error, "bad channel count");
            if (out.BitsPerSample != 8 && out.BitsPerSample != 16)
                return Fail(error, "bad sample size");
            if (out.SampleRate < 1 || out.SampleRate > 384000) return Fail(error, "bad rate");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Cutting to whole frames needs the format, so it must come first.
            if (!haveFormat) return Fail(error, "data before format");
            // A chunk that claims more than the file holds is cut to what is there, then to whole
            // frames: with 4-byte frames, 10 bytes keep 8.
            size_t n = length < available ? length : available;
            n -= n % out.FrameBytes();
            out.Samples.assign(bytes + bodyStart, bytes + bodyStart + n);
            if (out.Samples.empty()) return Fail(error, "no samples");
            return true;
        }
        // Chunks are padded to an even length.
        const uint64_t next = static_cast<uint64_t>(bodyStart) + length + (length & 1u);
        // A body of 5 bytes at offset 20 puts the next header at 26. The sum is 64 bits wide, so a
        // huge length ends the walk instead of wrapping back.
        if (next > size) break;
        pos = static_cast<size_t>(next);
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

bool ReadWaveFile(const std::string& path, WaveData& out, std::string* error) {
    // A FIFO or a device in the sound's place is no sound file (opening a FIFO would block).
    const int fd = base::OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return Fail(error, "cannot open file");
    struct stat st {};
    // Sounds are short; a file beyond 64 MB is not one we play.
    if (::fstat(fd, &st) != 0 || st.st_size > (64 << 20)) {
        ::close(fd);
        return Fail(error, "file too large");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // End of file here means the file shrank after its size was taken; the count below then
        // rejects it.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done < bytes.size()) return Fail(error, "cannot read file");
    return ParseWave(bytes.data(), bytes.size(), out, error);
}

std::vector<uint8_t> EncodeWave(const WaveData& wave) {
    std::vector<uint8_t> v;
    const uint32_t dataSize = static_cast<uint32_t>(wave.Samples.size());
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    // 36 is "WAVE" (4), the format chunk (8 + 16) and the data header (8). With 5 sample bytes the
    // field holds 42, pad byte included, while the data chunk's own length stays 5.
    Put32(v, 36 + dataSize + (dataSize & 1u));
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, wave.Channels);
    Put32(v, wave.SampleRate);
    Put32(v, wave.SampleRate * wave.FrameBytes());
    Put16(v, static_cast<uint16_t>(wave.FrameBytes()));
    Put16(v, wave.BitsPerSample);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, dataSize);
    v.insert(v.end(), wave.Samples.begin(), wave.Samples.end());
    if (dataSize & 1u) v.push_back(0);
    return v;
}

bool WriteWaveFile(const std::string& path, const WaveData& wave) {
    const std::vector<uint8_t> bytes = EncodeWave(wave);
    const int fd = base::OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may reach the file only on closing, so its result counts too; it also closes
    // `fd`.
    return std::fclose(f) == 0 && ok;
}

}  // namespace platform
