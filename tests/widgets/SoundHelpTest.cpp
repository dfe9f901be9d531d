// Wave files and sound without a sound device; the help viewer at the topic of a help context.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include "KitTestSupport.h"
#include "base/Unblocked.h"

#include "platform/Files.h"
#include "platform/Help.h"
#include "platform/Sound.h"
#include "platform/Wave.h"
#include "widgets/Forms.h"
#include "widgets/HelpViewer.h"

namespace {

// Gives an empty directory of its own to each running process: leftovers of the same name are
// deleted first, and the process id keeps parallel runs apart. The path has no trailing slash, so
// callers add "/" before a file name.
std::string TempDir(const std::string& name) {
    const std::string dir = QDir::tempPath().toStdString() + "/" + name + "-" +
                            std::to_string(QCoreApplication::applicationPid());
    QDir(QString::fromStdString(dir)).removeRecursively();
    QDir().mkpath(QString::fromStdString(dir));
    return dir;
}

// Builds a sine as raw sample bytes. The index runs over the samples of all channels, so in stereo
// left and right take successive points of the same curve. The length follows from the frames:
// 22050 of them last one second, whatever the channels.
platform::WaveData Tone(uint16_t channels, uint16_t bits, uint32_t frames) {
    platform::WaveData w;
    w.Channels = channels;
    w.SampleRate = 22050;
    w.BitsPerSample = bits;
    for (uint32_t i = 0; i < frames * channels; ++i) {
        if (bits == 8) {
            // Samples of 8 bits are unsigned with silence at 128, so the tone runs from 28 to 228
            // and cannot wrap.
            w.Samples.push_back(static_cast<uint8_t>(128 + 100 * std::sin(i * 0.1)));
        } else {
            const auto s = static_cast<int16_t>(20000 * std::sin(i * 0.1));
            // Samples of 16 bits are signed and stored low byte first: -200 is 0xFF38 and goes in
            // as 0x38, 0xFF.
            w.Samples.push_back(static_cast<uint8_t>(s & 0xFF));
            w.Samples.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
    }
    return w;
}

// Overwrites four bytes with a little-endian value. It neither grows the vector nor checks its
// length, so at + 4 must not exceed the size.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

}  // namespace

TEST(Wave, EncodedFilesParseBackForEveryLayout) {
    for (uint16_t ch : {1, 2})
        for (uint16_t bits : {8, 16}) {
            SCOPED_TRACE(std::to_string(ch) + " ch " + std::to_string(bits) + " bit");
            const platform::WaveData w = Tone(ch, bits, 441);
            platform::WaveData back;
            const std::vector<uint8_t> bytes = platform::EncodeWave(w);
            ASSERT_TRUE(platform::ParseWave(bytes.data(), bytes.size(), back));
            EXPECT_EQ(back.Channels, ch);
            EXPECT_EQ(back.BitsPerSample, bits);
            EXPECT_EQ(back.SampleRate, 22050u);
            EXPECT_EQ(back.Samples, w.Samples);
            // 441 frames at 22050 a second are exactly 20 ms, so rounding plays no part, and
            // neither channels nor bits may change the result.
            EXPECT_EQ(back.DurationMs(), 20u);
        }
}

TEST(Wave, DamagedFilesAreRefusedOrCutToWhatIsThere) {
    // Two channels of 16 bits make frames of 4 bytes, so the file is 44 bytes of headers and 400
    // of samples. The offsets in the cases below rest on this layout.
    const std::vector<uint8_t> good = platform::EncodeWave(Tone(2, 16, 100));
    // Damage changes a copy of the good file in place. Frames counts only where Parses is true.
    struct Case {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Damage;
        bool Parses;
        size_t Frames;
    };
    // Worked sizes: 30 bytes end 10 bytes into the 16 of the format chunk, and 36 end just after
    // it. The file cut to 86 bytes keeps 42 of samples: 10 whole frames, with the 2 bytes left
    // over dropped. A data length beyond the file is taken as the 400 bytes present, but a format
    // length beyond it is refused.
    const Case cases[] = {
        {"intact", [](auto&) {}, true, 100},
        {"empty", [](auto& v) { v.clear(); }, false, 0},
        {"header only", [](auto& v) { v.resize(12); }, false, 0},
        {"cut in the format chunk", [](auto& v) { v.resize(30); }, false, 0},
        {"cut in the samples, half a frame", [](auto& v) { v.resize(44 + 4 * 10 + 2); }, true, 10},
        {"data length beyond the file", [](auto& v) { Put32(v, 40, 0xFFFFFFF0u); }, true, 100},
        {"not RIFF", [](auto& v) { v[0] = 'X'; }, false, 0},
        {"not PCM", [](auto& v) { v[20] = 3; }, false, 0},
        {"24 bit", [](auto& v) { v[34] = 24; }, false, 0},
        {"no channels", [](auto& v) { v[22] = 0; }, false, 0},
        {"rate zero", [](auto& v) { Put32(v, 24, 0); }, false, 0},
        {"format chunk length huge", [](auto& v) { Put32(v, 16, 0xFFFFFFFFu); }, false, 0},
        {"no data chunk", [](auto& v) { v.resize(36); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the intact bytes, so damage does not add up from one case to the
        // next.
        std::vector<uint8_t> v = good;
        c.Damage(v);
        platform::WaveData w;
        std::string why;
        EXPECT_EQ(platform::ParseWave(v.data(), v.size(), w, &why), c.Parses) << why;
        if (c.Parses) {
            EXPECT_EQ(w.Frames(), c.Frames);
        }
    }
    // An unknown chunk before the format, of odd length, is skipped with its pad byte.
    std::vector<uint8_t> extra(good.begin(), good.begin() + 12);
    // The length field says 3 and leaves out the pad byte, so the chunk takes 8 + 3 + 1 = 12
    // bytes. A reader that steps on by 3 alone would look for the format chunk one byte early and
    // miss it.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    extra.insert(extra.end(), std::begin(list), std::end(list));
    // The rest of the good file follows unchanged. The length in the copied RIFF header does not
    // count the 12 added bytes, and all 100 frames are expected nonetheless.
    extra.insert(extra.end(), good.begin() + 12, good.end());
    platform::WaveData w;
    EXPECT_TRUE(platform::ParseWave(extra.data(), extra.size(), w));
    EXPECT_EQ(w.Frames(), 100u);
}

TEST(Wave, GarbageNeverReadsOutOfBounds) {
    std::vector<uint8_t> v = platform::EncodeWave(Tone(1, 8, 50));
    // The fixed seed makes the same sequence of damaged files at every run, so a failing round can
    // be repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> g = v;
        // Up to six bytes are overwritten, fewer when two picks hit the same place. The modulo
        // keeps each write inside the vector, headers and samples alike.
        for (int k = 0; k < 6; ++k) {
            seed = seed * 1103515245u + 12345u;
            g[(seed >> 8) % g.size()] = static_cast<uint8_t>(seed >> 24);
        }
        // The + 1 lets the new length be anything from 0 to the full size, so both an empty file
        // and an uncut one can come up.
        g.resize((seed >> 4) % (g.size() + 1));
        platform::WaveData w;
        if (platform::ParseWave(g.data(), g.size(), w)) {
            // Damage may leave a file that still parses. Then the samples cannot be more than the
            // bytes given, whatever the length fields claim, and they must end on a whole frame.
            EXPECT_LE(w.Samples.size(), g.size());
            EXPECT_EQ(w.Samples.size() % w.FrameBytes(), 0u);
        }
    }
}

// Counts the default sounds in place of playing them, and gives each test a directory for its
// files. The hook and the device name are settings of the platform code, not of the fixture, so
// they outlive a test unless they are put back.
class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetDefaultSoundHook([this] { ++bells; });
        dir = TempDir("kv_sound");
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it must go before the fixture is destroyed.
        platform::SetDefaultSoundHook({});
        platform::SetSoundDevice("default");
    }
    int bells = 0;
    std::string dir;
};

