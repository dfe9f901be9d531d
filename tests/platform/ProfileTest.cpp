/*
 * Checks the functions that read, list and write the keys of an INI settings file, down to the
 * exact bytes left on disk. The fixture names a TEST.INI in a fresh temporary directory; Put lays
 * down starting bytes without going through the functions under test, Read and Write call them,
 * and ExpectBytes compares the outcome with a plain read of the file. The functions keep a parsed
 * copy of the file within the process, so a Read after a Write can be answered from memory; tests
 * that mean the disk call FlushPrivateProfileCache first. An injected write fault also outlives
 * the call that set it and has to be cleared before later writes.
 */
#include "platform/Profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Unblocked.h"

namespace {

namespace fs = std::filesystem;
using platform::GetPrivateProfileKeys;
using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;

// Both byte strings in hex, 16 bytes a row, rows that differ marked with "*".
std::string HexDiff(const std::string& want, const std::string& got) {
    std::ostringstream out;
    // A position past the end of the string becomes three blanks, the width of one printed byte,
    // so the right-hand column stays aligned when the two lengths differ.
    auto row = [](const std::string& s, std::size_t at) {
        std::string r;
        // Two hex digits, a blank and the closing NUL.
        char buf[4];
        for (std::size_t i = at; i < at + 16; ++i) {
            if (i < s.size()) {
                // Without the cast a byte such as 0xC4 could be a negative char, be widened to
                // FFFFFFC4 and no longer fit the two-digit column.
                std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(s[i]));
                r += buf;
            } else {
                r += "   ";
            }
        }
        return r;
    };
    out << "want " << want.size() << " bytes, got " << got.size() << " bytes\n";
    // Runs to the end of the longer string, so surplus bytes on either side appear as marked rows.
    for (std::size_t at = 0; at < std::max(want.size(), got.size()); at += 16) {
        const std::string a = row(want, at), b = row(got, at);
        out << (a == b ? "  " : "* ") << a << "| " << b << "\n";
    }
    return out.str();
}

// GoogleTest builds a new object of this class for each test, so the directory is never shared;
// the parsed copy and the write fault belong to the process and are reset here by hand.
class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-profile-XXXXXX";
        // mkdtemp replaces the X's inside the array, which is why tmpl is a writable char array
        // and is copied to dir_ only afterwards. A fatal failure here keeps the test body from
        // running with an empty dir_.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        file_ = (dir_ / "TEST.INI").string();
        platform::FlushPrivateProfileCache();
    }
    void TearDown() override {
        // Runs even when a test stopped at a fatal assertion, so a fault cannot leak into the next
        // test. The mode is then restored because remove_all cannot delete entries from a
        // directory left at 0500.
        platform::SetProfileWriteFault(std::nullopt);
        ::chmod(dir_.c_str(), 0700);
        fs::remove_all(dir_);
    }

    // Truncates and rewrites the same file, so its inode stays. The temporary stream is closed at
    // the end of the statement, which puts the bytes in the file before the next call looks at it.
    // Binary mode and std::string carry CR, LF and NUL through unchanged.
    void Put(const std::string& bytes) const {
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Bytes() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The default is a text no test file holds as a value, so a missing key ("<def>") can be told
    // from a key that is present but empty ("").
    std::string Read(std::string_view section, std::string_view key,
                     std::string_view def = "<def>") const {
        return GetPrivateProfileString(section, key, def, file_);
    }
    // The two optionals select the operation: both set writes the key, no value removes the key,
    // and neither key nor value removes the whole section.
    bool Write(std::string_view section, std::optional<std::string_view> key,
               std::optional<std::string_view> value) const {
        return WritePrivateProfileString(section, key, value, file_);
    }
    void ExpectBytes(const std::string& want) const {
        const std::string got = Bytes();
        EXPECT_EQ(got, want) << HexDiff(want, got);
    }
    // directory_iterator gives no particular order, so comparing the result with a list is
    // reliable only for a single entry, as the callers do.
    std::vector<std::string> DirEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename());
        return names;
    }

    fs::path dir_;
    std::string file_;
};

