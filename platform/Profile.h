// The private-profile (INI file) functions, behaving as the old platform's did, so that settings
// files and registers made there read and write the same here.
//
// Reading:
// - A UTF-8 byte-order mark at the start of the file is skipped (a write keeps it).
// - Lines end with CR LF, LF or a lone CR. A line whose first non-blank character is ";" is a
//   comment ("k=v ;x" is the key k with the value "v ;x").
// - A line whose first non-blank character is "[" and that holds a "]" starts a section; its name
//   is the text up to the first "]", blanks around it removed. Lines before the first section
//   belong to no section.
// - Any other line with "=" is a key: its name is the text before the first "=", its value the
//   text after it, blanks (space, tab) around both removed. A line without "=", or with nothing
//   before the "=", is no key.
// - Section and key names compare case-insensitively for the ASCII letters; every other byte
//   (0x80-0xFF too) compares and passes exactly.
// - The first section of a name is the section: a later section of the same name is not merged
//   and its keys are not seen. Within a section the first key of a name wins.
// - A value read loses one matching pair of surrounding double or single quotes and is cut to
//   255 characters, as a 256-byte buffer gives. "key=" reads as the empty text, not the default.
// - Values are texts: a value (or a default) ends at its first NUL byte, in reading and in
//   writing.
//
// Writing changes only the line of its key: an existing key gets the new value behind the text
// that stood before its old one (name, "=" and blanks); a new key goes after the last key line of
// its section (after the section line when it has none), a new section at the end of the file
// after a blank line. Lines not touched keep their bytes and line ends; new lines end with CR LF.
// The file is created on the first write and always replaced atomically: a temporary file in the
// same directory is written, flushed to disk and renamed over the original, so that a failure at
// any step leaves the original as it was and the function returns false. After a false return
// errno tells why (EINVAL for a text that would not read back as one key).
//
// A parsed copy of each file is kept; it is used while the file's modification time
// (nanoseconds), change time, size and inode stay unchanged, and replaced directly by our own
// writes. A copy taken in the clock tick of the file's last change is checked again by the file's
// bytes at the next read, as a change within the same tick can keep the modification time.
// Looking up a section or a key in a copy takes constant time. The functions may be called from
// any thread.
//
// Every file name goes through ResolvePath (platform/Files.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of `key` in `section` of `file`, or `def` when the file, the section or the key is
// missing; at most 255 characters either way.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::string_view file);

// Sets `key` of `section` in `file` to `value`, creating the file, the section and the key as
// needed. Without a value the key is removed; without a key the whole section (up to the next
// section line) is removed. Removing what is not there succeeds and leaves the file alone.
// Returns false, leaving the file unchanged, when the file could not be read or written, or the
// text would not read back as one key: a section name holding "]", a key name that is empty, holds
// "=" or begins with ";" or "[", or any name or value holding a line end.
bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, std::string_view file);

// The names of the keys of `section`, in file order, each once, as they stand in the file;
// empty when the file or the section is missing.
std::vector<std::string> GetPrivateProfileKeys(std::string_view section, std::string_view file);

// Forgets every parsed copy, so that the next read parses the file again.
void FlushPrivateProfileCache();

// For tests: the step of the next writes that fails as if the system call had failed (none when
// empty).
enum class ProfileWriteStep { Create, Write, Sync, Close, Rename };
void SetProfileWriteFault(std::optional<ProfileWriteStep> step);
// For tests: how many times a file has been read and parsed since the program started.
std::size_t ProfileParseCount();

// One key of a batch write.
struct ProfileEntry {
    std::string Section;
    std::string Key;
    std::string Value;
};

// Sets every key of `entries` in `file`, in order, each as WritePrivateProfileString sets one,
// with one atomic replacement of the file for the whole batch: after a failure or a crash the file
// holds either all the new values or none. Returns false, leaving the file unchanged, when the
// file could not be read or written or any entry would not read back as one key. A batch that
// changes nothing leaves the file untouched.
bool WritePrivateProfileStrings(std::string_view file, const std::vector<ProfileEntry>& entries);

}  // namespace platform