TEST_F(SoundTest, WithoutASoundDeviceAWaveReturnsAtOnceWithTheDefaultSound) {
    const std::string file = dir + "/DING.WAV";
    ASSERT_TRUE(platform::WriteWaveFile(file, Tone(1, 16, 22050 * 3)));  // three seconds
    // The first name stands for a card that does not exist; whether the second plays depends on
    // the machine. So the test takes either outcome and checks the time and the bells that belong
    // to it.
    for (const char* device : {"hw:CARD=KvNoSuchCard", "default"}) {
        SCOPED_TRACE(device);
        platform::SetSoundDevice(device);
        bells = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const bool played = platform::sndPlaySound(file, platform::SND_SYNC);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - t0)
                            .count();
        if (played) {
            // A machine with a working device plays it through: within its length and a second.
            EXPECT_LE(ms, 4000);
        } else {
            EXPECT_LT(ms, 1000) << "no device: back at once";
            EXPECT_EQ(bells, 1);
        }
    }
    platform::SetSoundDevice("hw:CARD=KvNoSuchCard");
    EXPECT_FALSE(platform::sndPlaySound(file, platform::SND_NODEFAULT));
}

// The warning of the cross-track alarm plays inside the timer's tick: it must not hold the tick
// up, and an alarm at every update must not start the sound over itself.
TEST_F(SoundTest, WithoutWaitingASoundReturnsAtOnceAndNeverPlaysOverItself) {
    using Clock = std::chrono::steady_clock;
    const std::string file = dir + "/DING.WAV";
    ASSERT_TRUE(platform::WriteWaveFile(file, Tone(1, 16, 22050)));  // one second
    auto elapsedMs = [](Clock::time_point t0) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    };
    // A device that takes the samples at the sound's own pace shows the refusal of a second
    // start; where none plays (no card here), the sound fails at once and only the rest holds.
    bool paced = false;
    // The loop leaves the device it settled on in use for the rest of the test. Where neither
    // keeps pace, that is the last one tried, and paced stays false.
    for (const char* device : {"default", "null"}) {
        platform::SetSoundDevice(device);
        const auto t = Clock::now();
        // The sound lasts a second, so a waiting call that succeeds in under 500 ms met a device
        // that swallows the samples at once. On such a device a second start could come after the
        // end of the first and prove nothing.
        if (platform::sndPlaySound(file, platform::SND_SYNC | platform::SND_NODEFAULT) &&
            elapsedMs(t) >= 500) {
            paced = true;
            break;
        }
    }
    bells = 0;
    auto t0 = Clock::now();
    EXPECT_TRUE(platform::sndPlaySound(file, platform::SND_ASYNC)) << "started";
    EXPECT_LT(elapsedMs(t0), 200) << "back at once";
    if (paced) {
        // The refusal is told by the result alone: a sound that is still playing is no failure and
        // must not ring the default sound.
        EXPECT_FALSE(platform::sndPlaySound(file, platform::SND_ASYNC)) << "still playing";
        EXPECT_EQ(bells, 0);
    }
    // Once it has played out, the next one starts again.
    t0 = Clock::now();
    // The call that ends this loop has itself started the sound again, so the next loop has to
    // wait for that one in turn. Both measure from the same t0, which is why the second limit is
    // 8000.
    while (!platform::sndPlaySound(file, platform::SND_ASYNC) && elapsedMs(t0) < 4000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LT(elapsedMs(t0), 4000);
    // A file that cannot be played gives the default sound at once.
    while (!platform::sndPlaySound(file, platform::SND_ASYNC | platform::SND_NODEFAULT) &&
           elapsedMs(t0) < 8000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The count starts afresh, and the pause outlasts the one-second sound started last. Without
    // it the next call could be refused as still playing, and the missing file would ring no bell.
    bells = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_FALSE(platform::sndPlaySound(dir + "/MISSING.WAV", platform::SND_ASYNC));
    EXPECT_EQ(bells, 1);
}

TEST_F(SoundTest, AFileThatCannotBePlayedPlaysTheDefaultSound) {
    const std::string junk = dir + "/JUNK.WAV";
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the file is played. The text has the RIFF and WAVE marks in their places but no format or
    // data chunk behind them.
    std::ofstream(junk) << "RIFF....WAVEnothing here";
    struct Case {
        std::string File;
        uint32_t Flags;
        int Bells;
    };
    // The default sound is due once for an unreadable file, a missing one and an empty name alike;
    // SND_NODEFAULT silences it but leaves the result false.
    const Case cases[] = {
        {junk, platform::SND_SYNC, 1},
        {dir + "/MISSING.WAV", platform::SND_SYNC, 1},
        {"", platform::SND_SYNC, 1},
        {junk, platform::SND_NODEFAULT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        bells = 0;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(platform::sndPlaySound(c.File, c.Flags));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
        EXPECT_EQ(bells, c.Bells);
    }
}

// A FIFO in the sound's place would block the open, and with it the tick that plays the warning:
// it is no sound file, and the default sound is given as for a missing one.
TEST_F(SoundTest, AFifoIsNoSoundFileAndDoesNotBlock) {
    const std::string fifo = dir + "/PIPE.WAV";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing holds the other end of the pipe, so a plain open would wait without end, for reading
    // as for writing. All three calls therefore run inside the check, and their results are joined
    // into one answer.
    EXPECT_EQ(kvtest::CheckUnblocked([&] {
                  platform::WaveData w;
                  std::string why;
                  const bool read = platform::ReadWaveFile(fifo, w, &why);
                  bells = 0;
                  const bool played = platform::sndPlaySound(fifo, platform::SND_SYNC);
                  // The pipe must be refused at the opening, not later as a damaged wave, and
                  // writing a wave to it must fail as well.
                  return !read && why == "cannot open file" && !played && bells == 1 &&
                         !platform::WriteWaveFile(fifo, Tone(1, 8, 10));
              }),
              "");
}

TEST(Ding, TheShippedChimeIsAShortSixteenBitMonoWave) {
    platform::WaveData w;
    std::string why;
    ASSERT_TRUE(platform::ReadWaveFile(std::string(KV_BINARY_DIR) + "/bin/DING.WAV", w, &why))
        << why;
    EXPECT_EQ(w.Channels, 1);
    EXPECT_EQ(w.BitsPerSample, 16);
    EXPECT_EQ(w.SampleRate, 22050u);
    EXPECT_GE(w.DurationMs(), 300u);
    EXPECT_LE(w.DurationMs(), 500u);
    // Not silent, and not clipped.
    int16_t peak = 0;
    // Two bytes make a sample, low byte first; the bound i + 1 keeps a single last byte from being
    // read as half of a pair.
    for (size_t i = 0; i + 1 < w.Samples.size(); i += 2) {
        const auto s = static_cast<int16_t>(w.Samples[i] | (w.Samples[i + 1] << 8));
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    }
    // 8000 is about a quarter of the full scale of 32767.
    EXPECT_GT(peak, 8000);
    EXPECT_LT(peak, 32767);
}

// ---- Help --------------------------------------------------------------------------------------

class HelpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = TempDir("kv_help");
        ASSERT_TRUE(QFile::copy(QString(KV_SOURCE_DIR) + "/data/help/KVHELP.html",
                                QString::fromStdString(dir + "/KVHELP.html")));
        // The name set ends in .HLP, but the directory holds only the .html copy: the viewer's
        // page is found from the name of the help file, which itself need not exist.
        widgets::Application->SetHelpFile(dir + "/KVHELP.HLP");
    }
    void TearDown() override {
        // The application object is shared by the tests, so an event left set would redirect the
        // contexts asked for in the next one.
        widgets::Application->OnHelp = {};
        widgets::CloseHelpViewer();
    }
    std::string dir;
};

