#include "navcore/Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Real48.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "navcore/NavMath.h"
#include "platform/Profile.h"

namespace {

namespace fs = std::filesystem;

std::string HexDiff(const std::string& want, const std::string& got) {
    std::ostringstream out;
    out << "want " << want.size() << " bytes, got " << got.size() << " bytes\n";
    for (std::size_t at = 0; at < std::max(want.size(), got.size()); at += 16) {
        std::string a, b;
        char buf[4];
        for (std::size_t i = at; i < at + 16; ++i) {
            std::snprintf(buf, sizeof buf, "%02X ",
                          i < want.size() ? static_cast<unsigned char>(want[i]) : 0);
            a += i < want.size() ? buf : "   ";
            std::snprintf(buf, sizeof buf, "%02X ",
                          i < got.size() ? static_cast<unsigned char>(got[i]) : 0);
            b += i < got.size() ? buf : "   ";
        }
        out << (a == b ? "  " : "* ") << a << "| " << b << "\n";
    }
    return out.str();
}

// Each test runs on its own data directory, named by KELVANE_HOME.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        if (const char* home = std::getenv("KELVANE_HOME")) savedHome_ = home;
        UseHome(dir_);
        navcore::ResetGlobals();
        platform::FlushPrivateProfileCache();
    }
    void TearDown() override {
        if (savedHome_)
            ::setenv("KELVANE_HOME", savedHome_->c_str(), 1);
        else
            ::unsetenv("KELVANE_HOME");
        navcore::ResetGlobals();
        fs::remove_all(dir_);
    }
    void UseHome(const fs::path& home) { ::setenv("KELVANE_HOME", home.c_str(), 1); }
    std::string Ini() const { return (dir_ / "KELVANE.INI").string(); }
    void PutIni(const std::string& bytes) const {
        std::ofstream(Ini(), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string IniBytes() const {
        std::ifstream in(Ini(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The settings file holding one key of "Program Setup", read.
    void ReadWithSetup(const std::string& key, const std::string& value) {
        PutIni("[Program Setup]\r\n" + key + "=" + value + "\r\n");
        navcore::ReadSettings();
    }
    void ReadWithState(const std::string& key, const std::string& value) {
        PutIni("[Program State]\r\n" + key + "=" + value + "\r\n");
        navcore::ReadSettings();
    }
    std::string Saved(const std::string& section, const std::string& key) const {
        return platform::GetPrivateProfileString(section, key, "<missing>", Ini());
    }

    fs::path dir_;
    std::optional<std::string> savedHome_;
};

const char kDefaultFile[] =
    "[Program Setup]\r\n"
    "Auto Loggbook=1\r\n"
    "Unit Id=GP\r\n"
    "Com Port=0\r\n"
    "Route Preload=20\r\n"
    "AutoP Upd=20\r\n"
    "AutoP Msg=20\r\n"
    "AutoP XTEAmp=10\r\n"
    "Route Force=50\r\n"
    "Show Time=5\r\n"
    "Trace Time=60\r\n"
    "Trace Distance=500\r\n"
    "Trace CompDev=5\r\n"
    "Default Speed=100\r\n"
    "Default XTE=100\r\n"
    "Boat Color=13\r\n"
    "Route Infobox=1\r\n"
    "\r\n"
    "[Program State]\r\n"
    "Show Rings=1\r\n"
    "Show Trace=1\r\n"
    "Dashboard=1\r\n"
    "Double Click=0\r\n"
    "Auto Scroll=0\r\n"
    "Auto Offset=1\r\n"
    "Warning Sound=0\r\n";

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndTheFirstSaveWritesThe23Keys) {
    navcore::Speaker.SoundOn = true;
    navcore::ReadSettings();
    const std::string home = dir_.string() + "/";
    EXPECT_EQ(navcore::ProgDir, home);
    EXPECT_EQ(navcore::IniFileName, home + "KELVANE.INI");
    EXPECT_EQ(navcore::ChartRegFileName, home + "KELCHART.DIR");
    EXPECT_EQ(navcore::RouteRegFileName, home + "KELROUTE.DIR");
    EXPECT_EQ(navcore::ChartDir, home + ".\\CHARTS\\");
    EXPECT_EQ(navcore::RouteDir, home + ".\\ROUTES\\");
    EXPECT_EQ(navcore::TraceDir, home + ".\\TRACES\\");
    EXPECT_EQ(navcore::UnitId.str(), "GP");
    EXPECT_EQ(navcore::ComPort, 0);
    EXPECT_EQ(navcore::RoutePreload, 20);
    EXPECT_EQ(navcore::AutoPUpd, 20);
    EXPECT_EQ(navcore::AutoPMsg, 20);
    EXPECT_EQ(navcore::AutoPXTEAmp, 10);
    EXPECT_EQ(navcore::RouteForce, 50);
    EXPECT_EQ(navcore::DoubleClickAction, 0);
    EXPECT_EQ(navcore::ShowTime, 5);
    EXPECT_EQ(navcore::TraceTime, 60);
    EXPECT_EQ(navcore::TraceDistance, 500);
    EXPECT_EQ(navcore::TraceCompDev.Value(), base::AsReal48(navcore::DegToRad(5)));
    EXPECT_EQ(navcore::DefaultSpeed.Value(), base::AsReal48(10.0L));
    EXPECT_EQ(navcore::DefaultXTE, 100);
    EXPECT_EQ(navcore::BoatColor, 13);
    EXPECT_TRUE(navcore::AutoLoggbook);
    EXPECT_TRUE(navcore::ShowRings);
    EXPECT_TRUE(navcore::ShowTrace);
    EXPECT_TRUE(navcore::ShowDashboard);
    EXPECT_FALSE(navcore::AutoScrollOn);
    EXPECT_TRUE(navcore::AutoOffset);
    EXPECT_FALSE(navcore::WarningSound);
    EXPECT_TRUE(navcore::RouteInfobox);
    EXPECT_FALSE(fs::exists(Ini()));  // reading creates nothing

    EXPECT_TRUE(navcore::SaveSettings());
    const std::string got = IniBytes();
    EXPECT_EQ(got, kDefaultFile) << HexDiff(kDefaultFile, got);
    EXPECT_FALSE(navcore::Speaker.SoundOn);
}

TEST_F(SettingsTest, SavingKeepsEveryOtherLineAndTheDirectories) {
    const std::string file =
        "; settings of the boat\r\n"
        "[Program Setup]\r\n"
        "Chart Dir=.\\MAPS\\\r\n"
        "Sound1=C:\\WAV\\DING.WAV\r\n"
        "Com Port = 2\r\n"
        "\r\n"
        "[Ports]\r\n"
        "COM2=/dev/ttyUSB0\r\n";
    PutIni(file);
    navcore::ReadSettings();
    EXPECT_EQ(navcore::ComPort, 2);
    navcore::ComPort = 3;
    navcore::ChartDir = "/elsewhere/";
    EXPECT_TRUE(navcore::SaveSettings());
    const std::string got = IniBytes();
    const std::string want =
        "; settings of the boat\r\n"
        "[Program Setup]\r\n"
        "Chart Dir=.\\MAPS\\\r\n"
        "Sound1=C:\\WAV\\DING.WAV\r\n"
        "Com Port = 3\r\n"
        "Auto Loggbook=1\r\n"
        "Unit Id=GP\r\n"
        "Route Preload=20\r\n"
        "AutoP Upd=20\r\n"
        "AutoP Msg=20\r\n"
        "AutoP XTEAmp=10\r\n"
        "Route Force=50\r\n"
        "Show Time=5\r\n"
        "Trace Time=60\r\n"
        "Trace Distance=500\r\n"
        "Trace CompDev=5\r\n"
        "Default Speed=100\r\n"
        "Default XTE=100\r\n"
        "Boat Color=13\r\n"
        "Route Infobox=1\r\n"
        "\r\n"
        "[Ports]\r\n"
        "COM2=/dev/ttyUSB0\r\n"
        "\r\n"
        "[Program State]\r\n"
        "Show Rings=1\r\n"
        "Show Trace=1\r\n"
        "Dashboard=1\r\n"
        "Double Click=0\r\n"
        "Auto Scroll=0\r\n"
        "Auto Offset=1\r\n"
        "Warning Sound=0\r\n";
    EXPECT_EQ(got, want) << HexDiff(want, got);
}

struct IntCase {
    const char* text;
    int16_t comPort;  // "Com Port", default 0
};

TEST_F(SettingsTest, IntegersReadDecimalOrHexAndKeepTheLow16Bits) {
    const IntCase cases[] = {
        {"3", 3},          {"0x3", 3},
        {"0X3", 3},        {"$3", 3},
        {"0x1F", 31},      {"$ff", 255},
        {"+4", 4},         {"-2", -2},
        {"3a", 0},         {"yes", 0},
        {"", 0},           {"0x", 0},
        {"x3", 0},         {"3 4", 0},
        {"65539", 3},      {"0x10004", 4},
        {"-65535", 1},     {"$FFFFFFFF", -1},
        {"32768", -32768}, {"99999999999", 0},  // beyond 32 bits: not an integer
    };
    for (const IntCase& c : cases) {
        navcore::ResetGlobals();
        ReadWithSetup("Com Port", c.text);
        EXPECT_EQ(navcore::ComPort, c.comPort) << "'" << c.text << "'";
    }
    // A default other than 0 shows that an invalid text gives it.
    ReadWithSetup("Route Preload", "3a");
    EXPECT_EQ(navcore::RoutePreload, 20);
    ReadWithSetup("Route Preload", "");
    EXPECT_EQ(navcore::RoutePreload, 20);
}

TEST_F(SettingsTest, SixteenBitValuesWriteBackWithTheirSignOrWithout) {
    PutIni(
        "[Program Setup]\r\nAutoP XTEAmp=-1\r\nRoute Preload=-1\r\nTrace Time=66136\r\n"
        "Route Force=-70000\r\n");
    navcore::ReadSettings();
    EXPECT_EQ(navcore::AutoPXTEAmp, 65535);
    EXPECT_EQ(navcore::RoutePreload, -1);
    EXPECT_EQ(navcore::TraceTime, 66136 - 65536);
    EXPECT_EQ(navcore::RouteForce, -70000);
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_EQ(Saved("Program Setup", "AutoP XTEAmp"), "65535");
    EXPECT_EQ(Saved("Program Setup", "Route Preload"), "-1");
    EXPECT_EQ(Saved("Program Setup", "Trace Time"), "600");
    EXPECT_EQ(Saved("Program Setup", "Route Force"), "-70000");
}

// The intervals counted in ticks are held to what the options dialog can set: a "Show Time" of
// 32767 would leave the chart without a redraw for hours.
TEST_F(SettingsTest, TimerIntervalsAreHeldToTheDialogsRange) {
    const struct {
        const char* key;
        const char* text;
        int32_t value;
    } cases[] = {
        {"Show Time", "32767", 60}, {"Show Time", "0", 1},         {"Show Time", "-5", 1},
        {"Show Time", "61", 60},    {"Show Time", "60", 60},       {"Show Time", "7", 7},
        {"Trace Time", "0", 1},     {"Trace Time", "65535", 3600}, {"Trace Time", "3600", 3600},
        {"Trace Time", "90", 90},   {"AutoP Upd", "5000", 999},    {"AutoP Upd", "-1", 999},
        {"AutoP Upd", "0", 0},      {"AutoP Upd", "999", 999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        navcore::ResetGlobals();
        ReadWithSetup(c.key, c.text);
        const int32_t got = std::string(c.key) == "Show Time"    ? navcore::ShowTime
                            : std::string(c.key) == "Trace Time" ? navcore::TraceTime
                                                                 : navcore::AutoPUpd;
        EXPECT_EQ(got, c.value);
    }
}

TEST_F(SettingsTest, BooleansReadAnyIntegerAndWriteZeroOrOne) {
    struct Case {
        const char* text;
        bool showRings;   // default on
        bool autoScroll;  // default off
    };
    const Case cases[] = {
        {"1", true, true},    {"0", false, false},  {"2", true, true},    {"-1", true, true},
        {"$0", false, false}, {"0x10", true, true}, {"yes", true, false}, {"", true, false},
    };
    for (const Case& c : cases) {
        PutIni(std::string("[Program State]\r\nShow Rings=") + c.text +
               "\r\nAuto Scroll=" + c.text + "\r\n");
        navcore::ReadSettings();
        EXPECT_EQ(navcore::ShowRings, c.showRings) << c.text;
        EXPECT_EQ(navcore::AutoScrollOn, c.autoScroll) << c.text;
    }
    ReadWithState("Show Rings", "2");
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_EQ(Saved("Program State", "Show Rings"), "1");
}

TEST_F(SettingsTest, SpeedAndCourseChangeConvertBothWays) {
    PutIni("[Program Setup]\r\nDefault Speed=65\r\nTrace CompDev=10\r\n");
    navcore::ReadSettings();
    EXPECT_EQ(navcore::DefaultSpeed.Value(), base::AsReal48(6.5L));
    EXPECT_EQ(navcore::TraceCompDev.Value(), base::AsReal48(navcore::DegToRad(10)));
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_EQ(Saved("Program Setup", "Default Speed"), "65");
    EXPECT_EQ(Saved("Program Setup", "Trace CompDev"), "10");

    // Written rounded, halves to even.
    navcore::DefaultSpeed = 0.25L;  // 2.5 tenths
    navcore::TraceCompDev = navcore::DegToRad(7.6L);
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_EQ(Saved("Program Setup", "Default Speed"), "2");
    EXPECT_EQ(Saved("Program Setup", "Trace CompDev"), "8");
    navcore::DefaultSpeed = 0.75L;  // 7.5 tenths
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_EQ(Saved("Program Setup", "Default Speed"), "8");
}

TEST_F(SettingsTest, DirectoriesExpandOnlyBehindDotBackslash) {
    const std::string home = dir_.string() + "/";
    struct Case {
        const char* text;
        std::string want;
    };
    const Case cases[] = {
        {"D:\\MAPS\\", "D:\\MAPS\\"},
        {".\\MAPS\\", home + ".\\MAPS\\"},
        {".MAPS\\", ".MAPS\\"},
        {"/data/maps/", "/data/maps/"},
        {"", ""},  // present but empty: the empty text, not the default
    };
    for (const Case& c : cases) {
        PutIni(std::string("[Program Setup]\r\nChart Dir=") + c.text + "\r\nRoute Dir=" + c.text +
               "\r\nTrace Dir=" + c.text + "\r\n");
        navcore::ReadSettings();
        EXPECT_EQ(navcore::ChartDir, c.want) << c.text;
        EXPECT_EQ(navcore::RouteDir, c.want) << c.text;
        EXPECT_EQ(navcore::TraceDir, c.want) << c.text;
    }
    navcore::ProgDir = "/nav/";
    EXPECT_EQ(navcore::ExpandPath(".\\CHARTS\\"), "/nav/.\\CHARTS\\");
    EXPECT_EQ(navcore::ExpandPath("."), ".");
    EXPECT_EQ(navcore::ExpandPath("./CHARTS/"), "./CHARTS/");
}

TEST_F(SettingsTest, UnitIdKeepsTwoCharacters) {
    ReadWithSetup("Unit Id", "IIX");
    EXPECT_EQ(navcore::UnitId.str(), "II");
    ReadWithSetup("Unit Id", "");
    EXPECT_EQ(navcore::UnitId.str(), "");
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_EQ(Saved("Program Setup", "Unit Id"), "");
}

TEST_F(SettingsTest, SavingSwitchesTheWarningSound) {
    navcore::ReadSettings();
    navcore::WarningSound = true;
    navcore::Speaker.SoundOn = false;
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_TRUE(navcore::Speaker.SoundOn);
    EXPECT_EQ(Saved("Program State", "Warning Sound"), "1");
    navcore::WarningSound = false;
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_FALSE(navcore::Speaker.SoundOn);
}

TEST_F(SettingsTest, AFailedSaveIsReportedAndStillSwitchesTheSound) {
    UseHome(dir_ / "missing");
    navcore::ReadSettings();
    navcore::WarningSound = true;
    EXPECT_FALSE(navcore::SaveSettings());
    EXPECT_TRUE(navcore::Speaker.SoundOn);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(SettingsTest, DeepProgramDirectoriesAreKeptWhole) {
    fs::path deep = dir_;
    for (int i = 0; i < 8; ++i)
        deep /= "a-rather-long-directory-name";
    fs::create_directories(deep);
    UseHome(deep);
    navcore::ReadSettings();
    ASSERT_GT(navcore::IniFileName.size(), 200u);
    EXPECT_EQ(navcore::IniFileName, deep.string() + "/KELVANE.INI");
    navcore::ComPort = 4;
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_TRUE(fs::exists(deep / "KELVANE.INI"));
    navcore::ResetGlobals();
    navcore::ReadSettings();
    EXPECT_EQ(navcore::ComPort, 4);
    EXPECT_EQ(navcore::ChartDir, deep.string() + "/.\\CHARTS\\");
}

TEST_F(SettingsTest, AnOldUpperCaseFileIsFoundUnderAnyCase) {
    // The settings file from the old platform, found when its name is spelled otherwise.
    std::ofstream(dir_ / "kelvane.ini", std::ios::binary) << "[program setup]\r\ncom port=2\r\n";
    navcore::ReadSettings();
    EXPECT_EQ(navcore::ComPort, 2);
}

// --- The private-profile routines.

class IniFileTest : public SettingsTest {};

TEST_F(IniFileTest, ReadKeysListsEveryKeyBeyondTheOld8192Bytes) {
    std::string text = "[RegisterdCharts]\r\n";
    std::vector<std::string> want;
    for (int i = 0; i < 2000; ++i) {  // about 40,000 bytes of names
        want.push_back("Harbour chart number " + std::to_string(i));
        text += want.back() + "=H.BMP;25000;\r\n";
    }
    PutIni(text);
    std::vector<std::string> list = {"already"};
    navcore::IniReadKeys("RegisterdCharts", Ini(), list);
    ASSERT_EQ(list.size(), 2001u);
    EXPECT_EQ(list.front(), "already");
    EXPECT_EQ(std::vector<std::string>(list.begin() + 1, list.end()), want);
}

TEST_F(IniFileTest, ReadKeysOfAMissingSectionOrFileLeavesTheList) {
    std::vector<std::string> list = {"a", "b"};
    navcore::IniReadKeys("RegisterdCharts", Ini(), list);
    PutIni("[Other]\r\nx=1\r\n");
    navcore::IniReadKeys("RegisterdCharts", Ini(), list);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

TEST_F(IniFileTest, NamesAreCutTo127Characters) {
    const std::string key(200, 'k');
    EXPECT_TRUE(navcore::IniWriteString("S", key, "v", Ini()));
    EXPECT_EQ(platform::GetPrivateProfileKeys("S", Ini()),
              std::vector<std::string>{key.substr(0, 127)});
    EXPECT_EQ(navcore::IniReadString("S", key.substr(0, 127), "", Ini()), "v");
    EXPECT_EQ(navcore::IniReadString("S", key + "other", "", Ini()), "v");
    const std::string section(130, 's');
    EXPECT_TRUE(navcore::IniWriteInt(section, "n", Ini(), 7));
    EXPECT_EQ(navcore::IniReadInt(section.substr(0, 127), "n", Ini(), 0), 7);
}

TEST_F(IniFileTest, WriteReadAndDeleteRoundTrip) {
    EXPECT_TRUE(navcore::IniWriteString("Routes", "Harbour run", "HARBOUR.RTE", Ini()));
    EXPECT_TRUE(navcore::IniWriteInt("Routes", "Count", Ini(), -123456));
    EXPECT_TRUE(navcore::IniWriteBool("Routes", "Shown", Ini(), true));
    EXPECT_EQ(navcore::IniReadString("routes", "HARBOUR RUN", "x", Ini()), "HARBOUR.RTE");
    EXPECT_EQ(navcore::IniReadInt("Routes", "Count", Ini(), 0), -123456);
    EXPECT_TRUE(navcore::IniReadBool("Routes", "Shown", Ini(), false));
    EXPECT_TRUE(navcore::IniDeleteKey("Routes", "Harbour run", Ini()));
    EXPECT_EQ(navcore::IniReadString("Routes", "Harbour run", "gone", Ini()), "gone");
    EXPECT_TRUE(navcore::IniDeleteKey("Routes", "Harbour run", Ini()));
    EXPECT_EQ(IniBytes(), "[Routes]\r\nCount=-123456\r\nShown=1\r\n");
    // A value that could not be stored as one key is refused.
    EXPECT_FALSE(navcore::IniWriteString("Routes", "Bad", "two\r\nlines", Ini()));
    EXPECT_FALSE(navcore::IniWriteString("Routes", "a=b", "v", (dir_ / "no" / "X.INI").string()));
}

TEST_F(IniFileTest, ReadIntTakesHexPrefixesOnlyAtTheStart) {
    struct Case {
        const char* text;
        int32_t want;
    };
    const Case cases[] = {{"0x7FFFFFFF", INT32_MAX},
                          {"0x80000000", INT32_MIN},
                          {"$1", 1},
                          {"-0x1", -99},
                          {"00x1", -99},
                          {"2147483648", -99},
                          {"-2147483648", INT32_MIN}};
    for (const Case& c : cases) {
        PutIni(std::string("[S]\r\nn=") + c.text + "\r\n");
        EXPECT_EQ(navcore::IniReadInt("S", "n", Ini(), -99), c.want) << c.text;
    }
    EXPECT_EQ(navcore::IniReadInt("S", "missing", Ini(), -7), -7);
    EXPECT_TRUE(navcore::IniReadBool("S", "missing", Ini(), true));
    EXPECT_FALSE(navcore::IniReadBool("S", "missing", Ini(), false));
}

// A save is one replacement of the file: a failing write leaves every old value and reports it.
TEST_F(SettingsTest, SavingFailsWholeAndReports) {
    const std::string file = "[Program Setup]\r\nCom Port=1\r\n[Program State]\r\nShow Rings=1\r\n";
    PutIni(file);
    navcore::ReadSettings();
    navcore::ComPort = 2;
    navcore::ShowRings = false;
    navcore::WarningSound = true;
    for (auto step : {platform::ProfileWriteStep::Write, platform::ProfileWriteStep::Rename}) {
        platform::SetProfileWriteFault(step);
        EXPECT_FALSE(navcore::SaveSettings()) << static_cast<int>(step);
        platform::SetProfileWriteFault(std::nullopt);
        const std::string got = IniBytes();
        EXPECT_EQ(got, file) << HexDiff(file, got);
    }
    // The sound's switch follows the setting even when the file could not take it.
    EXPECT_TRUE(navcore::Speaker.SoundOn);
    EXPECT_TRUE(navcore::SaveSettings());
    EXPECT_EQ(navcore::IniReadString("Program Setup", "Com Port", "", Ini()), "2");
    EXPECT_EQ(navcore::IniReadString("Program State", "Show Rings", "", Ini()), "0");
}

}  // namespace
