/*
 * Checks how NMEA sentences are split into fields, how time, date and position fields become
 * numbers, and how checksums are computed and appended. Fields are taken one after another through
 * a cursor that the caller holds and each call moves on, so the order of calls decides which field
 * is read. The parsers answer 0 for a field they refuse, which the tables test beside the valid
 * shapes. Small made-up inputs come first; then recorded receiver logs, loaded once for their
 * suite, run through the same routines and are compared with their own checksums, plausible ranges
 * and values worked out by hand.
 */
#include "navcore/Nmea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "base/DateTime.h"

namespace navcore {
namespace {

// ---------------------------------------------------------------------------------------------
// NextField

std::vector<std::string> Fields(std::string_view s, int count) {
    // Asks for a fixed number of fields whether or not the sentence has that many, so a test can
    // see what comes after the last one.
    std::vector<std::string> out;
    // The cursor counts characters from 1, not from 0.
    int16_t pos = 1;
    for (int i = 0; i < count; ++i)
        out.push_back(NextField(s, pos));
    return out;
}

// The cursor is the only state between calls. "$GPRMC" fills positions 1 to 6 and its comma is at
// 7, so the next field starts at 8.
TEST(NextField, WalksTheFieldsThenGivesEmptyOnes) {
    const std::string s = "$GPRMC,123519,A,4807.038,N";
    int16_t pos = 1;
    EXPECT_EQ(NextField(s, pos), "$GPRMC");
    EXPECT_EQ(pos, 8);  // on the character after the comma
    EXPECT_EQ(NextField(s, pos), "123519");
    EXPECT_EQ(pos, 15);
    EXPECT_EQ(NextField(s, pos), "A");
    EXPECT_EQ(NextField(s, pos), "4807.038");
    EXPECT_EQ(pos, 26);
    EXPECT_EQ(NextField(s, pos), "N");
    EXPECT_EQ(pos, 26 + 255);  // no comma: 255 further
    EXPECT_EQ(NextField(s, pos), "");
    EXPECT_EQ(NextField(s, pos), "");
}

// An empty last field and a read past the end both give an empty text, so a caller cannot tell
// them apart from the result alone.
TEST(NextField, EmptyFieldsComeBackEmpty) {
    EXPECT_EQ(Fields("A,,B", 4), (std::vector<std::string>{"A", "", "B", ""}));
    EXPECT_EQ(Fields(",", 3), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Fields("A,", 3), (std::vector<std::string>{"A", "", ""}));
    EXPECT_EQ(Fields("", 2), (std::vector<std::string>{"", ""}));
}

// With no comma in reach, the call behaves as if one stood at the 255th character: 254 characters
// come back and the cursor moves by 255, from 1 to 256.
TEST(NextField, FieldWithoutCommaIsCutTo254) {
    const std::string s(255, 'x');
    int16_t pos = 1;
    EXPECT_EQ(NextField(s, pos), std::string(254, 'x'));
    EXPECT_EQ(pos, 256);
    EXPECT_EQ(NextField(s, pos), "");

    // A comma at the 255th character of the rest: the same field and the same step.
    pos = 1;
    EXPECT_EQ(NextField(std::string(254, 'y') + ",", pos), std::string(254, 'y'));
    EXPECT_EQ(pos, 256);
}

TEST(NextField, OnlyTheFirst255CharactersAreTheSentence) {
    // A text longer than a sentence can be: its characters past 255 are not part of it.
    const std::string s = std::string(250, 'a') + ",bcdefghij,k";
    int16_t pos = 1;
    EXPECT_EQ(NextField(s, pos), std::string(250, 'a'));
    // The comma is character 251, so b, c, d and e are characters 252 to 255 and the rest of the
    // field is cut off.
    EXPECT_EQ(NextField(s, pos), "bcde");
    EXPECT_EQ(NextField(s, pos), "");

    pos = 1;
    const std::string noComma(400, 'z');
    EXPECT_EQ(NextField(noComma, pos).size(), 254u);
}

TEST(NextField, CursorBeyondTheEndNeverComesBack) {
    // Calls past the end move the cursor on by 255 each; a 16-bit cursor that wrapped would come
    // back into the sentence and give its fields again.
    const std::string s = "$GPRMC,1,2,3";
    int16_t pos = 1;
    for (int i = 0; i < 4; ++i)
        NextField(s, pos);
    EXPECT_EQ(pos, 12 + 255);
    // From 267, 127 steps of 255 lead to 32652, and the next would pass the largest 16-bit value.
    // 400 calls go well beyond that point, where the cursor has to stay put.
    for (int i = 0; i < 400; ++i) {
        const std::string f = NextField(s, pos);
        // A fatal check ends the test at the first bad call instead of reporting hundreds that
        // follow from it.
        ASSERT_EQ(f, "") << "call " << i << ", cursor " << pos;
        ASSERT_GE(pos, 1) << "call " << i;
    }
    EXPECT_EQ(pos, 32767);
    pos = 32767;
    EXPECT_EQ(NextField(s, pos), "");
    EXPECT_EQ(pos, 32767);
}

// A cursor before the sentence gives no field, yet still moves on by 255, so a loop that waits for
// it to pass the end will finish.
TEST(NextField, CursorBelowOneGivesEmpty) {
    int16_t pos = 0;
    EXPECT_EQ(NextField("A,B", pos), "");
    EXPECT_EQ(pos, 255);
    pos = -5;
    EXPECT_EQ(NextField("A,B", pos), "");
}

// A cursor inside a field gives only the remainder of that field, and one on a comma gives an
// empty field and moves just past the comma.
TEST(NextField, StartsAnywhereInTheSentence) {
    int16_t pos = 3;
    EXPECT_EQ(NextField("AB,CD,EF", pos), "");  // position 3 is the comma
    EXPECT_EQ(pos, 4);
    pos = 5;
    EXPECT_EQ(NextField("AB,CD,EF", pos), "D");
    EXPECT_EQ(pos, 7);
}

// ---------------------------------------------------------------------------------------------
// ParseTime, ParseDate

double Hms(int h, int m, int s) {
    // The time as a fraction of a day: 12:35:19 is 45319 seconds, so 45319 / 86400.
    return (h * 3600.0 + m * 60.0 + s) / 86400.0;
}

struct TimeCase {
    const char* field;
    double expected;
};

// GoogleTest finds this overload through the type's namespace and uses it to name the parameter in
// its output; without it the struct would be shown as raw bytes.
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << '"' << c.field << '"';
}

class ParseTimeTable : public ::testing::TestWithParam<TimeCase> {};

// Compares with the tolerance of a few last places that GoogleTest allows for doubles, since both
// sides come from a division.
TEST_P(ParseTimeTable, Parses) {
    const TimeCase& c = GetParam();
    EXPECT_DOUBLE_EQ(ParseTime(c.field), c.expected) << '"' << c.field << '"';
}

// A result of 0 means both midnight and a refused field. The refusals cover hour 24, minute 60,
// second 60, a missing seconds group and groups with a minus sign: "12-345" would split into 12,
// -3 and 45, and -3 must not pass as a number of minutes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTimeTable,
    ::testing::Values(TimeCase{"123519", Hms(12, 35, 19)}, TimeCase{"123519.00", Hms(12, 35, 19)},
                      TimeCase{"235959.999", Hms(23, 59, 59)},  // fraction ignored, no carry
                      TimeCase{"000001", Hms(0, 0, 1)},
                      TimeCase{"12351", Hms(12, 35, 1)},  // one-digit seconds group
                      TimeCase{"000000", 0}, TimeCase{"240000", 0}, TimeCase{"126019", 0},
                      TimeCase{"123560", 0}, TimeCase{"12x519", 0}, TimeCase{"1235", 0},
                      TimeCase{"1", 0}, TimeCase{"", 0}, TimeCase{"-12345", 0},
                      TimeCase{"12-345", 0}));

