#include "plotter/GpsPoll.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/Convert.h"
#include "base/DateTime.h"
#include "base/Exceptions.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "navcore/Nmea.h"
#include "plotter/PlotState.h"

namespace plotter {

namespace {

// Fields that are compared or handed on as coordinate texts are taken at their first 50
// characters.
std::string Cut50(std::string field) {
    if (field.size() > 50) field.resize(50);
    return field;
}

// A numeric field read with the run time's text-to-real conversion; 0 when it is empty or not
// wholly a number.
long double FieldValue(const std::string& field) {
    long double value = 0;
    return base::TryTextToReal(field, value) ? value : 0.0L;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool TGpsPoll::CoordFieldUsable(std::string_view field, int degDigits) {
    // Degrees, two digits of minutes, the point, at least one decimal: what the field parsers read.
    const std::size_t point = static_cast<std::size_t>(degDigits) + 2;
    if (field.size() < point + 2) return false;
    for (std::size_t i = 0; i < field.size(); ++i)
        if (i == point ? field[i] != '.' : !IsDigit(field[i])) return false;
    return true;
}

namespace {}  // namespace

bool TGpsPoll::IsRmcName(std::string_view name) {
    return name.size() == 6 && name[0] == '$' && IsCapital(name[1]) && IsCapital(name[2]) &&
           name.substr(3) == "RMC";
}

bool TGpsPoll::CutChecksum(std::string_view& line) {
    const bool hasCr = line.find('\r') != std::string_view::npos;
    const std::size_t star = line.find('*');
    if (star != std::string_view::npos) line = line.substr(0, star);
    return hasCr;
}

bool TGpsPoll::ChecksumMatches(std::string_view line) {
    const std::size_t star = line.find('*');
    if (star == std::string_view::npos) return true;
    if (line.size() < star + 3) return false;
    const int hi = HexDigit(line[star + 1]);
    const int lo = HexDigit(line[star + 2]);
    // A "*" without two hexadecimal digits is a damaged checksum field.
    if (hi < 0 || lo < 0) return false;
    return navcore::NmeaChecksum(line) == static_cast<uint8_t>(hi * 16 + lo);
}

bool TGpsPoll::ParseNMEALine(std::string_view line) {
    // The view is the copy: the caller's line is never changed.
    const bool checksumOk = ChecksumMatches(line);
    if (!CutChecksum(line)) return false;
    if (!checksumOk) return false;
    if (line.size() < 6 || !IsRmcName(line.substr(0, 6))) return false;
    return ParseGPRMC(line);
}

bool TGpsPoll::ParseGPRMC(std::string_view line) {
    using navcore::BoatData;
    const navcore::TBoatData saved = BoatData;
    int16_t pos = 1;
    if (!IsRmcName(Cut50(navcore::NextField(line, pos)))) return false;
    try {
        BoatData.FixTime = navcore::ParseTime(navcore::NextField(line, pos));
        if (Cut50(navcore::NextField(line, pos)) != "A") {
            BoatData = saved;
            return false;
        }
        const std::string lat = Cut50(navcore::NextField(line, pos));
        const std::string ns = Cut50(navcore::NextField(line, pos));
        const std::string lon = Cut50(navcore::NextField(line, pos));
        const std::string ew = Cut50(navcore::NextField(line, pos));
        // A position cut short or damaged (a receiver's cold boot sends status "A" before it has
        // one) is no fix: read as it stands it would put the boat at 0 N 0 E.
        if (!CoordFieldUsable(lat, 2) || !(ns == "N" || ns == "S") || !CoordFieldUsable(lon, 3) ||
            !(ew == "E" || ew == "W")) {
            BoatData = saved;
            return false;
        }
        BoatData.Lat = navcore::ParseLat(lat, ns);
        BoatData.Lon = navcore::ParseLon(lon, ew);
        BoatData.Speed = FieldValue(navcore::NextField(line, pos));
        BoatData.Course = navcore::DegToRad(FieldValue(navcore::NextField(line, pos)));
        BoatData.FixTime = BoatData.FixTime + navcore::ParseDate(navcore::NextField(line, pos));
        BoatData.Variation = navcore::DegToRad(FieldValue(navcore::NextField(line, pos)));
        if (Cut50(navcore::NextField(line, pos)) == "W")
            BoatData.Variation = -BoatData.Variation.Value();
    } catch (const base::Exception&) {
        BoatData = saved;
        return false;
    }
    return true;
}

void TGpsPoll::ShowError(std::string_view text) {
    ErrorText = text;
    UpdateError();
    SetStatusColor(kStatusRed);
    navcore::Speaker.PlayWarning();
}

void TGpsPoll::ShowNormal(std::string_view text) {
    ErrorText = text;
    UpdateError();
    SetStatusColor(kStatusBlack);
}

void TGpsPoll::AssembleBytes(const char* data, int n) {
    int i = 0;
    while (i < n) {
        if (nmeaLen_ == 0) {
            const void* dollar = std::memchr(data + i, '$', static_cast<std::size_t>(n - i));
            if (dollar == nullptr) return;
            i = static_cast<int>(static_cast<const char*>(dollar) - data);
        }
        while (i < n) {
            const char c = data[i];
            if (c == '\n') {
                ++i;
                HandleCompleteLine();
                break;
            }
            if (nmeaLen_ == kMaxLine) {
                // Over-long: dropped; the byte is looked at again as the search for "$" goes on.
                nmeaLen_ = 0;
                break;
            }
            nmeaLine_[nmeaLen_++] = c;
            ++i;
        }
    }
}

void TGpsPoll::HandleCompleteLine() {
    navcore::SecTimer.GetTicks(LastFixTick);
    ShowNormal("GPS");
    const bool fix = ParseNMEALine(NmeaLine());
    nmeaLen_ = 0;
    if (fix) {
        FixTaken();
        ShowBoat();
    }
}

bool TGpsPoll::FindBetterChart(const navcore::TBoatData& boat) {
    try {
        return navcore::FindBestChart(boat, navcore::CurrentChart);
    } catch (const base::Exception&) {
        return false;
    }
}

bool TGpsPoll::LoadBetterChart(const navcore::TBoatData& boat) {
    // Each failed load takes a chart out of the choice, so this ends within the register's size.
    const std::size_t tries = navcore::ChartRegList.size() + 1;
    for (std::size_t i = 0; i < tries; ++i) {
        if (!FindBetterChart(boat) || navcore::CurrentChart.Valid != 1) return false;
        if (LoadNewChart()) return true;
    }
    return false;
}

bool TGpsPoll::LoadBetterChart() {
    return LoadBetterChart(navcore::BoatData);
}

bool TGpsPoll::BestChartCheck() {
    if (ChartPollCount <= 30) {
        ++ChartPollCount;
        return false;
    }
    ChartPollCount = 25;
    if (!navcore::AutoScrollOn) return false;
    // A chart that cannot be opened changes nothing: the tick reads the port as any other.
    if (!LoadBetterChart()) return false;
    CenterBoat();
    UtilSync();
    navcore::BoatData.ForceRedraw = true;
    ShowBoat();
    return true;
}

void TGpsPoll::DeadReckoningStep() {
    using navcore::BoatData;
    if (BoatData.Speed.Value() != 0) {
        try {
            const navcore::TLatLon p = navcore::DeadReckon(BoatData.Position(), BoatData.Course,
                                                           navcore::RunDistance(BoatData.Speed, 5));
            BoatData.Lat = p.Lat;
            BoatData.Lon = p.Lon;
        } catch (const base::Exception&) {
            // A step that leaves the 32-bit grid (at a pole, or at an absurd speed) keeps the
            // position; raising here would repeat at every tick.
        }
        // The variation stays the last one received: the bearings sent as magnetic keep their
        // meaning while the fix is lost.
        BoatData.FixTime = base::Now();
        ShowDRPosition();
    }
    FixTaken();
    ShowBoat();
    ShowError("DR");
    if (gpsPort_ != nullptr) {
        gpsPort_->CommError();
        gpsPort_->FlushInput();
    }
    nmeaLen_ = 0;
    navcore::SecTimer.GetTicks(LastFixTick);
}

void TGpsPoll::PollGPS() {
    navcore::SecTimer.Tick();
    if (BestChartCheck()) return;
    if (ComState == 1) {
        char buffer[kReadSize];
        for (int reads = 0; reads < kMaxReadsPerTick; ++reads) {
            const int16_t n = gpsPort_ != nullptr ? gpsPort_->ReadBytes(buffer, kReadSize) : -1;
            if (gpsPort_ != nullptr) gpsPort_->CommError();
            if (n <= 0) break;
            AssembleBytes(buffer, std::min<int>(n, kReadSize));
        }
    }
    if (navcore::SecTimer.TicksSince(LastFixTick) >= kFixTimeout) DeadReckoningStep();
}

}  // namespace plotter
