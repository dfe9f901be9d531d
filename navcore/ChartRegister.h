// The chart register KELCHART.DIR and the geometry on charts: loading the register at start-up,
// reading one entry, whether a position lies inside a chart, its distance from a chart, the charts
// near a position, and the choice of the best chart for the boat.
//
// Register file: section "RegisterdCharts" of ChartRegFileName, one key per chart (its name), the
// value six fields each followed by ";": bitmap file name; scale denominator; upper-left
// latitude; upper-left longitude; lower-right latitude; lower-right longitude (coordinate edit
// texts DDDMMmmmH). The last ";" may be missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "navcore/Types.h"

namespace navcore {

// The section of the chart register (spelled so in every register file).
inline constexpr std::string_view kChartRegSection = "RegisterdCharts";

// ReadSettings, then LoadChartRegister. Called once by each program's main window at creation.
void LoadSettingsAndCharts();

// Builds ChartRegList from the register in file order, each entry as LoadChartEntry takes it; the
// texts of those left out are recorded in ChartRegSkipped. The entries after one left out are
// still loaded. A missing file or section gives an empty register.
void LoadChartRegister();

// The entry of register key `key` as the programs take it: true with the entry read (see
// ReadChartEntry). False, entry unchanged, for an entry left out: with `problem` as
// "<key>: <why>" (control characters shown as blanks) when the key or the bitmap file name holds
// a control character (see HoldsControlChar), when the key is longer than the 127 characters by
// which a line is found, or when the scale or a corner does not convert; with `problem` empty
// for a key with an empty value (the register holds no chart for it).
bool LoadChartEntry(const std::string& key, TChartEntry& entry, std::string& problem);

// The conversion error of one field of a register entry: the message is the conversion's own
// ("'<text>' is not a valid integer value"), Field the field's name as the user reads it
// ("scale", "upper-left latitude").
class EChartFieldError : public base::EConvertError {
  public:
    EChartFieldError(const std::string& message, std::string field)
        : base::EConvertError(message), Field(std::move(field)) {}
    std::string Field;
};

// Reads the register value of `name` into entry. False, entry unchanged, when the register has no
// value (or an empty one) for the name. Raises EChartFieldError "'<text>' is not a valid integer
// value" when the scale or a coordinate is not an integer; the fields before the failing one are
// then already set.
bool ReadChartEntry(std::string_view name, TChartEntry& entry);

// The field of `value` that begins at character `place` (1-based) up to the next ";" (at most 254
// characters when there is none), and `place` moved past that ";" (by 255 when there is none).
// A place beyond the value gives the empty field.
void NextSemicolonField(std::string& field, std::string_view value, int16_t& place);

// Position units from pos to the nearest edge of the chart, at most 5400000; 0 when pos is not
// strictly inside (a position on an edge is not inside). Latitude and longitude units are taken
// as they stand, without a factor for the latitude.
int32_t ChartMargin(TLatLon pos, const TChartEntry& entry);

// The boat's position lies strictly inside the chart.
bool InsideChart(const TBoatData& boat, const TChartEntry& entry);

// Whether pos lies strictly inside the chart (the result) and the chart's score at pos (held as a
// 6-byte real): larger-scale charts score more, and for 1:50000 and larger a deeper margin adds
// a little. A chart of scale 0 cannot be scored: its score is 0.
bool ChartScore(TLatLon pos, const TChartEntry& entry, long double& score);

// Looks for a registered chart that suits the boat better than `current` (the chart shown;
// Scale 0: none yet). A candidate must contain the boat and its position 90 seconds ahead, and
// beat the chart shown: by more than 1% while the look-ahead point is on it, at half its scale
// score while only the boat is, at any score when the boat has left it. Charts of scale 0 are
// never chosen. True, with the chosen chart copied into `current` and Valid 1, when
// `current` now holds another chart; else False and Valid 0.
bool FindBestChart(const TBoatData& boat, TChartEntry& current);

// Bearing and distance (thousandths of a nautical mile) from pos to the nearest point of the
// chart; distance 0 inside the chart and on its edge.
TBearingDistance DistanceToChart(TLatLon pos, const TChartEntry& entry);

// Clears list and fills it with the names of the registered charts, in register order, that lie
// within maxDist thousandths of a nautical mile of pos (every chart when maxDist is negative; with
// 0 those that contain pos or have it on their edge). Returns the number of names listed.
int32_t ListChartsNear(TLatLon pos, int32_t maxDist, std::vector<std::string>& list);

// The same charts as ListChartsNear lists, as their places in ChartRegList, in register order:
// a caller that shows the names can take each row's entry from the register itself.
std::vector<std::size_t> ChartsNear(TLatLon pos, int32_t maxDist);

}  // namespace navcore