TEST(ParseTime, StaysBelowOneDay) {
    EXPECT_LT(ParseTime("235959"), 1.0);
    // Neighbouring seconds must stay distinct and in order right up to the end of the day.
    EXPECT_GT(ParseTime("235959"), ParseTime("235958"));
    EXPECT_NEAR(ParseTime("120000"), 0.5, 1e-15);
}

struct DateCase {
    const char* field;
    int year, month, day;  // year 0: the result is 0
};

void PrintTo(const DateCase& c, std::ostream* os) {
    *os << '"' << c.field << '"';
}

class ParseDateTable : public ::testing::TestWithParam<DateCase> {};

TEST_P(ParseDateTable, Parses) {
    const DateCase& c = GetParam();
    // The date is a day number, with 0 as the answer for a refused field.
    const double got = ParseDate(c.field);
    if (c.year == 0) {
        EXPECT_EQ(got, 0) << '"' << c.field << '"';
    } else {
        EXPECT_EQ(got, base::EncodeDate(c.year, c.month, c.day)) << '"' << c.field << '"';
        int y = 0, m = 0, d = 0;
        base::DecodeDate(got, y, m, d);
        // Folds the three parts into one number, such as 19940323, so that a single check covers
        // them all.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);
    }
}

// The field is day, month, year, and characters after the sixth are ignored. The refusals include
// days the month does not have, such as 29 February 1999, then day 0, months 0 and 13, and a year
// group of "-1".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDateTable,
    ::testing::Values(
        // The century: 80-99 are 19yy, 00-79 are 20yy.
        DateCase{"230394", 1994, 3, 23}, DateCase{"070898", 1998, 8, 7},
        DateCase{"070899", 1999, 8, 7}, DateCase{"070800", 2000, 8, 7},
        DateCase{"311202", 2002, 12, 31}, DateCase{"010180", 1980, 1, 1},
        DateCase{"311279", 2079, 12, 31}, DateCase{"290200", 2000, 2, 29},
        DateCase{"290296", 1996, 2, 29}, DateCase{"05021", 2001, 2, 5},  // one-digit year group
        DateCase{"100117xyz", 2017, 1, 10},
        // Refusals.
        DateCase{"310296", 0, 0, 0}, DateCase{"290299", 0, 0, 0}, DateCase{"0502", 0, 0, 0},
        DateCase{"", 0, 0, 0}, DateCase{"000196", 0, 0, 0}, DateCase{"011396", 0, 0, 0},
        DateCase{"010096", 0, 0, 0}, DateCase{"2208-1", 0, 0, 0}, DateCase{"22o899", 0, 0, 0}));

