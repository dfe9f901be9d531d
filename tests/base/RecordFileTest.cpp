/*
 * Exercises fixed-length record files and whole-file replacement against a real directory under
 * /tmp. One fixture gives each test a fresh directory, and the tests compare what the record
 * object reports with the raw bytes, which plain streams read and write behind its back. A second
 * fixture builds on the first: it adds a directory listing and clears the injected replacement
 * fault before the directory goes. Records are five bytes long throughout, so a byte list splits
 * into groups of five and a shorter last group is a torn tail.
 */
#include "base/RecordFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Unblocked.h"

namespace fs = std::filesystem;

namespace base {
namespace {

using Rec = std::array<uint8_t, 5>;

// Five consecutive values from v, so Filled(10) is 10 to 14; a shifted or mixed-up record shows in
// the comparison.
Rec Filled(uint8_t v) {
    return {v, uint8_t(v + 1), uint8_t(v + 2), uint8_t(v + 3), uint8_t(v + 4)};
}

class RecordFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-records-XXXXXX";
        // mkdtemp writes the final name over the X characters, so tmpl must be a writable array
        // and is copied only afterwards.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/DATA.REC";
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure instead of throwing, so a failed
        // clean-up does not fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::vector<uint8_t> Bytes() const {
        std::ifstream in(path_, std::ios::binary);
        // istreambuf_iterator takes every byte as it is. Formatted reading would skip whitespace,
        // and Filled(10) holds such bytes (10 to 13).
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream closes on return, so the bytes are written out before a test opens the file.
    void WriteRaw(const std::vector<uint8_t>& b) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::string dir_, path_;
};

TEST_F(RecordFileTest, CreateAppendReadAndWriteInPlace) {
    TRecordFile f(5);
    f.Create(path_);
    EXPECT_EQ(f.RecordCount(), 0);
    f.Append(Filled(10).data());
    f.Append(Filled(20).data());
    f.Write(2, Filled(30).data());  // n = count appends too
    f.Write(1, Filled(40).data());  // in place
    f.Flush();
    EXPECT_EQ(f.RecordCount(), 3);
    Rec r{};
    f.Read(1, r.data());
    EXPECT_EQ(r, Filled(40));
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    // Record 0 is untouched, record 1 was overwritten in place, and record 2 came from the write
    // at n = 2, when the count was 2.
    const std::vector<uint8_t> want = {10, 11, 12, 13, 14, 40, 41, 42, 43, 44, 30, 31, 32, 33, 34};
    EXPECT_EQ(Bytes(), want);
}

TEST_F(RecordFileTest, CreateEmptiesAnExistingFile) {
    WriteRaw({1, 2, 3, 4, 5, 6, 7});
    TRecordFile f(5);
    f.Create(path_);
    EXPECT_EQ(f.RecordCount(), 0);
    f.Close();
    EXPECT_TRUE(Bytes().empty());
}

TEST_F(RecordFileTest, ATornTailIsNotCountedAndTheNextAppendOverwritesIt) {
    // 13 bytes are two records of five and three bytes over; the valid indexes are 0 and 1.
    WriteRaw({1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 9, 9, 9});
    TRecordFile f(5);
    f.Open(path_);
    EXPECT_EQ(f.RecordCount(), 2);
    Rec r{};
    EXPECT_THROW(f.Read(2, r.data()), EInOutError);
    // The new record goes to offset 2 * 5 = 10, not to the end at 13, so the three 9s vanish and
    // the file ends at 15 bytes.
    f.Append(Filled(50).data());
    f.Close();
    const std::vector<uint8_t> want = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 50, 51, 52, 53, 54};
    EXPECT_EQ(Bytes(), want);
}

TEST_F(RecordFileTest, TruncateCutsWholeRecordsAndTheTornTail) {
    WriteRaw({1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 9, 9});
    TRecordFile f(5);
    f.Open(path_);
    // Keeps 1 * 5 = 5 of the 12 bytes.
    f.Truncate(1);
    EXPECT_EQ(f.RecordCount(), 1);
    // Truncate only shortens: a count above the present one is refused.
    EXPECT_THROW(f.Truncate(2), EInOutError);
    f.Close();
    EXPECT_EQ(Bytes(), (std::vector<uint8_t>{1, 1, 1, 1, 1}));
}

TEST_F(RecordFileTest, ReadOnlyRefusesWrites) {
    WriteRaw({1, 1, 1, 1, 1});
    TRecordFile f(5);
    f.Open(path_, true);
    EXPECT_TRUE(f.ReadOnly());
    EXPECT_THROW(f.Append(Filled(0).data()), EInOutError);
    EXPECT_THROW(f.Truncate(0), EInOutError);
    // The refused calls left the count as it was.
    EXPECT_EQ(f.RecordCount(), 1);
}

