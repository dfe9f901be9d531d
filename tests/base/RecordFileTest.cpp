#include "base/RecordFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/Exceptions.h"

namespace fs = std::filesystem;

namespace base {
namespace {

using Rec = std::array<uint8_t, 5>;

Rec Filled(uint8_t v) {
    return {v, uint8_t(v + 1), uint8_t(v + 2), uint8_t(v + 3), uint8_t(v + 4)};
}

class RecordFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv-records-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/DATA.REC";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::vector<uint8_t> Bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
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
    WriteRaw({1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 9, 9, 9});
    TRecordFile f(5);
    f.Open(path_);
    EXPECT_EQ(f.RecordCount(), 2);
    Rec r{};
    EXPECT_THROW(f.Read(2, r.data()), EInOutError);
    f.Append(Filled(50).data());
    f.Close();
    const std::vector<uint8_t> want = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 50, 51, 52, 53, 54};
    EXPECT_EQ(Bytes(), want);
}

TEST_F(RecordFileTest, TruncateCutsWholeRecordsAndTheTornTail) {
    WriteRaw({1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 9, 9});
    TRecordFile f(5);
    f.Open(path_);
    f.Truncate(1);
    EXPECT_EQ(f.RecordCount(), 1);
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
    EXPECT_EQ(f.RecordCount(), 1);
}

TEST_F(RecordFileTest, RefusalsNameTheFileAndTheReason) {
    TRecordFile f(5);
    Rec r{};
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"missing file", [&] { f.Open(dir_ + "/NONE.REC"); }},
        {"directory", [&] { f.Open(dir_, true); }},
        {"create below a missing directory", [&] { f.Create(dir_ + "/NO/NEW.REC"); }},
        {"read with no file open", [&] { f.Read(0, r.data()); }},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EInOutError& e) {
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

TEST_F(RecordFileTest, WritesBeyondTheEndAreRefused) {
    TRecordFile f(5);
    f.Create(path_);
    EXPECT_THROW(f.Write(1, Filled(0).data()), EInOutError);
    EXPECT_THROW(f.Write(-1, Filled(0).data()), EInOutError);
    EXPECT_EQ(f.RecordCount(), 0);
}

}  // namespace
}  // namespace base
