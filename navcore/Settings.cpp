/*
 * Moves the settings between KELVANE.INI and the global variables that the program works with.
 * ReadSettings has to run first: it sets ProgDir and IniFileName, which ExpandPath, the read
 * helpers and SaveSettings all use. SaveSettings gathers the values under the same sections and
 * keys and hands them over in one call, undoing the unit conversions made at reading.
 * RemoveSaveLeftovers uses none of these variables and works from the paths it is given.
 */
#include "navcore/Settings.h"

#include <algorithm>
#include <filesystem>

#include "base/Convert.h"
#include "base/RecordFile.h"
#include "base/Rounding.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "navcore/NavMath.h"
#include "platform/Files.h"

namespace navcore {

namespace {

constexpr std::string_view kSetup = "Program Setup";
constexpr std::string_view kState = "Program State";

int32_t ReadInt(std::string_view section, std::string_view key, int32_t def) {
    return IniReadInt(section, key, IniFileName, def);
}
bool ReadBool(std::string_view section, std::string_view key, bool def) {
    return IniReadBool(section, key, IniFileName, def);
}

}  // namespace

// With ProgDir "C:\NAV\", the text ".\CHARTS\" gives "C:\NAV\.\CHARTS\". A text beginning with
// "..\" does not match and stays as it is, as does an empty one.
std::string ExpandPath(std::string_view text) {
    if (text.substr(0, 2) == ".\\") return ProgDir + std::string(text);
    return std::string(text);
}

void ReadSettings() {
    // ProgDir comes first because the lines below build on it. File names are joined to it without
    // a separator, so it must end with one.
    ProgDir = platform::ProgramDir();
    IniFileName = ProgDir + "KELVANE.INI";
    ChartRegFileName = ProgDir + "KELCHART.DIR";
    RouteRegFileName = ProgDir + "KELROUTE.DIR";

    // The default goes through ExpandPath too, so a missing key gives a directory under ProgDir.
    ChartDir = ExpandPath(IniReadString(kSetup, "Chart Dir", ".\\CHARTS\\", IniFileName));
    RouteDir = ExpandPath(IniReadString(kSetup, "Route Dir", ".\\ROUTES\\", IniFileName));
    TraceDir = ExpandPath(IniReadString(kSetup, "Trace Dir", ".\\TRACES\\", IniFileName));
    AutoLoggbook = ReadBool(kSetup, "Auto Loggbook", true);
    ShowRings = ReadBool(kState, "Show Rings", true);
    ShowTrace = ReadBool(kState, "Show Trace", true);
    ShowDashboard = ReadBool(kState, "Dashboard", true);
    UnitId = IniReadString(kSetup, "Unit Id", "GP", IniFileName);
    ComPort = base::Low16(ReadInt(kSetup, "Com Port", 0));
    RoutePreload = base::Low16(ReadInt(kSetup, "Route Preload", 20));
    // Held from above only: 1500 gives 999, while 0 stays 0.
    AutoPUpd = std::min(base::ULow16(ReadInt(kSetup, "AutoP Upd", 20)), kAutoPUpdMax);
    AutoPMsg = base::ULow16(ReadInt(kSetup, "AutoP Msg", 20));
    AutoPXTEAmp = base::ULow16(ReadInt(kSetup, "AutoP XTEAmp", 10));
    RouteForce = ReadInt(kSetup, "Route Force", 50);
    DoubleClickAction = base::Low16(ReadInt(kState, "Double Click", 0));
    // The limits apply after narrowing to 16 bits: 0 gives 1 and 90 gives 60.
    ShowTime = std::clamp(base::Low16(ReadInt(kSetup, "Show Time", 5)), kShowTimeMin, kShowTimeMax);
    TraceTime =
        std::clamp(base::ULow16(ReadInt(kSetup, "Trace Time", 60)), kTraceTimeMin, kTraceTimeMax);
    TraceDistance = ReadInt(kSetup, "Trace Distance", 500);
    // Whole degrees in the file, radians in memory, as TTrace::AddFix compares it with a turn in
    // radians.
    TraceCompDev = DegToRad(ReadInt(kSetup, "Trace CompDev", 5));
    // The file holds tenths, so that an integer key can carry one decimal: 100 gives 10.0.
    DefaultSpeed = static_cast<long double>(ReadInt(kSetup, "Default Speed", 100)) / 10.0L;
    DefaultXTE = ReadInt(kSetup, "Default XTE", 100);
    BoatColor = base::Low16(ReadInt(kSetup, "Boat Color", 13));
    AutoScrollOn = ReadBool(kState, "Auto Scroll", false);
    AutoOffset = ReadBool(kState, "Auto Offset", true);
    WarningSound = ReadBool(kState, "Warning Sound", false);
    RouteInfobox = ReadBool(kSetup, "Route Infobox", true);
}

bool SaveSettings() {
    std::vector<TIniValue> v;
    // One place for each put below; a different number would only change how often the vector
    // grows.
    v.reserve(23);
    auto put = [&v](std::string_view section, std::string_view key, std::string value) {
        v.push_back({std::string(section), std::string(key), std::move(value)});
    };
    auto putBool = [&put](std::string_view section, std::string_view key, bool value) {
        put(section, key, value ? "1" : "0");
    };
    auto putInt = [&put](std::string_view section, std::string_view key, int32_t value) {
        put(section, key, base::IntToStr(value));
    };
    // Each section and key pair must match its line in ReadSettings, or the saved value is not
    // found and the default returns at the next start.
    putBool(kSetup, "Auto Loggbook", AutoLoggbook);
    putBool(kState, "Show Rings", ShowRings);
    putBool(kState, "Show Trace", ShowTrace);
    putBool(kState, "Dashboard", ShowDashboard);
    put(kSetup, "Unit Id", UnitId.str());
    putInt(kSetup, "Com Port", ComPort);
    putInt(kSetup, "Route Preload", RoutePreload);
    putInt(kSetup, "AutoP Upd", AutoPUpd);
    putInt(kSetup, "AutoP Msg", AutoPMsg);
    putInt(kSetup, "AutoP XTEAmp", AutoPXTEAmp);
    putInt(kSetup, "Route Force", RouteForce);
    putInt(kState, "Double Click", DoubleClickAction);
    putInt(kSetup, "Show Time", ShowTime);
    putInt(kSetup, "Trace Time", TraceTime);
    putInt(kSetup, "Trace Distance", TraceDistance);
    // Rounded, not truncated: 5 degrees turned to radians and back may come out just under 5 and
    // would be stored as 4.
    putInt(kSetup, "Trace CompDev", base::Round(RadToDeg(TraceCompDev)));
    // Finer steps than a tenth are lost: 6.54 is stored as 65 and read back as 6.5.
    putInt(kSetup, "Default Speed", base::Round(DefaultSpeed * 10.0L));
    putInt(kSetup, "Default XTE", DefaultXTE);
    putInt(kSetup, "Boat Color", BoatColor);
    putBool(kState, "Auto Scroll", AutoScrollOn);
    putBool(kState, "Auto Offset", AutoOffset);
    putBool(kState, "Warning Sound", WarningSound);
    putBool(kSetup, "Route Infobox", RouteInfobox);
    // One replacement of the file: a failure or a crash leaves all the old values or all the new.
    const bool ok = IniWriteValues(IniFileName, v);
    // Done even when the write failed, so the sound follows WarningSound for this session either
    // way.
    Speaker.SoundOn = WarningSound;
    return ok;
}

void RemoveSaveLeftovers(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // The save writes the file as the file layer finds it, and names its temporary file so.
        const std::filesystem::path path(platform::ResolvePath(file));
        // The test below compares for equality, so the name is first cut to kReplaceNameKept
        // characters; a shorter name stays whole.
        const std::string name = path.filename().string().substr(0, base::kReplaceNameKept);
        base::RemoveReplaceLeftovers(path.parent_path().string(),
                                     [&](std::string_view n) { return n == name; });
    }
}

}  // namespace navcore