// ---------------------------------------------------------------------------------------------
// ParseLat, ParseLon

struct CoordCase {
    const char* field;
    // The raw text of the field after the coordinate, which may be empty or longer than one
    // letter.
    const char* hemisphere;
    // Thousandths of a minute, negative for south and west; 0 also stands for a refused field.
    int32_t expected;
};

void PrintTo(const CoordCase& c, std::ostream* os) {
    *os << '"' << c.field << "\", \"" << c.hemisphere << '"';
}

// Latitude and longitude need separate suites although they share the case type: values given to
// one suite run through all of its tests, and each parser refuses the other's shape.
class ParseLatTable : public ::testing::TestWithParam<CoordCase> {};
class ParseLonTable : public ::testing::TestWithParam<CoordCase> {};

TEST_P(ParseLatTable, Parses) {
    const CoordCase& c = GetParam();
    EXPECT_EQ(ParseLat(c.field, c.hemisphere), c.expected)
        << '"' << c.field << "\", \"" << c.hemisphere << '"';
}

TEST_P(ParseLonTable, Parses) {
    const CoordCase& c = GetParam();
    EXPECT_EQ(ParseLon(c.field, c.hemisphere), c.expected)
        << '"' << c.field << "\", \"" << c.hemisphere << '"';
}

// The accepted shape is four digits, a point and at least one decimal. "4916.45" gives 49 * 60000
// + 16450 = 2956450, so a missing third decimal counts as zero. The shape is checked but not the
// range: "9999.9999" rounds up to 99 * 60000 + 100000 = 6040000.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ParseLatTable,
    ::testing::Values(
        CoordCase{"4807.038", "N", 2887038}, CoordCase{"4807.03", "N", 2887030},
        CoordCase{"4916.45", "N", 2956450}, CoordCase{"4916.45", "S", -2956450},
        CoordCase{"4916.452", "N", 2956452}, CoordCase{"4807.0", "N", 2887000},
        // More than three decimals: rounded to the thousandth, a half upwards, with the carry.
        CoordCase{"4807.0380", "N", 2887038}, CoordCase{"4807.03850", "N", 2887039},
        CoordCase{"4807.03849", "N", 2887038}, CoordCase{"4807.038499999", "N", 2887038},
        CoordCase{"4807.0385", "S", -2887039}, CoordCase{"4759.99960", "N", 2880000},
        CoordCase{"4759.9995", "S", -2880000}, CoordCase{"0000.0004", "N", 0},
        CoordCase{"0000.0005", "S", -1}, CoordCase{"8960.000000", "N", 5400000},
        CoordCase{"9000.000", "N", 5400000}, CoordCase{"9999.9999", "N", 6040000},
        // The hemisphere: only a leading "N" is north.
        CoordCase{"4807.038", "n", -2887038}, CoordCase{"4807.038", "", -2887038},
        CoordCase{"4807.038", "NORTH", 2887038}, CoordCase{"4807.038", "X", -2887038},
        // Every other shape gives 0.
        CoordCase{"480.7038", "N", 0}, CoordCase{"48070.38", "N", 0}, CoordCase{"4807.", "N", 0},
        CoordCase{"", "N", 0}, CoordCase{"4807", "N", 0}, CoordCase{".038", "N", 0},
        CoordCase{"48O7.038", "N", 0}, CoordCase{"4807.03a", "N", 0},
        CoordCase{"4807.0380 ", "N", 0}, CoordCase{" 807.038", "N", 0},
        CoordCase{"-807.038", "N", 0}, CoordCase{"+807.038", "N", 0}, CoordCase{"4807,038", "N", 0},
        CoordCase{"4807.-38", "N", 0}, CoordCase{"4807.0.38", "N", 0}));

