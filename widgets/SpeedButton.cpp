/*
 * Draws a button that takes no keyboard focus, with a frame and a centred glyph taken from a strip
 * of equally wide pictures. The setters only store a value and ask for a repaint; paintEvent then
 * reads the current state. ArrowGlyph makes a two-picture strip that fits this scheme when the
 * glyph count is set to 2.
 */
#include "widgets/SpeedButton.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionButton>

namespace widgets {

TSpeedButton::TSpeedButton(QWidget* parent) : TControlOf<QAbstractButton>(parent) {
    State().ClickOnRelease = false;
    setFocusPolicy(Qt::NoFocus);
    QObject::connect(this, &QAbstractButton::clicked, this,
                     [this] { CallHandler(OnClick, static_cast<TObject*>(this)); });
}

void TSpeedButton::SetGlyph(const QImage& glyph) {
    glyph_ = glyph;
    update();
}

void TSpeedButton::SetNumGlyphs(int32_t n) {
    // At least 1, because ShownGlyph divides by it.
    numGlyphs_ = n < 1 ? 1 : n;
    update();
}

void TSpeedButton::SetFlat(bool f) {
    flat_ = f;
    update();
}

void TSpeedButton::Click() {
    if (isEnabled()) CallHandler(OnClick, static_cast<TObject*>(this));
}

QImage TSpeedButton::ShownGlyph() const {
    if (glyph_.isNull()) return {};
    const int32_t w = glyph_.width() / numGlyphs_;
    // A disabled button uses the second picture if there is one: a strip 24 wide with 2 glyphs
    // gives w = 12, and the copy starts at x = 12.
    const int32_t index = (!isEnabled() && numGlyphs_ > 1) ? 1 : 0;
    return glyph_.copy(index * w, 0, w, glyph_.height());
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const bool down = isDown();
    p.fillRect(r, ToQColor(clBtnFace));
    // A flat button gets its frame only under the mouse or while pressed.
    if (!flat_ || underMouse() || down) {
        // A one-pixel raised (or, pressed, lowered) frame as the old buttons had.
        const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
        p.setPen(down ? dark : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(down ? light : dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    const QImage g = ShownGlyph();
    if (!g.isNull()) {
        // The glyph moves one pixel right and down while pressed, following the lowered frame.
        const int32_t shift = down ? 1 : 0;
        p.drawImage((r.width() - g.width()) / 2 + shift, (r.height() - g.height()) / 2 + shift, g);
    }
}

// The result is 24 by 12 pixels: the arrow in the given color on the left, the same arrow in gray
// on the right for the disabled state.
QImage ArrowGlyph(TArrowDirection direction, TColor color) {
    constexpr int32_t n = 12;
    QImage img(2 * n, n, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QPolygon tri;
    switch (direction) {
        case adUp:
            tri << QPoint(6, 2) << QPoint(11, 9) << QPoint(1, 9);
            break;
        case adDown:
            tri << QPoint(1, 2) << QPoint(11, 2) << QPoint(6, 9);
            break;
        case adLeft:
            tri << QPoint(2, 6) << QPoint(9, 1) << QPoint(9, 11);
            break;
        case adRight:
            tri << QPoint(2, 1) << QPoint(9, 6) << QPoint(2, 11);
            break;
    }
    const QColor colors[2] = {ToQColor(color), QColor(0x80, 0x80, 0x80)};
    for (int i = 0; i < 2; ++i) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(colors[i]);
        // The second pass shifts the triangle by 12, so the tip of the up arrow at (6, 2) lands at
        // (18, 2).
        p.drawPolygon(tri.translated(i * n, 0));
    }
    return img;
}

}  // namespace widgets
