// Loading of chart bitmaps (Windows BMP: 1, 4, 8 and 24 bits, RLE4 and RLE8, bottom-up and
// top-down) for both programs. Charts are large, so Qt's image allocation limit is raised; a
// header that claims more than kMaxChartSide pixels in either direction is refused before any
// pixel is decoded, and a file that is not a BMP or is cut short is refused with a clear message.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

namespace widgets {

// Sides are 16-bit pixel values in both programs.
constexpr int32_t kMaxChartSide = 32767;
// Qt's allocation limit while a chart is decoded, in megabytes.
constexpr int32_t kChartAllocationLimitMB = 2048;

// Width and height that a BMP file's header claims (height positive also for top-down files).
// False when the file cannot be read or does not begin with a BMP header.
bool ReadBmpSize(const std::string& path, int32_t& width, int32_t& height);

// Why a BMP file is too large to load: "40000 x 300 pixels; at most 32767 a side" or "30000 x
// 25000 pixels of 24 bits need 2861 MB; at most 2048 MB". Empty when it is not too large or
// cannot be read as a BMP header.
std::string ChartTooLarge(const std::string& path);

// Reads the bitmap at path (resolved through the file layer: "\" or "/", names in any case).
// Raises EFOpenError "Cannot open file <path>" when it cannot be opened and EInvalidGraphic
// "Bitmap image is not valid" (with the reason) when it is not a readable BMP or is too large.
QImage LoadChartBitmap(const std::string& path);

}  // namespace widgets
