// The route register KELROUTE.DIR: the names that the user gave the saved routes, each beside the
// file that holds the route.
//
// Register file: section "Register List" of RouteRegFileName, one key per route file (the file's
// name without directory, as UniqueFileName makes it: "31415.RTE"), its value the route's name.
// A route file without a key is not listed; a key whose file is missing is still listed.
//
// Keys are used as file names in the route directory, so only plain names are listed: at most 12
// characters, no "\", "/", ":" or control character (NUL included), not "." or "..". Other keys are
// left out and recorded in Skipped, for the plotter to show once after start-up; a key with an
// empty value is left out silently (the register holds no name for it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ShortString.h"

namespace navcore {

// The section of the route register.
inline constexpr std::string_view kRouteRegSection = "Register List";
// Route file names are drawn from 0 to this number less one: "0.RTE" to "59999.RTE".
inline constexpr int32_t kRouteFileNumbers = 60000;
// The longest route file name that the register lists.
inline constexpr std::size_t kMaxRouteFileName = 12;

// One route of the register.
struct TRouteEntry {
    base::ShortString<40> Name;       // the route's name (the register value)
    base::ShortString<127> FileName;  // the route file's name (the register key), no directory
};

// A register key that names a file in the route directory and nothing else: 1 to 12 characters,
// no "\", "/", ":" or control character (bytes 0 to 31 and 127), not "." or "..".
bool IsRouteFileName(std::string_view fileName);

// A name that a route may be given: not empty and not only blanks (blanks and tabs are trimmed
// from register values, so such a name would never be listed again). The route name dialog uses
// this check.
bool IsRouteName(std::string_view name);

// A route file name "<n>.<ext>" (n from 0 to 59999, decimal without leading zeros) that is
// neither in `taken` nor the name of a file in `dir` (both compared ignoring the case of ASCII
// letters, as the file layer finds names). The numbers are drawn at random (the generator is
// seeded once, from the clock); when the draws keep hitting taken names, the numbers are walked
// in turn from a random one. Raises base::EInOutError when every number is taken.
std::string UniqueFileName(std::string_view dir, std::string_view ext,
                           const std::vector<std::string>& taken);

class TRoutes {
  public:
    // The route directory, ending with "\" or "/"; the plotter sets it to RouteDir.
    std::string Dir;
    // The extension of route files, without the point; the plotter sets it to "RTE".
    base::ShortString<3> Ext;

    // Rebuilds the list from the register file, in file order. A missing file or section gives
    // an empty list. Skipped is rebuilt with it.
    void LoadRegister();

    // Registers a new route of `name` (cut to 40) under a new file name (see UniqueFileName,
    // which also skips every key of the register file and of the list), puts it at the head of
    // the list and returns the file name. The route file itself is not written. Raises
    // base::Exception for an empty or blank name, base::EInOutError when no file name is free or
    // the register could not be written; the list is then unchanged.
    std::string AddRoute(std::string_view name);

    // Deletes the route file Dir + fileName when it exists, then its register key. The list is
    // not changed (it still shows the route until the next LoadRegister). A key that is not
    // there changes nothing. Raises base::EInOutError for a name that is not a plain route file
    // name (nothing is deleted), when the file could not be deleted (the key stays) or when the
    // register could not be written.
    void DeleteRoute(std::string_view fileName);

    // Writes `newName` whole as the name of the route in `fileName`. The list is not changed.
    // Raises base::Exception for an empty or blank name, base::EInOutError for a name that is not
    // a plain route file name or when the register could not be written.
    void RenameRoute(std::string_view fileName, std::string_view newName);

    // Clears `list` and puts in every entry of the list in its order, with its file: a caller
    // that shows the names keeps each row's file. Returns Count().
    int16_t FillList(std::vector<TRouteEntry>& list) const;

    // The file of the first entry whose name is `name` (exact comparison, case counts); the
    // empty text when none is.
    std::string FileOf(std::string_view name) const;

    // Removes from Dir the temporary files that saves of the listed route files cut short by a
    // crash leave there (see base::RemoveReplaceLeftovers); names compare as the file layer
    // finds them, in any case.
    void RemoveSaveLeftovers() const;

    // The number of entries of the list.
    int16_t Count() const { return static_cast<int16_t>(entries_.size()); }
    const std::vector<TRouteEntry>& Entries() const { return entries_; }
    // The keys left out at the last LoadRegister, as "<key>: <why>".
    const std::vector<std::string>& Skipped() const { return skipped_; }

    // The list holds at most this many entries (Count is 16-bit).
    static constexpr std::size_t kMaxEntries = 32767;

  private:
    // The entry of register key `key`: False, entry unchanged, when the register has no value
    // (or an empty one) for it.
    bool ReadRouteEntry(const std::string& key, TRouteEntry& entry) const;
    // The register line of the entry; false when the file could not be written.
    bool WriteRouteEntry(const TRouteEntry& entry) const;

    std::vector<TRouteEntry> entries_;
    std::vector<std::string> skipped_;
};

}  // namespace navcore
