#include "navcore/Trace.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <exception>

#include "navcore/Globals.h"
#include "navcore/NavMath.h"
#include "navcore/Prompts.h"
#include "navcore/WorldConvert.h"
#include "platform/Files.h"
#include "widgets/Canvas.h"

namespace navcore {

namespace {

void PutLE(uint8_t* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GetLE(const uint8_t* at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(at[i]) << (8 * i);
    return v;
}

std::string TraceFileName(const std::string& stem) {
    return platform::ResolvePath(TraceDir + stem + ".TRC");
}

// The trace file's path as messages show it.
std::string NormalisedTracePath(const std::string& stem) {
    return platform::ShownPath(TraceFileName(stem));
}

// Why the last operation on f failed: its system error, else the exception's text.
std::string Reason(const base::TRecordFile& f, const std::exception& e) {
    return f.ErrorCode() != 0 ? std::string(std::strerror(f.ErrorCode())) : std::string(e.what());
}

void CloseQuietly(base::TRecordFile& f) {
    try {
        f.Close();
    } catch (const std::exception&) {
    }
}

}  // namespace

TTraceRecord EncodeTracePoint(const TTracePoint& p) {
    TTraceRecord rec{};
    PutLE(&rec[0], static_cast<uint32_t>(p.Lat), 4);
    PutLE(&rec[4], static_cast<uint32_t>(p.Lon), 4);
    p.Course.WriteTo(&rec[8]);
    p.Speed.WriteTo(&rec[14]);
    PutLE(&rec[20], std::bit_cast<uint64_t>(p.FixTime), 8);
    return rec;  // bytes 28 and 29 stay 0
}

TTracePoint DecodeTracePoint(const uint8_t* rec) {
    TTracePoint p;
    p.Lat = static_cast<int32_t>(static_cast<uint32_t>(GetLE(rec, 4)));
    p.Lon = static_cast<int32_t>(static_cast<uint32_t>(GetLE(rec + 4, 4)));
    p.Course = base::Real48::FromBytes(rec + 8);
    p.Speed = base::Real48::FromBytes(rec + 14);
    p.FixTime = std::bit_cast<double>(GetLE(rec + 20, 8));
    return p;
}

std::string TraceStem(base::TDateTime date) {
    int year = 0, month = 0, day = 0;
    base::DecodeDate(date, year, month, day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    return text;
}

void TTrace::StartTrace() {
    if (Viewing) Stop();
    if (Active) return;  // already recording
    writeFailShown_ = false;
    Start();
}

// Opens or creates today's file; the guarded part of StartTrace, also used at the day change.
void TTrace::Start() {
    bool existed = false;
    try {
        const base::TDateTime today = Today();
        Stem = TraceStem(today);
        const std::string path = TraceFileName(Stem);
        LastPoint.Speed = 0;
        existed = platform::FileExists(path);
        if (existed)
            TraceFile.Open(path, false);
        else
            TraceFile.Create(path);
        Active = true;
        DrawOn = true;
        TraceDate = today;
        SecTimer.GetTicks(LastTick);
        if (existed) RedrawTrace();
    } catch (const std::exception& e) {
        // The directory missing or not writable, the file read-only or locked: the recorder stays
        // idle, and says so once in this recording.
        const std::string why = Reason(TraceFile, e);
        const bool opened = TraceFile.IsOpen();
        Active = false;
        DrawOn = false;
        TraceDate = 0;
        CloseQuietly(TraceFile);
        // What is already recorded stays on the chart: the file is shown as an old trace is.
        if (existed && !opened) View(TraceFileName(Stem));
        if (!writeFailShown_) {
            writeFailShown_ = true;
            const std::string shown = NormalisedTracePath(Stem.str());
            Say("Trace not recorded: " +
                (!existed ? "cannot create " + shown
                 : opened ? "cannot read " + shown
                          : "cannot open " + shown + " for appending") +
                " (" + why + ")");
        }
    }
}

// Opens the trace file at path read-only and draws it; the recorder stays idle when it cannot be
// read.
void TTrace::View(const std::string& path) {
    try {
        TraceFile.Open(path, true);
        Active = true;
        Viewing = true;
        DrawOn = true;
        TraceDate = 0;
        RedrawTrace();
    } catch (const std::exception&) {
        Viewing = false;
        Active = false;
        DrawOn = false;
        CloseQuietly(TraceFile);
    }
}

void TTrace::Say(const std::string& text) {
    if (Report)
        Report(text);
    else
        ErrorBox(text);
}

void TTrace::StopTrace() {
    Stop();
}

void TTrace::Stop() {
    DrawOn = false;
    if (!Active) return;
    try {
        const bool empty = TraceFile.RecordCount() == 0;
        const std::string path = TraceFile.Path();
        CloseQuietly(TraceFile);
        if (empty) platform::DeleteFile(path);
    } catch (const std::exception&) {
        CloseQuietly(TraceFile);
    }
    TraceDate = 0;
    Active = false;
    Viewing = false;
}

void TTrace::AddFix(TBoatData boat) {
    if (!Active || Viewing) return;
    if (SecTimer.TicksSince(LastTick) < TraceTime) return;
    // A stop is written at once; any other fix needs the least distance and a turn to either
    // side of at least TraceCompDev.
    const bool stopped = LastPoint.Speed > 1.0L && boat.Speed == 0.0L;
    if (!stopped) {
        if (BearingDistance(LastPoint.Position(), boat.Position()).Distance < TraceDistance) return;
        base::Real48 turn = boat.Course.Value() - LastPoint.Course.Value();
        NormalizeAngle(turn);
        if (turn < TraceCompDev || turn > kTwoPi - TraceCompDev) return;
    }
    DrawTraceTo(boat.Position());
    SecTimer.GetTicks(LastTick);
    if (Today() != TraceDate) {
        // Midnight has passed: the next day's file. The failure shown stays shown: this is the
        // same recording.
        Stop();
        Start();
        if (!Active || Viewing) return;  // the new file cannot be opened: the point is lost
    }
    TTracePoint point;
    point.Lat = boat.Lat;
    point.Lon = boat.Lon;
    point.Course = boat.Course;
    point.Speed = boat.Speed;
    point.FixTime = boat.FixTime;
    LastPoint = point;
    WritePoint(point);
}

// Appends the point and puts it on the device. A failure is shown once per recording, so that a
// full disk does not lose the track unnoticed; recording goes on and the next point tries again.
void TTrace::WritePoint(const TTracePoint& p) {
    try {
        const TTraceRecord rec = EncodeTracePoint(p);
        TraceFile.Append(rec.data());
        TraceFile.Flush();
    } catch (const std::exception& e) {
        if (writeFailShown_) return;
        writeFailShown_ = true;  // before the box: the timer goes on while it is open
        Say("Trace not recorded: cannot write " + NormalisedTracePath(Stem.str()) + " (" +
            Reason(TraceFile, e) + ")");
    }
}

void TTrace::RedrawTrace() {
    if (!Active) return;
    const int64_t count = TraceFile.RecordCount();
    if (count == 0) return;
    TTraceRecord rec{};
    TraceFile.Read(0, rec.data());
    LastDrawn = DecodeTracePoint(rec.data()).Position();
    for (int64_t n = 1; n < count; ++n) {
        TraceFile.Read(n, rec.data());
        DrawTraceTo(DecodeTracePoint(rec.data()).Position());
    }
}

void TTrace::ShowOldTrace(const std::string& stem) {
    if (Viewing) Stop();
    if (Active) return;  // recording
    Stem = stem;
    const std::string path = TraceFileName(Stem);
    if (platform::FileExists(path)) View(path);
    TraceDate = 0;
}

void TTrace::DrawTraceTo(TLatLon pos) {
    if (ChartLoaded == nullptr || !*ChartLoaded) return;
    if (pos != LastDrawn && DrawOn && ChartCanvas != nullptr && WorldConvert != nullptr) {
        widgets::TPen& pen = ChartCanvas->Pen();
        pen.SetStyle(widgets::psSolid);
        pen.SetMode(widgets::pmCopy);
        pen.SetColor(widgets::RGBColor(255, 0, 0));
        // Ends in the wide range, so that a line to a point far off the chart keeps its direction;
        // the painter clips it. Nothing to draw when both ends lie off the chart on one side.
        const TPointWide a = WorldConvert->PosToPointWide(LastDrawn);
        const TPointWide b = WorldConvert->PosToPointWide(pos);
        const int32_t w = WorldConvert->ViewWidth;
        const int32_t h = WorldConvert->ViewHeight;
        const bool offOneSide = (a.X < 0 && b.X < 0) || (a.Y < 0 && b.Y < 0) ||
                                (a.X > w && b.X > w) || (a.Y > h && b.Y > h);
        if (!offOneSide) {
            ChartCanvas->MoveTo(a.X, a.Y);
            ChartCanvas->LineTo(b.X, b.Y);
        }
    }
    LastDrawn = pos;
}

}  // namespace navcore
