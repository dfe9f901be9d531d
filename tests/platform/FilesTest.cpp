#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kv-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::create_directories(dir_ / "DATA" / "CHARTS");
        Touch("DATA/CHARTS/HARBOUR.BMP");
        Touch("DATA/KELVANE.INI");
        // These two names differ only in case, so the tree needs a case-sensitive file system;
        // elsewhere the second Touch would reopen the first file.
        Touch("DATA/both.txt");
        Touch("DATA/BOTH.TXT");
        Touch("DATA/\xC4RM.BMP");
        if (const char* home = std::getenv("KELVANE_HOME")) savedHome_ = home;
    }
    void TearDown() override {
        if (savedHome_)
            ::setenv("KELVANE_HOME", savedHome_->c_str(), 1);
        else
            ::unsetenv("KELVANE_HOME");
        fs::remove_all(dir_);
    }
    void Touch(const std::string& rel) const { std::ofstream(dir_ / rel) << "x"; }
    std::string D() const { return dir_.string(); }

    fs::path dir_;
    // Stays empty when the variable was not set before the test; TearDown then unsets it instead
    // of leaving a value behind.
    std::optional<std::string> savedHome_;
};

TEST_F(FilesTest, ResolvesBackslashesAndCaseComponentByComponent) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        // Exact names are taken as they stand.
        {D() + "/DATA/CHARTS/HARBOUR.BMP", D() + "/DATA/CHARTS/HARBOUR.BMP"},
        {D() + "\\DATA\\CHARTS\\HARBOUR.BMP", D() + "/DATA/CHARTS/HARBOUR.BMP"},
        // Old names found regardless of case, in every component.
        {D() + "\\data\\charts\\harbour.bmp", D() + "/DATA/CHARTS/HARBOUR.BMP"},
        {D() + "/Data/kelvane.ini", D() + "/DATA/KELVANE.INI"},
        // "." and ".." stay, the directory behind the "." is still looked up.
        {D() + "/data/.\\charts\\Harbour.Bmp", D() + "/DATA/./CHARTS/HARBOUR.BMP"},
        {D() + "/data/charts/../kelvane.INI", D() + "/DATA/CHARTS/../KELVANE.INI"},
        // A trailing separator stays.
        {D() + "\\data\\charts\\", D() + "/DATA/CHARTS/"},
        // A new file in an existing directory is created there under its own name.
        {D() + "\\data\\charts\\NEW.BMP", D() + "/DATA/CHARTS/NEW.BMP"},
        // Below a missing directory nothing is looked up.
        {D() + "\\data\\none\\charts\\x", D() + "/DATA/none/charts/x"},
        // An exact name wins over other cases; else the first in byte order.
        {D() + "/data/both.txt", D() + "/DATA/both.txt"},
        {D() + "/data/Both.txt", D() + "/DATA/BOTH.TXT"},
        // Only ASCII letters fold: 0xE4 is not 0xC4.
        {D() + "/data/\xE4rm.bmp", D() + "/DATA/\xE4rm.bmp"},
        {D() + "/data/\xC4rm.bmp", D() + "/DATA/\xC4RM.BMP"},
        {"", ""},
    };
    // For Both.txt neither stored name matches exactly; 'B' is 0x42 and 'b' is 0x62, so BOTH.TXT
    // comes first and is taken.
    for (const Case& c : cases)
        EXPECT_EQ(platform::ResolvePath(c.in), c.want) << c.in;
}

TEST_F(FilesTest, ResolvesRelativePathsFromTheCurrentDirectory) {
    // The current directory belongs to the whole process, so it is put back before the results are
    // compared and before TearDown removes the tree.
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    const std::string got = platform::ResolvePath(".\\data\\charts\\harbour.bmp");
    const std::string bare = platform::ResolvePath("data\\KELVANE.ini");
    fs::current_path(old);
    EXPECT_EQ(got, "./DATA/CHARTS/HARBOUR.BMP");
    EXPECT_EQ(bare, "DATA/KELVANE.INI");
}

TEST_F(FilesTest, ProgramDirComesFromKelvaneHomeOrTheExecutable) {
    ::setenv("KELVANE_HOME", "/some/where", 1);
    EXPECT_EQ(platform::ProgramDir(), "/some/where/");
    ::setenv("KELVANE_HOME", "/some/where/", 1);
    EXPECT_EQ(platform::ProgramDir(), "/some/where/");

    const std::string exeDir = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    ::setenv("KELVANE_HOME", "", 1);
    // An empty variable counts like an unset one: both fall back to the directory of the running
    // test binary.
    EXPECT_EQ(platform::ProgramDir(), exeDir);
    ::unsetenv("KELVANE_HOME");
    EXPECT_EQ(platform::ProgramDir(), exeDir);
}

// A relative KELVANE_HOME is taken from the working directory and made whole: the paths built
// on it name the same files wherever the process works later.
TEST_F(FilesTest, ARelativeKelvaneHomeIsMadeAbsolute) {
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    const std::string here = fs::current_path().string();
    ::setenv("KELVANE_HOME", "data", 1);
    const std::string plain = platform::ProgramDir();
    ::setenv("KELVANE_HOME", "data/charts/", 1);
    const std::string deeper = platform::ProgramDir();
    fs::current_path(old);
    EXPECT_EQ(plain, here + "/data/");
    EXPECT_EQ(deeper, here + "/data/charts/");
}

TEST_F(FilesTest, ExistenceAndDeletionGoThroughTheLookup) {
    EXPECT_TRUE(platform::FileExists(D() + "\\data\\charts\\harbour.bmp"));
    EXPECT_FALSE(platform::FileExists(D() + "\\data\\charts\\other.bmp"));
    EXPECT_FALSE(platform::FileExists(D() + "\\data\\charts"));  // a directory is no file
    EXPECT_FALSE(platform::FileExists(""));
    // A FIFO or a device is no file to open: opening a FIFO would block.
    ASSERT_EQ(::mkfifo((dir_ / "DATA" / "PIPE.RTE").c_str(), 0600), 0);
    EXPECT_FALSE(platform::FileExists(D() + "/data/pipe.rte"));
    EXPECT_FALSE(platform::FileExists("/dev/null"));

    EXPECT_TRUE(platform::DeleteFile(D() + "\\Data\\Charts\\Harbour.bmp"));
    EXPECT_FALSE(fs::exists(dir_ / "DATA" / "CHARTS" / "HARBOUR.BMP"));
    EXPECT_FALSE(platform::DeleteFile(D() + "\\data\\charts\\harbour.bmp"));
    EXPECT_FALSE(platform::DeleteFile(""));
}

TEST(SameTextAscii, FoldsAsciiLettersOnly) {
    EXPECT_TRUE(platform::SameTextAscii("Program Setup", "PROGRAM SETUP"));
    EXPECT_TRUE(platform::SameTextAscii("", ""));
    EXPECT_FALSE(platform::SameTextAscii("abc", "abcd"));
    EXPECT_FALSE(platform::SameTextAscii("\xC4", "\xE4"));
    EXPECT_FALSE(platform::SameTextAscii("[", "{"));  // 0x5B and 0x7B differ by 32 too
    // 0x40 and 0x60 lie just below 'A' and 'a', so this pair catches a letter range that starts
    // one too low.
    EXPECT_FALSE(platform::SameTextAscii("@", "`"));
}

}  // namespace
