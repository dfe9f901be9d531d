// Batch writes of the private-profile functions: every key of a batch in one atomic replacement,
// placed exactly as single writes place them.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/Profile.h"

namespace {

namespace fs = std::filesystem;
using platform::ProfileEntry;
using platform::WritePrivateProfileString;
using platform::WritePrivateProfileStrings;

// Gives each test its own directory, with TEST.INI as the usual target. Files are prepared and
// inspected with plain streams, so the checks do not depend on the profile functions under test.
class ProfileBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-batch-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        file_ = (dir_ / "TEST.INI").string();
        // The parsed copy outlives a single test, so each one starts without what an earlier test
        // left there.
        platform::FlushPrivateProfileCache();
    }
    void TearDown() override {
        // Runs even after a failed ASSERT has left the test early, so an injected fault cannot
        // leak into the next test.
        platform::SetProfileWriteFault(std::nullopt);
        fs::remove_all(dir_);
    }
    void Put(const std::string& bytes, const std::string& name = "TEST.INI") const {
        std::ofstream((dir_ / name).string(), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Bytes(const std::string& name = "TEST.INI") const {
        std::ifstream in((dir_ / name).string(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> DirEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename());
        return names;
    }
    fs::path dir_;
    std::string file_;
};

// Mixes sections on purpose, so keys must return to a section already passed. From an empty file
// the result is [Setup] with Com Port=3, Unit Id=GP and NEW KEY=x y, then [State] with Show
// Rings=0, then [Fresh] with a=1 and b=2. "setup" finds the existing "Setup", and the last entry
// replaces the first one's value in place.
const std::vector<ProfileEntry> kBatch = {
    {"Setup", "Com Port", "2"},  {"State", "Show Rings", "0"}, {"Setup", "Unit Id", "GP"},
    {"setup", "NEW KEY", "x y"}, {"Fresh", "a", "1"},          {"Fresh", "b", "2"},
    {"Setup", "Com Port", "3"},  // a key given twice takes the later value
};

TEST_F(ProfileBatchTest, PlacesEveryKeyAsSingleWritesInOrderDo) {
    const std::vector<std::string> starts = {
        "",
        "[Setup]\r\nCom Port=1\r\n; note\r\nUnit Id = AB  \r\n\r\n[State]\r\nShow Rings=1\r\n",
        "[State]\nShow Rings=1\n[Setup]\nCom Port=0",   // LF ends, no line end at the end
        "[Setup]\rCom Port=1\r[Setup]\rUnit Id=ZZ\r",   // lone CR, a repeated section
        "[Setup]\r\nCom Port=9\r\nCom Port=8\r\n\r\n",  // duplicate keys, a trailing blank line
        "; only a comment",
    };
    for (std::size_t n = 0; n < starts.size(); ++n) {
        SCOPED_TRACE(n);
        Put(starts[n], "ONE.INI");
        Put(starts[n]);
        platform::FlushPrivateProfileCache();
        // The reference result: ONE.INI gets the entries through one call each, in the same order
        // as the batch holds them.
        for (const ProfileEntry& e : kBatch)
            ASSERT_TRUE(
                WritePrivateProfileString(e.Section, e.Key, e.Value, (dir_ / "ONE.INI").string()));
        ASSERT_TRUE(WritePrivateProfileStrings(file_, kBatch));
        EXPECT_EQ(Bytes(), Bytes("ONE.INI"));
        // Drops the parsed copy, so the two reads below show what reached the disk and not what
        // was remembered.
        platform::FlushPrivateProfileCache();
        EXPECT_EQ(platform::GetPrivateProfileString("Setup", "Com Port", "", file_), "3");
        EXPECT_EQ(platform::GetPrivateProfileString("Fresh", "b", "", file_), "2");
    }
    // From an empty file, by hand.
    Put("");
    ASSERT_TRUE(
        WritePrivateProfileStrings(file_, {{"S", "k", "1"}, {"T", "j", "2"}, {"S", "m", "3"}}));
    // The third entry goes back into S, behind k and ahead of the blank line that separates T.
    EXPECT_EQ(Bytes(), "[S]\r\nk=1\r\nm=3\r\n\r\n[T]\r\nj=2\r\n");
}

TEST_F(ProfileBatchTest, OneBadEntryOrAFailingStepWritesNothing) {
    const std::string original = "[Setup]\r\nCom Port=1\r\n";
    // Each batch begins with a valid entry that would change Com Port to 2, so an implementation
    // that wrote entries until the first bad one would be caught by the byte comparison.
    const std::vector<std::vector<ProfileEntry>> bad = {
        {{"Setup", "Com Port", "2"}, {"Setup", "k", "line\r\nend"}},
        {{"Setup", "Com Port", "2"}, {"Se]t", "k", "v"}},
        {{"Setup", "Com Port", "2"}, {"Setup", "", "v"}},
        {{"Setup", "Com Port", "2"}, {"Setup", "a=b", "v"}},
        {{"Setup", "Com Port", "2"}, {"Setup", "[k", "v"}},
    };
    for (std::size_t n = 0; n < bad.size(); ++n) {
        Put(original);
        EXPECT_FALSE(WritePrivateProfileStrings(file_, bad[n])) << n;
        EXPECT_EQ(Bytes(), original) << n;
    }
    for (auto step : {platform::ProfileWriteStep::Create, platform::ProfileWriteStep::Write,
                      platform::ProfileWriteStep::Sync, platform::ProfileWriteStep::Close,
                      platform::ProfileWriteStep::Rename}) {
        Put(original);
        platform::SetProfileWriteFault(step);
        EXPECT_FALSE(WritePrivateProfileStrings(file_, kBatch)) << static_cast<int>(step);
        platform::SetProfileWriteFault(std::nullopt);
        EXPECT_EQ(Bytes(), original) << static_cast<int>(step);
        // The parsed copy must not keep values of a batch that failed, so the old value is read
        // without a flush.
        EXPECT_EQ(platform::GetPrivateProfileString("Setup", "Com Port", "", file_), "1");
        EXPECT_EQ(DirEntries(), std::vector<std::string>{"TEST.INI"});
    }
    // The directory does not exist.
    EXPECT_FALSE(WritePrivateProfileStrings((dir_ / "none" / "X.INI").string(), kBatch));
}

TEST_F(ProfileBatchTest, ReplacesTheFileOnceAndNotAtAllWhenNothingChanges) {
    Put("[Setup]\r\nCom Port=1\r\n");
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The watch starts after Put, so preparing the file is not counted. The directory is watched
    // because a replacement shows up there as a rename onto the name.
    ASSERT_GE(inotify_add_watch(fd, dir_.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    // Drains the queue and returns the number of renames into the directory. The descriptor does
    // not block, so read returns -1 once nothing is left and the loop ends; the next call
    // therefore counts only newer events.
    auto events = [fd] {
        int count = 0;
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->mask & IN_MOVED_TO) ++count;
                // Records vary in length: each header is followed by e->len bytes of name, which
                // must be skipped to reach the next one.
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return count;
    };
    ASSERT_TRUE(WritePrivateProfileStrings(file_, kBatch));
    EXPECT_EQ(events(), 1);
    // Com Port goes from 3 to 2 and back to 3 within the batch, so the final bytes equal the old
    // ones and no replacement may follow.
    ASSERT_TRUE(WritePrivateProfileStrings(file_, kBatch));  // the same values again
    EXPECT_EQ(events(), 0);
    ::close(fd);
}

}  // namespace