// A longitude has five digits before the point: "01131.000" is 11 * 60000 + 31000 = 691000. A
// field of four digits is refused rather than read as a short longitude, so a latitude in the
// wrong place gives 0 and not a false position.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ParseLonTable,
    ::testing::Values(CoordCase{"01131.000", "E", 691000}, CoordCase{"01131.000", "W", -691000},
                      CoordCase{"01131.000", "e", -691000}, CoordCase{"01131.000", "", -691000},
                      CoordCase{"12311.12", "W", -7391120}, CoordCase{"01131.0", "E", 691000},
                      CoordCase{"01131.0000", "E", 691000}, CoordCase{"12118.84450", "W", -7278845},
                      CoordCase{"12118.84449", "W", -7278844},
                      CoordCase{"17959.9996", "E", 10800000},
                      CoordCase{"18000.000", "W", -10800000}, CoordCase{"00000.0000", "E", 0},
                      CoordCase{"99999.9995", "E", 60040000},
                      // Degrees above 255 are kept as they stand, not wrapped to a byte.
                      CoordCase{"25600.000", "E", 15360000},
                      // Latitude shapes and other shapes give 0.
                      CoordCase{"1131.000", "E", 0}, CoordCase{"4807.038", "E", 0},
                      CoordCase{"011310.00", "E", 0}, CoordCase{"01131.", "E", 0},
                      CoordCase{"", "E", 0}, CoordCase{"0113a.000", "E", 0},
                      CoordCase{"01131.00e", "E", 0}));

