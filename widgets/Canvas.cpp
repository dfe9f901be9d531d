/*
 * Turns canvas calls into DrawOp values and paints them with QPainter to exact pixels. TCanvas
 * copies its pen, brush and font into an op and hands it to its target. ImageCanvasTarget opens a
 * painter on the current image and calls PaintOp, which turns the pen mode into plain colours for
 * Render, or sends an inverting mode to PaintInverting, where Render draws a mask first. OpBounds
 * gives both the mask's area and the changed rectangle reported to Drawn, so it has to grow with
 * whatever Render learns to draw.
 */
#include "widgets/Canvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace widgets {

namespace {

// Pixels of a one-pixel line from a to b, the end point excluded (as the old platform draws).
std::vector<QPoint> LinePixels(TPoint a, TPoint b) {
    std::vector<QPoint> pts;
    int32_t x = a.X, y = a.Y;
    const int32_t dx = std::abs(b.X - a.X), dy = -std::abs(b.Y - a.Y);
    const int32_t sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
    // Bresenham's error term, doubled in the loop to stay in whole numbers; dy is kept negative so
    // that one sum serves both axes.
    int64_t err = static_cast<int64_t>(dx) + dy;
    // Bounded: a line never has more pixels than its longer side.
    const int64_t limit = static_cast<int64_t>(std::max(dx, -dy));
    // The cap bounds the memory taken up front, not the line: past 65536 pixels the vector grows
    // as needed.
    pts.reserve(static_cast<size_t>(std::min<int64_t>(limit, 1 << 16)));
    // From (0, 0) to (4, 2) this gives (0, 0), (1, 1), (2, 1), (3, 2) and stops short of (4, 2).
    // Equal end points give no pixel at all.
    for (int64_t i = 0; i < limit; ++i) {
        pts.emplace_back(x, y);
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return pts;
}

// Whether pixel i of a styled one-pixel line is drawn.
bool StyleOn(TPenStyle style, size_t i) {
    // The on and off runs match the dash patterns in MakePen, such as 6 on, 2 off, 1 on, 3 off for
    // psDashDot, so a change belongs in both places. psClear would count as drawn here; Render
    // sorts it out beforehand.
    switch (style) {
        case psDot:
            return i % 2 == 0;
        case psDash:
            return i % 9 < 6;
        case psDashDot:
            return (i % 12 < 6) || (i % 12 >= 8 && i % 12 < 9);
        case psDashDotDot:
            return (i % 14 < 6) || i % 14 == 8 || i % 14 == 10;
        default:
            return true;
    }
}

int32_t PenWidth(const PenData& pen) {
    return pen.Width < 1 ? 1 : pen.Width;
}

QPen MakePen(const PenData& pen, const QColor& color) {
    if (pen.Style == psClear) return QPen(Qt::NoPen);
    const int32_t w = PenWidth(pen);
    QPen p(color);
    if (w == 1) {
        p.setWidth(1);
        // Cosmetic keeps the line one device pixel wide under any painter transform. Dash lengths
        // are in units of the pen width, so here they are pixels.
        p.setCosmetic(true);
        switch (pen.Style) {
            case psDot:
                p.setDashPattern({1, 1});
                break;
            case psDash:
                p.setDashPattern({6, 3});
                break;
            case psDashDot:
                p.setDashPattern({6, 2, 1, 3});
                break;
            case psDashDotDot:
                p.setDashPattern({6, 2, 1, 1, 1, 3});
                break;
            default:
                break;
        }
    } else {
        // Styled pens wider than one pixel draw solid, as on the old platform.
        p.setWidth(w);
        p.setCapStyle(Qt::RoundCap);
        p.setJoinStyle(Qt::RoundJoin);
    }
    return p;
}

// Draws the figure of op in copy mode with the given colours.
void Render(QPainter& p, const DrawOp& op, const QColor& penColor, const QColor& brushColor,
            const QColor& textColor) {
    // Antialiasing would leave blended shades at the edges, and in the mask of PaintInverting such
    // a shade would flip just some of a pixel's bits.
    p.setRenderHint(QPainter::Antialiasing, false);
    const PenData& pen = op.Pen;
    const bool thin = PenWidth(pen) == 1;
    switch (op.What) {
        case DrawOp::LineOp:
        case DrawOp::PolylineOp: {
            if (pen.Style == psClear || op.Points.size() < 2) break;
            if (thin) {
                std::vector<QPoint> pix;
                // The index runs on across the corners of a polyline, so the dashes don't restart
                // there: with psDash, a first side of 4 pixels leaves 2 more to draw on the next
                // side before the gap. A corner is counted once, as the start of the next side.
                size_t index = 0;
                for (size_t k = 1; k < op.Points.size(); ++k) {
                    for (const QPoint& q : LinePixels(op.Points[k - 1], op.Points[k])) {
                        if (StyleOn(pen.Style, index)) pix.push_back(q);
                        ++index;
                    }
                }
                // This pen stays solid because StyleOn has already picked the pixels; a dash
                // pattern on top would thin them out again.
                QPen dot(penColor);
                dot.setWidth(1);
                dot.setCosmetic(true);
                p.setPen(dot);
                if (!pix.empty()) p.drawPoints(pix.data(), static_cast<int>(pix.size()));
            } else {
                p.setPen(MakePen(pen, penColor));
                QPolygon poly;
                for (const TPoint& q : op.Points)
                    poly << QPoint(q.X, q.Y);
                p.drawPolyline(poly);
            }
            break;
        }
        case DrawOp::RectangleOp:
        case DrawOp::EllipseOp:
        case DrawOp::FillRectOp: {
            if (op.Points.size() < 2) break;
            int32_t x1 = op.Points[0].X, y1 = op.Points[0].Y;
            int32_t x2 = op.Points[1].X, y2 = op.Points[1].Y;
            // The corners may come in any order. After sorting, a box without width or height
            // draws nothing, not even its outline.
            if (x2 < x1) std::swap(x1, x2);
            if (y2 < y1) std::swap(y1, y2);
            if (x2 - x1 < 1 || y2 - y1 < 1) break;
            // QRect includes its second corner, hence the minus 1: corners (10, 10) and (20, 15)
            // cover columns 10 to 19 and rows 10 to 14.
            const QRect box(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
            if (op.What == DrawOp::FillRectOp) {
                if (op.Brush.Style != bsClear) p.fillRect(box, brushColor);
                break;
            }
            p.setPen(MakePen(pen, penColor));
            p.setBrush(op.Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(brushColor));
            // The pen lies centred on the box's edge.
            if (pen.Style == psClear && op.Brush.Style != bsClear) {
                // Without a pen the fill must reach the box's last column and row itself; the
                // shrunken outline below would leave them out.
                if (op.What == DrawOp::RectangleOp)
                    p.fillRect(box, brushColor);
                else
                    p.drawEllipse(QRectF(box));
                break;
            }
            // Qt strokes a one-pixel outline one pixel beyond the rectangle's width and height.
            // Shrinking a box of columns 10 to 19 by one puts the right-hand line on column 19
            // instead of 20.
            const QRectF outline = QRectF(box).adjusted(0, 0, -1, -1);
            if (op.What == DrawOp::RectangleOp)
                p.drawRect(outline);
            else
                p.drawEllipse(outline);
            break;
        }
        case DrawOp::TextOp: {
            if (op.Points.empty()) break;
            QFont f = ToQFont(op.Font);
            QFontMetrics fm(f);
            const QString text = ToQt(op.Text);
            const QPoint at(op.Points[0].X, op.Points[0].Y);
            if (op.Brush.Style != bsClear)
                p.fillRect(QRect(at, QSize(fm.horizontalAdvance(text), fm.height())), brushColor);
            p.setFont(f);
            p.setPen(textColor);
            // drawText takes the baseline, while the op holds the top-left corner, so the ascent
            // is added.
            p.drawText(at + QPoint(0, fm.ascent()), text);
            break;
        }
        case DrawOp::PixelOp:
            if (op.Points.empty()) break;
            // The pixel takes its colour from op.Color, not from the colours passed in, so the
            // colour changes PaintOp makes for a pen mode don't reach it.
            p.fillRect(QRect(op.Points[0].X, op.Points[0].Y, 1, 1), ToQColor(op.Color));
            break;
    }
}

}  // namespace

QFont ToQFont(const FontData& f) {
    // An empty name or a size of 0 or less leaves the application font's own value in place.
    QFont q = QGuiApplication::instance() ? QGuiApplication::font() : QFont();
    if (!f.Name.empty()) q.setFamily(ToQt(f.Name));
    if (f.Size > 0) q.setPointSize(f.Size);
    q.setBold(f.Style & fsBold);
    q.setItalic(f.Style & fsItalic);
    q.setUnderline(f.Style & fsUnderline);
    q.setStrikeOut(f.Style & fsStrikeOut);
    return q;
}

QRect OpBounds(const DrawOp& op) {
    if (op.Points.empty()) return {};
    int32_t l = op.Points[0].X, t = op.Points[0].Y, r = l, b = t;
    for (const TPoint& q : op.Points) {
        l = std::min(l, q.X);
        t = std::min(t, q.Y);
        r = std::max(r, q.X);
        b = std::max(b, q.Y);
    }
    if (op.What == DrawOp::TextOp) {
        QFontMetrics fm(ToQFont(op.Font));
        // Text has a single point, so its extent comes from the font metrics, the same ones Render
        // uses for the background.
        r = l + fm.horizontalAdvance(ToQt(op.Text));
        b = t + fm.height();
    }
    // The margin covers the half of a wide pen that lies outside the points, with some to spare. A
    // line from (10, 10) to (20, 10) with width 1 has a margin of 3 and gives columns 7 to 23,
    // rows 7 to 13.
    const int32_t m = PenWidth(op.Pen) + 2;
    return QRect(QPoint(l - m, t - m), QPoint(r + m, b + m));
}

namespace {

// The side of the tiles of an exclusive-or mask that are laid down or left.
constexpr int kMaskTile = 32;

// The kept mask is matched by area alone, so m must stay with one op: a different op with equal
// bounds would get the old figure. The painter's composition mode is left changed, and callers
// wrap the call in save and restore.
void PaintInverting(QPainter& p, const DrawOp& op, InvertMask& m) {
    // The figure drawn once onto black gives, per pixel, the value to exclusive-or with what is
    // there: white inverts (pmNot), the pen's colour combines (pmXor), its complement gives
    // pmNotXor. Each pixel changes once however the figure overlaps itself, so drawing it twice
    // restores the picture.
    const PenData& pen = op.Pen;
    QRect area = OpBounds(op);
    // Cutting to the device and the clip keeps the mask small however large the figure is. It also
    // means that a changed clip can change the area and have the mask drawn anew.
    if (p.device()) area &= QRect(0, 0, p.device()->width(), p.device()->height());
    if (p.hasClipping()) area &= p.clipBoundingRect().toAlignedRect();
    if (area.isEmpty()) return;
    if (m.Mask.isNull() || m.Area != area) {
        m.Area = area;
        m.Mask = QImage(area.size(), QImage::Format_RGB32);
        m.Mask.fill(Qt::black);
        {
            QPainter mp(&m.Mask);
            // The op's coordinates are shifted so that the area's top-left corner falls on the
            // mask's pixel (0, 0).
            mp.translate(-area.topLeft());
            const QColor penColor = ToQColor(pen.Color);
            const QColor brushColor = ToQColor(op.Brush.Color);
            const QColor textColor = ToQColor(op.Font.Color);
            if (pen.Mode == pmNot) {
                // White flips every colour bit: 0x204060 becomes 0xDFBF9F, and a second pass
                // brings 0x204060 back.
                Render(mp, op, Qt::white, Qt::white, Qt::white);
            } else if (pen.Mode == pmXor) {
                Render(mp, op, penColor, brushColor, textColor);
            } else {
                // Not (pen xor pixel) equals (not pen) xor pixel, so complementing the colours
                // lets pmNotXor share the one exclusive-or below.
                auto inv = [](QColor c) {
                    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
                };
                Render(mp, op, inv(penColor), inv(brushColor), inv(textColor));
            }
        }
        // Black changes nothing: only the tiles with another colour are laid down.
        m.Parts.clear();
        for (int y = 0; y < area.height(); y += kMaskTile)
            for (int x = 0; x < area.width(); x += kMaskTile) {
                // Tiles at the right and bottom are cut to the mask: an area 100 wide has columns
                // of 32, 32, 32 and 4 pixels.
                const QRect tile = QRect(x, y, kMaskTile, kMaskTile) & m.Mask.rect();
                bool changes = false;
                for (int row = tile.top(); row <= tile.bottom() && !changes; ++row) {
                    // RGB32 holds 0xFF in the top byte even for black, so the test looks at the
                    // lower 24 bits.
                    const auto* line = reinterpret_cast<const uint32_t*>(m.Mask.constScanLine(row));
                    for (int col = tile.left(); col <= tile.right(); ++col)
                        if ((line[col] & 0xFFFFFFu) != 0) {
                            changes = true;
                            break;
                        }
                }
                if (changes) m.Parts.push_back(tile);
            }
    }
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    for (const QRect& part : m.Parts)
        p.drawImage(part.topLeft() + area.topLeft(), m.Mask, part);
}

}  // namespace

void PaintOp(QPainter& p, const DrawOp& op, InvertMask& kept) {
    // Modes that don't depend on the pixels below need no mask, and `kept` is left as it was.
    if (op.Pen.Mode != pmNot && op.Pen.Mode != pmXor && op.Pen.Mode != pmNotXor) {
        PaintOp(p, op);
        return;
    }
    p.save();
    PaintInverting(p, op, kept);
    p.restore();
}

void PaintOp(QPainter& p, const DrawOp& op) {
    const PenData& pen = op.Pen;
    const QColor penColor = ToQColor(pen.Color);
    const QColor brushColor = ToQColor(op.Brush.Color);
    const QColor textColor = ToQColor(op.Font.Color);
    p.save();
    switch (pen.Mode) {
        case pmNop:
            break;
        case pmCopy:
            Render(p, op, penColor, brushColor, textColor);
            break;
        case pmBlack:
            Render(p, op, Qt::black, Qt::black, Qt::black);
            break;
        case pmWhite:
            Render(p, op, Qt::white, Qt::white, Qt::white);
            break;
        case pmNotCopy: {
            auto inv = [](QColor c) {
                return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
            };
            Render(p, op, inv(penColor), inv(brushColor), inv(textColor));
            break;
        }
        case pmNot:
        case pmXor:
        case pmNotXor: {
            // This mask lasts for one call, so the figure is drawn anew at each paint; the
            // overload with `kept` avoids that.
            InvertMask once;
            PaintInverting(p, op, once);
            break;
        }
    }
    p.restore();
}

void ImageCanvasTarget::Apply(const DrawOp& op) {
    // The image is asked for at each call, so a picture replaced since the last drawing is the one
    // drawn on.
    QImage& img = image_();
    if (img.isNull()) return;
    // QPainter can't draw on palette images, for one. Conversion to RGB32 drops any alpha channel
    // the picture had.
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32_Premultiplied)
        img.convertTo(QImage::Format_RGB32);
    {
        // The block ends the painter before Drawn runs, so the callback finds a finished image
        // that no painter holds.
        QPainter p(&img);
        PaintOp(p, op);
    }
    if (Drawn) Drawn(OpBounds(op));
}

TColor ImageCanvasTarget::PixelAt(int32_t x, int32_t y) {
    QImage& img = image_();
    // Outside the image, or without one, the answer is -1. With a width of 10, x may be 0 to 9.
    if (img.isNull() || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return -1;
    return FromQColor(img.pixelColor(x, y));
}

// The op holds copies of the pen, brush and font data, so later changes to them don't alter an op
// that a target has recorded.
DrawOp TCanvas::MakeOp(DrawOp::Kind kind) const {
    DrawOp op;
    op.What = kind;
    op.Pen = pen_.Data();
    op.Brush = brush_.Data();
    op.Font = font_.Data();
    return op;
}

void TCanvas::LineTo(int32_t x, int32_t y) {
    DrawOp op = MakeOp(DrawOp::LineOp);
    // The old position goes into the op before penPos_ moves. In a chain of calls a shared corner
    // is drawn once, by the line that starts there, but the dashes restart with each call, unlike
    // in Polyline.
    op.Points = {penPos_, {x, y}};
    penPos_ = {x, y};
    target_->Apply(op);
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.size() < 2) return;
    DrawOp op = MakeOp(DrawOp::PolylineOp);
    op.Points = points;
    target_->Apply(op);
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    DrawOp op = MakeOp(DrawOp::RectangleOp);
    op.Points = {{x1, y1}, {x2, y2}};
    target_->Apply(op);
}

void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    DrawOp op = MakeOp(DrawOp::EllipseOp);
    op.Points = {{x1, y1}, {x2, y2}};
    target_->Apply(op);
}

