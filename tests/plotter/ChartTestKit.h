// Test helpers for the chart view and the boat display: Windows BMP files written byte by byte
// (1, 4, 8 and 24 bits, uncompressed or RLE4/RLE8, bottom-up or top-down), and a main window on a
// data directory with a chart register, ready for chart loads.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlotterTestKit.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "plotter/MainWindow.h"
#include "plotter/PlotState.h"

namespace kvtest {

enum BmpCompression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2 };

struct BmpLayout {
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t Bits = 8;  // 1, 4, 8 or 24
    BmpCompression Compression = kRgb;
    bool TopDown = false;
    std::vector<uint32_t> Palette;  // 0xRRGGBB, for 1, 4 and 8 bits
    // The palette index (1, 4, 8 bits) or 0xRRGGBB (24 bits) of pixel (x, y), y = 0 the top row.
    std::function<uint32_t(int32_t x, int32_t y)> Pixel;
};

namespace detail {

inline void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// One row, uncompressed, padded to 4 bytes.
inline std::string RawRow(const BmpLayout& b, int32_t y) {
    std::string row;
    if (b.Bits == 24) {
        for (int32_t x = 0; x < b.Width; ++x) {
            const uint32_t c = b.Pixel(x, y);
            row += static_cast<char>(c & 0xFF);
            row += static_cast<char>((c >> 8) & 0xFF);
            row += static_cast<char>((c >> 16) & 0xFF);
        }
    } else {
        const int perByte = 8 / b.Bits;
        for (int32_t x = 0; x < b.Width; x += perByte) {
            uint32_t byte = 0;
            for (int k = 0; k < perByte; ++k) {
                const uint32_t v = x + k < b.Width ? b.Pixel(x + k, y) : 0;
                byte |= v << (8 - b.Bits * (k + 1));
            }
            row += static_cast<char>(byte);
        }
    }
    while (row.size() % 4 != 0)
        row += '\0';
    return row;
}

// One row in RLE8 or RLE4: runs of two or more equal pixels as encoded runs, other stretches of
// three or more pixels in absolute mode (padded to a word), the rest as runs of one; then the
// end-of-line escape.
inline std::string RleRow(const BmpLayout& b, int32_t y) {
    std::vector<uint32_t> px(static_cast<std::size_t>(b.Width));
    for (int32_t x = 0; x < b.Width; ++x)
        px[static_cast<std::size_t>(x)] = b.Pixel(x, y);
    const bool four = b.Compression == kRle4;
    std::string out;
    auto encoded = [&](int n, uint32_t v) {
        out += static_cast<char>(n);
        out += static_cast<char>(four ? ((v << 4) | v) : v);
    };
    std::size_t i = 0;
    const std::size_t n = px.size();
    while (i < n) {
        std::size_t run = 1;
        while (i + run < n && px[i + run] == px[i] && run < 255)
            ++run;
        if (run >= 2) {
            encoded(static_cast<int>(run), px[i]);
            i += run;
            continue;
        }
        std::size_t lit = 1;
        while (i + lit < n && lit < 255 && !(i + lit + 1 < n && px[i + lit] == px[i + lit + 1]))
            ++lit;
        if (lit >= 3) {
            out += '\0';
            out += static_cast<char>(lit);
            std::string bytes;
            if (four) {
                for (std::size_t k = 0; k < lit; k += 2) {
                    const uint32_t hi = px[i + k];
                    const uint32_t lo = k + 1 < lit ? px[i + k + 1] : 0;
                    bytes += static_cast<char>((hi << 4) | lo);
                }
            } else {
                for (std::size_t k = 0; k < lit; ++k)
                    bytes += static_cast<char>(px[i + k]);
            }
            if (bytes.size() % 2 != 0) bytes += '\0';
            out += bytes;
            i += lit;
        } else {
            for (std::size_t k = 0; k < lit; ++k)
                encoded(1, px[i + k]);
            i += lit;
        }
    }
    out += '\0';
    out += '\0';
    return out;
}

}  // namespace detail