TEST_F(HelpTest, EveryHelpContextOfTheWindowsHasATopic) {
    QFile f(QString::fromStdString(dir + "/KVHELP.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string html = f.readAll().toStdString();
    for (int32_t ctx : {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 17000, 20000, 20001})
        EXPECT_TRUE(platform::HelpHasTopic(html, ctx)) << ctx;
    // A number without a topic shows that the search can also fail; otherwise the loop above would
    // prove little.
    EXPECT_FALSE(platform::HelpHasTopic(html, 4242));
}

TEST_F(HelpTest, HelpContextOpensTheViewerAtItsTopic) {
    // Problems with the help are reported by a dialog. The recorder answers it in the test's place
    // and keeps the request, so the empty list at the end shows that none was asked.
    kvtest::DialogRecorder rec;
    // The plotter's help event: contexts below 1000 ask for 1000 instead.
    widgets::Application->OnHelp = [](uint16_t, int32_t data, bool& callHelp) {
        // The event cancels the call it was raised for and makes another with 1000. That inner
        // call raises the event again, but 1000 is not below the limit, so it goes through and the
        // nesting ends there.
        if (data < 1000) {
            callHelp = false;
            widgets::Application->HelpContext(1000);
        }
        return true;
    };
    struct Case {
        int32_t Context;
        const char* Anchor;
    };
    // 999 lies just below the event's limit, and -5 shows that the context arrives with its sign.
    // The viewer stays open between cases, so each one also moves it away from the topic before,
    // except where both are ctx1000.
    for (const Case& c : {Case{7000, "ctx7000"}, Case{0, "ctx1000"}, Case{-5, "ctx1000"},
                          Case{999, "ctx1000"}, Case{20001, "ctx20001"}}) {
        SCOPED_TRACE(c.Context);
        EXPECT_TRUE(widgets::Application->HelpContext(c.Context));
        EXPECT_TRUE(widgets::HelpViewer().isVisible());
        EXPECT_EQ(widgets::HelpViewer().CurrentAnchor(), c.Anchor);
        EXPECT_TRUE(widgets::HelpViewer().Browser()->toPlainText().contains("Kelvane Help"));
    }
    EXPECT_TRUE(rec.Requests.empty());
}

// Without a help event of the program (a dialog's F1 reaches the viewer with context 0), the
// program's main topic is shown: the one set, else the help file's first topic.
TEST_F(HelpTest, ContextZeroShowsTheProgramsMainTopic) {
    kvtest::DialogRecorder rec;
    // A main context of 0 means none is set, and the file's first topic, 1000, is expected
    // instead.
    for (const auto& [main, anchor] : {std::pair{0, "ctx1000"}, std::pair{17000, "ctx17000"}}) {
        SCOPED_TRACE(main);
        widgets::SetMainHelpContext(main);
        // Moves the viewer to another topic first, so the anchor found after context 0 cannot be
        // left over from the round before.
        widgets::Application->HelpContext(7000);
        for (int32_t ctx : {0, -3}) {
            EXPECT_TRUE(widgets::Application->HelpContext(ctx));
            EXPECT_EQ(widgets::HelpViewer().CurrentAnchor(), anchor);
        }
    }
    // The main context is not part of the fixture and would otherwise stay at 17000 for later
    // tests.
    widgets::SetMainHelpContext(0);
    // The message is evaluated only when the check fails, so Requests[0] exists whenever it is
    // read.
    EXPECT_TRUE(rec.Requests.empty()) << rec.Requests[0].Text;
}

TEST_F(HelpTest, AMissingTopicOrFileIsReportedNotShown) {
    kvtest::DialogRecorder rec;
    EXPECT_FALSE(widgets::Application->HelpContext(4242));
    // This one stops the test on failure, because the next lines read the first request.
    ASSERT_EQ(rec.Requests.size(), 1u);
    EXPECT_EQ(rec.Requests[0].Caption, "Help");
    EXPECT_NE(rec.Requests[0].Text.find("4242"), std::string::npos);
    // Topic 1000 is in the real help file, so this second failure can only come from the missing
    // file. SetUp names the right file again for the next test.
    widgets::Application->SetHelpFile(dir + "/NOHELP.HLP");
    EXPECT_FALSE(widgets::Application->HelpContext(1000));
    EXPECT_EQ(rec.Requests.size(), 2u);
}

TEST_F(HelpTest, TheHtmlFileIsFoundWhateverTheCaseOfItsName) {
    // The base name and the extension both change case, and the result must be the name as it
    // stands on disk, not as it was asked for.
    QFile::rename(QString::fromStdString(dir + "/KVHELP.html"),
                  QString::fromStdString(dir + "/kvhelp.HTML"));
    EXPECT_EQ(platform::HelpHtmlPath(dir + "/KVHELP.HLP"), dir + "/kvhelp.HTML");
    // A backslash before the file name is taken as a separator too, and comes back as a slash.
    EXPECT_EQ(platform::HelpHtmlPath(dir + "\\KVHELP.HLP"), dir + "/kvhelp.HTML");
    EXPECT_EQ(platform::HelpHtmlPath(dir + "/OTHER.HLP"), "");
    EXPECT_EQ(platform::HelpHtmlPath(""), "");
}

TEST_F(HelpTest, TheHelpBesideTheProgramServesAnyDataDirectory) {
    // The file goes into the program's own directory, which parallel runs share, so the process id
    // keeps their names apart.
    const std::string name = "KVFALLBACK" + std::to_string(QCoreApplication::applicationPid());
    const std::string beside = platform::ExecutableDir() + name + ".html";
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(dir + "/KVHELP.html"), QString::fromStdString(beside)));
    // The named directory has no page of this name, so the search goes on to the program's
    // directory.
    EXPECT_EQ(platform::HelpHtmlPath(dir + "/" + name + ".HLP"), beside);
    // A help file in the named directory comes first.
    EXPECT_EQ(platform::HelpHtmlPath(dir + "/KVHELP.HLP"), dir + "/KVHELP.html");
    // This copy lies outside the test's directory, so TearDown would not remove it, and
    // QFile::copy does not overwrite a file left behind. The check after it shows that a path
    // found earlier is not given again once its file is gone.
    QFile::remove(QString::fromStdString(beside));
    EXPECT_EQ(platform::HelpHtmlPath(dir + "/" + name + ".HLP"), "");
}
