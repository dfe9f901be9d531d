// Pens, brushes, fonts and the canvas. A canvas draws on a target: a bitmap (the image control's
// picture, TBitmap) draws into its pixels at once; a paint box or form records the operation and
// replays it on the screen's pixels at every repaint. Either way a drawing made outside a paint
// event is visible at once, and pen modes that combine with the pixels already shown (pmNot
// inverts them, so drawing the same figure twice restores the picture) work on what the user sees.
//
// Geometry follows the old platform: LineTo does not draw its end point, Rectangle and Ellipse
// fill the box from (X1, Y1) up to but not including (X2, Y2).
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "widgets/Kit.h"

class QPainter;

namespace widgets {

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// How the pen and brush combine with the pixels there: pmCopy paints; pmNot inverts the pixels
// (the colour is ignored); pmXor / pmNotXor combine with the colour; pmBlack, pmWhite, pmNop,
// pmNotCopy as their names say.
enum TPenMode { pmCopy, pmNot, pmXor, pmNotXor, pmBlack, pmWhite, pmNop, pmNotCopy };
enum TBrushStyle { bsSolid, bsClear };
using TFontStyles = uint8_t;
constexpr TFontStyles fsBold = 0x01;
constexpr TFontStyles fsItalic = 0x02;
constexpr TFontStyles fsUnderline = 0x04;
constexpr TFontStyles fsStrikeOut = 0x08;

struct PenData {
    TColor Color = clBlack;
    int32_t Width = 1;  // pixels; 0 draws as 1. A styled (non-solid) pen wider than 1 draws solid.
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    friend bool operator==(const PenData&, const PenData&) = default;
};
struct BrushData {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    friend bool operator==(const BrushData&, const BrushData&) = default;
};
struct FontData {
    std::string Name;  // empty: the application's font
    int32_t Size = 8;  // points
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    friend bool operator==(const FontData&, const FontData&) = default;
};
QFont ToQFont(const FontData& f);

// A pen; OnChange (if set) runs after each change, so a control can redraw.
class TPen {
  public:
    TColor Color() const { return d_.Color; }
    void SetColor(TColor c) { Set(d_.Color, c); }
    int32_t Width() const { return d_.Width; }
    void SetWidth(int32_t w) { Set(d_.Width, w); }
    TPenStyle Style() const { return d_.Style; }
    void SetStyle(TPenStyle s) { Set(d_.Style, s); }
    TPenMode Mode() const { return d_.Mode; }
    void SetMode(TPenMode m) { Set(d_.Mode, m); }
    const PenData& Data() const { return d_; }
    void Assign(const TPen& other) {
        d_ = other.d_;
        Changed();
    }
    std::function<void()> OnChange;

  private:
    template <class T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        Changed();
    }
    void Changed() {
        if (OnChange) OnChange();
    }
    PenData d_;
};

class TBrush {
  public:
    TColor Color() const { return d_.Color; }
    void SetColor(TColor c) { Set(d_.Color, c); }
    TBrushStyle Style() const { return d_.Style; }
    void SetStyle(TBrushStyle s) { Set(d_.Style, s); }
    const BrushData& Data() const { return d_; }
    void Assign(const TBrush& other) {
        d_ = other.d_;
        Changed();
    }
    std::function<void()> OnChange;

  private:
    template <class T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        Changed();
    }
    void Changed() {
        if (OnChange) OnChange();
    }
    BrushData d_;
};

class TFont {
  public:
    const std::string& Name() const { return d_.Name; }
    void SetName(const std::string& n) { Set(d_.Name, n); }
    int32_t Size() const { return d_.Size; }
    void SetSize(int32_t s) { Set(d_.Size, s); }
    TColor Color() const { return d_.Color; }
    void SetColor(TColor c) { Set(d_.Color, c); }
    TFontStyles Style() const { return d_.Style; }
    void SetStyle(TFontStyles s) { Set(d_.Style, s); }
    const FontData& Data() const { return d_; }
    void Assign(const TFont& other) {
        d_ = other.d_;
        Changed();
    }
    std::function<void()> OnChange;

