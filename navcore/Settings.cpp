#include "navcore/Settings.h"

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

std::string ExpandPath(std::string_view text) {
    if (text.substr(0, 2) == ".\\") return ProgDir + std::string(text);
    return std::string(text);
}

void ReadSettings() {
    ProgDir = platform::ProgramDir();
    IniFileName = ProgDir + "KELVANE.INI";
    ChartRegFileName = ProgDir + "KELCHART.DIR";
    RouteRegFileName = ProgDir + "KELROUTE.DIR";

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
    AutoPUpd = base::ULow16(ReadInt(kSetup, "AutoP Upd", 20));
    AutoPMsg = base::ULow16(ReadInt(kSetup, "AutoP Msg", 20));
    AutoPXTEAmp = base::ULow16(ReadInt(kSetup, "AutoP XTEAmp", 10));
    RouteForce = ReadInt(kSetup, "Route Force", 50);
    DoubleClickAction = base::Low16(ReadInt(kState, "Double Click", 0));
    ShowTime = base::Low16(ReadInt(kSetup, "Show Time", 5));
    TraceTime = base::ULow16(ReadInt(kSetup, "Trace Time", 60));
    TraceDistance = ReadInt(kSetup, "Trace Distance", 500);
    TraceCompDev = DegToRad(ReadInt(kSetup, "Trace CompDev", 5));
    DefaultSpeed = static_cast<long double>(ReadInt(kSetup, "Default Speed", 100)) / 10.0L;
    DefaultXTE = ReadInt(kSetup, "Default XTE", 100);
    BoatColor = base::Low16(ReadInt(kSetup, "Boat Color", 13));
    AutoScrollOn = ReadBool(kState, "Auto Scroll", false);
    AutoOffset = ReadBool(kState, "Auto Offset", true);
    WarningSound = ReadBool(kState, "Warning Sound", false);
    RouteInfobox = ReadBool(kSetup, "Route Infobox", true);
}

bool SaveSettings() {
    const std::string& f = IniFileName;
    bool ok = true;
    auto put = [&ok](bool written) { ok = written && ok; };
    put(IniWriteBool(kSetup, "Auto Loggbook", f, AutoLoggbook));
    put(IniWriteBool(kState, "Show Rings", f, ShowRings));
    put(IniWriteBool(kState, "Show Trace", f, ShowTrace));
    put(IniWriteBool(kState, "Dashboard", f, ShowDashboard));
    put(IniWriteString(kSetup, "Unit Id", UnitId, f));
    put(IniWriteInt(kSetup, "Com Port", f, ComPort));
    put(IniWriteInt(kSetup, "Route Preload", f, RoutePreload));
    put(IniWriteInt(kSetup, "AutoP Upd", f, AutoPUpd));
    put(IniWriteInt(kSetup, "AutoP Msg", f, AutoPMsg));
    put(IniWriteInt(kSetup, "AutoP XTEAmp", f, AutoPXTEAmp));
    put(IniWriteInt(kSetup, "Route Force", f, RouteForce));
    put(IniWriteInt(kState, "Double Click", f, DoubleClickAction));
    put(IniWriteInt(kSetup, "Show Time", f, ShowTime));
    put(IniWriteInt(kSetup, "Trace Time", f, TraceTime));
    put(IniWriteInt(kSetup, "Trace Distance", f, TraceDistance));
    put(IniWriteInt(kSetup, "Trace CompDev", f, base::Round(RadToDeg(TraceCompDev))));
    put(IniWriteInt(kSetup, "Default Speed", f, base::Round(DefaultSpeed * 10.0L)));
    put(IniWriteInt(kSetup, "Default XTE", f, DefaultXTE));
    put(IniWriteInt(kSetup, "Boat Color", f, BoatColor));
    put(IniWriteBool(kState, "Auto Scroll", f, AutoScrollOn));
    put(IniWriteBool(kState, "Auto Offset", f, AutoOffset));
    put(IniWriteBool(kState, "Warning Sound", f, WarningSound));
    put(IniWriteBool(kSetup, "Route Infobox", f, RouteInfobox));
    Speaker.SoundOn = WarningSound;
    return ok;
}

}  // namespace navcore
