// Arbitrary bytes as an INI file through the private-profile functions: reading, listing, and a
// write that must read back while every other key keeps its value.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Profile.h"

namespace {

// No value read holds a line end, so this default shows a missing key.
const char kMissing[] = "\n";

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& FileName() {
    static const std::string name = [] {
        // In memory where there is such a file system: every write is flushed to disk.
        struct stat st;
        std::string tmpl = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)
                               ? "/dev/shm/kv-fuzz-ini-XXXXXX"
                               : "/tmp/kv-fuzz-ini-XXXXXX";
        Check(::mkdtemp(tmpl.data()) != nullptr);
        return tmpl + "/FUZZ.INI";
    }();
    return name;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// The name of the first section line of the text, when it has one.
std::optional<std::string> FirstSection(const std::string& text) {
    const std::size_t open = text.find('[');
    if (open == std::string::npos) return std::nullopt;
    const std::size_t close = text.find(']', open);
    if (close == std::string::npos) return std::nullopt;
    const std::string name = text.substr(open + 1, close - open - 1);
    if (name.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    return Trimmed(name);
}

// A value that reads back as written: a text (it ends at a NUL byte), no line end, no blanks
// around it, no pair of quotes around it, at most 255 bytes.
std::string ValueFrom(const uint8_t* data, std::size_t size) {
    std::string v;
    for (std::size_t i = 0; i < size && v.size() < 255; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0') break;
        if (c != '\r' && c != '\n') v += c;
    }
    v = Trimmed(v);
    while (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = Trimmed(v.substr(0, v.size() - 1));
    return v;
}

using Values = std::map<std::string, std::string>;  // upper-cased key -> value

Values ReadSection(const std::string& section, const std::string& file,
                   std::vector<std::string>& names) {
    names = platform::GetPrivateProfileKeys(section, file);
    Values values;
    for (const std::string& name : names) {
        const std::string v = platform::GetPrivateProfileString(section, name, kMissing, file);
        Check(v.size() <= 255);
        Check(v != kMissing);  // a listed key is there
        // Names compare regardless of the case of ASCII letters.
        Check(platform::GetPrivateProfileString(Upper(section), Upper(name), kMissing, file) == v);
        Check(values.emplace(Upper(name), v).second);  // each name listed once
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string& file = FileName();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        Check(f != nullptr);
        Check(std::fwrite(text.data(), 1, text.size(), f) == text.size());
        Check(std::fclose(f) == 0);
    }

    std::vector<std::string> sections = {"S", "Program Setup", ""};
    if (auto first = FirstSection(text)) sections.push_back(*first);

    std::vector<Values> before;
    std::vector<std::vector<std::string>> names(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i)
        before.push_back(ReadSection(sections[i], file, names[i]));
    (void)platform::GetPrivateProfileString("Program Setup", "Com Port", "", file);

    // Write into the last section: a new key, or the first listed one of the section.
    const std::size_t target = sections.size() - 1;
    const std::string& section = sections[target];
    const bool sectionOk = section.find(']') == std::string::npos;
    const std::string key =
        (!names[target].empty() && (size % 2 == 0)) ? names[target].front() : "Fuzz Key";
    const std::string value = ValueFrom(data, size > 40 ? 40 : size);
    const bool wrote = platform::WritePrivateProfileString(section, key, value, file);
    Check(wrote == sectionOk);
    if (!wrote) return 0;

    for (int pass = 0; pass < 2; ++pass) {
        Check(platform::GetPrivateProfileString(section, key, kMissing, file) == value);
        for (std::size_t i = 0; i < sections.size(); ++i) {
            std::vector<std::string> now;
            Values after = ReadSection(sections[i], file, now);
            if (platform::SameTextAscii(sections[i], section)) {
                // The key list keeps its order; a new key comes last.
                std::vector<std::string> want = names[i];
                Values expected = before[i];
                if (!expected.count(Upper(key))) want.push_back(key);
                expected[Upper(key)] = value;
                Check(now == want);
                Check(after == expected);
            } else {
                Check(now == names[i]);
                Check(after == before[i]);
            }
        }
        platform::FlushPrivateProfileCache();  // the second pass parses the written file
    }

    // Removing the key leaves the others.
    Check(platform::WritePrivateProfileString(section, key, std::nullopt, file));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::vector<std::string> now;
        Values after = ReadSection(sections[i], file, now);
        if (platform::SameTextAscii(sections[i], section)) {
            // A later duplicate of the key may come to light; the other keys stay.
            after.erase(Upper(key));
            Values expected = before[i];
            expected.erase(Upper(key));
            Check(after == expected);
        } else {
            Check(after == before[i]);
        }
    }
    return 0;
}
