// Basic types of the form kit: colours, points and rectangles, shift states, mouse buttons,
// cursor numbers, alignment, event signatures, the text conversion at the widget edge and the
// guard that shows an exception escaping a handler in the error box.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace widgets {

// ---- Colours ---------------------------------------------------------------------------------
// A colour as the old platform kept it: 0x00BBGGRR for an RGB colour; the high bit set marks a
// system colour (its low byte is the system colour index), so values stored in settings files keep
// their meaning.
using TColor = int32_t;

constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// System colours (resolved through the application palette).
constexpr TColor clWindow = static_cast<TColor>(0x80000005u);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);
constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010u);
constexpr TColor clBtnText = static_cast<TColor>(0x80000012u);
constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014u);
constexpr TColor clHighlight = static_cast<TColor>(0x8000000Du);

// TColor -> QColor (system colours from the palette) and back (always an RGB TColor).
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// ---- Geometry --------------------------------------------------------------------------------
struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};
// Right and Bottom are exclusive, as on the old platform.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};
constexpr TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return {l, t, r, b};
}

// ---- Mouse and keyboard ----------------------------------------------------------------------
enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift state: a set of these bits. A left button held during a move shows as ssLeft; the press
// of a double click carries ssDouble.
using TShiftState = uint8_t;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

// ---- Cursors ---------------------------------------------------------------------------------
// Cursor numbers of the screen's cursor table (TScreen::Cursors). Numbers above 0 are the
// program's own (the plotter installs 100, 101 and 102).
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSize = -22;  // the four-arrow cursor
constexpr TCursor crSizeAll = -22;

// ---- Layout ----------------------------------------------------------------------------------
// Alignment of a control in its parent: aligned controls are laid out whenever the parent's size
// changes (top and bottom first, then left and right, then client), in creation order.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// ---- Events ----------------------------------------------------------------------------------
// Handlers receive the control (or menu item, timer) that raised the event as Sender.
using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       int32_t X, int32_t Y)>;
using TMouseMoveEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;

// ---- Texts -----------------------------------------------------------------------------------
// The system's texts are bytes in the Windows ANSI code page (1252); Qt wants UTF-16.
QString ToQt(const std::string& ansi);
// Characters outside code page 1252 become '?'.
std::string FromQt(const QString& text);

// ---- Exceptions escaping handlers ------------------------------------------------------------
// Shows the exception in the error box (the application's ShowException) and returns; the
// program goes on. Any exception type is accepted; std::exception gives its what() text.
void ShowException(std::exception_ptr error);

// Calls a handler if it is assigned. An exception escaping it is shown in the error box and
// CallHandler returns false; otherwise true (also when the handler is not assigned).
template <class F, class... A>
bool CallHandler(const F& handler, A&&... args) {
    if (!handler) return true;
    try {
        handler(std::forward<A>(args)...);
        return true;
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

}  // namespace widgets
