// The GPS half of the main window: the once-a-second tick PollGPS, the assembly of NMEA lines
// from the bytes of the COM port, the RMC sentence parser, the dead-reckoning fallback and the
// status line. Free of widgets: the main window derives from it and shows the status; tests and
// the fuzz target drive it directly.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/ShortString.h"
#include "navcore/Types.h"

namespace plotter {

// What PollGPS needs of the serial component GpsCom.
class TGpsPort {
  public:
    virtual ~TGpsPort() = default;
    // Up to count bytes into buffer; the number read, 0 when nothing waits, negative on an error
    // or when no port is open.
    virtual int16_t ReadBytes(char* buffer, int16_t count) = 0;
    // Reads and clears the port's error state.
    virtual uint16_t CommError() = 0;
    // Discards whatever waits in the receive queue.
    virtual void FlushInput() = 0;
};

// Font colours of the status line, as the class library's colour values (0x00BBGGRR).
using TStatusColor = uint32_t;
inline constexpr TStatusColor kStatusBlack = 0x000000;
inline constexpr TStatusColor kStatusRed = 0x0000FF;

class TGpsPoll {
  public:
    static constexpr int kMaxLine = 255;       // characters of one NMEA line
    static constexpr int16_t kReadSize = 255;  // bytes taken by one read
    static constexpr int kFixTimeout = 5;      // ticks without a line before dead reckoning
    // Reads of one tick. At 4800 baud a tick brings about two reads; the bound only keeps a port
    // that never runs dry (a flood of noise) from holding the message loop for ever. What is not
    // read stays queued for the next tick.
    static constexpr int kMaxReadsPerTick = 256;

    virtual ~TGpsPoll() = default;

    // The port that the tick reads (nullptr: none; reading then ends at once).
    void SetGpsPort(TGpsPort* port) { gpsPort_ = port; }
    TGpsPort* GpsPort() const { return gpsPort_; }

    // One tick: seconds counter, best-chart check, reading and assembling lines while ComState
    // is 1, dead-reckoning fallback.
    void PollGPS();

    // Walks n received bytes through the line assembly, handling each complete line.
    void AssembleBytes(const char* data, int n);
    // The line being assembled: "$" and every byte after it, without the line feed.
    std::string_view NmeaLine() const { return {nmeaLine_, nmeaLen_}; }
    void ClearNmeaLine() { nmeaLen_ = 0; }

    // True when the line is a usable RMC sentence of any two-letter talker (a carriage return,
    // a checksum that matches when "*" is there) and BoatData now holds its fix.
    static bool ParseNMEALine(std::string_view line);
    // True when the line holds a carriage return anywhere; the line is cut before its first "*".
    static bool CutChecksum(std::string_view& line);
    // True when the line carries no "*", or "*" and two hexadecimal digits that match its
    // checksum.
    static bool ChecksumMatches(std::string_view line);
    // Fills BoatData from an RMC sentence whose checksum part is cut off. On a sentence of another
    // name nothing changes; on a status other than "A", a position that is not usable or an error
    // in the fields BoatData is restored. True when the fix was taken.
    static bool ParseGPRMC(std::string_view line);
    // "$" followed by two capital letters and "RMC".
    static bool IsRmcName(std::string_view name);
    // A latitude (degDigits 2: DDMM.m...) or longitude (3: DDDMM.m...) field of the shape that
    // the field parsers read: the point after the minutes, at least one decimal, digits else. An
    // RMC sentence whose position fields are not of this shape, or whose hemisphere letters are not
    // N/S and E/W, is unusable like one of status "V".
    static bool CoordFieldUsable(std::string_view field, int degDigits);

    // The status text in red with the warning sound, or in black; cut to 40 characters.
    void ShowError(std::string_view text);
    void ShowNormal(std::string_view text);
    // Puts ErrorText on the status controls.
    virtual void UpdateError() {}

    // Font colour of the status line last set.
    TStatusColor StatusColor() const { return statusColor_; }

    // FindBestChart for the boat (Valid 1 and true when another chart suits it better); a boat
    // state whose look-ahead cannot be computed (a speed far beyond any vessel's) finds none.
    virtual bool FindBetterChart(const navcore::TBoatData& boat);
    // The best chart for the boat that can be opened, loaded: true when another chart is shown
    // now. A chart that cannot be opened is passed over for the next best.
    bool LoadBetterChart(const navcore::TBoatData& boat);
    // The same for the boat, BoatData.
    bool LoadBetterChart();

    // Ticks counted towards the next automatic best-chart check; 0 at every chart load.
    int16_t ChartPollCount = 0;

  protected:
    // Sets the font colour of the status controls.
    virtual void SetStatusColor(TStatusColor color) { statusColor_ = color; }

    // The operations of the boat display, the chart view and the dead-reckoning form that the
    // tick calls.
    virtual void ShowBoat() {}
    // A new fix or dead-reckoning step in BoatData, before ShowBoat: route following and the
    // trace take every one, whether the boat is drawn or not.
    virtual void FixTaken() {}
    virtual void CenterBoat() {}
    // True when the chart of CurrentChart is shown now.
    virtual bool LoadNewChart() { return false; }
    virtual void UtilSync() {}
    virtual void ShowDRPosition() {}

  private:
    void HandleCompleteLine();
    void DeadReckoningStep();
    // True when the tick ended with a chart load.
    bool BestChartCheck();

    TGpsPort* gpsPort_ = nullptr;
    char nmeaLine_[kMaxLine] = {};
    std::size_t nmeaLen_ = 0;
    TStatusColor statusColor_ = kStatusBlack;
};

}  // namespace plotter
