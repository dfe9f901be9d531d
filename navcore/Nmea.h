// NMEA 0183 fields: walking a sentence field by field, the time, date, latitude and longitude
// fields, and the checksum. None of the routines raises.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace navcore {

// The field that begins at the 1-based position pos of sentence s; pos moves past its comma (by
// 255 when there is none, so every further field is empty).
std::string NextField(std::string_view s, int16_t& pos);
// hhmmss (anything after the sixth character ignored) as a fraction of a day; 0 on any error.
base::TDateTime ParseTime(std::string_view field);
// ddmmyy as the day's date-time value; 0 on any error.
base::TDateTime ParseDate(std::string_view field);
// DDMM.m... with the hemisphere letter ("N" north, anything else south); 0 for any other shape.
int32_t ParseLat(std::string_view field, std::string_view hemisphere);
// DDDMM.m... with the hemisphere letter ("E" east, anything else west); 0 for any other shape.
int32_t ParseLon(std::string_view field, std::string_view hemisphere);
// Exclusive-or of the characters after the first one (the "$") up to the first "*" of the text
// (or the end); 0 when that range is empty.
uint8_t NmeaChecksum(std::string_view s);
// s + "*" + the checksum as two upper-case hexadecimal digits.
std::string AddChecksum(std::string_view s);

}  // namespace navcore
