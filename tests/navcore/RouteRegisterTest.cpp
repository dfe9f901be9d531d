/*
 * Exercises the route register, an ini file that maps route file names to route names, together
 * with the list that TRoutes keeps in memory. The fixture gives each test its own temporary
 * directory with a register and a ROUTES folder, and the tests compare three things: the bytes of
 * the register, the files on disk and the list. These may differ on purpose, since renaming and
 * deleting change the disk at once but show in the list only after the next LoadRegister. Refused
 * and failed calls must leave the register as it was.
 */
#include "navcore/RouteRegister.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;
using navcore::TRouteEntry;
using navcore::TRoutes;

namespace {

// Ten characters over the 40 that a listed name holds, so a cut shows.
const std::string k50 = "Cowes to Yarmouth by the Needles, back by Hurst 12";  // 50 characters
const std::string k40 = "Cowes to Yarmouth by the Needles, back b";            // its first 40

// The register path is a global, not a member of TRoutes, so SetUp points it into the temporary
// directory before a test writes or loads anything.
class RouteRegisterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        navcore::ResetGlobals();
        // The process id keeps test programs that run side by side apart; the counter does the
        // same for the tests within one process.
        static std::atomic<int> serial{0};
        dir_ = fs::temp_directory_path() /
               ("kv-routereg-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        // Process ids are reused, so a directory of this name may be left from a run that was
        // killed.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "ROUTES");
        navcore::RouteRegFileName = (dir_ / "KELROUTE.DIR").string();
        // The directory carries its own closing slash and the extension has no dot; file names
        // come out as number, dot, extension.
        routes.Dir = (dir_ / "ROUTES").string() + "/";
        routes.Ext = "RTE";
    }
    void TearDown() override {
        // The fault setting outlives the test object. Clearing it here as well covers a test that
        // ends early with the fault still set.
        platform::SetProfileWriteFault(std::nullopt);
        navcore::ResetGlobals();
        std::error_code ec;
        // With an error code, a failed removal is ignored instead of throwing out of the clean-up.
        fs::remove_all(dir_, ec);
    }
    void WriteRegister(const std::string& bytes) const {
        // Binary mode keeps CR LF and control bytes as given. The temporary stream closes at the
        // end of the statement, so the bytes are in the file before the next call reads it.
        std::ofstream(navcore::RouteRegFileName, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string ReadRegister() const {
        std::ifstream in(navcore::RouteRegFileName, std::ios::binary);
        // A missing register reads as an empty string here, the same as an empty one.
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void WriteRoute(const std::string& name) const {
        // The content does not matter; the tests look only at whether the file exists.
        std::ofstream(dir_ / "ROUTES" / name, std::ios::binary) << "x";
    }
    bool RouteExists(const std::string& name) const { return fs::exists(dir_ / "ROUTES" / name); }
    static std::string Value(const std::string& key) {
        return navcore::IniReadString(navcore::kRouteRegSection, key, "<none>",
                                      navcore::RouteRegFileName);
    }
    // The list as "file=name" lines.
    std::vector<std::string> Rows() const {
        std::vector<TRouteEntry> list;
        const int16_t n = routes.FillList(list);
        // FillList returns the row count as 16 bits, which must match what it put into the vector.
        EXPECT_EQ(n, static_cast<int16_t>(list.size()));
        std::vector<std::string> rows;
        for (const TRouteEntry& e : list)
            rows.push_back(e.FileName.str() + "=" + e.Name.str());
        return rows;
    }

    fs::path dir_;
    TRoutes routes;
    std::vector<std::string> taken_;
};

// --- Names ------------------------------------------------------------------------------------

TEST(RouteNames, PlainFileNamesOnly) {
    // The limit is 12 characters, eight plus dot plus three: ABCDEFGH.RTE just fits and one letter
    // more does not. Separators and colons are refused wherever they stand, while "..." passes
    // because only "." and ".." are directory names.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"31415.RTE", true},
        {"7.RTE", true},
        {"ABCDEFGH.RTE", true},
        {"ABCDEFGHI.RTE", false},
        {"", false},
        {".", false},
        {"..", false},
        {"..\\KELVANE.INI", false},
        {"../KELVANE.INI", false},
        {"A\\B.RTE", false},
        {"A/B.RTE", false},
        {"C:1.RTE", false},
        {"...", true},
        {"a.rte", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(navcore::IsRouteFileName(c.name), c.plain) << "'" << c.name << "'";
    // A NUL would cut the path at "15.R"; other control characters are no file names either.
    for (const std::string& name :
         {std::string("15.R\0TE", 7), std::string("15.RTE\0", 7), std::string("\0", 1),
          std::string("1\r.RTE"), std::string("1\n.RTE"), std::string("1\t.RTE"),
          std::string("1\x7F.RTE"), std::string("\x1B[2J")})
        EXPECT_FALSE(navcore::IsRouteFileName(name)) << navcore::ShownText(name);
}

TEST(RouteNames, EmptyAndBlankNamesAreNoNames) {
    const struct {
        // Tabs count as blank here, although TrimBlanks leaves them in place; a blank before or
        // after real text does no harm.
        const char* name;
        bool ok;
    } cases[] = {{"", false},     {" ", false}, {"   ", false}, {"\t", false},
                 {" \t ", false}, {"A", true},  {" A ", true},  {"Home to Cowes", true}};
    for (const auto& c : cases)
        EXPECT_EQ(navcore::IsRouteName(c.name), c.ok) << "'" << c.name << "'";
}

// --- Loading ----------------------------------------------------------------------------------

TEST_F(RouteRegisterTest, LoadListsPlainKeysInFileOrder) {
    WriteRoute("31415.RTE");  // only this one has its file; the others are listed all the same
    // The key in [Other] must be ignored. 5.RTE has an empty name and is left out without a
    // report, while the four keys that are no plain file names go to Skipped.
    WriteRegister(
        "[Other]\r\n99.RTE=Not a route\r\n"
        "[Register List]\r\n"
        "31415.RTE=Home\r\n"
        "7.RTE=Missing file\r\n"
        "5.RTE=\r\n"
        "12.RTE=" +
        k50 +
        "\r\n"
        "..\\KELVANE.INI=Settings\r\n"
        "../x.RTE=Up\r\n"
        "C:1.RTE=Drive\r\n"
        "ABCDEFGHI.RTE=Long\r\n"
        "ABCDEFGH.RTE=Twelve\r\n");
    routes.LoadRegister();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"31415.RTE=Home", "7.RTE=Missing file",
                                                "12.RTE=" + k40, "ABCDEFGH.RTE=Twelve"}));
    EXPECT_EQ(routes.Count(), 4);
    const std::string why = ": not a plain file name of at most 12 characters";
    EXPECT_EQ(routes.Skipped(), (std::vector<std::string>{"..\\KELVANE.INI" + why, "../x.RTE" + why,
                                                          "C:1.RTE" + why, "ABCDEFGHI.RTE" + why}));
}

// "15.R\0TE" must not be taken for 15.R: it is reported and never listed, so no command acts on
// it, and deleting it by its name deletes nothing.
TEST_F(RouteRegisterTest, KeysWithControlCharactersAreReportedAndNeverActedOn) {
    // The file 15.R exists so that a name cut at the NUL would find something to delete, and the
    // check below would notice.
    WriteRoute("15.R");
    WriteRoute("15.RTE");
    // The length is given because the constructor would otherwise stop at the NUL. The four lines
    // take 17 + 14 + 13 + 16 = 60 bytes.
    WriteRegister(
        std::string("[Register List]\r\n15.R\0TE=Junk\r\n1\x1BTE=Escape\r\n"
                    "15.RTE=Fifteen\r\n",
                    60));
    // If the NUL and the text behind it did not reach the file, the rest of the test would prove
    // nothing.
    ASSERT_EQ(ReadRegister().size(), 60u);
    routes.LoadRegister();
    EXPECT_EQ(Rows(), std::vector<std::string>{"15.RTE=Fifteen"});
    const std::string why =
        ": not a plain file name of at most 12 characters (it holds a control character)";
    // The report shows each control character as a blank, so "15.R\0TE" reads "15.R TE".
    EXPECT_EQ(routes.Skipped(), (std::vector<std::string>{"15.R TE" + why, "1 TE" + why}));

    const std::string before = ReadRegister();
    EXPECT_THROW(routes.DeleteRoute(std::string("15.R\0TE", 7)), base::EInOutError);
    EXPECT_THROW(routes.RenameRoute(std::string("15.R\0TE", 7), "x"), base::EInOutError);
    EXPECT_TRUE(RouteExists("15.R"));
    EXPECT_TRUE(RouteExists("15.RTE"));
    EXPECT_EQ(ReadRegister(), before);
}

TEST_F(RouteRegisterTest, LoadReplacesTheListAndAMissingRegisterGivesNone) {
    // One good and one refused key, so that both the list and Skipped have something to lose in
    // the second load.
    WriteRegister("[Register List]\r\n1.RTE=One\r\n..=Bad\r\n");
    routes.LoadRegister();
    ASSERT_EQ(routes.Count(), 1);
    ASSERT_EQ(routes.Skipped().size(), 1u);
    fs::remove(navcore::RouteRegFileName);
    // A register that does not exist is no error: the load ends with an empty list and no reports.
    routes.LoadRegister();
    EXPECT_EQ(routes.Count(), 0);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(routes.Skipped().empty());
    EXPECT_EQ(routes.FileOf("One"), "");
}

// --- Adding -----------------------------------------------------------------------------------

TEST_F(RouteRegisterTest, AddRouteRegistersTheNameCutTo40AtTheHead) {
    WriteRegister("[Register List]\r\n1.RTE=Old\r\n");
    routes.LoadRegister();
    const std::string fn = routes.AddRoute(k50);
    // One to five digits, no leading zero, the extension.
    ASSERT_GE(fn.size(), 5u);
    // The shortest name is "0.RTE" with five characters, the longest "59999.RTE" with nine.
    ASSERT_LE(fn.size(), 9u);
    EXPECT_EQ(fn.substr(fn.size() - 4), ".RTE");
    const std::string stem = fn.substr(0, fn.size() - 4);
    EXPECT_EQ(stem.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_TRUE(stem == "0" || stem[0] != '0');
    EXPECT_NE(fn, "1.RTE");
    // In memory the new route goes to the head of the list, ahead of those loaded earlier.
    EXPECT_EQ(Rows(), (std::vector<std::string>{fn + "=" + k40, "1.RTE=Old"}));
    // AddRoute cuts the name before it writes it, so the register holds 40 characters too;
    // RenameRoute writes the name whole.
    EXPECT_EQ(Value(fn), k40);
    EXPECT_FALSE(RouteExists(fn)) << "the route file is written by the save, not here";
    // Written last in the section: a new load has it last.
    routes.LoadRegister();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1.RTE=Old", fn + "=" + k40}));
}

TEST_F(RouteRegisterTest, AddRouteRefusesEmptyAndBlankNames) {
    WriteRegister("[Register List]\r\n1.RTE=Old\r\n");
    const std::string before = ReadRegister();
    routes.LoadRegister();
    for (const char* name : {"", "  ", "\t"}) {
        EXPECT_THROW(routes.AddRoute(name), base::Exception) << "'" << name << "'";
        EXPECT_EQ(routes.Count(), 1);
    }
    // The names are refused before anything is written, so the register is the same byte for byte.
    EXPECT_EQ(ReadRegister(), before);
}

TEST_F(RouteRegisterTest, AddRouteGivesEveryRouteItsOwnFile) {
    // Many routes in one clock tick, and a registered route whose file is missing: no two share a
    // file, none takes the registered name or an existing file.
    WriteRegister("[Register List]\r\n");
    routes.LoadRegister();
    std::set<std::string> files;
    // AddRoute creates no route file, so the directory stays empty and cannot show which names are
    // used; only the registered names keep the 300 apart.
    for (int i = 0; i < 300; ++i) {
        const std::string fn = routes.AddRoute("Route " + std::to_string(i));
        EXPECT_TRUE(files.insert(fn).second) << fn << " handed out twice";
    }
    EXPECT_EQ(routes.Count(), 300);
    // Counting again after a load shows that 300 separate keys reached the register, not just 300
    // rows in memory.
    routes.LoadRegister();
    EXPECT_EQ(routes.Count(), 300);
}

TEST_F(RouteRegisterTest, AddRouteSkipsRegisteredNamesAndFailsAfterTheLast) {
    // Every number is registered (by routes whose files are all missing) but 777 and 4242.
    std::string reg = "[Register List]\r\n";
    for (int n = 0; n < navcore::kRouteFileNumbers; ++n)
        if (n != 4242 && n != 777) reg += std::to_string(n) + ".RTE=R" + std::to_string(n) + "\r\n";
    WriteRegister(reg);
    routes.LoadRegister();
    // The list holds at most 32767 routes; the others are reported, but their names stay taken.
    ASSERT_EQ(routes.Count(), 32767);
    // 59998 keys are registered, so 27231 do not fit into the list. The numbers 0 to 32768 without
    // 777 and 4242 make exactly 32767 rows, which is why 32769.RTE is the first one reported.
    ASSERT_EQ(routes.Skipped().size(),
              static_cast<std::size_t>(navcore::kRouteFileNumbers - 2 - 32767));
    EXPECT_EQ(routes.Skipped().front(), "32769.RTE: more than 32767 routes in the register");
    const std::string a = routes.AddRoute("Last but one");
    const std::string b = routes.AddRoute("Last");
    // Which of the two free numbers comes first is not fixed, so they are compared as a set.
    EXPECT_EQ(std::set<std::string>({a, b}), (std::set<std::string>{"777.RTE", "4242.RTE"}));
    const std::string before = ReadRegister();
    try {
        routes.AddRoute("One too many");
        ADD_FAILURE() << "a name was handed out after the last";
    } catch (const base::EInOutError& e) {
        EXPECT_EQ(e.Message(), "No route file name is free in " + (dir_ / "ROUTES").string() +
                                   "/: the names 0.RTE to 59999.RTE are all taken.");
    }
    // The list was full before the two additions and is no longer now: each new route at the head
    // pushed another row out. The failed third call changed nothing.
    EXPECT_EQ(routes.Count(), 32767);
    EXPECT_EQ(routes.Entries().front().Name, "Last");
    EXPECT_EQ(routes.Entries()[1].Name, "Last but one");
    EXPECT_EQ(ReadRegister(), before);
}

TEST_F(RouteRegisterTest, UniqueFileNameSkipsExistingFilesInAnyCase) {
    std::vector<std::string> taken;
    // The taken names are in small letters while the extension asked for is RTE, so a match that
    // minds the case would hand out a taken number. 123 is blocked by the file on disk alone,
    // which leaves 4567.
    for (int n = 0; n < navcore::kRouteFileNumbers; ++n)
        if (n != 123 && n != 4567) taken.push_back(std::to_string(n) + ".rte");
    WriteRoute("123.rte");
    WriteRoute("0123.RTE");  // not the name of any number
    // The call reserves nothing, so the one free name comes back each time. Repeating it gives a
    // wrong choice several chances to show.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(navcore::UniqueFileName(routes.Dir, "RTE", taken), "4567.RTE");
    WriteRoute("4567.Rte");
    EXPECT_THROW(navcore::UniqueFileName(routes.Dir, "RTE", taken), base::EInOutError);
}

TEST_F(RouteRegisterTest, UniqueFileNameNeverNamesAFileOfTheDirectory) {
    // A directory that holds a third of the names: each draw is free and of one to five digits.
    for (int n = 0; n < navcore::kRouteFileNumbers; n += 3)
        taken_.push_back(std::to_string(n) + ".RTE");
    // Of the 60000 numbers, 20000 are taken by list and 1000 by files, so 39000 stay free and a
    // draw has both kinds to avoid.
    for (int n = 1; n < 3000; n += 3)
        WriteRoute(std::to_string(n) + ".RTE");
    const std::set<std::string> inUse(taken_.begin(), taken_.end());
    for (int i = 0; i < 200; ++i) {
        const std::string fn = navcore::UniqueFileName(routes.Dir, "RTE", taken_);
        ASSERT_EQ(inUse.count(fn), 0u) << fn;
        ASSERT_FALSE(RouteExists(fn)) << fn;
        const std::string stem = fn.substr(0, fn.size() - 4);
        ASSERT_TRUE(stem.size() >= 1 && stem.size() <= 5) << fn;
        ASSERT_LT(std::stoi(stem), navcore::kRouteFileNumbers);
        ASSERT_EQ(std::stoi(stem) % 3 == 0, false) << fn;
    }
}

// The message gives the reason, as a route file's does.
TEST_F(RouteRegisterTest, AFailedRegisterWriteAddsNothing) {
    WriteRegister("[Register List]\r\n1.RTE=Old\r\n");
    routes.LoadRegister();
    const std::string before = ReadRegister();
    // Writes to the register now fail at their rename step until the fault is cleared.
    platform::SetProfileWriteFault(platform::ProfileWriteStep::Rename);
    const std::string said = "The route register " + navcore::RouteRegFileName +
                             " could not be written (Input/output error).";
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"add", [&] { routes.AddRoute("New"); }},
        {"rename", [&] { routes.RenameRoute("1.RTE", "Renamed"); }},
        {"delete", [&] { routes.DeleteRoute("1.RTE"); }},
    };
    for (const auto& c : cases) {
        // The message ends with the text for an error number, so a value left over from an earlier
        // call must not pass for the reason.
        errno = 0;
        try {
            c.call();
            ADD_FAILURE() << c.what << ": the failed write was taken for a success";
        } catch (const base::EInOutError& e) {
            EXPECT_EQ(e.Message(), said) << c.what;
        }
    }
    platform::SetProfileWriteFault(std::nullopt);
    // The list must not show "New" either: a route counts as added only once the register has been
    // written.
    EXPECT_EQ(Rows(), std::vector<std::string>{"1.RTE=Old"});
    EXPECT_EQ(ReadRegister(), before);
}