// --- Reading: the facts of the old platform's functions.

struct ReadCase {
    // The file text is a std::string rather than a const char* because some cases contain NUL
    // bytes.
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::string want;  // "<def>" when the default is given
};

TEST_F(ProfileTest, ReadsAsTheOldPlatformDid) {
    const std::string longValue(300, 'v');
    // Cases with a NUL give the length explicitly, since a string built from the bare literal
    // would stop at the NUL. For "a value ends at a NUL byte" that is 5 bytes for the section line
    // and 7 for k=a, NUL, b, CR, LF: 12 in all. The count must follow any edit of the literal.
    const std::vector<ReadCase> cases = {
        {"names ignore case", "[Program Setup]\r\nCom Port=3\r\n", "PROGRAM setup", "com PORT",
         "3"},
        {"only ASCII letters fold", "[S]\r\n\xC4=1\r\n", "s", "\xE4", "<def>"},
        {"high bytes are exact", "[S]\r\n\xC4=1\r\n", "S", "\xC4", "1"},
        {"bytes 0x80-0xFF pass", "[S]\r\nk=\xB0\x80\xFF\r\n", "S", "k", "\xB0\x80\xFF"},
        {"blanks around names and values", "  [ S ]  \r\n \t k \t= \t v w \t\r\n", "S", "k", "v w"},
        {"lookup names are trimmed", "[S]\r\nk=v\r\n", " S ", " k ", "v"},
        {"double quotes", "[S]\r\nk=\"v w\"\r\n", "S", "k", "v w"},
        {"single quotes", "[S]\r\nk='v'\r\n", "S", "k", "v"},
        {"quotes inside blanks", "[S]\r\nk=  'v'  \r\n", "S", "k", "v"},
        {"one pair only", "[S]\r\nk=\"\"v\"\"\r\n", "S", "k", "\"v\""},
        {"unmatched quotes stay", "[S]\r\nk=\"v'\r\n", "S", "k", "\"v'"},
        {"a lone quote stays", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        {"empty quotes", "[S]\r\nk=''\r\n", "S", "k", ""},
        {"semicolon inside a value", "[S]\r\nk=v ;x\r\n", "S", "k", "v ;x"},
        {"comment line", "[S]\r\n;k=v\r\n", "S", "k", "<def>"},
        {"indented comment line", "[S]\r\n  ;k=v\r\n", "S", "k", "<def>"},
        {"first duplicate key wins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        {"second section not merged: first wins", "[S]\r\nk=1\r\n[T]\r\n[s]\r\nk=2\r\n", "S", "k",
         "1"},
        {"second section not merged: its keys unseen", "[S]\r\na=1\r\n[S]\r\nb=2\r\n", "S", "b",
         "<def>"},
        {"line without =", "[S]\r\nk\r\n", "S", "k", "<def>"},
        {"empty value is not the default", "[S]\r\nk=\r\n", "S", "k", ""},
        {"blank value is not the default", "[S]\r\nk=   \r\n", "S", "k", ""},
        {"value holds =", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
        {"nothing before =", "[S]\r\n=v\r\n", "S", "", "<def>"},
        {"lone CR ends a line", "[S]\ra=1\rb=2", "S", "b", "2"},
        {"LF ends a line", "[S]\na=1\nb=2\n", "S", "a", "1"},
        {"LF CR is two line ends", "[S]\n\rb=2\n\r", "S", "b", "2"},
        {"keys before any section", "k=v\r\n[S]\r\n", "S", "k", "<def>"},
        {"section line without ]", "[S\r\nk=v\r\n", "S", "k", "<def>"},
        {"text behind ]", "[S] ; note\r\nk=v\r\n", "S", "k", "v"},
        {"empty section name", "[]\r\nk=v\r\n", "", "k", "v"},
        {"value cut to 255", "[S]\r\nk=" + longValue + "\r\n", "S", "k", longValue.substr(0, 255)},
        {"a value ends at a NUL byte", std::string("[S]\r\nk=a\0b\r\n", 12), "S", "k", "a"},
        {"quotes go before the NUL cut", std::string("[S]\r\nk=\"a\0b\"\r\n", 14), "S", "k", "a"},
        {"a value beginning with NUL is empty", std::string("[S]\r\nk=\0b\r\n", 11), "S", "k", ""},
        {"byte-order mark before the first section", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
        {"byte-order mark only at the start", "[S]\r\n\xEF\xBB\xBFk=v\r\n", "S", "\xEF\xBB\xBFk",
         "v"},
        {"a mark later in the file is part of the line", "[T]\r\n\xEF\xBB\xBF[S]\r\nk=v\r\n", "S",
         "k", "<def>"},
        {"missing section", "[S]\r\nk=v\r\n", "T", "k", "<def>"},
        {"no sections at all", "just text\r\nk=v\r\n", "S", "k", "<def>"},
    };
    // The cases all reuse one file name without a flush, so each Read also depends on the parsed
    // copy being dropped once Put has changed the file.
    for (const ReadCase& c : cases) {
        Put(c.file);
        EXPECT_EQ(Read(c.section, c.key), c.want) << c.what;
    }
}

TEST_F(ProfileTest, MissingFileGivesTheDefaultCutTo255) {
    EXPECT_EQ(Read("S", "k", "dflt"), "dflt");
    EXPECT_EQ(Read("S", "k", std::string(300, 'd')), std::string(255, 'd'));
    EXPECT_TRUE(GetPrivateProfileKeys("S", file_).empty());
}

// A FIFO in the settings file's place would block the open for ever: it reads as a missing file
// does, and the first write puts the settings file in its place, as it creates a missing one.
TEST_F(ProfileTest, AFifoReadsAsAMissingFileWithoutBlocking) {
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    // The order of the && chain matters: the first two calls meet the FIFO, Write replaces it, and
    // only then may Bytes run, because its plain open of a FIFO would itself wait for a writer.
    EXPECT_EQ(kvtest::CheckUnblocked([&] {
                  return Read("S", "k", "dflt") == "dflt" &&
                         GetPrivateProfileKeys("S", file_).empty() && Write("S", "k", "v") &&
                         Read("S", "k") == "v" && Bytes() == "[S]\r\nk=v\r\n";
              }),
              "");
}

TEST_F(ProfileTest, ListsKeysInFileOrderOnceEachAsWritten) {
    Put("[Other]\r\nz=0\r\n"
        "[Charts]\r\n"
        "Harbour=1\r\n"
        "; Comment=1\r\n"
        "no equals sign\r\n"
        "  Coast  = 2\r\n"
        "HARBOUR=3\r\n"
        "=4\r\n"
        "\xC4rm=5\r\n"
        "[Next]\r\n"
        "n=6\r\n"
        "[charts]\r\n"
        "Later=7\r\n");
    // Of the nine lines under [Charts] three names remain: the comment, the line without "=" and
    // the one with nothing before "=" are no keys, and HARBOUR repeats Harbour. Later is absent
    // because a second [charts] section is not merged into the first.
    EXPECT_EQ(GetPrivateProfileKeys("CHARTS", file_),
              (std::vector<std::string>{"Harbour", "Coast", "\xC4rm"}));
    EXPECT_TRUE(GetPrivateProfileKeys("Missing", file_).empty());
}

// --- Writing: the bytes of the file after a sequence of writes.

TEST_F(ProfileTest, FirstWritesCreateTheFileWithCrLf) {
    ASSERT_FALSE(fs::exists(file_));
    EXPECT_TRUE(Write("S", "a", "1"));
    EXPECT_TRUE(Write("S", "b", "2"));
    EXPECT_TRUE(Write("T", "c", "3"));
    EXPECT_TRUE(Write("s", "A", "9"));  // replaced in place, the name keeps its case
    EXPECT_TRUE(Write("S", "d", "4"));  // after the last key of S, before the blank line
    // The blank line comes from creating [T] behind existing text. The later write of d goes in
    // above it, directly behind b=2, so the gap between the sections stays.
    ExpectBytes("[S]\r\na=9\r\nb=2\r\nd=4\r\n\r\n[T]\r\nc=3\r\n");
    EXPECT_EQ(Read("S", "a"), "9");
    EXPECT_EQ(Read("T", "c"), "3");
}

TEST_F(ProfileTest, WritesLeaveOtherLinesAndTheirLineEndsAlone) {
    Put("; head\n[Sec]\n; c1\nk1 = old  \n\nother line\n[Two]\nx=1");
    EXPECT_TRUE(Write("Sec", "k1", "new"));
    // Only the value is exchanged: the blanks around "=" and the line's own LF stay, while the two
    // blanks behind the old value go.
    ExpectBytes("; head\n[Sec]\n; c1\nk1 = new\n\nother line\n[Two]\nx=1");
    EXPECT_TRUE(Write("Sec", "k2", "v2"));
    EXPECT_TRUE(Write("Two", "y", "2"));  // the last line gets a line end first
    EXPECT_TRUE(Write("Three", "z", "3"));
    // Inserted lines end in CR LF even in a file that uses LF, so the file is mixed from here on.
    // x=1 had no line end and receives one, as y=2 would otherwise run on behind it.
    ExpectBytes(
        "; head\n[Sec]\n; c1\nk1 = new\nk2=v2\r\n\nother line\n[Two]\nx=1\r\ny=2\r\n\r\n"
        "[Three]\r\nz=3\r\n");
    EXPECT_TRUE(Write("SEC", "K1", std::nullopt));          // removes the key's line
    EXPECT_TRUE(Write("two", std::nullopt, std::nullopt));  // removes the section to the next
    // Removing [Two] takes everything up to the next section line, including the blank line that
    // was added in front of [Three].
    ExpectBytes("; head\n[Sec]\n; c1\nk2=v2\r\n\nother line\n[Three]\r\nz=3\r\n");
    EXPECT_EQ(Read("Two", "x"), "<def>");
    EXPECT_EQ(Read("Three", "z"), "3");
}

TEST_F(ProfileTest, NewKeyInASectionWithoutKeysFollowsItsHeader) {
    Put("[Empty]\r\n; note\r\n\r\n[Next]\r\nn=1\r\n");
    EXPECT_TRUE(Write("empty", "k", "v"));
    // With no key to follow, the new line goes straight below the header and so above the note,
    // not to the end of the section.
    ExpectBytes("[Empty]\r\nk=v\r\n; note\r\n\r\n[Next]\r\nn=1\r\n");
}

TEST_F(ProfileTest, WritesGoToTheFirstOfRepeatedSectionsAndDuplicateKeys) {
    Put("[S]\r\na=1\r\na=2\r\n[S]\r\nb=2\r\n");
    EXPECT_TRUE(Write("S", "b", "3"));
    EXPECT_TRUE(Write("S", "a", "5"));
    // The write of b adds a key to the first [S] although the second one already holds b, since a
    // read would never see the second. The write of a changes only the first of the two
    // duplicates, the one that reads find.
    ExpectBytes("[S]\r\na=5\r\na=2\r\nb=3\r\n[S]\r\nb=2\r\n");
    EXPECT_EQ(Read("S", "b"), "3");
    // Removing the first duplicate uncovers the second.
    EXPECT_TRUE(Write("S", "a", std::nullopt));
    EXPECT_EQ(Read("S", "a"), "2");
}

TEST_F(ProfileTest, LoneCrFileKeepsItsLineEnds) {
    Put("[S]\ra=1\rb=2");
    EXPECT_TRUE(Write("S", "a", "5"));
    ExpectBytes("[S]\ra=5\rb=2");
    EXPECT_TRUE(Write("S", "c", "6"));
    // b=2 ended the file without a line end, so it gets CR LF before c=6 is added; the lone CRs
    // further up are not converted.
    ExpectBytes("[S]\ra=5\rb=2\r\nc=6\r\n");
}

TEST_F(ProfileTest, NewSectionAfterTrailingBlankLineAddsNoSecondOne) {
    Put("[S]\r\na=1\r\n\r\n");
    EXPECT_TRUE(Write("T", "b", "2"));
    ExpectBytes("[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n");
}

TEST_F(ProfileTest, ValuesAreWrittenAndReadByteForByte) {
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
    // joined up, the b would become part of the escape.
    const std::string value =
        "\xB0\x80\xFF a\x01"
        "b ;c";
    EXPECT_TRUE(Write("S", "k\xE9", value));
    // Forces the next Read to parse the bytes on disk instead of answering from the copy that the
    // write updated.
    platform::FlushPrivateProfileCache();
    EXPECT_EQ(Read("S", "k\xE9"), value);
    ExpectBytes("[S]\r\nk\xE9=" + value + "\r\n");
}

// A value is a text: what follows a NUL byte is neither written nor read.
TEST_F(ProfileTest, AValueEndsAtItsFirstNulByte) {
    // The length 5 counts a, b, NUL, c, d; without it the constructor would stop at the NUL and
    // there would be nothing to cut.
    EXPECT_TRUE(Write("S", "k", std::string("ab\0cd", 5)));
    ExpectBytes("[S]\r\nk=ab\r\n");
    EXPECT_EQ(Read("S", "k"), "ab");
    // A default is a text as well.
    EXPECT_EQ(Read("S", "missing", std::string("de\0f", 4)), "de");
}

// A file saved by an editor that puts a UTF-8 byte-order mark in front of the first "[": the
// first section is found, and writes keep the mark where it is.
TEST_F(ProfileTest, ByteOrderMarkIsSkippedAndKept) {
    Put("\xEF\xBB\xBF[Program Setup]\r\nCom Port=2\r\n[Program State]\r\nShow Trace=1\r\n");
    EXPECT_EQ(Read("Program Setup", "Com Port"), "2");
    EXPECT_EQ(GetPrivateProfileKeys("Program Setup", file_), std::vector<std::string>{"Com Port"});
    EXPECT_TRUE(Write("Program Setup", "Unit Id", "GP"));
    EXPECT_TRUE(Write("Program State", "Show Trace", "0"));
    ExpectBytes(
        "\xEF\xBB\xBF[Program Setup]\r\nCom Port=2\r\nUnit Id=GP\r\n[Program State]\r\n"
        "Show Trace=0\r\n");
    // Removing the first section keeps the mark in front of what follows.
    EXPECT_TRUE(Write("Program Setup", std::nullopt, std::nullopt));
    ExpectBytes("\xEF\xBB\xBF[Program State]\r\nShow Trace=0\r\n");
    EXPECT_EQ(Read("Program State", "Show Trace"), "0");
    // A file of the mark alone: the new section follows it.
    Put("\xEF\xBB\xBF");
    EXPECT_TRUE(Write("S", "k", "v"));
    // A file of the mark alone counts as empty: neither a line end nor a blank line goes between
    // the mark and the new header.
    ExpectBytes("\xEF\xBB\xBF[S]\r\nk=v\r\n");
}

TEST_F(ProfileTest, RemovingWhatIsNotThereLeavesTheFileAlone) {
    // Removing something absent counts as success, and must not create the file as a side effect.
    EXPECT_TRUE(Write("S", "k", std::nullopt));
    EXPECT_TRUE(Write("S", std::nullopt, std::nullopt));
    EXPECT_FALSE(fs::exists(file_));
    Put("[S]\nk=v\n");
    EXPECT_TRUE(Write("S", "x", std::nullopt));
    EXPECT_TRUE(Write("T", std::nullopt, std::nullopt));
    ExpectBytes("[S]\nk=v\n");
}

TEST_F(ProfileTest, RefusesTextsThatWouldNotReadBack) {
    Put("[S]\r\nk=v\r\n");
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each entry would change its meaning when read again. Key "a=b" with value 1 would come back
    // as key a with value "b=1", ";k" would be a comment, a blank name is no key, a CR or LF would
    // break the line in two, and "a]b" would end the section name at a.
    const Bad bad[] = {
        {"S", "a=b", "1"}, {"S", "", "1"},       {"S", "  ", "1"},   {"S", ";k", "1"},
        {"S", "[k", "1"},  {"S", "k", "1\r\n2"}, {"S", "k", "1\r2"}, {"S", "k", "1\n2"},
        {"a]b", "k", "1"}, {"a\nb", "k", "1"},   {"S", "a\rb", "1"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(Write(b.section, b.key, b.value)) << b.section << "/" << b.key;
    }
    ExpectBytes("[S]\r\nk=v\r\n");
}

// --- Atomic replacement.

TEST_F(ProfileTest, AFailingStepLeavesTheOriginalAndNoTemporaryFile) {
    const std::string original = "; keep\r\n[S]\r\nk=old\r\n";
    for (auto step : {platform::ProfileWriteStep::Create, platform::ProfileWriteStep::Write,
                      platform::ProfileWriteStep::Sync, platform::ProfileWriteStep::Close,
                      platform::ProfileWriteStep::Rename}) {
        Put(original);
        // Loads the parsed copy before the fault is set, so that the Read after the failed writes
        // also shows that the copy was not moved on to "new" while the file kept "old".
        EXPECT_EQ(Read("S", "k"), "old");
        platform::SetProfileWriteFault(step);
        EXPECT_FALSE(Write("S", "k", "new")) << static_cast<int>(step);
        // The fault stays set until it is cleared, so this second write, which adds a key instead
        // of replacing one, fails at the same step.
        EXPECT_FALSE(Write("S", "other", "new")) << static_cast<int>(step);
        platform::SetProfileWriteFault(std::nullopt);
        ExpectBytes(original);
        EXPECT_EQ(Read("S", "k"), "old");
        // TEST.INI as the only entry shows that the temporary file was removed whichever step
        // failed.
        EXPECT_EQ(DirEntries(), std::vector<std::string>{"TEST.INI"});
    }
    EXPECT_TRUE(Write("S", "k", "new"));
    EXPECT_EQ(Read("S", "k"), "new");
}

TEST_F(ProfileTest, AFileThatCannotBeWrittenReportsFailure) {
    // The directory does not exist.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (dir_ / "none" / "X.INI").string()));
    // The name is a directory.
    fs::create_directory(dir_ / "ADIR");
    fs::create_directory(dir_ / "ADIR" / "inside");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", (dir_ / "ADIR").string()));
    // The entry inside shows that the directory was left as it was, not removed or replaced on the
    // way to the failure.
    EXPECT_TRUE(fs::is_directory(dir_ / "ADIR" / "inside"));
}

TEST_F(ProfileTest, ReadOnlyDirectoryOrUnreadableFileLeavesTheOriginal) {
    // Permission bits do not hold root back, so the writes below would succeed and the
    // expectations fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    Put("[S]\r\nk=old\r\n");
    // Mode 0500 forbids creating or renaming entries but leaves TEST.INI itself writable. The
    // write therefore has to fail for want of a temporary file, and must not fall back to writing
    // in place.
    ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
    EXPECT_FALSE(Write("S", "k", "new"));
    ::chmod(dir_.c_str(), 0700);
    ExpectBytes("[S]\r\nk=old\r\n");
    // A file that cannot be read is not replaced by one holding only the new key.
    ASSERT_EQ(::chmod(file_.c_str(), 0200), 0);
    // The directory is writable again, so a replacement could go through; the refusal has to come
    // from the read, as mode 0200 lets the owner write the file but not read it.
    EXPECT_FALSE(Write("S", "k2", "new"));
    ::chmod(file_.c_str(), 0600);
    ExpectBytes("[S]\r\nk=old\r\n");
}

TEST_F(ProfileTest, ReplacementKeepsPermissionsAndSymbolicLinks) {
    Put("[S]\r\nk=old\r\n");
    // A replacement is a new file with its own mode, so the 0640 survives only if it is carried
    // over from the original.
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
    const std::string link = (dir_ / "LINK.INI").string();
    fs::create_symlink(file_, link);
    // Renaming onto the link's own name would turn the link into a regular file and leave TEST.INI
    // with the old value; the link has to be followed to its target first.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "new", link));
    EXPECT_TRUE(fs::is_symlink(link));
    ExpectBytes("[S]\r\nk=new\r\n");
    struct stat st;
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// --- The parsed copy.

TEST_F(ProfileTest, AnUnchangedFileIsParsedOnceForAnyNumberOfReads) {
    std::string text = "[Charts]\r\n";
    for (int i = 0; i < 10000; ++i)
        text += "Chart" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    Put(text);
    // The counter runs on through the whole process, so only differences from this value mean
    // anything.
    const std::size_t before = platform::ProfileParseCount();
    // This call does the one parse that the 10,000 reads below then share.
    const std::vector<std::string> names = GetPrivateProfileKeys("Charts", file_);
    ASSERT_EQ(names.size(), 10000u);
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(Read("Charts", names[i]), std::to_string(i));
    EXPECT_EQ(platform::ProfileParseCount() - before, 1u);
    // Our own write updates the copy without parsing the file again.
    EXPECT_TRUE(Write("Charts", "Chart5", "five"));
    EXPECT_EQ(Read("Charts", "Chart5"), "five");
    EXPECT_EQ(platform::ProfileParseCount() - before, 1u);
}

TEST_F(ProfileTest, AChangedFileIsReadAgain) {
    Put("[S]\r\nk=1\r\n");
    EXPECT_EQ(Read("S", "k"), "1");
    Put("[S]\r\nk=22\r\n");  // another size
    EXPECT_EQ(Read("S", "k"), "22");

    // The same size, written in place with a new modification time.
    struct stat st;
    // Taken before the rewrite, so st holds the time of the k=22 version, from which the new time
    // is derived.
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    Put("[S]\r\nk=33\r\n");
    timespec times[2] = {st.st_atim, st.st_mtim};
    // One nanosecond is the whole difference, so times compared in whole seconds would miss the
    // change. The remainder keeps the field within 0 to 999999999: 999999999 becomes 0, which
    // still differs from the old value.
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
    EXPECT_EQ(Read("S", "k"), "33");

    // The same size and modification time, replaced by another file.
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    const std::string other = (dir_ / "OTHER").string();
    std::ofstream(other, std::ios::binary) << "[S]\r\nk=44\r\n";
    timespec same[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), same, 0), 0);
    // The rename puts another inode behind the name while size and modification time match the old
    // file, so those two alone cannot reveal the change.
    ASSERT_EQ(::rename(other.c_str(), file_.c_str()), 0);
    EXPECT_EQ(Read("S", "k"), "44");

    // Rewritten in place at once, the same size: the clock may not have moved on.
    for (int i = 0; i < 50; ++i) {
        // The value alternates between 10 and 11 in a file of constant length and unchanged inode,
        // so a stale copy would show up as the wrong number in the very next Read.
        Put("[S]\r\nk=" + std::to_string(10 + i % 2) + "\r\n");
        ASSERT_EQ(Read("S", "k"), std::to_string(10 + i % 2)) << i;
    }

    // A removed file reads as missing.
    fs::remove(file_);
    EXPECT_EQ(Read("S", "k"), "<def>");
}

TEST_F(ProfileTest, FileNamesResolveRegardlessOfCase) {
    Put("[S]\r\nk=v\r\n");
    const std::string lower = (dir_ / "test.ini").string();
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", lower), "v");
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "w", lower));
    // Had the write used the name as given, a second file test.ini would stand beside TEST.INI.
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"TEST.INI"});
    ExpectBytes("[S]\r\nk=w\r\n");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoKey) {
    std::vector<std::thread> threads;
    // Four threads write ten distinct keys each, k0_0 to k3_9. A write reads the file, adds its
    // key and replaces the whole file, so two that overlapped without a lock would drop one of the
    // keys.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i)
                Write("S", "k" + std::to_string(t) + "_" + std::to_string(i), std::to_string(i));
        });
    }
    for (auto& th : threads)
        th.join();
    // Makes the count of 40 come from the file rather than from the copy in memory.
    platform::FlushPrivateProfileCache();
    EXPECT_EQ(GetPrivateProfileKeys("S", file_).size(), 40u);
    EXPECT_EQ(Read("S", "k3_9"), "9");
}

