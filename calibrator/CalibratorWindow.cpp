/*
 * Turns two marked pixels of a chart bitmap and their typed positions into the positions of the
 * image's four edges, and writes these to the chart register. CurrentChart is shared with the
 * dialogs and carries the entry through the steps: Load1Click derives the view fields from it,
 * Extrapolate overwrites its corners, and SaveClick writes it out. The mouse handlers work
 * together through the variables at file level, and DragRect is read according to PanMode. Each
 * change of the image's size ends in UtilSync, which brings the panel and the paint box into line
 * and clamps the scroll offset. CalChanged, set by a calibration and cleared by a written save,
 * makes closing ask first.
 */
#include "calibrator/CalibratorWindow.h"

#include <algorithm>
#include <filesystem>

#include "base/Convert.h"
#include "base/Exceptions.h"
#include "base/Real48.h"
#include "base/Rounding.h"
#include "calibrator/CalibrateDialog.h"
#include "calibrator/InstallChartDialog.h"
#include "calibrator/LoadChartDialog.h"
#include "navcore/ChartRegister.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "navcore/Settings.h"
#include "navcore/SkippedText.h"
#include "platform/Files.h"
#include "widgets/ChartBitmap.h"
#include "widgets/HelpViewer.h"
#include "widgets/RubberBand.h"