// --- Finding ----------------------------------------------------------------------------------

TEST_F(RouteRegisterTest, FileOfComparesExactlyAndTakesTheFirst) {
    EXPECT_EQ(routes.FileOf("Home"), "") << "empty list";
    WriteRegister("[Register List]\r\n1.RTE=Home\r\n2.RTE=Away\r\n3.RTE=Home\r\n");
    routes.LoadRegister();
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"Home", "1.RTE"}, {"Away", "2.RTE"}, {"home", ""},
                 {"HOME", ""},      {"Home ", ""},     {"", ""}};
    // Case and trailing blanks count, so "home" and "Home " find nothing. Of the two routes named
    // Home the one earlier in the list wins.
    for (const auto& c : cases)
        EXPECT_EQ(routes.FileOf(c.name), c.file) << "'" << c.name << "'";
    // After AddRoute the newest of a name comes first.
    const std::string fn = routes.AddRoute("Home");
    // The new route stands at the head, so the same search that gave 1.RTE before now stops at the
    // new file.
    EXPECT_EQ(routes.FileOf("Home"), fn);
    // The rows keep each route's file, so two routes of one name stay apart.
    std::vector<TRouteEntry> rows;
    ASSERT_EQ(routes.FillList(rows), 4);
    EXPECT_EQ(rows[0].FileName, fn);
    EXPECT_EQ(rows[1].FileName, "1.RTE");
    EXPECT_EQ(rows[3].FileName, "3.RTE");
    EXPECT_EQ(rows[3].Name, "Home");
}