// --- Malformed files.

TEST_F(ProfileTest, MalformedFilesReadAndWriteWithoutHarm) {
    const std::string longLine(100000, 'x');
    std::string binary;
    // Gives the same bytes on every run, starting 0x0D, 0xFC. As 7919 is odd, each stretch of 256
    // steps yields every byte value once, so CR, LF, NUL, "[" and "=" all turn up in changing
    // surroundings.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919 + 13) & 0xFF);
    const std::vector<std::string> files = {
        "",
        "no sections here\r\nk=v\r\n",
        binary,
        std::string("[S]\0\r\nk\0=v\0\r\n\0\0\0", 16),
        "[S]\r\n" + longLine + "\r\n" + longLine + "=" + longLine + "\r\n",
        "[S]\r\nkey without equals\r\n[[[\r\n]]]\r\n=\r\n==\r\n",
        "[S",
        "\r\r\r\n\n\n",
    };
    for (std::size_t n = 0; n < files.size(); ++n) {
        Put(files[n]);
        (void)Read("S", "k");
        (void)GetPrivateProfileKeys("S", file_);
        ASSERT_TRUE(Write("S", "added", "value")) << n;
        EXPECT_EQ(Read("S", "added"), "value") << n;
        platform::FlushPrivateProfileCache();
        EXPECT_EQ(Read("S", "added"), "value") << n;
        // The write only inserts: the new line, with the line end, blank line and section line
        // it may need; every original byte stays in place around it.
        const std::string& before = files[n];
        // Finds the inserted part by working back from the end. Whatever follows the new line must
        // be the tail of the original, and its length gives the split point. For the 23 bytes of
        // "no sections here" and k=v, a blank line, [S] and the 13-byte key line are added: at is
        // 30, end is 43, the tail is empty, so split is 23 and the inserted text is bytes 23 to
        // 42.
        const std::string after = Bytes();
        const std::string line = "added=value\r\n";
        const std::size_t at = after.find(line);
        ASSERT_NE(at, std::string::npos) << n;
        const std::size_t end = at + line.size();
        // The sizes are unsigned: a tail longer than the original would make split wrap round to a
        // huge number, so the test stops here first.
        ASSERT_LE(after.size() - end, before.size()) << n;
        const std::size_t split = before.size() - (after.size() - end);
        EXPECT_EQ(after.substr(0, split), before.substr(0, split)) << n;
        EXPECT_EQ(after.substr(end), before.substr(split)) << n;
        const std::string inserted = after.substr(split, end - split);
        // Which form appears depends on the file: the line alone within an existing [S], a line
        // end first if the last line had none, and a section line, with a blank line where text
        // precedes it, if [S] was not found.
        EXPECT_TRUE(inserted == line || inserted == "\r\n" + line || inserted == "[S]\r\n" + line ||
                    inserted == "\r\n[S]\r\n" + line || inserted == "\r\n\r\n[S]\r\n" + line)
            << n << ": " << HexDiff(line, inserted);
        EXPECT_TRUE(Write("S", "added", std::nullopt)) << n;
        EXPECT_EQ(Read("S", "added"), "<def>") << n;
    }
    // A 100,000-character value reads as its first 255.
    Put("[S]\r\nk=" + longLine + "\r\n");
    EXPECT_EQ(Read("S", "k"), longLine.substr(0, 255));
}

}  // namespace
