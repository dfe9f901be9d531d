// The settings file KELVANE.INI in the program directory, and the settings variables of
// navcore/Globals.h that it fills.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace navcore {

// The seconds that the options dialog can set for the intervals counted in ticks; a stored value
// outside them is held to them when read (a "Show Time" of 32767 would stop the redraw for hours).
inline constexpr int16_t kShowTimeMin = 1;
inline constexpr int16_t kShowTimeMax = 60;
inline constexpr uint16_t kAutoPUpdMax = 999;
inline constexpr uint16_t kTraceTimeMin = 1;
inline constexpr uint16_t kTraceTimeMax = 3600;

// Sets the paths from the program directory (platform::ProgramDir) and reads every setting of
// sections "Program Setup" and "Program State"; a missing key, or an integer that is not valid,
// gives its default; the intervals above are held to their ranges.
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