namespace calibrator {

using namespace widgets;
using navcore::CurrentChart;

TFrm* Frm = nullptr;
bool MouseIsDown = false;
bool RectShown = false;
TDragRect DragRect;
int16_t PanMode = 0;
// This default applies until something else is assigned. FormClose tests the function for
// emptiness before calling it, so an empty one is allowed too.
std::function<void()> HaltProgram = [] {
    if (Application) Application->Terminate();
};

// Frm and HaltProgram are left alone, so a replaced HaltProgram survives the construction of a new
// window.
void ResetUnitState() {
    MouseIsDown = false;
    RectShown = false;
    DragRect = {};
    PanMode = 0;
}

namespace {

// The image's size before any chart is opened.
constexpr int32_t kEmptyImageSide = 25;

// Keeps the low 32 bits, so a sum one past the maximum, 2147483648, comes back as -2147483648.
// Callers compute in 64 bits first, because overflow of a signed 32-bit sum is undefined in C++.
int32_t Wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Signed 32-bit division truncating toward zero; the one overflowing case wraps.
int32_t Div32(int32_t a, int32_t b) {
    // -2147483648 / -1 has no 32-bit result and would be undefined; here it gives -2147483648
    // again. A zero b is not handled, so ScreenLong and ScreenLat return before the call when
    // their span is 0.
    if (b == -1) return Wrap32(-static_cast<int64_t>(a));
    return a / b;
}

void ShowWarning(const std::string& text) {
    widgets::MessageBox(text, "Warning", MB_OK);
}

}  // namespace

// ---- Arithmetic ---------------------------------------------------------------------------------

long double Quotient(int32_t num, int32_t den) {
    // Tested by hand because the floating-point division below would give an infinity or a NaN
    // rather than raise. The extrapolations get here with den = 0 when both markers share a row or
    // a column.
    if (den == 0) {
        if (num == 0) throw base::EInvalidOp();
        throw base::EZeroDivide();
    }
    return base::AsReal48(static_cast<long double>(num) / static_cast<long double>(den));
}

// Extends the line through the markers to both edges in units of the marker distance. With rows
// 100 and 300, latitudes 6000 and 2000 and h = 400, d is 4000 and rows is 200; r = 100/200 gives
// top = 6000 + 2000 = 8000, and s = (400 - 300)/200 gives bottom = 2000 - 2000 = 0.
void ExtrapolateLatitude(int16_t y1, int16_t y2, int32_t p1, int32_t p2, int16_t h, int32_t& top,
                         int32_t& bottom) {
    // The lower marker having the greater latitude exchanges the rows.
    int16_t a = y1, b = y2;
    // Only the rows change places; p1 and p2 stay with a and b. Rows 300 and 100 with latitudes
    // 6000 and 2000 thus become 100 and 300. If the upper marker is the second and already has the
    // greater latitude, nothing is exchanged: rows and d are both negative and the signs cancel.
    if ((y1 > y2 && p1 > p2) || (y1 < y2 && p1 < p2)) {
        a = y2;
        b = y1;
    }
    const int32_t d = Wrap32(static_cast<int64_t>(p1) - p2);
    const int32_t rows = base::Low16(b - a);
    const long double r = Quotient(a, rows);
    top = Wrap32(static_cast<int64_t>(p1) + base::Round(r * d));
    const long double s = Quotient(base::Low16(h - b), rows);
    bottom = Wrap32(static_cast<int64_t>(p2) - base::Round(s * d));
}

// The same method along columns, with the comparison reversed because longitude grows to the right
// while latitude falls downwards. Columns 50 and 250 with longitudes 1000 and 5000 and w = 300
// give e = -4000 and ratios of 0.25, so left = 1000 - 1000 = 0 and right = 5000 + 1000 = 6000.
void ExtrapolateLongitude(int16_t x1, int16_t x2, int32_t q1, int32_t q2, int16_t w, int32_t& left,
                          int32_t& right) {
    // The right-hand marker having the smaller longitude exchanges the columns.
    int16_t c = x1, d = x2;
    if ((x1 > x2 && q1 < q2) || (x1 < x2 && q1 > q2)) {
        c = x2;
        d = x1;
    }
    const int32_t e = Wrap32(static_cast<int64_t>(q1) - q2);
    const int32_t cols = base::Low16(d - c);
    const long double r = Quotient(c, cols);
    left = Wrap32(static_cast<int64_t>(q1) + base::Round(r * e));
    const long double s = Quotient(base::Low16(w - d), cols);
    right = Wrap32(static_cast<int64_t>(q2) - base::Round(s * e));
}

std::string RegisterValue(const std::string& fileName, int32_t scale, int32_t tlLat, int32_t tlLong,
                          int32_t brLat, int32_t brLong) {
    using navcore::PackCoord;
    using navcore::PackedToEditText;
    // The fields are known by their position alone, so their order must not change, and the last
    // one ends with a semicolon too. The flag passed to PackedToEditText is true for a latitude
    // and false for a longitude.
    return fileName + ";" + base::IntToStr(scale) + ";" + PackedToEditText(PackCoord(tlLat), true) +
           ";" + PackedToEditText(PackCoord(tlLong), false) + ";" +
           PackedToEditText(PackCoord(brLat), true) + ";" +
           PackedToEditText(PackCoord(brLong), false) + ";";
}

// ---- The window ---------------------------------------------------------------------------------

TFrm::TFrm() {
    // The drag state lives outside the object, so a new window has to clear what an earlier one
    // may have left.
    ResetUnitState();
    SetCaption("Kelvane. [Tarnic]");
    SetPosition(poDefaultPosOnly);
    SetClientWidth(680);
    SetClientHeight(453);
    SetHelpContext(17000);

    PopupMenu1 = new TPopupMenu(this);
    Openmap1 = PopupMenu1->Add("Open map", [this](TObject* s) { Load1Click(s); });
    NewMap1 = PopupMenu1->Add("New Map", [this](TObject* s) { NewMap1Click(s); });
    EditMap1 = PopupMenu1->Add("Edit Map", [this](TObject* s) { EditMap1Click(s); });
    Quit1 = PopupMenu1->Add("Quit", [this](TObject* s) { Quit1Click(s); });
    PopupMenu1->Add("-");
    ZoomIn1 = PopupMenu1->Add("Zoom In", [this](TObject* s) { ZoomIn1Click(s); });
    ZoomOut1 = PopupMenu1->Add("Zoom Out", [this](TObject* s) { ZoomOut1Click(s); });
    ZoomNormal1 = PopupMenu1->Add("Zoom Normal", [this](TObject* s) { ZoomNormal1Click(s); });
    PopupMenu1->Add("-");
    Mark1 = PopupMenu1->Add("Marker 1", [this](TObject* s) { Mark1Click(s); });
    Mark2 = PopupMenu1->Add("Marker 2", [this](TObject* s) { Mark2Click(s); });
    MCal = PopupMenu1->Add("Calibrate", [this](TObject* s) { MCalClick(s); });
    Save = PopupMenu1->Add("Save", [this](TObject* s) { SaveClick(s); });
    // The window and the panel get this shorter menu. The zoom, marker, calibrate and save
    // commands are reached only from the image and the paint box, which carry PopupMenu1.
    PopupMenu2 = new TPopupMenu(this);
    MenuItem1 = PopupMenu2->Add("Open map", [this](TObject* s) { Load1Click(s); });
    MenuItem2 = PopupMenu2->Add("New Map", [this](TObject* s) { NewMap1Click(s); });
    EditMap2 = PopupMenu2->Add("Edit Map", [this](TObject* s) { EditMap1Click(s); });
    SetPopupMenu(PopupMenu2);

    Map = new TPanel(this);
    Map->SetBounds(0, 0, kEmptyImageSide, kEmptyImageSide);
    Map->SetBevelOuter(bvNone);
    Map->SetHelpContext(17000);
    Map->SetPopupMenu(PopupMenu2);

    Img = new TImage(Map);
    Img->SetBounds(0, 0, kEmptyImageSide, kEmptyImageSide);
    Img->SetAutoSize(false);
    Img->SetPopupMenu(PopupMenu1);

    // The paint box covers the whole image, so mouse coordinates in its handlers are image pixels
    // and need no correction for the scroll offset.
    Util = new TPaintBox(Map);
    Util->SetBounds(0, 0, kEmptyImageSide, kEmptyImageSide);
    Util->SetCursor(crCross);
    Util->SetPopupMenu(PopupMenu1);
    Util->OnClick = [this](TObject* s) { UtilClick(s); };
    Util->OnDblClick = [this](TObject* s) { UtilDblClick(s); };
    Util->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
        UtilMouseDown(s, b, sh, x, y);
    };
    Util->OnMouseMove = [this](TObject* s, TShiftState sh, int32_t x, int32_t y) {
        UtilMouseMove(s, sh, x, y);
    };
    Util->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int32_t x, int32_t y) {
        UtilMouseUp(s, b, sh, x, y);
    };

    // Markers start hidden, and visibility doubles as the "placed" state: MarkersPlaced and Nudge
    // ask for nothing else. Hiding a marker for another reason would therefore also disable saving
    // and nudging.
    auto makeMarker = [this](TColor color) {
        auto* m = new TShape(Map);
        m->SetShape(stCircle);
        m->SetBounds(0, 0, 20, 20);
        m->Pen().SetColor(color);
        m->Pen().SetStyle(psDot);
        m->Pen().SetWidth(2);
        m->Brush().SetStyle(bsClear);
        m->SetVisible(false);
        return m;
    };
    MMark1 = makeMarker(clRed);
    MMark2 = makeMarker(clLime);

    InfoList = new TPanel(this);
    InfoList->SetHeight(26);
    InfoList->SetAlign(alBottom);
    auto makeReadout = [this](int32_t left, int32_t width) {
        auto* p = new TPanel(InfoList);
        p->SetBounds(left, 3, width, 19);
        p->SetAlignment(taRightJustify);
        p->SetBevelOuter(bvLowered);
        p->Font().SetName("MS Sans Serif");
        p->Font().SetStyle(fsBold);
        p->Font().SetColor(clBlack);
        return p;
    };
    P1 = makeReadout(3, 70);
    P2 = makeReadout(83, 70);
    P3 = makeReadout(184, 102);
    P4 = makeReadout(299, 102);

    Button1 = new TButton(InfoList);
    Button1->SetBounds(406, 2, 23, 21);
    Button1->SetCaption("?");
    Button1->SetHelpContext(17000);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };

    auto makeFrame = [this](int32_t left, int32_t top, int32_t width, TColor color) {
        auto* s = new TShape(InfoList);
        s->SetBounds(left, top, width, 24);
        s->Pen().SetColor(color);
        s->Pen().SetWidth(2);
        s->Brush().SetStyle(bsClear);
        return s;
    };
    // Each frame encloses its four buttons: the red one runs from 474 to 559 around buttons from
    // 476 to 557, the lime one from 577 to 664 around 580 to 661. Moving a button means moving its
    // frame as well.
    Shape1 = makeFrame(474, 1, 85, clRed);
    Shape3 = makeFrame(577, 2, 87, clLime);

    auto makeNudge = [this](int32_t left, TArrowDirection dir, TColor color,
                            void (TFrm::*handler)(TObject*)) {
        auto* b = new TSpeedButton(InfoList);
        b->SetBounds(left, 3, 21, 21);
        b->SetGlyph(ArrowGlyph(dir, color));
        b->SetNumGlyphs(2);
        // The member pointer is captured by value, since the click comes long after makeNudge has
        // returned.
        b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
        return b;
    };
    SpeedButton1 = makeNudge(476, adUp, clRed, &TFrm::SpeedButton1Click);
    SpeedButton2 = makeNudge(496, adDown, clRed, &TFrm::SpeedButton2Click);
    SpeedButton3 = makeNudge(516, adLeft, clRed, &TFrm::SpeedButton3Click);
    SpeedButton4 = makeNudge(536, adRight, clRed, &TFrm::SpeedButton4Click);
    SpeedButton9 = makeNudge(580, adUp, clLime, &TFrm::SpeedButton9Click);
    SpeedButton10 = makeNudge(600, adDown, clLime, &TFrm::SpeedButton10Click);
    SpeedButton11 = makeNudge(620, adLeft, clLime, &TFrm::SpeedButton11Click);
    SpeedButton12 = makeNudge(640, adRight, clLime, &TFrm::SpeedButton12Click);

    // Hooked up last: FormResize reaches UtilSync, which uses Map, Img, Util and InfoList, so
    // these must exist before a resize can be handled.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnPaint = [this](TObject* s) { FormPaint(s); };
    OnResize = [this](TObject* s) { FormResize(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TFrm::FormCreate(TObject*) {
    // Has to stay first, as the calls below read ChartRegFileName, ProgDir and ChartRegSkipped.
    navcore::LoadSettingsAndCharts();
    // A register save cut short by a crash leaves its temporary file behind: it goes.
    navcore::RemoveSaveLeftovers({navcore::ChartRegFileName});
    if (Application) Application->SetHelpFile(navcore::ProgDir + "KVHELP.HLP");
    // Help asked where no topic is set (a dialog's context 0) shows the calibrator's own topic.
    widgets::SetMainHelpContext(17000);
    PanMode = 0;
    // Entries of the register that could not be read are reported once; the tool goes on.
    const std::string skipped = navcore::SkippedChartsText(navcore::ChartRegSkipped);
    if (!skipped.empty()) widgets::MessageBox(skipped, "Warning", MB_OK | MB_ICONWARNING);
}

void TFrm::FormPaint(TObject*) {
    Util->Invalidate();
}

void TFrm::FormResize(TObject*) {
    UtilSync();
}

void TFrm::FormCloseQuery(TObject*, bool& CanClose) {
    // MCalClick sets this flag and SaveClick clears it after a successful write. Without a pending
    // calibration the window closes with no question.
    if (CalChanged == 0) {
        CanClose = true;
        return;
    }
    switch (MessageDlg("Calibration not saved. Save?", mtWarning, mbYesNoCancel, 0)) {
        case mrYes:
            EditMap1Click(this);
            // Unless "Install Chart" wrote the entry the calibration is not saved: the window
            // stays open rather than lose it.
            CanClose = ChtInst->Saved != 0;
            break;
        case mrNo:
            CanClose = true;
            break;
        default:
            CanClose = false;
            break;
    }
}

void TFrm::FormClose(TObject*, TCloseAction&) {
    if (HaltProgram) HaltProgram();
}

void TFrm::Quit1Click(TObject*) {
    Close();
}

void TFrm::SetImageSize(int32_t w, int32_t h) {
    Img->SetWidth(w);
    Img->SetHeight(h);
}

void TFrm::Load1Click(TObject*) {
    // Copied before the dialog runs, because a failed load must be able to put the whole entry
    // back, corners and file name included.
    const navcore::TChartEntry shown = CurrentChart;
    LoadChartDlg->ShowModal();
    if (CurrentChart.Valid == 0) return;
    const std::string caption = Caption();
    SetCaption("Tarnic, Loading Chart: " + CurrentChart.Name.str());
    QImage picture;
    try {
        picture =
            LoadChartBitmap(ChartFilePath(CurrentChart.Name.str(), CurrentChart.FileName.str()));
    } catch (...) {
        // The chart shown stays, and so do its register entry (a later "Save" writes the chart
        // on the screen, not the one that could not be opened) and the caption that names it.
        CurrentChart = shown;
        SetCaption(caption);
        throw;
    }
    // From here on the bitmap is loaded, so the image, the caption and the view fields change
    // together. Nothing of the view has been touched on the failing path above.
    Img->Picture().Assign(picture);
    SetImageSize(picture.width(), picture.height());
    SetCaption("Tarnic : " + CurrentChart.Name.str());
    // Read after SetImageSize, so these are the unzoomed sides. ZoomNormal1Click returns to them,
    // and a NormWidth of 0 also tells it and SaveClick that no chart has been opened.
    NormWidth = base::Low16(Img->Width());
    NormHeight = base::Low16(Img->Height());
    LongLeft = CurrentChart.TLLong;
    LatTop = CurrentChart.TLLat;
    // Spans are signed: a top latitude of 8000 and a bottom latitude of 0 give LatSpan = -8000.
    // MapLat and ScreenLat rely on that sign to let latitude fall as rows grow.
    LongSpan = Wrap32(static_cast<int64_t>(CurrentChart.BRLong) - CurrentChart.TLLong);
    LatSpan = Wrap32(static_cast<int64_t>(CurrentChart.BRLat) - CurrentChart.TLLat);
    RefLat = LatTop / 2;
    RefLong = LongLeft / 2;
    Map->SetLeft(0);
    Map->SetTop(0);
    // The registered corners serve as the markers' first positions, so "Calibrate" opens with them
    // filled in.
    Mark1Lat = CurrentChart.TLLat;
    Mark1Long = CurrentChart.TLLong;
    Mark2Lat = CurrentChart.BRLat;
    Mark2Long = CurrentChart.BRLong;
    UtilSync();
    MarkMode = 0;
    PanMode = 0;
    Util->SetCursor(crCross);
    // Markers of the previous chart no longer count; both must be placed again before "Calibrate"
    // or "Save" will run. The hidden circles are parked with their centres on the top-left and
    // bottom-right corners.
    MMark1->SetVisible(false);
    MMark2->SetVisible(false);
    MMark1->SetLeft(-(MMark1->Width() / 2));
    MMark1->SetTop(-(MMark1->Height() / 2));
    MMark2->SetLeft(Img->Width() - MMark2->Width() / 2);
    MMark2->SetTop(Img->Height() - MMark2->Height() / 2);
}

std::string ChartFilePath(const std::string& chartName, const std::string& fileName) {
    // Besides giving a clearer message, this guarantees that name.front() below has a character to
    // read.
    if (fileName.empty())
        throw EFOpenError("The chart register names no bitmap file for " + chartName);
    // A NUL would cut the path that the file calls get: such a name is no file's.
    if (navcore::HoldsControlChar(fileName))
        throw EFOpenError("The bitmap file name '" + navcore::ShownText(fileName) + "' of " +
                          chartName + " holds a control character");
    // The register's name is taken in the chart directory (a name from the root stands as it
    // is). The directory is made canonical first, as a move into it would make it, so that
    // ".." in a name leads where it led from there.
    std::string name = fileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    std::filesystem::path full(name);
    if (name.front() != '/') {
        const std::string dir = platform::ResolvePath(navcore::ChartDir);
        std::error_code ec;
        std::filesystem::path base = std::filesystem::canonical(dir, ec);
        // canonical fails for a directory that does not exist. The absolute form is used then, so
        // that the error raised further down can still name a full path.
        if (ec) base = std::filesystem::absolute(dir.empty() ? "." : dir, ec);
        full = base / name;
    }
    // lexically_normal works on the text alone and removes "." and "..", which keeps the path
    // shown in the error message readable.
    const std::string path =
        std::filesystem::path(platform::ResolvePath(full.string())).lexically_normal().string();
    if (!platform::FileExists(path)) throw EFOpenError("Cannot open file " + path);
    return path;
}

void TFrm::NewMap1Click(TObject*) {
    ChtInst->Show();
}

// Only fills in and shows the install dialog; the picture and the view fields are not reloaded.
// FormCloseQuery also uses it and afterwards reads ChtInst->Saved.
void TFrm::EditMap1Click(TObject*) {
    using navcore::PackCoord;
    using navcore::PackedToEditText;
    LoadChartDlg->ShowModal();
    ChtInst->CName->SetText(CurrentChart.Name.str());
    ChtInst->CTLat->SetText(PackedToEditText(PackCoord(CurrentChart.TLLat), true));
    ChtInst->CTLong->SetText(PackedToEditText(PackCoord(CurrentChart.TLLong), false));
    ChtInst->CBLat->SetText(PackedToEditText(PackCoord(CurrentChart.BRLat), true));
    ChtInst->CBLong->SetText(PackedToEditText(PackCoord(CurrentChart.BRLong), false));
    ChtInst->CFile->SetText(CurrentChart.FileName.str());
    ChtInst->CScale->SetText(base::IntToStr(CurrentChart.Scale));
    ChtInst->ShowModal();
}

void TFrm::ZoomIn1Click(TObject*) {
    // The rubber band is erased before the size changes, since its corners are pixels of the old
    // size.
    MarkRemove();
    // Both sides are checked before either is set, so a refused step leaves the image as it was. A
    // width of 21845 still grows to 32767, while 21846 would give 32769 and is refused.
    const int32_t w = Img->Width() * 3 / 2, h = Img->Height() * 3 / 2;
    // Sides are 16-bit pixel values: a step beyond 32767 is not taken.
    if (w > INT16_MAX || h > INT16_MAX) return;
    Img->SetStretch(true);
    SetImageSize(w, h);
    UtilSync();
}

void TFrm::ZoomOut1Click(TObject*) {
    MarkRemove();
    Img->SetStretch(true);
    // Integer steps do not always undo each other: 25 grows to 37 and shrinks back to 24.
    // ZoomNormal1Click restores the exact size from NormWidth and NormHeight.
    SetImageSize(Img->Width() * 2 / 3, Img->Height() * 2 / 3);
    UtilSync();
}

void TFrm::ZoomNormal1Click(TObject*) {
    MarkRemove();
    if (NormWidth == 0) {
        // No chart opened yet: the empty image at its first size.
        Img->SetStretch(false);
        SetImageSize(kEmptyImageSide, kEmptyImageSide);
        UtilSync();
        return;
    }
    // Where the reference position now lies in the window. It must be taken before the resize,
    // because ScreenLong and ScreenLat use the current image size. If the reference is at column
    // 300 of a 600-pixel image and Left is -100, x0 is 200; at 400 pixels the column is 200, so
    // Left becomes 0. UtilSync may still clamp the result.
    const int16_t x0 = base::Low16(ScreenLong(RefLong) + Map->Left());
    const int16_t y0 = base::Low16(ScreenLat(RefLat) + Map->Top());
    Img->SetStretch(false);
    Img->SetHeight(NormHeight);
    Img->SetWidth(NormWidth);
    Map->SetLeft(base::Low16(x0 - ScreenLong(RefLong)));
    Map->SetTop(base::Low16(y0 - ScreenLat(RefLat)));
    UtilSync();
}

// Only arms the placing; UtilMouseDown does it at the next left press. Choosing the other marker
// before that press replaces the choice.
void TFrm::Mark1Click(TObject*) {
    MarkMode = 1;
}
void TFrm::Mark2Click(TObject*) {
    MarkMode = 2;
}

bool TFrm::MarkersPlaced() {
    if (MMark1->Visible() && MMark2->Visible()) return true;
    ShowWarning("No Markers");
    return false;
}

void TFrm::Extrapolate() {
    // UtilSync keeps the panel at the image's size, so its sides stand for the image's right and
    // bottom edges.
    const int16_t w = base::Low16(Map->Width()), h = base::Low16(Map->Height());
    int32_t top = 0, bottom = 0, left = 0, right = 0;
    ExtrapolateLatitude(Mark1Y, Mark2Y, Mark1Lat, Mark2Lat, h, top, bottom);
    CurrentChart.TLLat = top;
    CurrentChart.BRLat = bottom;
    ExtrapolateLongitude(Mark1X, Mark2X, Mark1Long, Mark2Long, w, left, right);
    CurrentChart.TLLong = left;
    CurrentChart.BRLong = right;
    // Refreshed at once so that the read-outs under the mouse follow the new corners without the
    // chart being reopened.
    LongLeft = CurrentChart.TLLong;
    LatTop = CurrentChart.TLLat;
    LongSpan = Wrap32(static_cast<int64_t>(CurrentChart.BRLong) - CurrentChart.TLLong);
    LatSpan = Wrap32(static_cast<int64_t>(CurrentChart.BRLat) - CurrentChart.TLLat);
}

void TFrm::MCalClick(TObject*) {
    using navcore::PackCoord;
    using navcore::PackedToEditText;
    if (!MarkersPlaced()) return;
    // Rows go with latitudes and columns with longitudes, hence Y in the "La" captions and X in
    // the "Lo" ones.
    CalFrm->M1La->SetCaption(base::IntToStr(Mark1Y));
    CalFrm->M1Lo->SetCaption(base::IntToStr(Mark1X));
    CalFrm->M2La->SetCaption(base::IntToStr(Mark2Y));
    CalFrm->M2Lo->SetCaption(base::IntToStr(Mark2X));
    CalFrm->CTLat->SetText(PackedToEditText(PackCoord(Mark1Lat), true));
    CalFrm->CTLong->SetText(PackedToEditText(PackCoord(Mark1Long), false));
    CalFrm->CBLat->SetText(PackedToEditText(PackCoord(Mark2Lat), true));
    CalFrm->CBLong->SetText(PackedToEditText(PackCoord(Mark2Long), false));
    CalFrm->ShowModal();
    if (CalFrm->Applied == 0) return;
    // "Apply" has converted and checked all four fields.
    Mark1Lat = CalFrm->Lat1;
    Mark1Long = CalFrm->Long1;
    Mark2Lat = CalFrm->Lat2;
    Mark2Long = CalFrm->Long2;
    Extrapolate();
    CalChanged = 1;
}

void TFrm::SaveClick(TObject*) {
    if (!MarkersPlaced()) return;
    // Without an opened chart the line would go under an empty key with no file.
    if (NormWidth == 0 || CurrentChart.Name.empty()) {
        ShowWarning("No chart is open. Open a map before saving.");
        return;
    }
    // Computed again rather than taken from the last "Calibrate", so marker moves made since then,
    // by nudging or placing, enter the saved corners.
    Extrapolate();
    // The same check as "Install Chart": corners beyond the poles or the date line, or a chart
    // that is not north-up and east-right, would give an entry the plotter cannot use.
    const std::string problem = ChartEntryProblem(
        CurrentChart.Name.str(), CurrentChart.FileName.str(), CurrentChart.Scale,
        CurrentChart.TLLat, CurrentChart.TLLong, CurrentChart.BRLat, CurrentChart.BRLong);
    if (!problem.empty()) {
        widgets::MessageBox(problem, "Save", MB_OK | MB_ICONWARNING);
        return;
    }
    const std::string value =
        RegisterValue(CurrentChart.FileName.str(), CurrentChart.Scale, CurrentChart.TLLat,
                      CurrentChart.TLLong, CurrentChart.BRLat, CurrentChart.BRLong);
    if (!navcore::IniWriteString(navcore::kChartRegSection, CurrentChart.Name.str(), value,
                                 navcore::ChartRegFileName))
        throw base::Exception("Unable to write to " + navcore::ChartRegFileName);
    // Only a written calibration is saved: a refused or failed one is still asked about at
    // closing.
    CalChanged = 0;
}

// ---- The mouse ----------------------------------------------------------------------------------

void TFrm::PlaceMarker(TShape* mark, int16_t x, int16_t y) {
    mark->SetLeft(x - mark->Width() / 2);
    mark->SetTop(y - mark->Height() / 2);
}

void TFrm::UtilMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
    if (Button != mbLeft) return;
    const int16_t x = base::Low16(X), y = base::Low16(Y);
    // Must come before DragRect is overwritten, since erasing needs the old corners, and before
    // MouseIsDown is set, since MarkRemove clears it.
    MarkRemove();
    if (MarkMode == 1) {
        // Placing is good for one press; later presses only start a drag until a marker command is
        // chosen again.
        MarkMode = 0;
        Mark1X = x;
        Mark1Y = y;
        PlaceMarker(MMark1, x, y);
        MMark1->SetVisible(true);
    } else if (MarkMode == 2) {
        MarkMode = 0;
        Mark2X = x;
        Mark2Y = y;
        PlaceMarker(MMark2, x, y);
        MMark2->SetVisible(true);
    }
    MouseIsDown = true;
    if (PanMode == 0) {
        RectShown = false;
        DragRect = {x, y, x, y};
    } else {
        DragRect = {base::Low16(Map->Left()), base::Low16(Map->Top()), x, y};
    }
    P1->SetCaption(base::IntToStr(x));
    P2->SetCaption(base::IntToStr(y));
}

void TFrm::UtilMouseMove(TObject*, TShiftState Shift, int32_t X, int32_t Y) {
    const int16_t x = base::Low16(X), y = base::Low16(Y);
    // MarkRemove clears MouseIsDown only when a band was shown, so the flag can outlast a pan or a
    // plain click. The test of the button in Shift is what ends the drag then.
    if (MouseIsDown && (Shift & ssLeft) != 0) {
        if (PanMode != 0) {
            if (x != DragRect.X2) {
                // The paint box moves along with the panel, so the press point stays the reference
                // for the whole drag. Pressed at 100 with Left at -50, a move to 110 gives -40,
                // and the mouse is over column 100 again.
                int32_t left = x - DragRect.X2 + Map->Left();
                if (left > 0) left = 0;
                // Left stays between UsrWidth - Map width and 0: a 1000-pixel image with 680
                // visible can go from -320 to 0, so no gap opens at either side.
                if (UsrWidth() - Map->Width() > left) left = UsrWidth() - Map->Width();
                Map->SetLeft(left);
            }
            if (y != DragRect.Y2) {
                int32_t top = y - DragRect.Y2 + Map->Top();
                if (top > 0) top = 0;
                if (UsrHeight() - Map->Height() > top) top = UsrHeight() - Map->Height();
                Map->SetTop(top);
            }
            UtilSync();
        } else {
            // Drawing inverted twice restores the pixels. The old band is therefore drawn again at
            // its old corners before X2 and Y2 change; RectShown keeps the first move from drawing
            // a band that was never there.
            if (RectShown)
                TRubberBand::DrawInverted(*Util, DragRect.X1, DragRect.Y1, DragRect.X2,
                                          DragRect.Y2);
            DragRect.X2 = x;
            DragRect.Y2 = y;
            TRubberBand::DrawInverted(*Util, DragRect.X1, DragRect.Y1, DragRect.X2, DragRect.Y2);
            RectShown = true;
        }
    }
    P3->SetCaption(navcore::CoordText(MapLong(x), false));
    P4->SetCaption(navcore::CoordText(MapLat(y), true));
}

void TFrm::UtilMouseUp(TObject*, TMouseButton Button, TShiftState, int32_t, int32_t) {
    if (Button == mbLeft) MarkRemove();
}

void TFrm::UtilClick(TObject*) {
    MarkRemove();
}

void TFrm::UtilDblClick(TObject*) {
    if (PanMode == 0) {
        PanMode = 1;
        Util->SetCursor(crSize);
    } else {
        PanMode = 0;
        Util->SetCursor(crCross);
    }
}

// ---- Nudge buttons ------------------------------------------------------------------------------

void TFrm::Nudge(int marker, int dx, int dy) {
    TShape* mark = marker == 1 ? MMark1 : MMark2;
    if (!mark->Visible()) return;
    int16_t& x = marker == 1 ? Mark1X : Mark2X;
    int16_t& y = marker == 1 ? Mark1Y : Mark2Y;
    x = base::Low16(x + dx);
    y = base::Low16(y + dy);
    PlaceMarker(mark, x, y);
}

// One click is one image pixel. Rows grow downwards, so "up" is -1.
void TFrm::SpeedButton1Click(TObject*) {
    Nudge(1, 0, -1);
}
void TFrm::SpeedButton2Click(TObject*) {
    Nudge(1, 0, 1);
}
void TFrm::SpeedButton3Click(TObject*) {
    Nudge(1, -1, 0);
}
void TFrm::SpeedButton4Click(TObject*) {
    Nudge(1, 1, 0);
}
void TFrm::SpeedButton9Click(TObject*) {
    Nudge(2, 0, -1);
}
void TFrm::SpeedButton10Click(TObject*) {
    Nudge(2, 0, 1);
}
void TFrm::SpeedButton11Click(TObject*) {
    Nudge(2, -1, 0);
}
void TFrm::SpeedButton12Click(TObject*) {
    Nudge(2, 1, 0);
}

void TFrm::Button1Click(TObject*) {
    if (Application) Application->HelpContext(17000);
}

// ---- View ---------------------------------------------------------------------------------------

int16_t TFrm::UsrWidth() const {
    return base::Low16(std::min(ClientWidth(), Map->Width()));
}

int16_t TFrm::UsrHeight() const {
    return base::Low16(std::min(ClientHeight() - InfoList->Height(), Map->Height()));
}

void TFrm::UtilSync() {
    // Sizes come first, because UsrWidth and UsrHeight depend on the panel's size. With a
    // 1000-pixel image, 680 visible and Left at -500, the right edge would be at 500, so Left
    // becomes -320. An image smaller than the window ends up at 0.
    Map->SetWidth(Img->Width());
    Map->SetHeight(Img->Height());
    Util->SetWidth(Img->Width());
    Util->SetHeight(Img->Height());
    if (Map->Left() > 0)
        Map->SetLeft(0);
    else if (Map->Left() + Map->Width() < UsrWidth())
        Map->SetLeft(UsrWidth() - Map->Width());
    if (Map->Top() > 0)
        Map->SetTop(0);
    else if (Map->Top() + Map->Height() < UsrHeight())
        Map->SetTop(UsrHeight() - Map->Height());
}

void TFrm::MarkRemove() {
    // Makes repeated calls harmless, as UtilMouseUp and UtilClick may both follow one drag:
    // inverting once more would draw the band again.
    if (!RectShown) return;
    TRubberBand::DrawInverted(*Util, DragRect.X1, DragRect.Y1, DragRect.X2, DragRect.Y2);
    MouseIsDown = false;
    RectShown = false;
    P3->SetCaption("");
    P4->SetCaption("");
}

int32_t TFrm::MapLong(int16_t X) const {
    const int32_t w = Img->Width();
    // A one-pixel image has no second column to scale by: every column is the left edge.
    if (w - 1 == 0) return LongLeft;
    // Dividing by w - 1 spreads the span over columns 0 to w - 1. The product is formed in long
    // double because it can exceed 32 bits: a span of 12000000 at column 1000 is already
    // 12000000000.
    return base::Round(LongLeft + (static_cast<long double>(LongSpan) * X + w / 2) / (w - 1));
}

int32_t TFrm::MapLat(int16_t Y) const {
    const int32_t h = Img->Height();
    if (h - 1 == 0) return LatTop;
    return base::Round(LatTop + (static_cast<long double>(LatSpan) * Y + h / 2) / (h - 1));
}

int16_t TFrm::ScreenLong(int32_t L) const {
    // No chart: no span to divide by.
    if (LongSpan == 0) return 0;
    // Adding half the span makes the truncating division round to nearest. With LongLeft = -3000,
    // LongSpan = 3000 and a width of 600, L = -1496 gives 1504 * 600 + 1500 = 903900, and dividing
    // by 3000 gives column 301 (300.8 before rounding).
    const int32_t n =
        Wrap32(static_cast<int64_t>(Wrap32(static_cast<int64_t>(L) - LongLeft)) * Img->Width() +
               LongSpan / 2);
    return base::Low16(Div32(n, LongSpan));
}

int16_t TFrm::ScreenLat(int32_t L) const {
    if (LatSpan == 0) return 0;
    // Half the span carries the span's sign, so rounding also works on a north-up chart. With
    // LatTop = 8000, LatSpan = -8000 and a height of 400, L = 4000 gives -1604000 / -8000, which
    // is row 200.
    const int32_t n =
        Wrap32(static_cast<int64_t>(Wrap32(static_cast<int64_t>(L) - LatTop)) * Img->Height() +
               LatSpan / 2);
    return base::Low16(Div32(n, LatSpan));
}

}  // namespace calibrator
