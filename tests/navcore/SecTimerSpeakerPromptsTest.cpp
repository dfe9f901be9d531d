#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "navcore/Globals.h"
#include "navcore/Prompts.h"
#include "navcore/SecTimer.h"
#include "navcore/Speaker.h"

namespace navcore {
namespace {

// ---------------------------------------------------------------------------------------------
// TSecTimer

TSecTimer TimerAt(uint16_t count) {
    TSecTimer t;
    // The loop variable is wider than count, so it can pass 65535 without wrapping.
    for (uint32_t i = 0; i < count; ++i)
        t.Tick();
    return t;
}

TEST(SecTimer, StartsAtZeroAndCountsTicks) {
    TSecTimer t;
    EXPECT_EQ(t.Count(), 0);
    // Starts at a value other than 0, so the 0 checked below must come from GetTicks.
    uint16_t mark = 99;
    t.GetTicks(mark);
    EXPECT_EQ(mark, 0);
    t.Tick();
    t.Tick();
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.TicksSince(mark), 2);
}

TEST(SecTimer, TicksSinceAcrossTheWrap) {
    TSecTimer t = TimerAt(65530);
    uint16_t mark = 0;
    t.GetTicks(mark);
    EXPECT_EQ(mark, 65530);
    EXPECT_EQ(t.TicksSince(mark), 0);
    for (int i = 0; i < 10; ++i)
        t.Tick();
    // 65530 + 10 = 65540, less 65536 gives 4. The difference wraps the same way: 4 - 65530 gives
    // 10 modulo 65536, so elapsed ticks stay right across one wrap.
    EXPECT_EQ(t.Count(), 4);  // 65535 wrapped to 0
    EXPECT_EQ(t.TicksSince(mark), 10);
    // A mark taken after the wrap and one taken long before it.
    EXPECT_EQ(t.TicksSince(3), 1);
    // 4 - 5 is -1, which reads as 65535: a mark ahead of the counter counts as almost a full cycle
    // old.
    EXPECT_EQ(t.TicksSince(5), 65535);
}

TEST(SecTimer, FullCycleLooksLikeNoTime) {
    TSecTimer t = TimerAt(123);
    uint16_t mark = 0;
    t.GetTicks(mark);
    // A 16-bit loop variable would never reach 65536, and the loop would not end.
    for (uint32_t i = 0; i < 65536; ++i)
        t.Tick();
    EXPECT_EQ(t.Count(), 123);
    EXPECT_EQ(t.TicksSince(mark), 0);  // 65536 ticks cannot be told from none
}

// ---------------------------------------------------------------------------------------------
// TSpeaker

class SpeakerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetSoundPlayer([this](const std::string& file) { played_.push_back(file); });
    }
    // The player captures this, so leaving it installed would let a later warning write into a
    // destroyed fixture.
    void TearDown() override { SetSoundPlayer(nullptr); }
    std::vector<std::string> played_;
};

// One row of the table: the two speaker fields and whether a sound is expected from them.
struct SpeakerCase {
    bool soundOn;
    const char* waveFile;
    bool plays;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpeakerCase. Failed cases then show their values instead of raw bytes.
void PrintTo(const SpeakerCase& c, std::ostream* os) {
    *os << (c.soundOn ? "on, \"" : "off, \"") << c.waveFile << '"';
}

class SpeakerTable : public SpeakerTest, public ::testing::WithParamInterface<SpeakerCase> {};

TEST_P(SpeakerTable, PlaysOnlyWhenOnAndNamed) {
    const SpeakerCase& c = GetParam();
    TSpeaker s;
    s.SoundOn = c.soundOn;
    s.WaveFile = c.waveFile;
    s.PlayWarning();
    if (c.plays) {
        // Comparing the whole record checks the file name and that the player was called exactly
        // once.
        EXPECT_EQ(played_, std::vector<std::string>{c.waveFile});
    } else {
        EXPECT_TRUE(played_.empty());
    }
}

// Covers all four combinations of switch and name. The extra row has slashes and a blank in its
// path, which must reach the player unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, SpeakerTable,
                         ::testing::Values(SpeakerCase{true, "DING.WAV", true},
                                           SpeakerCase{true, "/usr/share/sounds/a b.wav", true},
                                           SpeakerCase{false, "DING.WAV", false},
                                           SpeakerCase{true, "", false},
                                           SpeakerCase{false, "", false}));

TEST_F(SpeakerTest, StartsSilentAndEachWarningPlaysOnce) {
    TSpeaker s;
    s.PlayWarning();
    EXPECT_TRUE(played_.empty());  // created with both fields cleared
    s.SoundOn = true;
    s.WaveFile = std::string(300, 'w');  // the name is cut to 255
    s.PlayWarning();
    s.PlayWarning();
    EXPECT_EQ(played_, (std::vector<std::string>(2, std::string(255, 'w'))));
}

TEST_F(SpeakerTest, WarningWithoutWaitGoesToItsOwnPlayer) {
    std::vector<std::string> noWait;
    TSpeaker s;
    s.SoundOn = true;
    s.WaveFile = "DING.WAV";
    s.PlayWarningNoWait();
    EXPECT_EQ(played_, std::vector<std::string>{"DING.WAV"}) << "no own player: the waiting one";
    // This player captures a local variable and TearDown does not remove it, so the test has to
    // clear it itself before returning.
    SetSoundPlayerNoWait([&](const std::string& file) { noWait.push_back(file); });
    s.PlayWarningNoWait();
    s.SoundOn = false;
    s.PlayWarningNoWait();
    SetSoundPlayerNoWait(nullptr);
    // One entry from two calls: the second came with the sound off. The size of played_ below
    // shows that the waiting player was not used again once this one was set.
    EXPECT_EQ(noWait, std::vector<std::string>{"DING.WAV"});
    EXPECT_EQ(played_.size(), 1u);
}

