#include "markers/Waypoint.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace markers {

namespace {

void PutLE32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetLE32(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

constexpr size_t kLat = 0, kLon = 4, kSpeed = 8, kXte = 16, kText = 22;

}  // namespace

TWaypointRecord EncodeWaypoint(const TWaypoint& w) {
    TWaypointRecord r = w.Kept;
    PutLE32(&r[kLat], w.Lat);
    PutLE32(&r[kLon], w.Lon);
    // A speed is written only when the kept bytes do not already hold it: an exponent of 0 with
    // other bytes set reads as 0 and stays as it was read.
    if (base::Real48::FromBytes(&r[kSpeed]).Value() != w.Speed.Value()) w.Speed.WriteTo(&r[kSpeed]);
    PutLE32(&r[kXte], w.XteMax);
    const std::string& t = w.Text.str();
    const size_t len = std::min(t.size(), kWaypointTextMax);
    if (r[kText] != len || std::memcmp(&r[kText + 1], t.data(), len) != 0) {
        r[kText] = static_cast<uint8_t>(len);
        std::memcpy(&r[kText + 1], t.data(), len);
    }
    return r;
}

TWaypoint DecodeWaypoint(const uint8_t* rec) {
    TWaypoint w;
    std::memcpy(w.Kept.data(), rec, kWaypointRecordSize);
    w.Lat = GetLE32(rec + kLat);
    w.Lon = GetLE32(rec + kLon);
    w.Speed = base::Real48::FromBytes(rec + kSpeed);
    w.XteMax = GetLE32(rec + kXte);
    const size_t len = std::min<size_t>(rec[kText], kWaypointTextMax);
    w.Text = std::string(reinterpret_cast<const char*>(rec + kText + 1), len);
    return w;
}

}  // namespace markers
