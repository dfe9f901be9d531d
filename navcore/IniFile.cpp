/*
 * Wraps the platform's private-profile calls so that section and key names are cut the same way on
 * every path. Integers and booleans travel as text through the string routines, so a missing key
 * and an unreadable number both end at the caller's default. Nothing is cached: each call names
 * its file and goes to the platform layer again.
 */
#include "navcore/IniFile.h"

#include "base/Convert.h"
#include "platform/Profile.h"

namespace navcore {

namespace {

constexpr std::size_t kMaxListedName = 255;

// The view points into the caller's text; position 0 is valid even for an empty name, so this
// cannot raise.
inline std::string_view Name(std::string_view s) {
    return s.substr(0, kMaxIniName);
}

}  // namespace

// The file name is kept whole: paths on Linux are often longer than 127 characters.

std::string IniReadString(std::string_view section, std::string_view key, std::string_view def,
                          const std::string& file) {
    return platform::GetPrivateProfileString(Name(section), Name(key), def, file);
}

bool IniWriteString(std::string_view section, std::string_view key, std::string_view value,
                    const std::string& file) {
    return platform::WritePrivateProfileString(Name(section), Name(key), value, file);
}

bool IniDeleteKey(std::string_view section, std::string_view key, const std::string& file) {
    // No value at all asks for the key's removal, which differs from writing an empty value.
    return platform::WritePrivateProfileString(Name(section), Name(key), std::nullopt, file);
}

int32_t IniReadInt(std::string_view section, std::string_view key, const std::string& file,
                   int32_t def) {
    std::string text = IniReadString(section, key, "", file);
    // The conversion is given "$" as its hexadecimal mark, so "0x1F" becomes "$1F" and reads as
    // 31.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    int32_t value = 0;
    return base::TryStrToInt(text, value) ? value : def;
}

bool IniWriteInt(std::string_view section, std::string_view key, const std::string& file,
                 int32_t value) {
    return IniWriteString(section, key, base::IntToStr(value), file);
}

// Any number but 0 counts as true, so "2" reads as true, while a word such as "yes" does not
// convert and gives def.
bool IniReadBool(std::string_view section, std::string_view key, const std::string& file,
                 bool def) {
    return IniReadInt(section, key, file, def ? 1 : 0) != 0;
}

bool IniWriteBool(std::string_view section, std::string_view key, const std::string& file,
                  bool value) {
    return IniWriteString(section, key, value ? "1" : "0", file);
}

void IniReadKeys(std::string_view section, const std::string& file,
                 std::vector<std::string>& list) {
    for (std::string& name : platform::GetPrivateProfileKeys(Name(section), file)) {
        if (name.size() > kMaxListedName) name.resize(kMaxListedName);
        list.push_back(std::move(name));
    }
}

bool IniWriteValues(const std::string& file, const std::vector<TIniValue>& values) {
    std::vector<platform::ProfileEntry> entries;
    entries.reserve(values.size());
    // The entries own copies of the cut names, and one call takes them all, so the file is
    // replaced once rather than key by key.
    for (const TIniValue& v : values)
        entries.push_back({std::string(Name(v.Section)), std::string(Name(v.Key)), v.Value});
    return platform::WritePrivateProfileStrings(file, entries);
}

}  // namespace navcore