void TCanvas::FillRect(const TRect& r) {
    DrawOp op = MakeOp(DrawOp::FillRectOp);
    // Fills, text and single pixels ignore the pen's mode; without this, a pen left at pmNot would
    // invert them and pmNop would hide them.
    op.Pen.Mode = pmCopy;
    op.Points = {{r.Left, r.Top}, {r.Right, r.Bottom}};
    target_->Apply(op);
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
    DrawOp op = MakeOp(DrawOp::TextOp);
    op.Pen.Mode = pmCopy;
    op.Points = {{x, y}};
    op.Text = text;
    target_->Apply(op);
    // The pen ends at the right edge of the text, level with its top, so further text can start at
    // PenPos.
    penPos_ = {x + TextWidth(text), y};
}

int32_t TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(ToQFont(font_.Data())).horizontalAdvance(ToQt(text));
}

int32_t TCanvas::TextHeight(const std::string&) const {
    // The height depends on the font alone; line breaks in the text don't add to it.
    return QFontMetrics(ToQFont(font_.Data())).height();
}

void TCanvas::SetPixels(int32_t x, int32_t y, TColor c) {
    DrawOp op = MakeOp(DrawOp::PixelOp);
    op.Pen.Mode = pmCopy;
    op.Points = {{x, y}};
    op.Color = c;
    target_->Apply(op);
}

TBitmap::TBitmap(int32_t width, int32_t height)
    : target_([this]() -> QImage& { return image_; }), canvas_(&target_) {
    SetSize(width, height);
}

void TBitmap::SetSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        // A side of 0 or less drops the picture, and drawing then does nothing until a real size
        // is set.
        image_ = QImage();
        return;
    }
    QImage next(width, height, QImage::Format_RGB32);
    next.fill(Qt::white);
    // The old picture stays at the top left: going from 100 x 50 to 120 x 40 adds 20 white columns
    // and loses the bottom 10 rows.
    if (!image_.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    image_ = next;
}

}  // namespace widgets