TEST_F(RecordFileTest, RefusalsNameTheFileAndTheReason) {
    TRecordFile f(5);
    Rec r{};
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // The directory case asks for read-only access because POSIX open() itself accepts a directory
    // that way, so the refusal needs a check of its own.
    const std::vector<Case> cases = {
        {"missing file", [&] { f.Open(dir_ + "/NONE.REC"); }},
        {"directory", [&] { f.Open(dir_, true); }},
        {"create below a missing directory", [&] { f.Create(dir_ + "/NO/NEW.REC"); }},
        {"read with no file open", [&] { f.Read(0, r.data()); }},
    };
    // All cases share one object, so each failed call must leave it closed; the last case, reading
    // with no file open, relies on that.
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInOutError& e) {
            // The reason stands in parentheses in the message.
            EXPECT_NE(e.Message().find('('), std::string::npos) << c.what << ": " << e.Message();
            EXPECT_NE(f.ErrorCode(), 0) << c.what;
        }
        EXPECT_FALSE(f.IsOpen()) << c.what;
    }
    try {
        f.Open(dir_ + "/NONE.REC");
    } catch (const EInOutError& e) {
        EXPECT_NE(e.Message().find(dir_ + "/NONE.REC"), std::string::npos) << e.Message();
    }
}

// A FIFO would block open() until a writer came; it is refused at once as a missing file is.
TEST_F(RecordFileTest, AFifoIsRefusedWithoutBlockingAsAMissingFileIs) {
    const std::string fifo = dir_ + "/PIPE.REC";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TRecordFile f(5);
    // Turns either outcome into text, so that an open that wrongly succeeds fails the comparison.
    const auto messageOf = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const EInOutError& e) {
            return e.Message();
        }
        // Spelt as std::string because both returns of the lambda must deduce the same type.
        return std::string("no error");
    };
    // The name lacks the final C, so no such file exists.
    const std::string missing = messageOf([&] { f.Open(dir_ + "/PIPE.RE"); });
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* verb;
    };
    const std::vector<Case> cases = {
        {"read-only", [&] { f.Open(fifo, true); }, "Cannot open file "},
        {"read-write", [&] { f.Open(fifo, false); }, "Cannot open file "},
        {"create", [&] { f.Create(fifo); }, "Cannot create file "},
    };
    // The part from the bracket on is taken from the real missing-file message; the FIFO's message
    // must be the verb, its own path and this same reason.
    const std::string reason = missing.substr(missing.find(" ("));
    for (const Case& c : cases) {
        EXPECT_EQ(kvtest::CheckUnblocked([&] {
                      // ENOENT is expected although the FIFO exists. Message, code and closed
                      // state are judged together inside the guarded call.
                      return messageOf(c.call) == c.verb + fifo + reason &&
                             f.ErrorCode() == ENOENT && !f.IsOpen();
                  }),
                  "")
            << c.what;
    }
    // Create ran last on this path, so this also shows that it neither removed nor replaced the
    // FIFO.
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left as it was
}

TEST_F(RecordFileTest, WritesBeyondTheEndAreRefused) {
    TRecordFile f(5);
    f.Create(path_);
    // The file is empty, so only n = 0 would append; n = 1 would leave a gap.
    EXPECT_THROW(f.Write(1, Filled(0).data()), EInOutError);
    EXPECT_THROW(f.Write(-1, Filled(0).data()), EInOutError);
    EXPECT_EQ(f.RecordCount(), 0);
}

}  // namespace
}  // namespace base