  private:
    template <class T>
    void Set(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Changed();
    }
    void Changed() {
        if (OnChange) OnChange();
    }
    FontData d_;
};

// One drawing operation with the pen, brush and font it was made with.
struct DrawOp {
    enum Kind { LineOp, PolylineOp, RectangleOp, EllipseOp, FillRectOp, TextOp, PixelOp };
    Kind What = LineOp;
    std::vector<TPoint> Points;  // Line: 2, Polyline: n, Rectangle/Ellipse/FillRect: 2 corners,
                                 // Text/Pixel: 1
    PenData Pen;
    BrushData Brush;
    FontData Font;
    std::string Text;
    TColor Color = clBlack;  // Pixel
    friend bool operator==(const DrawOp&, const DrawOp&) = default;
};
// Paints op with p, applying its pen mode as a raster operation on p's device.
void PaintOp(QPainter& p, const DrawOp& op);
// The exclusive-or mask of an inverting drawing (pmNot, pmXor, pmNotXor) over an area of the
// device, kept so that a paint of the same drawing over the same area lays it down again without
// drawing it anew, and lays only the tiles of it that change pixels (a range ring leaves all of
// its inside alone).
struct InvertMask {
    QRect Area;
    QImage Mask;
    std::vector<QRect> Parts;  // tiles of Mask that change pixels, in the mask's pixels
};
// PaintOp that keeps the mask of an inverting op in `kept` (made anew for another area).
void PaintOp(QPainter& p, const DrawOp& op, InvertMask& kept);
// The pixels op may touch (for partial updates).
QRect OpBounds(const DrawOp& op);

// Where a canvas draws.
class CanvasTarget {
  public:
    virtual ~CanvasTarget() = default;
    virtual void Apply(const DrawOp& op) = 0;
    virtual TColor PixelAt(int32_t x, int32_t y) = 0;
};

// Draws into a QImage (converted to 32-bit on the first drawing); Drawn (if set) is told the
// changed rectangle. Provide the image with ImageFn so the target follows a replaced picture.
class ImageCanvasTarget : public CanvasTarget {
  public:
    explicit ImageCanvasTarget(std::function<QImage&()> imageFn) : image_(std::move(imageFn)) {}
    void Apply(const DrawOp& op) override;
    TColor PixelAt(int32_t x, int32_t y) override;
    std::function<void(const QRect&)> Drawn;

  private:
    std::function<QImage&()> image_;
};

class TCanvas {
  public:
    explicit TCanvas(CanvasTarget* target) : target_(target) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }

    void MoveTo(int32_t x, int32_t y) { penPos_ = {x, y}; }
    // A line from the pen position to (x, y), the end point itself not drawn; the pen moves there.
    void LineTo(int32_t x, int32_t y);
    TPoint PenPos() const { return penPos_; }
    void SetPenPos(TPoint p) { penPos_ = p; }
    void Polyline(const std::vector<TPoint>& points);
    // Outline with the pen, inside filled with the brush (unless bsClear).
    void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Fills with the brush, no outline.
    void FillRect(const TRect& r);
    // Text with its top-left corner at (x, y), in the font's colour; the background is filled
    // with the brush unless its style is bsClear.
    void TextOut(int32_t x, int32_t y, const std::string& text);
    int32_t TextWidth(const std::string& text) const;
    int32_t TextHeight(const std::string& text) const;
    TColor Pixels(int32_t x, int32_t y) const { return target_->PixelAt(x, y); }
    void SetPixels(int32_t x, int32_t y, TColor c);

  private:
    DrawOp MakeOp(DrawOp::Kind kind) const;
    CanvasTarget* target_;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TPoint penPos_;
};

// A bitmap in memory with its canvas (a white bitmap of the given size).
class TBitmap {
  public:
    TBitmap(int32_t width = 0, int32_t height = 0);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    int32_t Width() const { return image_.width(); }
    int32_t Height() const { return image_.height(); }
    void SetSize(int32_t width, int32_t height);
    TCanvas& Canvas() { return canvas_; }
    QImage& Image() { return image_; }

  private:
    QImage image_;
    ImageCanvasTarget target_;
    TCanvas canvas_;
};

}  // namespace widgets
