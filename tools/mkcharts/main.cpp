// mkcharts: writes the sample data directory of the suite.
//
//   mkcharts <outdir> [--large]
//
// <outdir>/KELVANE.INI, KELCHART.DIR, CHARTS/*.BMP, SAIL.NMEA and empty ROUTES/ and TRACES/.
// --large adds a survey chart of 10,000 x 8,000 pixels (8-bit, 80 MB) for the benchmarks.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/mkcharts/MkCharts.h"

int main(int argc, char** argv) {
    std::string outDir;
    bool large = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--large") {
            large = true;
        } else if (!a.empty() && a[0] != '-' && outDir.empty()) {
            outDir = a;
        } else {
            outDir.clear();
            break;
        }
    }
    if (outDir.empty()) {
        std::fprintf(stderr, "usage: mkcharts <outdir> [--large]\n");
        return 2;
    }
    // Drawing text needs the fonts of a GUI application, but no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    std::string error;
    if (!mkcharts::MakeSampleData(outDir, large, error)) {
        std::fprintf(stderr, "mkcharts: %s\n", error.c_str());
        return 1;
    }
    std::printf("sample data written to %s\n", outDir.c_str());
    return 0;
}