TEST(ParseLat, AnyNumberOfDecimalsWithinAField) {
    // The longest field NextField gives: 254 characters, 249 decimals. Only the fourth decides.
    EXPECT_EQ(ParseLat("4807." + std::string(249, '9'), "N"), 2888000);
    EXPECT_EQ(ParseLat("4807.038" + std::string(246, '4'), "N"), 2887038);
    EXPECT_EQ(ParseLat("4807.0385" + std::string(245, '0'), "N"), 2887039);
    // Although only the fourth decimal affects the rounding, the characters after it must still be
    // digits; an x at the very end refuses the whole field.
    EXPECT_EQ(ParseLat("4807.0384" + std::string(244, '9') + "x", "N"), 0);
    EXPECT_EQ(ParseLon("12311." + std::string(248, '9'), "W"), -(123 * 60000 + 12000));
}

TEST(ParseLat, CarryRunsIntoTheDegrees) {
    // 59.9995' rounds to 60.000': the next whole degree, as a position value.
    EXPECT_EQ(ParseLat("4759.9995", "N"), ParseLat("4800.000", "N"));
    EXPECT_EQ(ParseLon("00059.99951", "W"), ParseLon("00100.000", "W"));
}

// ---------------------------------------------------------------------------------------------
// NmeaChecksum, AddChecksum

TEST(NmeaChecksum, ExclusiveOrAfterTheDollarUpToTheStar) {
    // 'J' 0x4A ^ '@' 0x40 = 0x0A.
    EXPECT_EQ(NmeaChecksum("$J@"), 0x0A);
    // The sum ends before the first star, so an old checksum or a second star after it has no
    // effect.
    EXPECT_EQ(NmeaChecksum("$J@*FF"), 0x0A);
    EXPECT_EQ(NmeaChecksum("$J@*"), 0x0A);
    EXPECT_EQ(NmeaChecksum("$J@*12*34"), 0x0A);
    EXPECT_EQ(NmeaChecksum("$*J@"), 0);
    EXPECT_EQ(NmeaChecksum("$*J@*12"), 0);
    // A "*" in the first place ends the range before it begins: nothing is summed, not even up
    // to a later "*".
    EXPECT_EQ(NmeaChecksum("*J@*12"), 0);
    EXPECT_EQ(NmeaChecksum("*J@"), 0);
    // The first character is skipped whatever it is.
    EXPECT_EQ(NmeaChecksum("!J@"), 0x0A);
    EXPECT_EQ(NmeaChecksum("$"), 0);
    EXPECT_EQ(NmeaChecksum(""), 0);
    EXPECT_EQ(NmeaChecksum("$A"), 'A');
    // A signed character would be widened with its sign bit and disturb the result; 0xB0 ^ 0x01
    // must come out as 0xB1.
    EXPECT_EQ(NmeaChecksum("$\xB0\x01"), 0xB1);  // bytes above 0x7F count as unsigned
}

