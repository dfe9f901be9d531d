// Test helpers for the GPS tick: a scripted port, a poller that records what the tick calls, and
// NMEA sentence builders.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "navcore/Globals.h"
#include "navcore/Nmea.h"
#include "navcore/Speaker.h"
#include "plotter/GpsPoll.h"
#include "plotter/PlotState.h"

namespace kvtest {

// A port whose reads are scripted: each queued chunk is one read's result (a chunk of more than
// the count asked for is split). An empty queue reads 0. A chunk marked as an error reads -1.
class ScriptPort : public plotter::TGpsPort {
  public:
    struct Chunk {
        std::string bytes;
        bool error = false;
    };
    std::deque<Chunk> reads;
    int readCalls = 0;
    int commErrorCalls = 0;
    int flushCalls = 0;
    bool endless = false;  // never runs dry: every read returns 255 bytes of noise

    void Queue(const std::string& bytes) { reads.push_back({bytes, false}); }
    void QueueError() { reads.push_back({"", true}); }

    int16_t ReadBytes(char* buffer, int16_t count) override {
        ++readCalls;
        if (endless) {
            std::memset(buffer, 'x', static_cast<std::size_t>(count));
            return count;
        }
        if (reads.empty()) return 0;
        Chunk& c = reads.front();
        if (c.error) {
            reads.pop_front();
            return -1;
        }
        const std::size_t n =
            std::min<std::size_t>(c.bytes.size(), static_cast<std::size_t>(count));
        std::memcpy(buffer, c.bytes.data(), n);
        c.bytes.erase(0, n);
        if (c.bytes.empty()) reads.pop_front();
        return static_cast<int16_t>(n);
    }
    uint16_t CommError() override {
        ++commErrorCalls;
        return 0;
    }
    void FlushInput() override {
        ++flushCalls;
        reads.clear();
    }
};

// The tick with the display operations recorded.
class RecordingPoll : public plotter::TGpsPoll {
  public:
    std::vector<navcore::TBoatData> shownBoats;  // BoatData at each ShowBoat
    int drPositionCalls = 0;
    int loadChartCalls = 0;
    bool chartOpens = true;  // LoadNewChart succeeds
    int centerCalls = 0;
    int syncCalls = 0;
    std::vector<std::string> statusShown;  // ErrorText at each UpdateError

    void UpdateError() override { statusShown.push_back(plotter::ErrorText.str()); }
    using plotter::TGpsPoll::ShowBoat;

  protected:
    void ShowBoat() override { shownBoats.push_back(navcore::BoatData); }
    void ShowDRPosition() override { ++drPositionCalls; }
    bool LoadNewChart() override {
        ++loadChartCalls;
        navcore::CurrentChart.Valid = 0;
        if (!chartOpens) return false;  // as a chart that cannot be opened: nothing changes
        ChartPollCount = 0;             // as every chart load does
        return true;
    }
    void CenterBoat() override { ++centerCalls; }
    void UtilSync() override { ++syncCalls; }
};

// Globals at program start, the port open, warnings counted.
class GpsFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        navcore::ResetGlobals();
        plotter::ResetPlotState();
        plotter::ComState = 1;
        warnings = 0;
        navcore::SetSoundPlayer([this](const std::string&) { ++warnings; });
        navcore::Speaker.SoundOn = true;
        navcore::Speaker.WaveFile = "DING.WAV";
        poll.SetGpsPort(&port);
    }
    void TearDown() override {
        navcore::SetSoundPlayer(nullptr);
        navcore::ResetGlobals();
        plotter::ResetPlotState();
    }
    // n ticks, bytes queued before the first.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            poll.PollGPS();
    }

    ScriptPort port;
    RecordingPoll poll;
    int warnings = 0;
};

// body ("GPRMC,...") as a sentence with its checksum and CR LF.
inline std::string Sentence(const std::string& body) {
    return navcore::AddChecksum("$" + body) + "\r\n";
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every line of a log with the NMEA line end CR LF, as nmea-replay sends it.
inline std::string WithCrLf(const std::string& log) {
    std::string out;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t lf = log.find('\n', start);
        if (lf == std::string::npos) lf = log.size();
        std::string line = log.substr(start, lf - start);
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += line + "\r\n";
        start = lf + 1;
    }
    return out;
}

struct ExpectedLines {
    int lines = 0;                        // complete lines (signs of life)
    std::vector<navcore::TLatLon> fixes;  // positions of the usable RMC sentences, in order
};

inline std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> out(1);
    for (const char c : s) {
        if (c == ',') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// What the receive path must make of a byte stream, worked out from the stream split at its line
// feeds: a line runs from the first "$" of a piece to its line feed; a line over 255 characters
// is dropped and the search for "$" starts again at its 256th character.
inline ExpectedLines Expected(const std::string& data) {
    ExpectedLines e;
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = data.find('\n', start);
        if (lf == std::string::npos) break;  // an unfinished line is no line
        const std::string piece = data.substr(start, lf - start);
        start = lf + 1;
        std::size_t from = piece.find('$');
        while (from != std::string::npos && piece.size() - from > 255)
            from = piece.find('$', from + 255);
        if (from == std::string::npos) continue;
        const std::string line = piece.substr(from);
        ++e.lines;
        if (line.find('\r') == std::string::npos) continue;
        std::string body = line;
        const std::size_t star = line.find('*');
        if (star != std::string::npos) {
            if (line.size() < star + 3 ||
                !std::isxdigit(static_cast<unsigned char>(line[star + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(line[star + 2])))
                continue;
            const int sum = std::stoi(line.substr(star + 1, 2), nullptr, 16);
            if (sum != navcore::NmeaChecksum(line)) continue;
            body = line.substr(0, star);
        }
        const std::vector<std::string> f = SplitCommas(body);
        if (f.size() < 7 || f[0].size() != 6 || f[0][0] != '$' || f[0].substr(3) != "RMC" ||
            !std::isupper(static_cast<unsigned char>(f[0][1])) ||
            !std::isupper(static_cast<unsigned char>(f[0][2])) || f[2] != "A")
            continue;
        e.fixes.push_back({navcore::ParseLat(f[3], f[4]), navcore::ParseLon(f[5], f[6])});
    }
    return e;
}

}  // namespace kvtest