namespace base {
namespace {

TEST_F(RecordFileTest, ReadRangeReadsWholeRecordsAndRefusesBeyondTheEnd) {
    WriteRaw({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});  // two records and a torn tail
    TRecordFile f(5);
    f.Open(path_, true);
    std::vector<uint8_t> out(10, 0);
    f.ReadRange(0, 2, out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    f.ReadRange(1, 1, out.data());
    // Record 1 starts at offset 5, which holds the value 6.
    EXPECT_EQ(out[0], 6);
    f.ReadRange(2, 0, out.data());  // nothing, at the end
    EXPECT_THROW(f.ReadRange(1, 2, out.data()), EInOutError) << "the torn tail is no record";
    // The start alone is at fault: -1 + 1 = 0 lies within the file, so a check of the end would
    // not catch it.
    EXPECT_THROW(f.ReadRange(-1, 1, out.data()), EInOutError);
}

class ReplaceFileTest : public RecordFileTest {
  protected:
    void TearDown() override {
        // The fault is set through a free function, not kept in the fixture, so it is cleared here
        // even when a test stops early; otherwise it could reach the next one.
        SetReplaceFault(std::nullopt);
        RecordFileTest::TearDown();
    }
    // The names in the directory (a temporary file left behind would show here).
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            out.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ReplaceFileTest, ReplacesTheWholeFileAndKeepsItsPermissions) {
    // The old content is longer than the new, so any of it left behind would show.
    WriteRaw({9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    // 0640 differs from the 0600 that mkstemp gives a new file, so the mode must be carried over
    // from the old file.
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    const std::vector<uint8_t> data{1, 2, 3};
    ReplaceFileContents(path_, data.data(), data.size());
    EXPECT_EQ(Bytes(), data);
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(), std::vector<std::string>{"DATA.REC"});

    // A new file; and an empty one.
    const std::string other = dir_ + "/NEW.REC";
    ReplaceFileContents(other, data.data(), data.size());
    EXPECT_EQ(fs::file_size(other), 3u);
    // A null pointer is accepted with size 0 and empties the file.
    ReplaceFileContents(path_, nullptr, 0);
    EXPECT_TRUE(Bytes().empty());
}

TEST_F(ReplaceFileTest, AFailureAtAnyStepLeavesTheOldFileAndNoTemporary) {
    const std::vector<uint8_t> old{7, 7, 7, 7, 7};
    const std::vector<uint8_t> data(1000, 1);
    // One row for each step with a system error; the texts are those of the C library for these
    // codes.
    const struct {
        TReplaceStep step;
        int err;
        const char* reason;
    } cases[] = {{TReplaceStep::Create, EROFS, "Read-only file system"},
                 {TReplaceStep::Write, ENOSPC, "No space left on device"},
                 {TReplaceStep::Sync, EIO, "Input/output error"},
                 {TReplaceStep::Close, ENOSPC, "No space left on device"},
                 {TReplaceStep::Rename, EACCES, "Permission denied"}};
    for (const auto& c : cases) {
        // Written again each round, so that no case depends on what the one before left.
        WriteRaw(old);
        SetReplaceFault(c.step, c.err);
        try {
            ReplaceFileContents(path_, data.data(), data.size());
            ADD_FAILURE() << "no failure at step " << static_cast<int>(c.step);
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot write file " + path_ + " (" + c.reason + ")");
        }
        EXPECT_EQ(Bytes(), old) << "step " << static_cast<int>(c.step);
        EXPECT_EQ(Names(), std::vector<std::string>{"DATA.REC"});
    }
}

// A replacement killed half-way leaves its temporary file; only those of the names asked for go.
TEST_F(ReplaceFileTest, LeftoversOfCutReplacementsAreRemoved) {
    const std::string dir = dir_ + "/";
    const auto touch = [&](const std::string& name) { std::ofstream(dir + name) << "x"; };
    // The accepted form is a dot, the file's name, a dot and exactly six letters or digits.
    const std::vector<std::string> gone = {".KELVANE.INI.AbC123", ".KELVANE.INI.zzzzzz",
                                           ".31415.RTE.a1B2c3",
                                           "." + std::string(100, 'L') + ".Q9q9Q9"};
    // Each name misses the form somewhere: five or seven characters at the end, a hyphen among
    // them, an underscore for the second dot, no leading dot, a name not asked for, or an empty
    // one.
    const std::vector<std::string> kept = {
        "KELVANE.INI",          ".KELVANE.INI",        ".KELVANE.INI.AbC12",
        ".KELVANE.INI.AbC1234", ".KELVANE.INI.AbC12-", ".KELVANE.INI_AbC123",
        "KELVANE.INI.AbC123",   ".OTHER.TXT.AbC123",   "..AbC123",
        ".kelvane.ini.AbC123x"};
    for (const std::string& n : gone)
        touch(n);
    for (const std::string& n : kept)
        touch(n);
    fs::create_directory(dir + ".31415.RTE.DDDDDD");  // not a regular file
    ASSERT_EQ(::mkfifo((dir + ".31415.RTE.FFFFFF").c_str(), 0600), 0);
    // The link leads to a regular file, so the type of the entry itself must be looked at, not
    // that of its target.
    fs::create_symlink(dir + "KELVANE.INI", dir + ".KELVANE.INI.LLLLLL");
    // The predicate is matched against the bare name, without the leading dot and the ending.
    const auto ours = [](std::string_view name) {
        return name == "KELVANE.INI" || name == "31415.RTE" || name == std::string(100, 'L');
    };
    EXPECT_EQ(RemoveReplaceLeftovers(dir_, ours), static_cast<int>(gone.size()));
    for (const std::string& n : gone)
        EXPECT_FALSE(fs::exists(dir + n)) << n;
    for (const std::string& n : kept)
        EXPECT_TRUE(fs::exists(dir + n)) << n;
    EXPECT_TRUE(fs::is_directory(dir + ".31415.RTE.DDDDDD"));
    EXPECT_TRUE(fs::is_fifo(dir + ".31415.RTE.FFFFFF"));
    EXPECT_TRUE(fs::is_symlink(dir + ".KELVANE.INI.LLLLLL"));
    // A missing directory counts as nothing removed and raises no error.
    EXPECT_EQ(RemoveReplaceLeftovers(dir_ + "/NONE", ours), 0);
}

// No fault is injected here: the errors come from the file system itself.
TEST_F(ReplaceFileTest, RealFailuresAreRaised) {
    const std::vector<uint8_t> data{1, 2, 3};
    // A directory that does not exist (no permission check stops root here).
    EXPECT_THROW(ReplaceFileContents(dir_ + "/missing/X.REC", data.data(), data.size()),
                 EInOutError);
    // A directory in the file's place is not replaced.
    fs::create_directory(dir_ + "/D.REC");
    EXPECT_THROW(ReplaceFileContents(dir_ + "/D.REC", data.data(), data.size()), EInOutError);
    EXPECT_TRUE(fs::is_directory(dir_ + "/D.REC"));
}

}  // namespace
}  // namespace base
