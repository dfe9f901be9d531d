// The settings file KELVANE.INI in the program directory, and the settings variables of
// navcore/Globals.h that it fills.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace navcore {

// Sets the paths from the program directory (platform::ProgramDir) and reads every setting of
// sections "Program Setup" and "Program State"; a missing key, or an integer that is not valid,
// gives its default.
void ReadSettings();

// Writes every setting that the plotter changes back to IniFileName (the three data directories
// are never written) in one atomic replacement of the file, then switches the warning sound to
// WarningSound. Returns false, the file left as it was, when it could not be written.
bool SaveSettings();

// Removes the temporary files that saves of `files` cut short by a crash (the program killed
// during one) leave in their directories; see base::RemoveReplaceLeftovers.
void RemoveSaveLeftovers(const std::vector<std::string>& files);

// A text beginning with ".\" put behind ProgDir, the ".\" kept in place (the file layer resolves
// it); any other text unchanged.
std::string ExpandPath(std::string_view text);

}  // namespace navcore
