// Arbitrary bytes as the value of a chart register line: ReadChartEntry either fills the entry
// from its six fields and returns True, returns False for a value that reads as empty, or raises
// base::EConvertError; nothing else. The register's load leaves out what raises and a bitmap
// name with a control character, and reports each. NextSemicolonField walks arbitrary text,
// advancing its place with every field.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "navcore/ChartRegister.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const fs::path& Dir() {
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("kv-fuzz-chartentry-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void WalkFields(const std::string& text) {
    int16_t place = 1;
    while (place >= 1 && static_cast<std::size_t>(place) <= text.size()) {
        const int16_t before = place;
        std::string field;
        navcore::NextSemicolonField(field, text, place);
        Check(place > before);
        const std::size_t start = static_cast<std::size_t>(before) - 1;
        Check(field.size() <= 254 || text.find(';', start) != std::string::npos);
        Check(text.compare(start, field.size(), field) == 0);
        Check(field.find(';') == std::string::npos);
        const std::size_t end = start + field.size();
        // The field stops at a ";" (and the place moves past it), or at the cut of 254 characters
        // or the value's end (and the place moves 255 on).
        if (end < text.size() && text[end] == ';')
            Check(place == before + static_cast<int16_t>(field.size()) + 1);
        else
            Check(place == before + 255 || place == INT16_MAX);
    }
}

void ReadEntry(std::string value) {
    // One line: line ends cannot be part of a value.
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    // One file rewritten for every input; the parsed copy of the last one is forgotten, as its
    // time stamp may not have moved.
    const fs::path file = Dir() / "KELCHART.DIR";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "[RegisterdCharts]\nK=" << value << "\n";
    platform::FlushPrivateProfileCache();
    navcore::ResetGlobals();
    navcore::ChartRegFileName = file.string();

    const std::string read =
        navcore::IniReadString(navcore::kChartRegSection, "K", "", navcore::ChartRegFileName);
    navcore::TChartEntry entry;
    bool result = false;
    bool raised = false;
    try {
        result = navcore::ReadChartEntry("K", entry);
    } catch (const base::EConvertError&) {
        raised = true;
    }
    if (!raised) {
        Check(result == !read.empty());
        if (result) {
            // The entry holds the six fields as they read one by one.
            Check(entry.Valid == 1 && entry.Name == "K");
            int16_t place = 1;
            std::string f;
            navcore::NextSemicolonField(f, read, place);
            Check(entry.FileName == f.substr(0, 127));
            navcore::NextSemicolonField(f, read, place);
            Check(entry.Scale == base::StrToInt(f));
            const int32_t want[] = {entry.TLLat, entry.TLLong, entry.BRLat, entry.BRLong};
            for (int32_t w : want) {
                navcore::NextSemicolonField(f, read, place);
                Check(w == navcore::UnpackCoord(navcore::EditTextToPacked(f)));
            }
        } else {
            Check(entry.Valid == 0 && entry.Name.empty());
        }
    }
    // The register as a whole loads whatever the line holds; an entry that does not read, or
    // whose bitmap name holds a control character, is left out and reported.
    navcore::LoadChartRegister();
    Check(navcore::ChartRegCount() + static_cast<int32_t>(navcore::ChartRegSkipped.size()) ==
          (read.empty() ? 0 : 1));
    const bool badName = !raised && result && navcore::HoldsControlChar(entry.FileName.str());
    Check((raised || badName) == (navcore::ChartRegSkipped.size() == 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Places are 16-bit: the walk covers texts well within their range.
    WalkFields(text.substr(0, 8192));
    ReadEntry(text);
    return 0;
}
