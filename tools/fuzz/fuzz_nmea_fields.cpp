// Arbitrary bytes as one sentence through the NMEA field routines, with the invariants that hold
// for every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "navcore/Nmea.h"

namespace {

// The largest magnitudes a field of an accepted shape can give: 99 degrees (999 for a longitude)
// and 99.999 minutes rounded up by one thousandth.
constexpr int32_t kMaxLat = 99 * 60000 + 100000;   // 5400000 + 640000
constexpr int32_t kMaxLon = 999 * 60000 + 100000;  // 10800000 + 49240000

void Check(bool ok) {
    if (!ok) std::abort();
}

bool AllDigits(const std::string& s, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// An accepted coordinate shape: degDigits + 2 digits, a point, one or more digits.
bool Shaped(const std::string& f, std::size_t degDigits) {
    const std::size_t point = degDigits + 2;
    return f.size() >= point + 2 && f[point] == '.' && AllDigits(f, 0, point) &&
           AllDigits(f, point + 1, f.size());
}

void CheckCoords(const std::string& f, const std::string& h) {
    const int32_t lat = navcore::ParseLat(f, h);
    Check(lat >= -kMaxLat && lat <= kMaxLat);
    if (!Shaped(f, 2)) Check(lat == 0);
    if (lat != 0) Check((lat > 0) == (!h.empty() && h[0] == 'N'));
    // The hemisphere flips the sign and nothing else.
    Check(navcore::ParseLat(f, "N") == -navcore::ParseLat(f, "S"));

    const int32_t lon = navcore::ParseLon(f, h);
    Check(lon >= -kMaxLon && lon <= kMaxLon);
    if (!Shaped(f, 3)) Check(lon == 0);
    if (lon != 0) Check((lon > 0) == (!h.empty() && h[0] == 'E'));
    // A latitude with a leading zero degree digit is the same longitude.
    if (f.size() < 254) Check(navcore::ParseLon("0" + f, "E") == navcore::ParseLat(f, "N"));
}

void CheckTimeDate(const std::string& f) {
    const double t = navcore::ParseTime(f);
    Check(t >= 0.0 && t < 1.0);
    static const double first = base::EncodeDate(1980, 1, 1);
    static const double last = base::EncodeDate(2079, 12, 31);
    const double d = navcore::ParseDate(f);
    Check(d == 0 || (d >= first && d <= last && d == static_cast<double>(static_cast<int64_t>(d))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string s(reinterpret_cast<const char*>(data), size < 255 ? size : 255);

    // Walk every field; they join back into the sentence.
    std::vector<std::string> fields;
    int16_t pos = 1;
    std::string joined;
    while (pos <= static_cast<int16_t>(s.size())) {
        const int16_t before = pos;
        fields.push_back(navcore::NextField(s, pos));
        Check(fields.back().size() <= 254);
        Check(pos > before);
        joined += (fields.size() > 1 ? "," : "") + fields.back();
    }
    if (!s.empty() && s.back() == ',') joined += ",";
    // A field is at most 254 characters: a full sentence without a comma loses its last one.
    if (s.size() == 255 && s.find(',') == std::string::npos) {
        Check(joined == s.substr(0, 254));
    } else {
        Check(joined == s);
    }
    // Beyond the end every field is empty and the cursor does not come back.
    for (int i = 0; i < 3; ++i) {
        Check(navcore::NextField(s, pos).empty());
        Check(pos > static_cast<int16_t>(s.size()));
    }

    for (std::size_t i = 0; i < fields.size(); ++i) {
        CheckTimeDate(fields[i]);
        CheckCoords(fields[i], i + 1 < fields.size() ? fields[i + 1] : std::string());
    }
    if (s.size() <= 254) {
        CheckTimeDate(s);
        CheckCoords(s, s);
    }

    // The checksum: the exclusive-or after the first character up to the first "*" of the whole
    // text (one in the first place leaves nothing to sum).
    const std::size_t star = s.find('*');
    uint8_t x = 0;
    for (std::size_t i = 1; i < s.size() && i < star; ++i)
        x ^= static_cast<uint8_t>(s[i]);
    Check(navcore::NmeaChecksum(s) == x);
    const std::string withSum = navcore::AddChecksum(s);
    Check(withSum.size() == s.size() + 3 && withSum.compare(0, s.size(), s) == 0);
    Check(withSum[s.size()] == '*');
    const std::string hex = withSum.substr(s.size() + 1);
    for (const char c : hex)
        Check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    Check(std::strtoul(hex.c_str(), nullptr, 16) == x);
    Check(navcore::NmeaChecksum(withSum) == x);
    return 0;
}
