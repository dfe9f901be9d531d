// Sample data of the suite, made by the project: a few registered charts of one invented sea area
// (Skarn Sound, around 56°N 3°E), the chart register KELCHART.DIR, a settings file KELVANE.INI and
// an NMEA log of a boat sailing from the approaches through the sound into Skarn harbour.
//
// Every chart is drawn from the same land field in world coordinates, so the coast agrees from
// one chart to the next; the bitmaps are north-up and linear in latitude and longitude, so their
// registered corners georeference every pixel.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace mkcharts {

// One chart: its register entry and the size and depth of its bitmap.
struct ChartSheet {
    std::string Name;      // register key
    std::string FileName;  // bitmap in the chart directory
    int32_t Scale = 0;     // scale denominator
    int32_t TLLat = 0;     // upper-left corner, position values (thousandths of a minute)
    int32_t TLLong = 0;
    int32_t BRLat = 0;  // lower-right corner
    int32_t BRLong = 0;
    int32_t Width = 0;  // pixels
    int32_t Height = 0;
    int32_t Bits = 8;  // 8 (palette) or 24
};

// The sample charts, smallest scale first; large adds the 10,000 x 8,000 8-bit survey sheet.
std::vector<ChartSheet> SampleCharts(bool large);

// The land field at a position (position values): positive on land, negative at sea, the
// depth growing with its magnitude. detailNM is the smallest feature worth drawing, nautical
// miles (a chart's pixel size).
double LandField(double lat, double lon, double detailNM);

// Palette indices of the drawn charts.
enum Ink : uint8_t {
    kWhite = 0,
    kBlack = 1,
    kGrid = 2,
    kLand = 3,
    kLandHigh = 4,
    kTitle = 5,
    kSeaFirst = 8,  // kSeaShades shades from shallow to deep
};
constexpr int kSeaShades = 24;
bool IsLandInk(uint8_t ink);
bool IsSeaInk(uint8_t ink);

// The chart drawn: Format_Indexed8 for 8-bit charts, Format_RGB888 for 24-bit ones.
QImage DrawChart(const ChartSheet& sheet);

// One second of the sailed track.
struct TrackFix {
    double TimeSec = 0;  // seconds since the start, 09:00:00 UTC on 15 June 2024
    double LatMin = 0;   // minutes of latitude, north positive
    double LonMin = 0;   // minutes of longitude, east positive
    double SpeedKnots = 0;
    double CourseDeg = 0;  // true, [0, 360)
};
std::vector<TrackFix> SailTrack();

// The NMEA log of the track: per second a GGA, every fifth second the three GSV sentences, then
// the RMC, each with its checksum.
std::vector<std::string> NmeaLog(const std::vector<TrackFix>& track);

// Writes outDir/KELVANE.INI, KELCHART.DIR, CHARTS/*.BMP, SAIL.NMEA and the empty ROUTES/ and
// TRACES/ directories. False with a message in error when something cannot be written.
bool MakeSampleData(const std::string& outDir, bool large, std::string& error);

}  // namespace mkcharts
