// The private-profile routines through which the settings file and the registers are read and
// written. `file` is the full file name of the INI file, kept whole; section and key names are cut
// to their first 127 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace navcore {

// Section and key names are cut to this many characters.
inline constexpr std::size_t kMaxIniName = 127;

// At most 255 characters; def when the key is missing.
std::string IniReadString(std::string_view section, std::string_view key, std::string_view def,
                          const std::string& file);
// Creates the file, section and key as needed. Returns false when the file could not be written.
bool IniWriteString(std::string_view section, std::string_view key, std::string_view value,
                    const std::string& file);
bool IniDeleteKey(std::string_view section, std::string_view key, const std::string& file);
// Decimal, "0x"/"0X" or "$" hexadecimal; def for a text that does not convert whole.
int32_t IniReadInt(std::string_view section, std::string_view key, const std::string& file,
                   int32_t def);
bool IniWriteInt(std::string_view section, std::string_view key, const std::string& file,
                 int32_t value);
bool IniReadBool(std::string_view section, std::string_view key, const std::string& file, bool def);
bool IniWriteBool(std::string_view section, std::string_view key, const std::string& file,
                  bool value);
// Appends the names of every key of the section, in file order.
void IniReadKeys(std::string_view section, const std::string& file, std::vector<std::string>& list);

// One key of IniWriteValues.
struct TIniValue {
    std::string Section;
    std::string Key;
    std::string Value;
};
// Writes every key in order, as IniWriteString would, in one atomic replacement of the file: all
// of them or, returning false, none.
bool IniWriteValues(const std::string& file, const std::vector<TIniValue>& values);

}  // namespace navcore