// --- Deleting and renaming ----------------------------------------------------------------------

TEST_F(RouteRegisterTest, DeletedRouteStaysListedUntilTheNextLoad) {
    WriteRoute("1.RTE");
    WriteRoute("2.RTE");
    WriteRegister("[Register List]\r\n1.RTE=One\r\n2.RTE=Two\r\n3.RTE=No file\r\n");
    routes.LoadRegister();
    // The file and its key go at once, but the row stays, so that the list does not shift until it
    // is loaded again.
    routes.DeleteRoute("1.RTE");
    routes.DeleteRoute("3.RTE");  // a missing file: only the key goes
    EXPECT_FALSE(RouteExists("1.RTE"));
    EXPECT_TRUE(RouteExists("2.RTE"));
    EXPECT_EQ(Value("1.RTE"), "<none>");
    EXPECT_EQ(Value("3.RTE"), "<none>");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1.RTE=One", "2.RTE=Two", "3.RTE=No file"}));
    routes.LoadRegister();
    EXPECT_EQ(Rows(), std::vector<std::string>{"2.RTE=Two"});
    // A key that is not there changes nothing.
    const std::string before = ReadRegister();
    // An unknown but plain name is no error, unlike a name that fails the check for plain file
    // names.
    routes.DeleteRoute("9.RTE");
    EXPECT_EQ(ReadRegister(), before);
}

