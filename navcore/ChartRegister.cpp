#include "navcore/ChartRegister.h"

#include <cmath>
#include <limits>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Real48.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "navcore/NavMath.h"
#include "navcore/Settings.h"

namespace navcore {

namespace {

// Seconds that the best-chart choice looks ahead along the boat's course.
constexpr int32_t kLookAheadSeconds = 90;
// Margins are capped at 90 degrees of latitude.
constexpr int32_t kMaxMargin = 5400000;
// A field without a closing ";" moves the place this far, beyond any register value.
constexpr int32_t kNoSemicolon = 255;

// Strictly inside a north-up chart: a position on an edge is outside. A chart registered the other
// way round contains nothing.
inline bool StrictlyInside(TLatLon pos, const TChartEntry& e) {
    return e.BRLat < pos.Lat && pos.Lat < e.TLLat && e.TLLong < pos.Lon && pos.Lon < e.BRLong;
}

int32_t CoordField(const std::string& field) {
    return UnpackCoord(EditTextToPacked(field));
}

// The score of a chart of a scale other than 0 at a position of margin m, held as a 6-byte real
// at every step: larger scales first; for 1:50000 and larger the margin counts, squared over the
// scale and growing only slowly beyond 3. A negative scale gives a negative score.
long double ScoreOf(int32_t m, int32_t scale) {
    using base::AsReal48;
    const int32_t q = 100000 / scale;  // truncating
    if (scale <= 50000) {
        long double s = AsReal48(m);
        s = AsReal48(s * s / scale);
        if (s > 3.0L) s = AsReal48((s - 3.0L) * 0.002L + 3.0L);
        return AsReal48(s + q * 0.45L);
    }
    // Beyond 1:50000 the margin no longer counts and q is 0 or 1: one of two values.
    static const long double kSmallScale[2] = {AsReal48(0 * 0.45L + 0.0001L),
                                               AsReal48(1 * 0.45L + 0.0001L)};
    return kSmallScale[q];
}

// True when the score of a 1:50000 or larger chart at margin m certainly does not exceed best.
// The same steps without the rounding to 6-byte reals stay within a few units of the 40-bit
// significand of ScoreOf, far inside the 1e-9 allowed here; so the candidates without a chance
// are passed over without the exact steps.
bool ClearlyBelow(int32_t m, int32_t scale, long double best) {
    if (scale > 50000) return false;
    double s = static_cast<double>(m) * m / scale;
    if (s > 3.0) s = (s - 3.0) * 0.002 + 3.0;
    s += (100000 / scale) * 0.45;
    return s < best - std::fabs(best) * 1e-9;
}

}  // namespace

void LoadSettingsAndCharts() {
    ReadSettings();
    LoadChartRegister();
}

void LoadChartRegister() {
    ChartRegList.clear();
    ChartRegSkipped.clear();
    std::vector<std::string> names;
    IniReadKeys(kChartRegSection, ChartRegFileName, names);
    ChartRegList.reserve(names.size());
    TChartEntry entry;
    std::string problem;
    for (const std::string& name : names) {
        if (LoadChartEntry(name, entry, problem))
            ChartRegList.push_back(entry);
        else if (!problem.empty())
            ChartRegSkipped.push_back(problem);
    }
}

bool LoadChartEntry(const std::string& key, TChartEntry& entry, std::string& problem) {
    problem.clear();
    // The key and the bitmap's name go into lookups and paths: a NUL would cut them, and a key
    // longer than the profile functions take finds no line.
    if (HoldsControlChar(key)) {
        problem = ShownText(key) + ": the name holds a control character";
        return false;
    }
    if (key.size() > kMaxIniName) {
        // Shown by its start, as much as an entry's name holds.
        problem = key.substr(0, decltype(TChartEntry::Name)::kMax) +
                  "...: the name is longer than " + std::to_string(kMaxIniName) + " characters";
        return false;
    }
    TChartEntry read;
    try {
        // An empty value is no chart: it is left out silently.
        if (!ReadChartEntry(key, read)) return false;
    } catch (const base::EConvertError& e) {
        problem = key + ": " + e.Message();
        return false;
    }
    if (HoldsControlChar(read.FileName.str())) {
        problem = key + ": the bitmap file name '" + ShownText(read.FileName.str()) +
                  "' holds a control character";
        return false;
    }
    entry = std::move(read);
    return true;
}

bool ReadChartEntry(std::string_view name, TChartEntry& entry) {
    const std::string value = IniReadString(kChartRegSection, name, "", ChartRegFileName);
    if (value.empty()) return false;
    // Fields are stored one by one, so that those before a failing one stay set.
    entry.Name = name;
    int16_t place = 1;
    std::string field;
    NextSemicolonField(field, value, place);
    entry.FileName = field;
    // The corners in register order, each with its name for a message.
    static constexpr struct {
        const char* what;
        int32_t TChartEntry::*field;
    } kCorners[] = {{"upper-left latitude", &TChartEntry::TLLat},
                    {"upper-left longitude", &TChartEntry::TLLong},
                    {"lower-right latitude", &TChartEntry::BRLat},
                    {"lower-right longitude", &TChartEntry::BRLong}};
    const char* what = "scale";
    try {
        NextSemicolonField(field, value, place);
        entry.Scale = base::StrToInt(field);
        for (const auto& corner : kCorners) {
            what = corner.what;
            NextSemicolonField(field, value, place);
            entry.*corner.field = CoordField(field);
        }
    } catch (const base::EConvertError& e) {
        throw EChartFieldError(e.Message(), what);
    }
    entry.Valid = 1;
    return true;
}

void NextSemicolonField(std::string& field, std::string_view value, int16_t& place) {
    const std::size_t start = place < 1 ? 0 : static_cast<std::size_t>(place) - 1;
    int32_t k = kNoSemicolon;
    if (start < value.size()) {
        const std::size_t semi = value.find(';', start);
        if (semi != std::string_view::npos) k = static_cast<int32_t>(semi - start) + 1;
    }
    field = start < value.size() ? std::string(value.substr(start, k - 1)) : std::string();
    // Held at the top of the 16-bit range rather than wrapping back into the value.
    const int32_t next = int32_t{place} + k;
    place = static_cast<int16_t>(
        next > std::numeric_limits<int16_t>::max() ? std::numeric_limits<int16_t>::max() : next);
}

int32_t ChartMargin(TLatLon pos, const TChartEntry& entry) {
    if (!StrictlyInside(pos, entry)) return 0;
    int32_t m = kMaxMargin;
    const int32_t d[] = {pos.Lat - entry.BRLat, entry.BRLong - pos.Lon, entry.TLLat - pos.Lat,
                         pos.Lon - entry.TLLong};
    for (int32_t x : d)
        if (x < m) m = x;
    return m;
}

bool InsideChart(const TBoatData& boat, const TChartEntry& entry) {
    return StrictlyInside(boat.Position(), entry);
}

bool ChartScore(TLatLon pos, const TChartEntry& entry, long double& score) {
    const int32_t m = ChartMargin(pos, entry);
    score = entry.Scale != 0 ? ScoreOf(m, entry.Scale) : 0;
    return m > 0;
}

bool FindBestChart(const TBoatData& boat, TChartEntry& current) {
    using base::AsReal48;
    const TLatLon ahead =
        DeadReckon(boat.Position(), boat.Course, RunDistance(boat.Speed, kLookAheadSeconds));
    const std::string noted = current.Name.str();

    // The bar to beat: the chart shown keeps its place unless another one scores more than 1%
    // better while the look-ahead point is on it, and competes at half its scale score while only
    // the boat is on it. A chart that the boat has left, or none at all, bars nothing.
    long double best = -1.0L;
    if (current.Scale != 0) {
        long double s = 0;
        if (ChartScore(ahead, current, s))
            best = AsReal48(s * 1.01L);
        else if (InsideChart(boat, current))
            best = AsReal48(s / 2.0L);
    }

    for (const TChartEntry& node : ChartRegList) {
        // Candidates contain the boat and the look-ahead point; a chart of scale 0 cannot be
        // scored and is none.
        if (!InsideChart(boat, node) || node.Scale == 0) continue;
        const int32_t m = ChartMargin(ahead, node);
        if (m == 0 || ClearlyBelow(m, node.Scale, best)) continue;
        const long double s = ScoreOf(m, node.Scale);
        if (!(s > best)) continue;
        best = s;
        if (!(node.Name == current.Name)) {
            current = node;
            current.Valid = 1;
        }
    }

    if (current.Name == noted) {
        current.Valid = 0;
        return false;
    }
    return true;
}

TBearingDistance DistanceToChart(TLatLon pos, const TChartEntry& entry) {
    TLatLon q = pos;
    if (pos.Lat > entry.TLLat)
        q.Lat = entry.TLLat;
    else if (pos.Lat < entry.BRLat)
        q.Lat = entry.BRLat;
    if (pos.Lon < entry.TLLong)
        q.Lon = entry.TLLong;
    else if (pos.Lon > entry.BRLong)
        q.Lon = entry.BRLong;
    return BearingDistance(pos, q);
}

int32_t ListChartsNear(TLatLon pos, int32_t maxDist, std::vector<std::string>& list) {
    list.clear();
    for (std::size_t i : ChartsNear(pos, maxDist))
        list.push_back(ChartRegList[i].Name.str());
    return static_cast<int32_t>(list.size());
}

std::vector<std::size_t> ChartsNear(TLatLon pos, int32_t maxDist) {
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < ChartRegList.size(); ++i)
        if (maxDist < 0 || DistanceToChart(pos, ChartRegList[i]).Distance <= maxDist)
            near.push_back(i);
    return near;
}

}  // namespace navcore