TEST(AddChecksum, AppendsTwoUpperCaseHexDigits) {
    EXPECT_EQ(AddChecksum("$J@"), "$J@*0A");
    EXPECT_EQ(AddChecksum("$\x5C"), "$\x5C*5C");
    // Two equal characters cancel out to zero, which still has to be written with both digits.
    EXPECT_EQ(AddChecksum("$AA"), "$AA*00");
    EXPECT_EQ(AddChecksum("$"), "$*00");
    // A real sentence, with its checksum as the receiver sent it.
    EXPECT_EQ(AddChecksum("$GPRMC,235959.999,A,4231.829,N,08807.304,W,0.16,140.40,311202,,"),
              "$GPRMC,235959.999,A,4231.829,N,08807.304,W,0.16,140.40,311202,,*1B");
    // No line end is added.
    const std::string apb = AddChecksum("$GPAPB,A,A,0.10,R,N,V,V,011,M,DEST,011,M,011,M");
    // A star in third place from the end proves that nothing follows the two digits.
    EXPECT_EQ(apb.substr(apb.size() - 3, 1), "*");
    EXPECT_EQ(apb.find('\r'), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The receiver logs of the test data

struct Sentence {
    std::string file;
    std::string text;  // from "$" up to the line end, at most 255 characters
};

// The directory gives its files in no fixed order, but the sentences of one file stay together and
// in their order, and a later test relies on that.
std::vector<Sentence> LoadLogs() {
    std::vector<Sentence> out;
    for (const auto& entry : std::filesystem::directory_iterator(KV_TEST_DATA "/nmea")) {
        const std::string name = entry.path().filename().string();
        if (name == "SOURCES.md") continue;  // the logs' sources and licences
        // Binary mode keeps carriage returns and stray bytes as they were recorded, on every
        // platform.
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first argument keep this from being read as the
        // declaration of a function.
        const std::string data((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::size_t start = 0;
        while (start < data.size()) {
            std::size_t end = data.find('\n', start);
            // The last line may lack a line end; it then runs to the end of the data, and the next
            // start falls beyond it and ends the loop.
            if (end == std::string::npos) end = data.size();
            std::string line = data.substr(start, end - start);
            start = end + 1;
            if (line.empty() || line[0] == '#') continue;  // the logs' comment headers
            const std::size_t dollar = line.find('$');
            if (dollar == std::string::npos) continue;
            // Drops anything before the dollar sign and keeps no more than a sentence can hold.
            // The cut comes before the carriage return is removed, so the result has at most 255
            // characters either way.
            line = line.substr(dollar, 255);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back({name, line});
        }
    }
    return out;
}

class ReceiverLogs : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, so the files are read a single time and
    // shared; the tests only get a const reference to the sentences.
    static void SetUpTestSuite() { logs_ = new std::vector<Sentence>(LoadLogs()); }
    static void TearDownTestSuite() {
        delete logs_;
        logs_ = nullptr;
    }
    static const std::vector<Sentence>& Logs() { return *logs_; }

    static std::vector<std::string> AllFields(std::string_view s) {
        std::vector<std::string> out;
        int16_t pos = 1;
        // The last field has no comma after it, so taking it moves the cursor 255 on and past the
        // end, which stops the loop.
        while (pos <= static_cast<int16_t>(s.size()))
            out.push_back(NextField(s, pos));
        // After a final comma the cursor is already one past the end and the loop stops before the
        // empty last field. It is added here, or the joined text would lack that comma.
        if (!s.empty() && s.back() == ',') out.push_back("");
        return out;
    }
    // An RMC sentence cut at its "*", as the plotter's handler takes it.
    static bool IsRmc(const std::string& s) { return s.size() > 6 && s.substr(3, 4) == "RMC,"; }
    // With no star the search gives npos, and the whole sentence is returned.
    static std::string Body(const std::string& s) { return s.substr(0, s.find('*')); }

    // The sentence of the logs that begins with prefix.
    static std::string Find(const std::string& prefix) {
        // The first match wins, so a prefix has to be long enough to single out its sentence.
        for (const Sentence& s : Logs())
            if (s.text.rfind(prefix, 0) == 0) return s.text;
        ADD_FAILURE() << "no sentence begins with " << prefix;
        // The failure is recorded without ending the test, so an empty sentence is handed back and
        // the caller can go on.
        return {};
    }

  private:
    static std::vector<Sentence>* logs_;
};

std::vector<Sentence>* ReceiverLogs::logs_ = nullptr;

// Splitting must lose nothing: the fields put together again with commas have to equal the
// original sentence.
TEST_F(ReceiverLogs, FieldsJoinBackIntoTheSentence) {
    // With no sentences the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(Logs().empty());
    for (const Sentence& s : Logs()) {
        const std::vector<std::string> fields = AllFields(s.text);
        std::string joined;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            ASSERT_LE(fields[i].size(), 254u);
            joined += (i ? "," : "") + fields[i];
        }
        EXPECT_EQ(joined, s.text) << s.file;
    }
}

TEST_F(ReceiverLogs, ChecksumsMatchTheReceivers) {
    int checked = 0;
    for (const Sentence& s : Logs()) {
        const std::size_t star = s.text.find('*');
        // Skips sentences without a star or with fewer than two characters after it, as in a line
        // that was cut short; there is nothing to compare there.
        if (star == std::string::npos || s.text.size() < star + 3) continue;
        EXPECT_EQ(AddChecksum(s.text.substr(0, star)), s.text.substr(0, star + 3)) << s.file;
        ++checked;
    }
    // Guards against a pass in which every sentence was skipped.
    EXPECT_GT(checked, 0);
}

TEST_F(ReceiverLogs, RmcValuesAreInRange) {
    std::vector<std::string> filesWithRmc;
    for (const Sentence& s : Logs()) {
        if (!IsRmc(s.text)) continue;
        // Cut at the star first, or the checksum would stick to the last field.
        const std::string body = Body(s.text);
        int16_t pos = 1;
        // Fields that are not needed must still be taken, because each call only moves to the next
        // one; leaving one out would shift all those after it.
        NextField(body, pos);  // the address field
        const std::string time = NextField(body, pos);
        const std::string status = NextField(body, pos);
        const std::string latF = NextField(body, pos);
        const std::string latH = NextField(body, pos);
        const std::string lonF = NextField(body, pos);
        const std::string lonH = NextField(body, pos);
        NextField(body, pos);  // speed
        NextField(body, pos);  // course
        const std::string dateF = NextField(body, pos);
        SCOPED_TRACE(s.file + ": " + s.text);

        const int32_t lat = ParseLat(latF, latH);
        const int32_t lon = ParseLon(lonF, lonH);
        EXPECT_LE(std::abs(lat), 90 * 60000);
        EXPECT_LE(std::abs(lon), 180 * 60000);
        // The sign is tested only for values other than 0, since 0 has no side and is also the
        // answer to a refused field.
        if (lat != 0) {
            EXPECT_EQ(lat > 0, latH == "N");
        }
        if (lon != 0) {
            EXPECT_EQ(lon > 0, lonH == "E");
        }
        const double t = ParseTime(time);
        EXPECT_GE(t, 0.0);
        EXPECT_LT(t, 1.0);
        const double d = ParseDate(dateF);
        // A date of 0 is a refusal and is passed over. Any other must fall within the hundred
        // years that two digits can name, and survive decoding and encoding unchanged.
        if (d != 0) {
            int y = 0, m = 0, day = 0;
            base::DecodeDate(d, y, m, day);
            EXPECT_GE(y, 1980);
            EXPECT_LE(y, 2079);
            EXPECT_EQ(d, base::EncodeDate(y, m, day));
        }
        // In these logs the sentences with status A lie off the equator and the zero meridian and
        // not at midnight, so a 0 here means that a parser refused a good field. A new log that
        // breaks this would fail the test.
        if (status == "A") {
            EXPECT_NE(lat, 0);
            EXPECT_NE(lon, 0);
            EXPECT_GT(t, 0.0);
        }
        // Comparing with the last name alone is enough to list each file once, because the
        // sentences of a file come one after another.
        if (filesWithRmc.empty() || filesWithRmc.back() != s.file) filesWithRmc.push_back(s.file);
    }
    // Every log but the one of junk lines carries RMC sentences.
    EXPECT_GE(filesWithRmc.size(), 8u);
}

struct KnownFix {
    const char* prefix;  // the sentence begins with this
    int32_t lat, lon;
    int hour, minute, second;
    int year, month, day;  // year 0: the date field gives 0
};

TEST_F(ReceiverLogs, KnownLinesGiveTheirValues) {
    // Each value worked out by hand from the sentence: degrees * 60000 + minutes * 1000, the
    // thousandths of a minute rounded, a half upwards.
    const KnownFix fixes[] = {
        // 33 deg 02.115' S, 71 deg 38.004' W; the milliseconds of 23:59:59.999 dropped.
        {"$GPRMC,235959.999,A,3302.115,S,07138.004,W", -1982115, -4298004, 23, 59, 59, 2002, 12,
         31},
        // Two-digit years across the century: 98 is 1998, 00 is 2000.
        {"$GPRMC,101500.250,A,3301.456,S,07137.892,W", -1981456, -4297892, 10, 15, 0, 1998, 2, 14},
        {"$GPRMC,101502.250,A,3301.457,S,07137.896,W", -1981457, -4297896, 10, 15, 2, 2000, 2, 14},
        // 27 deg 12.6404' S -> 12.640'; 153 deg 03.1201' E -> 3.120'.
        {"$GPRMC,095255.810,V,2712.6404,S,15303.1201,E", -1632640, 9183120, 9, 52, 55, 2007, 4, 8},
        // Five decimals: 47.82113' -> 47.821', 34.14130' -> 34.141'.
        {"$GPRMC,152505.00,A,5547.82113,N,02334.14130,E", 3347821, 1414141, 15, 25, 5, 2009, 12, 9},
        // Six decimals: 12.982135' -> 12.982', 53.101394' -> 53.101'.
        {"$GPRMC,081436.000,A,5212.982135,N,00653.101394,E", 3132982, 413101, 8, 14, 36, 2008, 8,
         23},
        // The receiver's start-up position 89 deg 60' N: exactly the pole; its default date 1980.
        {"$GPRMC,235946.005,V,8960.000000,N,00000.000000,E", 5400000, 0, 23, 59, 46, 1980, 1, 5},
        // Halves: 29.0005' -> 29.001', 22.0015' -> 22.002'; the week-rollover date "2208-1".
        {"$GPRMC,000231.099,A,4829.0005,N,00022.0015,E", 2909001, 22002, 0, 2, 31, 0, 0, 0},
        {"$GPRMC,000231.42,A,4829.0005,N,00022.0016,E", 2909001, 22002, 0, 2, 31, 1999, 8, 22},
        // 4.1316' -> 4.132'; 121 deg 18.8445' W -> 18.845' (a half upwards).
        {"$GPRMC,071736.000,A,4404.1316,N,12118.8445,W", 2644132, -7278845, 7, 17, 36, 2011, 11,
         11},
        // 43.0328' -> 43.033', 24.7198' -> 24.720'.
        {"$GNRMC,135651.997,A,5543.0328,N,03724.7198,E", 3343033, 2244720, 13, 56, 51, 2009, 12, 5},
        // The truncated last sentence of the u-blox log still has its position.
        {"$GNRMC,001053.00,A,4404.14083,N,12118.85886,W", 2644141, -7278859, 0, 10, 53, 0, 0, 0},
    };
    for (const KnownFix& k : fixes) {
        const std::string body = Body(Find(k.prefix));
        SCOPED_TRACE(body);
        int16_t pos = 1;
        std::vector<std::string> f;
        // Ten fields reach as far as the date, at index 9. If the sentence ends earlier, the
        // missing ones arrive as empty texts and the date parser gives 0.
        for (int i = 0; i < 10; ++i)
            f.push_back(NextField(body, pos));
        EXPECT_EQ(ParseLat(f[3], f[4]), k.lat);
        EXPECT_EQ(ParseLon(f[5], f[6]), k.lon);
        // The expected time is in whole seconds, since the parser drops the fraction instead of
        // rounding it.
        EXPECT_DOUBLE_EQ(ParseTime(f[1]), Hms(k.hour, k.minute, k.second));
        if (k.year == 0) {
            EXPECT_EQ(ParseDate(f[9]), 0);
        } else {
            EXPECT_EQ(ParseDate(f[9]), base::EncodeDate(k.year, k.month, k.day));
        }
    }
}

}  // namespace
}  // namespace navcore
