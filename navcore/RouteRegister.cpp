/*
 * Keeps the list of routes in step with a register section in which each key is a route's file
 * name and each value its display name. Loading fills the in-memory list and collects a message
 * for entries it refuses. Adding a route picks a free numbered file name, writes the register and
 * then updates the list. Deleting and renaming change only the disk, so the list shows the result
 * after the next load. Bad names and failed writes reach the caller as exceptions.
 */
#include "navcore/RouteRegister.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <unordered_set>

#include "base/Exceptions.h"
#include "base/RecordFile.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "platform/Files.h"

namespace navcore {

namespace {

// Random draws before the numbers are walked in turn.
constexpr int kDraws = 64;

char Upper(char c) {
    // Only a to z change; other bytes, accented letters included, stay as they are whatever the
    // locale.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = Upper(c);
    return u;
}

// The one generator of the route file names, seeded at its first use.
std::mt19937& Generator() {
    // A function static keeps its state between calls, so successive routes continue one random
    // sequence instead of restarting from a new seed.
    static std::mt19937 gen(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    return gen;
}

void RequireName(std::string_view name) {
    if (!IsRouteName(name))
        throw base::Exception("The route name is empty or only blanks: type a name for the route.");
}

void RequireFileName(std::string_view fileName) {
    if (!IsRouteFileName(fileName))
        throw base::EInOutError("'" + ShownText(fileName) +
                                "' is not a route file name of the register.");
}

// Raised right after the write that failed, while errno still tells why.
[[noreturn]] void RegisterNotWritten() {
    // errno is copied first because building the message calls functions that may change it.
    const int err = errno;
    throw base::EInOutError("The route register " + platform::ShownPath(RouteRegFileName) +
                            " could not be written (" + std::strerror(err) + ").");
}

}  // namespace

// The name is appended to the route directory, so separators, a colon and the dot names are
// refused to keep the result a file directly inside it.
bool IsRouteFileName(std::string_view fileName) {
    if (fileName.empty() || fileName.size() > kMaxRouteFileName) return false;
    if (fileName == "." || fileName == "..") return false;
    // A NUL would cut the path that the system calls get; other control bytes are no names.
    if (HoldsControlChar(fileName)) return false;
    return fileName.find_first_of("\\/:") == std::string_view::npos;
}

// An empty text also finds no character other than blank or tab, so it is refused by the same
// test.
bool IsRouteName(std::string_view name) {
    return name.find_first_not_of(" \t") != std::string_view::npos;
}

// Draws a random number that neither a register entry nor a file on disk uses, so a new route
// cannot take over an unregistered file left in the directory.
std::string UniqueFileName(std::string_view dir, std::string_view ext,
                           const std::vector<std::string>& taken) {
    const std::string suffix = "." + std::string(ext);
    const std::string suffixUpper = UpperAscii(suffix);
    // The numbers in use: registered names and files of the directory that have the form.
    std::unordered_set<int32_t> used;
    // Records a name only if it could have been generated here: "42" plus the suffix in either
    // case notes 42, while "007" is passed over because generated numbers have no leading zeros.
    // The limit of five digits also keeps n far below overflow.
    auto note = [&](std::string_view name) {
        const std::string u = UpperAscii(name);
        if (u.size() <= suffixUpper.size() ||
            u.compare(u.size() - suffixUpper.size(), suffixUpper.size(), suffixUpper) != 0)
            return;
        const std::string_view stem = std::string_view(u).substr(0, u.size() - suffixUpper.size());
        if (stem.size() > 5 || (stem.size() > 1 && stem[0] == '0')) return;
        int32_t n = 0;
        for (char c : stem) {
            if (c < '0' || c > '9') return;
            n = n * 10 + (c - '0');
        }
        used.insert(n);
    };
    for (const std::string& t : taken)
        note(t);
    const std::string resolved = platform::ResolvePath(dir);
    // With an error code the iteration ends quietly on failure; a directory that cannot be opened
    // adds no numbers.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(resolved.empty() ? "." : resolved, ec), end;
         !ec && it != end; it.increment(ec))
        note(it->path().filename().string());