TEST_F(RouteRegisterTest, DeleteTouchesOnlyPlainNamesInTheRouteDirectory) {
    // A file one level above ROUTES, just where "../KELVANE.INI" leads from the route directory.
    std::ofstream(dir_ / "KELVANE.INI", std::ios::binary) << "[Program Setup]\r\n";
    // Both names are real keys of the register, so the refusal must come from the form of the name
    // and not from a missing key. The list is not loaded, as DeleteRoute and RenameRoute work from
    // the file name they are given.
    WriteRegister("[Register List]\r\n..\\KELVANE.INI=Settings\r\n../KELVANE.INI=Settings\r\n");
    const std::string before = ReadRegister();
    for (const char* fn : {"..\\KELVANE.INI", "../KELVANE.INI", "..", "", "A:B"})
        EXPECT_THROW(routes.DeleteRoute(fn), base::EInOutError) << fn;
    EXPECT_TRUE(fs::exists(dir_ / "KELVANE.INI"));
    // The names "" and ".." would lead to the route directory itself and to its parent.
    EXPECT_TRUE(fs::exists(dir_ / "ROUTES"));
    EXPECT_EQ(ReadRegister(), before);
    EXPECT_THROW(routes.RenameRoute("..\\KELVANE.INI", "x"), base::EInOutError);
    EXPECT_EQ(ReadRegister(), before);
}

TEST_F(RouteRegisterTest, RenameWritesTheNameWholeAndLeavesTheList) {
    WriteRegister("[Register List]\r\n1.RTE=One\r\n2.RTE=Two\r\n");
    routes.LoadRegister();
    routes.RenameRoute("2.RTE", k50);
    // All 50 characters are in the register. The cut to 40 happens on loading, which the second
    // list below shows.
    EXPECT_EQ(Value("2.RTE"), k50);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1.RTE=One", "2.RTE=Two"}));
    routes.LoadRegister();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1.RTE=One", "2.RTE=" + k40}));
    // An empty or blank name would drop the route from the list for good: refused.
    for (const char* name : {"", " ", "\t\t"})
        EXPECT_THROW(routes.RenameRoute("1.RTE", name), base::Exception) << "'" << name << "'";
    // The refused names left the old value in place.
    EXPECT_EQ(Value("1.RTE"), "One");
}

}  // namespace
