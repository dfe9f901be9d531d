// The trace recorder: one trace file a day, TraceDir + YYYYMMDD + ".TRC" (the local date on which
// recording started), of 30-byte TTracePoint records, oldest first, no header. A fix becomes a
// point where the course turns or the boat stops, so straight runs cost no points. The recorder
// draws the track on the chart bitmap as a red line, starts a new file after midnight, erases a
// file that stayed empty and shows an old trace file without recording.
//
// Each point is written whole and put on the device before AddFix returns, so a power failure
// loses at most the point being written. A record cut short at the end of a file is not counted
// by the readers and is overwritten by the next point. A write that fails is shown once per
// recording in the error box; recording goes on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/DateTime.h"
#include "base/Real48.h"
#include "base/RecordFile.h"
#include "base/ShortString.h"
#include "navcore/Types.h"

namespace widgets {
class TCanvas;
}

namespace navcore {

class TWorldConvert;

// One trace point: the fix as the boat record held it.
struct TTracePoint {
    int32_t Lat = 0;              // position value, north positive
    int32_t Lon = 0;              // position value, east positive
    base::Real48 Course;          // course over ground, radians, true
    base::Real48 Speed;           // knots
    base::TDateTime FixTime = 0;  // date and time of the fix
    TLatLon Position() const { return {Lat, Lon}; }
};

// Bytes of one trace file record, little-endian: Lat (4), Lon (4), Course (6-byte real), Speed
// (6-byte real), FixTime (IEEE double, 8), then 2 bytes that no reader looks at (written as 0).
constexpr size_t kTraceRecordSize = 30;
using TTraceRecord = std::array<uint8_t, kTraceRecordSize>;
TTraceRecord EncodeTracePoint(const TTracePoint& p);
TTracePoint DecodeTracePoint(const uint8_t* rec);

// "YYYYMMDD" of a date (year zero-filled to 4 digits, month and day to 2).
std::string TraceStem(base::TDateTime date);

class TTrace {
  public:
    // The open trace file (recording or viewing).
    base::TRecordFile TraceFile{kTraceRecordSize};
    TTracePoint LastPoint;      // the last point written; the filter measures against it
    uint16_t LastTick = 0;      // tick mark of the last point written, or of the start
    double TraceDate = 0;       // local date on which recording started; 0 when not recording
    base::ShortString<8> Stem;  // file name of the open trace without directory and extension
    bool Active = false;        // a trace file is open (recording or viewing)
    bool Viewing = false;       // the open file is an old trace, shown read-only
    TLatLon LastDrawn;          // the end of the last trace line drawn
    // Set by the plotter after creation and again at each chart load.
    widgets::TCanvas* ChartCanvas = nullptr;  // canvas of the chart bitmap; lines go into it
    TWorldConvert* WorldConvert = nullptr;    // positions to bitmap pixels
    const bool* ChartLoaded = nullptr;        // the plotter's flag: a chart is loaded
    bool DrawOn = false;                      // trace lines are drawn

    // Says a failure of the recorder (a file that cannot be created or written), once per
    // recording; unset, the standard error box. The plotter posts it as a box shown after the
    // tick, so recording and polling go on while it is open.
    std::function<void(const std::string& text)> Report;

    // The local date (whole days); tests replace it to pass midnight.
    std::function<base::TDateTime()> Today = [] { return base::Date(); };

    // Opens or creates today's trace file and starts recording; the points already in it are
    // drawn. Stays idle when the file cannot be opened or created, and says so once; an existing
    // file that cannot be opened for appending is then shown read-only, as an old trace is.
    void StartTrace();
    // Stops recording or viewing and closes the file; a file that holds no record is erased.
    void StopTrace();
    // Appends a trace point when the fix passes the recording filter (TraceTime, TraceDistance,
    // TraceCompDev; or a stop after a recorded speed above 1 knot).
    void AddFix(TBoatData boat);
    // Draws the whole open trace on the chart. Raises base::EInOutError when it cannot be read.
    void RedrawTrace();
    // Opens TraceDir + stem + ".TRC" read-only and draws it; nothing while recording.
    void ShowOldTrace(const std::string& stem);
    // Draws the line from LastDrawn to pos in red; LastDrawn := pos. Nothing at all while no chart
    // is loaded.
    void DrawTraceTo(TLatLon pos);

  private:
    void Start();
    void Stop();
    void View(const std::string& path);
    void WritePoint(const TTracePoint& p);
    void Say(const std::string& text);
    bool writeFailShown_ = false;  // the failure of a write was shown in this recording
};

}  // namespace navcore