TEST_F(SpeakerTest, WithoutPlayerNothingHappens) {
    SetSoundPlayer(nullptr);
    TSpeaker s;
    s.SoundOn = true;
    s.WaveFile = "DING.WAV";
    // The point is that the call returns; calling an empty std::function would throw.
    s.PlayWarning();
    EXPECT_TRUE(played_.empty());
}

// ---------------------------------------------------------------------------------------------
// Prompts

class PromptsTest : public ::testing::Test {
  protected:
    // One recorded question. yesNo is true for Yes and No buttons, false for OK and Cancel.
    struct Asked {
        std::string text;
        bool yesNo;
    };
    void SetUp() override {
        PromptHooks hooks;
        // The hook reads answer_ when it is called, so a test can change the reply between two
        // questions.
        hooks.Confirm = [this](const std::string& text, bool yesNo) {
            asked_.push_back({text, yesNo});
            return answer_;
        };
        hooks.Error = [this](const std::string& caption, const std::string& text) {
            errors_.push_back({caption, text});
        };
        SetPromptHooks(std::move(hooks));
    }
    // Empty hooks replace those that capture this fixture.
    void TearDown() override { SetPromptHooks({}); }

    bool answer_ = false;
    std::vector<Asked> asked_;
    std::vector<std::pair<std::string, std::string>> errors_;
};

TEST_F(PromptsTest, AskSaveJoinsNameAndQuestion) {
    answer_ = true;
    EXPECT_TRUE(AskSave("Route"));
    answer_ = false;
    EXPECT_FALSE(AskSave("Route"));
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[0].text, "Route is not saved. Save?");  // no blank added
    EXPECT_TRUE(asked_[0].yesNo);                            // Yes and No
}

TEST_F(PromptsTest, AskDeleteJoinsNameAndQuestion) {
    answer_ = true;
    EXPECT_TRUE(AskDelete("20240101.TRC"));
    answer_ = false;
    EXPECT_FALSE(AskDelete("Harbour"));
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[0].text, "20240101.TRC will be deleted. Ok?");
    EXPECT_FALSE(asked_[0].yesNo);  // OK and Cancel
    EXPECT_EQ(asked_[1].text, "Harbour will be deleted. Ok?");
}

// The name takes 250 of the 255 characters, so just " is n" is left of the question. An empty name
// leaves the leading blank of the delete question in place.
TEST_F(PromptsTest, QuestionIsCutTo255) {
    const std::string name(250, 'n');
    AskSave(name);
    AskDelete("");
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[0].text, (name + " is not saved. Save?").substr(0, 255));
    EXPECT_EQ(asked_[1].text, " will be deleted. Ok?");
}

// Messages name files with their whole paths: the reason at the end must not be cut off.
TEST_F(PromptsTest, ErrorBoxShowsTheWholeMessage) {
    const std::string deep = "Route not saved. Cannot write file /home/skipper/charts/" +
                             std::string(150, 'd') + "/31415.RTE (No space left on device).";
    ErrorBox(deep);
    ErrorBox("Name must not start with Space");
    ErrorBox(std::string(127, 'x'));
    ASSERT_EQ(errors_.size(), 3u);
    EXPECT_EQ(errors_[0].first, "Kelvane");
    EXPECT_EQ(errors_[0].second, deep);
    EXPECT_EQ(errors_[1].first, "Kelvane");
    EXPECT_EQ(errors_[1].second, "Name must not start with Space");
    EXPECT_EQ(errors_[2].second, std::string(127, 'x'));
    EXPECT_TRUE(asked_.empty());
}

TEST(Prompts, WithoutHooksQuestionsAnswerNo) {
    // This test has no fixture, so it empties the hooks itself. Without anyone to ask, the answer
    // is no: nothing is saved or deleted unasked.
    SetPromptHooks({});
    EXPECT_FALSE(AskSave("Route"));
    EXPECT_FALSE(AskDelete("Route"));
    ErrorBox("still returns");  // goes to the standard error
}

// ---------------------------------------------------------------------------------------------
// The globals of the boat, the counter and the speaker

TEST(BoatGlobals, ResetGlobalsClearsBoatCounterAndSpeaker) {
    // Each field gets a value other than its cleared one; a field left at zero would pass even if
    // ResetGlobals missed it.
    BoatData.Lat = 3000000;
    BoatData.Lon = -60000;
    BoatData.Course = 1.5L;
    BoatData.Speed = 6.0L;
    BoatData.FixTime = 738000.5;
    BoatData.DrawnX = -10000;
    BoatData.LastDrawTick = 7;
    BoatData.ForceRedraw = true;
    SecTimer.Tick();
    Speaker.SoundOn = true;
    Speaker.WaveFile = "DING.WAV";

    ResetGlobals();
    // Position() takes in both coordinates, so one check covers Lat and Lon.
    EXPECT_EQ(BoatData.Position(), (TLatLon{0, 0}));
    EXPECT_EQ(BoatData.Course, 0.0L);
    EXPECT_EQ(BoatData.Speed, 0.0L);
    EXPECT_EQ(BoatData.FixTime, 0.0);
    EXPECT_EQ(BoatData.DrawnX, 0);
    EXPECT_EQ(BoatData.LastDrawTick, 0);
    EXPECT_FALSE(BoatData.ForceRedraw);
    EXPECT_EQ(SecTimer.Count(), 0);
    EXPECT_FALSE(Speaker.SoundOn);
    EXPECT_TRUE(Speaker.WaveFile.empty());
}

}  // namespace
}  // namespace navcore