// The bytes of a BMP file.
inline std::string MakeBmp(const BmpLayout& b) {
    std::string data;
    for (int32_t r = 0; r < b.Height; ++r) {
        const int32_t y = b.TopDown ? r : b.Height - 1 - r;
        data += b.Compression == kRgb ? detail::RawRow(b, y) : detail::RleRow(b, y);
    }
    if (b.Compression != kRgb) {
        data += '\0';
        data += '\1';  // end of bitmap
    }
    const uint32_t colours = b.Bits == 24 ? 0 : static_cast<uint32_t>(b.Palette.size());
    const uint32_t offset = 14 + 40 + 4 * colours;
    std::string s = "BM";
    detail::Put32(s, offset + static_cast<uint32_t>(data.size()));
    detail::Put32(s, 0);
    detail::Put32(s, offset);
    detail::Put32(s, 40);
    detail::Put32(s, static_cast<uint32_t>(b.Width));
    detail::Put32(s, static_cast<uint32_t>(b.TopDown ? -b.Height : b.Height));
    detail::Put16(s, 1);
    detail::Put16(s, b.Bits);
    detail::Put32(s, b.Compression);
    detail::Put32(s, static_cast<uint32_t>(data.size()));
    detail::Put32(s, 2835);
    detail::Put32(s, 2835);
    detail::Put32(s, colours);
    detail::Put32(s, 0);
    for (uint32_t c : b.Palette)
        detail::Put32(s, c & 0xFFFFFF);  // B, G, R, 0 in the file's byte order
    return s + data;
}

// A 8-bit chart with a pattern: a green band along the top quarter, red on the left half and blue
// on the right half below it.
inline BmpLayout PatternChart(int32_t w, int32_t h) {
    BmpLayout b;
    b.Width = w;
    b.Height = h;
    b.Bits = 8;
    b.Palette = {0x000000, 0xFF0000, 0x0000FF, 0x00FF00};
    b.Pixel = [w, h](int32_t x, int32_t y) -> uint32_t {
        if (y < h / 4) return 3;
        return x < w / 2 ? 1 : 2;
    };
    return b;
}

// Chart register lines: Harbour (1:25000) from 50 30 N 1 30 W to 50 20 N 1 10 W, 1000 x 800
// pixels; Approach (1:25000) east of it, from 1 10 W to 0 50 W, 1000 x 800 pixels.
inline const char* kHarbourEntry =
    "Harbour=HARBOUR.BMP;25000;05030000N;00130000W;05020000N;00110000W;";
inline const char* kApproachEntry =
    "Approach=APPROACH.BMP;25000;05030000N;00110000W;05020000N;00050000W;";
constexpr int32_t kHarbourTop = 3030000, kHarbourBottom = 3020000;
constexpr int32_t kHarbourLeft = -90000, kHarbourRight = -70000;

// The main window on a data directory with a chart register and CHARTS/ and TRACES/, started
// as the program starts it, the timer then stopped so that the test drives everything.
class ChartFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        App();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        home = std::make_unique<TempHome>();
        std::filesystem::create_directories(home->Path("CHARTS"));
        std::filesystem::create_directories(home->Path("TRACES"));
        dialogs.asked.clear();
    }
    void TearDown() override {
        plotter::TFrm::CaptionHook = nullptr;
        frm.reset();
        plotter::Frm = nullptr;
        home.reset();
        navcore::ResetGlobals();
        plotter::ResetPlotState();
    }
    void WriteChart(const std::string& file, const BmpLayout& b) const {
        home->Write("CHARTS/" + file, MakeBmp(b));
    }
    // Starts the main window with the register lines and the settings sections given, sized to a
    // client area of width x height.
    void Start(const std::vector<std::string>& entries, const std::string& ini = "",
               int width = 800, int height = 600) {
        std::string reg = "[RegisterdCharts]\r\n";
        for (const auto& e : entries)
            reg += e + "\r\n";
        home->Write("KELCHART.DIR", reg);
        home->Write("KELVANE.INI", ini);
        frm = std::make_unique<plotter::TFrm>();
        plotter::Frm = frm.get();
        frm->FormCreate(frm.get());
        // The view is measured beside the info line unless the settings ask for the dashboard.
        if (ini.find("Dashboard=") == std::string::npos) {
            navcore::ShowDashboard = false;
            frm->DashShowUpdate();
        }
        frm->ComTimer->SetEnabled(false);
        frm->resize(width, height);
        frm->show();
    }
    // Makes the register entry `name` current and loads it, with the caller's UtilSync.
    void Load(const std::string& name) {
        ASSERT_TRUE(navcore::ReadChartEntry(name, navcore::CurrentChart)) << name;
        frm->LoadNewChart();
        frm->UtilSync();
    }
    // The boat at a position, with course (degrees) and speed (knots).
    static void Boat(int32_t lat, int32_t lon, long double courseDeg = 0, long double knots = 0) {
        navcore::BoatData.Lat = lat;
        navcore::BoatData.Lon = lon;
        navcore::BoatData.Course = courseDeg * 3.14159265358979323846L / 180;
        navcore::BoatData.Speed = knots;
    }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            navcore::SecTimer.Tick();
    }
    QImage GrabMap() const {
        return frm->Map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<TempHome> home;
    std::unique_ptr<plotter::TFrm> frm;
    DialogRecorder dialogs;
};

}  // namespace kvtest
