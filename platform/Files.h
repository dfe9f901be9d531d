// File lookup for the data files of both programs.
//
// Paths in data files use "\" as on the old platform (".\CHARTS\"); here "\" and "/" both
// separate. Data copied from the old platform has upper-case 8.3 names, so a name that does not
// exist exactly is looked up case-insensitively (ASCII letters only), component by component.
// Every file open of the system goes through ResolvePath.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The path to open for `path`: "\" turned into "/", and each component that does not exist
// exactly replaced by the name of an entry of its directory that matches it case-insensitively
// (the first in byte order when several do). Components from the first one that matches nothing
// are kept as given, so that a new file is created there. "." and ".." are kept as they stand.
std::string ResolvePath(std::string_view path);

// The program directory, ending with "/": the directory that the environment variable
// KELVANE_HOME names when it is set and not empty, else the directory of the running executable.
// A relative KELVANE_HOME is made absolute from the current working directory.
std::string ProgramDir();

// The directory of the running executable, ending with "/" (where the programs' own files, such
// as the help, are installed).
std::string ExecutableDir();

// The path as messages show it: resolved as ResolvePath does, with "." and ".." taken out
// ("/data/./TRACES/../X" is "/data/X").
std::string ShownPath(std::string_view path);

// True when the resolved path names a regular file: a directory, a FIFO or a device is no file
// to the programs (opening a FIFO would block).
bool FileExists(std::string_view path);

// Removes the file that the resolved path names; false when it could not be removed.
bool DeleteFile(std::string_view path);

// ASCII case-insensitive comparison; bytes 0x80-0xFF compare exactly.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace platform
