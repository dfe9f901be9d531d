#include "widgets/ChartBitmap.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <cstdlib>
#include <filesystem>

#include "base/RecordFile.h"
#include "platform/Files.h"
#include "widgets/Controls.h"

namespace widgets {

namespace {

uint32_t Le32(const unsigned char* p) {
    // Each byte is widened before its shift, so a top byte of 0x80 or more cannot overflow a
    // signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

struct BmpHeader {
    int64_t width = 0;
    int64_t height = 0;  // magnitude
    uint32_t dataOffset = 0;
    uint32_t compression = 0;
    uint16_t bitCount = 0;
};

// "" when the header is a BMP header; else why not.
std::string ParseHeader(QFile& f, BmpHeader& h) {
    unsigned char b[30] = {};
    // 26 bytes are enough for the short header. A longer header cut off before byte 30 passes here
    // but fails at the read of the compression field, which continues at offset 30.
    if (f.read(reinterpret_cast<char*>(b), sizeof b) < 26) return "the file is too short";
    if (b[0] != 'B' || b[1] != 'M') return "not a BMP file";
    h.dataOffset = Le32(b + 10);
    const uint32_t infoSize = Le32(b + 14);
    if (infoSize == 12) {  // the OS/2 core header: 16-bit sides
        h.width = Le16(b + 18);
        h.height = Le16(b + 20);
        h.bitCount = Le16(b + 24);
    } else if (infoSize >= 40) {
        h.width = static_cast<int32_t>(Le32(b + 18));
        // A negative height marks rows stored top down; only the magnitude is kept. It is taken in
        // 64 bits because that of the lowest 32-bit value does not fit in 32, which is why
        // ReadBmpSize compares with INT32_MAX.
        h.height = std::llabs(static_cast<int32_t>(Le32(b + 22)));
        h.bitCount = Le16(b + 28);
        unsigned char c[4] = {};
        if (f.read(reinterpret_cast<char*>(c), 4) != 4) return "the file is too short";
        h.compression = Le32(c);
    } else {
        return "unknown BMP header";
    }
    return {};
}

// Opens the chart file at path (resolved through the file layer) for reading; false when it is
// missing or is not a regular file (a FIFO there would block the open for ever).
bool OpenChart(QFile& f, const std::string& path) {
    const int fd = base::OpenRegularFile(platform::ResolvePath(path), O_RDONLY);
    if (fd < 0) return false;
    if (f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    return false;
}

}  // namespace

bool ReadBmpSize(const std::string& path, int32_t& width, int32_t& height) {
    QFile f;
    if (!OpenChart(f, path)) return false;
    BmpHeader h;
    if (!ParseHeader(f, h).empty()) return false;
    if (h.width > INT32_MAX || h.height > INT32_MAX) return false;
    width = static_cast<int32_t>(h.width);
    height = static_cast<int32_t>(h.height);
    return true;
}

namespace {

// "" when a bitmap of this header can be held; else why not.
std::string TooLarge(const BmpHeader& h) {
    if (h.width > kMaxChartSide || h.height > kMaxChartSide)
        return std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels; at most " +
               std::to_string(kMaxChartSide) + " a side";
    // The reader keeps 1 to 8 bits a pixel in one byte, more in four.
    const int64_t bytes = h.width * h.height * (h.bitCount <= 8 ? 1 : 4);
    // Rounds up to whole megabytes: 1000 x 1000 pixels of 24 bits take 4,000,000 bytes, which
    // counts as 4 MB.
    const int64_t mb = (bytes + (1 << 20) - 1) >> 20;
    if (mb > kChartAllocationLimitMB)
        return std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels of " +
               std::to_string(h.bitCount) + " bits need " + std::to_string(mb) + " MB; at most " +
               std::to_string(kChartAllocationLimitMB) + " MB";
    return {};
}

}  // namespace

std::string ChartTooLarge(const std::string& path) {
    QFile f;
    if (!OpenChart(f, path)) return {};
    BmpHeader h;
    if (!ParseHeader(f, h).empty() || h.width <= 0 || h.height <= 0) return {};
    return TooLarge(h);
}

QImage LoadChartBitmap(const std::string& given) {
    // Messages name the file as the user would write it.
    const std::string path = std::filesystem::path(given).lexically_normal().string();
    QFile f;
    if (!OpenChart(f, given)) throw EFOpenError("Cannot open file " + path);
    BmpHeader h;
    const std::string why = ParseHeader(f, h);
    auto invalid = [&](const std::string& reason) {
        return EInvalidGraphic("Bitmap image is not valid: " + path + " (" + reason + ")");
    };
    if (!why.empty()) throw invalid(why);
    if (h.width <= 0 || h.height <= 0) throw invalid("no pixels");
    if (const std::string large = TooLarge(h); !large.empty()) throw invalid(large);
    // An uncompressed file must hold all its rows.
    if (h.compression == 0 && h.bitCount > 0) {
        const int64_t stride = ((h.width * h.bitCount + 31) / 32) * 4;
        if (static_cast<int64_t>(h.dataOffset) + stride * h.height > f.size())
            throw invalid("the file is cut short");
    }
    f.seek(0);
    QImageReader reader(&f, "bmp");
    if (QImageReader::allocationLimit() < kChartAllocationLimitMB)
        QImageReader::setAllocationLimit(kChartAllocationLimitMB);
    QImage img;
    if (!reader.read(&img) || img.isNull()) throw invalid(FromQt(reader.errorString()));
    return img;
}

}  // namespace widgets
