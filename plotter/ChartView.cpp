// The chart view of the main window: loading the chart bitmap of CurrentChart, the panel Map that
// scrolls it, the zoom commands, the usable area of the window and the georeference's shown size.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/Convert.h"
#include "navcore/ChartRegister.h"
#include "navcore/Globals.h"
#include "platform/Files.h"
#include "plotter/MainWindow.h"
#include "widgets/ChartBitmap.h"
#include "widgets/Dialogs.h"

namespace plotter {

namespace {

// A window coordinate held within 16 bits.
int16_t Clamp16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

std::function<void(const std::string&)> TFrm::CaptionHook;

void TFrm::ShowCaption(const std::string& text) {
    SetCaption(text);
    if (CaptionHook) CaptionHook(text);
}

int16_t TFrm::UsrWidth() {
    int32_t w = ClientWidth();
    if (DashBoard->Visible()) w -= DashBoard->Width();
    return Clamp16(std::min<int32_t>(Map->Width(), w));
}

int16_t TFrm::UsrHeight() {
    int32_t h = ClientHeight();
    if (InfoList->Visible()) h -= InfoList->Height();
    return Clamp16(std::min<int32_t>(Map->Height(), h));
}

void TFrm::UtilSync() {
    if (!ChartLoaded) return;
    const int32_t w = Img->Width();
    const int32_t h = Img->Height();
    Map->SetWidth(w);
    Map->SetHeight(h);
    Olay->SetBounds(0, 0, w, h);
    BoatOlay->SetBounds(0, 0, w, h);
    WorldConvert->ViewWidth = static_cast<int16_t>(w);
    WorldConvert->ViewHeight = static_cast<int16_t>(h);

    // No gap at the left or upper edge; the right and lower edges never inside the usable area.
    const int32_t usrW = UsrWidth();
    const int32_t usrH = UsrHeight();
    if (Map->Left() > 0)
        Map->SetLeft(0);
    else if (Map->Left() + Map->Width() < usrW)
        Map->SetLeft(usrW - Map->Width());
    if (Map->Top() > 0)
        Map->SetTop(0);
    else if (Map->Top() + Map->Height() < usrH)
        Map->SetTop(usrH - Map->Height());

    using navcore::BoatData;
    const int16_t perMile = WorldConvert->LatDistToPixels(1000);
    BoatData.PixPerNM = static_cast<int16_t>(perMile < 0 ? -perMile : perMile);
    BoatData.RingCount = 1;
    BoatData.DrawnX = -10000;  // the next due redraw draws the boat anew

    LookAheadPixels = static_cast<int16_t>(usrH / 3);
    if (usrW / 3 < LookAheadPixels) LookAheadPixels = static_cast<int16_t>(usrW / 3);
    PlaceMark();
    RouteControl->RepositionMarkers();
}

TPoint16 TFrm::WindowPos(TPoint16 p) {
    return {Clamp16(p.X + Map->Left()), Clamp16(p.Y + Map->Top())};
}

void TFrm::PositionMap(navcore::TLatLon pos, TPoint16 w) {
    Map->SetTop(Clamp16(w.Y - WorldConvert->LatToY(pos.Lat)));
    Map->SetLeft(Clamp16(w.X - WorldConvert->LonToX(pos.Lon)));
}

TFrm::TUnreadable TFrm::Identify(const std::string& path) {
    TUnreadable u;
    u.Path = path;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    u.Size = ec ? -1 : static_cast<int64_t>(size);
    const auto time = std::filesystem::last_write_time(path, ec);
    u.Time = ec ? -1 : static_cast<int64_t>(time.time_since_epoch().count());
    return u;
}

bool TFrm::KnownUnreadable(const std::string& path) const {
    const TUnreadable now = Identify(path);
    return std::any_of(unreadable_.begin(), unreadable_.end(), [&](const TUnreadable& u) {
        return u.Path == now.Path && u.Size == now.Size && u.Time == now.Time;
    });
}

std::string TFrm::ChartPath(const navcore::TChartEntry& chart) {
    return platform::ResolvePath(navcore::ChartDir + chart.FileName.str());
}

void TFrm::ChartNotOpened(const std::string& path, const std::string& why) {
    unreadable_.push_back(Identify(path));
    // With the whole chart directory missing (said at start-up) each chart is not said again.
    if (!chartDirMissing_)
        widgets::PostMessageBox("chart " + path,
                                "Cannot open the chart " + navcore::CurrentChart.Name.str() + " (" +
                                    platform::ShownPath(path) + "): " + why,
                                "Kelvane", widgets::MB_OK | widgets::MB_ICONWARNING);
    // The chart shown stays current, as if the other had not been chosen.
    navcore::CurrentChart = shownChart_;
    navcore::CurrentChart.Valid = 0;
}

bool TFrm::FindBetterChart(const navcore::TBoatData& boat) {
    if (unreadable_.empty()) return TGpsPoll::FindBetterChart(boat);
    // The charts that cannot be opened take no part in the choice.
    std::vector<navcore::TChartEntry> openable;
    for (const navcore::TChartEntry& c : navcore::ChartRegList)
        if (!KnownUnreadable(ChartPath(c))) openable.push_back(c);
    struct Restore {
        std::vector<navcore::TChartEntry> list;
        ~Restore() { navcore::ChartRegList.swap(list); }
    } restore{std::move(openable)};
    navcore::ChartRegList.swap(restore.list);
    return TGpsPoll::FindBetterChart(boat);
}

bool TFrm::LoadNewChart() {
    using navcore::BoatData;
    using navcore::CurrentChart;
    const std::string path = ChartPath(CurrentChart);
    if (KnownUnreadable(path)) {
        // Said once already: nothing is loaded and nothing is said again.
        CurrentChart = shownChart_;
        CurrentChart.Valid = 0;
        return false;
    }
    if (!platform::FileExists(path)) {
        ChartNotOpened(path, "the file does not exist.");
        return false;
    }

    const bool timerWasOn = ComTimer->Enabled();
    const std::string captionBefore = Caption();
    const bool boatWasShown = BoatC->Visible();
    ComTimer->SetEnabled(false);
    HideBoat();
    CloseComPort();
    ShowCaption("Kelvane - Loading Chart " + CurrentChart.Name.str());
    std::string failure;
    try {
        Img->Picture().LoadFromFile(path);
    } catch (const std::exception& e) {
        const std::string large = widgets::ChartTooLarge(path);
        failure =
            large.empty() ? std::string(e.what()) : "the bitmap is too large to load: " + large;
    } catch (...) {
        failure = "the bitmap cannot be read.";
    }
    if (!failure.empty()) {
        // The picture shown before stays; so do its register entry, the caption, the boat, the
        // port and the timer.
        ChartNotOpened(path, failure);
        ShowCaption(captionBefore);
        BoatC->SetVisible(boatWasShown);
        if (boatWasShown) BoatData.BoatPlaced = true;
        OpenComPort(static_cast<uint8_t>(navcore::ComPort & 0xFF));
        ComTimer->SetEnabled(timerWasOn);
        return false;
    }
    Img->SetAutoSize(true);  // the image takes the bitmap's size
    CurrentChart.Valid = 0;
    ShowCaption("Kelvane - [" + CurrentChart.Name.str() +
                ". 1:" + base::IntToStr(CurrentChart.Scale) + "]");
    Map->SetWidth(Img->Width());
    Map->SetHeight(Img->Height());
    Olay->SetBounds(0, 0, Img->Width(), Img->Height());
    BoatOlay->SetBounds(0, 0, Img->Width(), Img->Height());

    navcore::TWorldConvert& wc = *WorldConvert;
    wc.NormWidth = static_cast<int16_t>(Img->Picture().Width());
    wc.NormHeight = static_cast<int16_t>(Img->Picture().Height());
    wc.LongLeft = CurrentChart.TLLong;
    wc.LatTop = CurrentChart.TLLat;
    wc.LatBottom = CurrentChart.BRLat;
    wc.LongRight = CurrentChart.BRLong;
    wc.LongSpan = CurrentChart.BRLong - CurrentChart.TLLong;
    wc.LatSpan = CurrentChart.BRLat - CurrentChart.TLLat;
    wc.ViewWidth = wc.NormWidth;
    wc.ViewHeight = wc.NormHeight;

    Map->SetLeft(0);
    Map->SetTop(0);
    UtilSync();
    Map->SetVisible(true);
    OpenComPort(static_cast<uint8_t>(navcore::ComPort & 0xFF));
    ChartLoaded = true;
    shownChart_ = CurrentChart;

    navcore::SecTimer.GetTicks(BoatData.LastDrawTick);
    BoatData.BoatPlaced = true;
    BoatData.RingsShown = false;
    BoatData.ScreenX = wc.LonToX(BoatData.Lon);
    BoatData.ScreenY = wc.LatToY(BoatData.Lat);
    BoatData.ForceRedraw = true;
    Trace->LastDrawn = BoatData.Position();
    ChartPollCount = 0;
    RouteControl->RepositionMarkers();

    // The timer runs again whatever the trace's drawing raises.
    struct TimerOn {
        TFrm* frm;
        ~TimerOn() { frm->ComTimer->SetEnabled(true); }
    } timerOn{this};
    SUPopup->SetAutoPopup(false);
    Trace->ChartCanvas = &Img->ShownCanvas();
    Trace->RedrawTrace();
    return true;
}

// --- Zoom ------------------------------------------------------------------------------------

void TFrm::Zoom(int32_t newWidth, int32_t newHeight, bool normal) {
    using navcore::BoatData;
    MarkRemove();
    WindowPoint = WindowPos(CursorPoint);
    const navcore::TLatLon pos = WorldConvert->PointToPos({CursorPoint.X, CursorPoint.Y});
    if (normal) {
        Img->SetStretch(false);
        Img->SetAutoSize(true);
    } else {
        Img->SetStretch(true);
        Img->SetAutoSize(false);
    }
    Img->SetHeight(newHeight);
    Img->SetWidth(newWidth);
    WorldConvert->ViewWidth = static_cast<int16_t>(Img->Width());
    WorldConvert->ViewHeight = static_cast<int16_t>(Img->Height());
    // The place under the mouse stays under the same window point; in automatic mode with the
    // boat on the chart, the boat is put there.
    if (navcore::AutoScrollOn && navcore::InsideChart(BoatData, navcore::CurrentChart))
        PositionMap(BoatData.Position(), WindowPoint);
    else
        PositionMap(pos, WindowPoint);
    UtilSync();
    // The boat, its heading line and rings at its place at the new scale at once: a redraw held
    // back by "Show Time" would show it where it is not.
    BoatData.ForceRedraw = true;
    ShowBoat();
}

void TFrm::ZoomIn1Click(TObject*) {
    const int32_t w = Img->Width() * 3 / 2;
    const int32_t h = Img->Height() * 3 / 2;
    if (w > kMaxZoomSide || h > kMaxZoomSide) return;
    Zoom(w, h, false);
}

void TFrm::ZoomOut1Click(TObject*) {
    const int32_t w = Img->Width() * 2 / 3;
    const int32_t h = Img->Height() * 2 / 3;
    if (w < kMinZoomSide || h < kMinZoomSide) return;
    Zoom(w, h, false);
}

void TFrm::ZoomNormal1Click(TObject*) {
    Zoom(WorldConvert->NormWidth, WorldConvert->NormHeight, true);
}

// --- Resize and refresh ----------------------------------------------------------------------

void TFrm::FormResize(TObject*) {
    if (Width() < 500) SetWidth(500);
    if (Height() < 450) SetHeight(450);
    UtilSync();
    CenterBoat();
}

void TFrm::Refresh1Click(TObject*) {
    Img->DropKept();
    Img->Repaint();
    navcore::BoatData.RingsShown = false;
}

}  // namespace plotter