    if (used.size() < static_cast<std::size_t>(kRouteFileNumbers)) {
        std::uniform_int_distribution<int32_t> draw(0, kRouteFileNumbers - 1);
        int32_t n = draw(Generator());
        for (int i = 1; i < kDraws && used.count(n) != 0; ++i)
            n = draw(Generator());
        // After the random draws fail, the walk goes upwards and wraps from the last number to 0.
        // It can reach every number once, so a free one is found if there is one.
        for (int32_t k = 0; k < kRouteFileNumbers && used.count(n) != 0; ++k)
            n = (n + 1) % kRouteFileNumbers;
        if (used.count(n) == 0) return std::to_string(n) + suffix;
    }
    throw base::EInOutError("No route file name is free in " + platform::ShownPath(dir) +
                            ": the names 0" + suffix + " to " +
                            std::to_string(kRouteFileNumbers - 1) + suffix + " are all taken.");
}

// --- TRoutes -----------------------------------------------------------------------------------

void TRoutes::LoadRegister() {
    // Both lists are emptied first, so loading again replaces the old state instead of adding to
    // it.
    entries_.clear();
    skipped_.clear();
    std::vector<std::string> keys;
    IniReadKeys(kRouteRegSection, RouteRegFileName, keys);
    entries_.reserve(std::min(keys.size(), kMaxEntries));
    for (const std::string& key : keys) {
        if (!IsRouteFileName(key)) {
            // The key is shown with its control characters as blanks: a NUL would end the
            // message there.
            skipped_.push_back(ShownText(key) + ": not a plain file name of at most " +
                               std::to_string(kMaxRouteFileName) + " characters" +
                               (HoldsControlChar(key) ? " (it holds a control character)" : ""));
            continue;
        }
        TRouteEntry entry;
        // A key with an empty value is dropped without a message and takes no place towards the
        // limit.
        if (!ReadRouteEntry(key, entry)) continue;
        // The loop goes on past the limit so that each surplus route gets its own message.
        if (entries_.size() == kMaxEntries) {
            skipped_.push_back(key + ": more than " + std::to_string(kMaxEntries) +
                               " routes in the register");
            continue;
        }
        entries_.push_back(std::move(entry));
    }
}

bool TRoutes::ReadRouteEntry(const std::string& key, TRouteEntry& entry) const {
    // The empty default makes a missing key and an empty value look alike; entry is left untouched
    // for both.
    const std::string value = IniReadString(kRouteRegSection, key, "", RouteRegFileName);
    if (value.empty()) return false;
    entry.FileName = key;
    entry.Name = value;
    return true;
}

bool TRoutes::WriteRouteEntry(const TRouteEntry& entry) const {
    return IniWriteString(kRouteRegSection, entry.FileName, entry.Name, RouteRegFileName);
}

std::string TRoutes::AddRoute(std::string_view name) {
    RequireName(name);
    std::vector<std::string> taken;
    // The register is read again because it may hold keys that loading skipped; names known only
    // to the list are added below.
    IniReadKeys(kRouteRegSection, RouteRegFileName, taken);
    for (const TRouteEntry& e : entries_)
        taken.push_back(e.FileName.str());
    const base::ShortString<12> fileName = UniqueFileName(Dir, Ext, taken);

    TRouteEntry entry;
    entry.Name = name;
    entry.FileName = fileName.str();
    // The file is written before the list changes, so a failed write leaves the list as it was.
    if (!WriteRouteEntry(entry)) RegisterNotWritten();
    // The newest route goes to the front. When the list is over its limit the last entry leaves
    // memory only; its key stays in the register.
    entries_.insert(entries_.begin(), std::move(entry));
    if (entries_.size() > kMaxEntries) entries_.pop_back();
    return fileName.str();
}

void TRoutes::DeleteRoute(std::string_view fileName) {
    RequireFileName(fileName);
    // Dir is joined without a separator, so it must end with one itself.
    const std::string path = platform::ResolvePath(Dir + std::string(fileName));
    // The route file goes first: if it cannot be deleted, the key stays and the route is still
    // registered. A file already gone is no error, so a call that failed at the key can be
    // repeated.
    if (platform::FileExists(path) && !platform::DeleteFile(path))
        throw base::EInOutError("The route file " + platform::ShownPath(path) +
                                " could not be deleted.");
    if (!IniDeleteKey(kRouteRegSection, fileName, RouteRegFileName)) RegisterNotWritten();
}

void TRoutes::RenameRoute(std::string_view fileName, std::string_view newName) {
    RequireFileName(fileName);
    RequireName(newName);
    // Only the display name changes; the key, and with it the route file, stays the same. A file
    // name not yet in the register gains an entry.
    if (!IniWriteString(kRouteRegSection, fileName, newName, RouteRegFileName))
        RegisterNotWritten();
}

void TRoutes::RemoveSaveLeftovers() const {
    // The predicate tells whether a name belongs to a registered route, ignoring ASCII case. It
    // looks at the list in memory, so the register must be loaded before this call.
    base::RemoveReplaceLeftovers(platform::ResolvePath(Dir), [this](std::string_view name) {
        return std::any_of(entries_.begin(), entries_.end(), [&](const TRouteEntry& e) {
            return platform::SameTextAscii(e.FileName.str(), name);
        });
    });
}

int16_t TRoutes::FillList(std::vector<TRouteEntry>& list) const {
    list.assign(entries_.begin(), entries_.end());
    return Count();
}

std::string TRoutes::FileOf(std::string_view name) const {
    // Names need not be unique and are compared with case; the first match wins, which among
    // routes added since loading is the newest.
    for (const TRouteEntry& e : entries_)
        if (e.Name.str() == name) return e.FileName.str();
    return std::string();
}

}  // namespace navcore
