/*
 * Draws sixteen colour cells and turns a left click into a new foreground index. Indexes run row
 * by row, so index 10 is the third cell of the second row. A click goes through IndexAt to
 * SetForegroundIndex, which repaints, and then to OnChange; a change by the program repaints
 * without running OnChange.
 */
#include "widgets/ColorGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace widgets {

TColor PaletteColor(int32_t index) {
    static constexpr TColor kPalette[16] = {clBlack, clMaroon,  clGreen, clOlive, clNavy, clPurple,
                                            clTeal,  clSilver,  clGray,  clRed,   clLime, clYellow,
                                            clBlue,  clFuchsia, clAqua,  clWhite};
    return index >= 0 && index < 16 ? kPalette[index] : clBlack;
}

TColorGrid::TColorGrid(QWidget* parent) : TControlOf<QWidget>(parent) {}

void TColorGrid::SetForegroundIndex(int32_t i) {
    if (i == foreground_) return;
    foreground_ = i;
    update();
}

int32_t TColorGrid::IndexAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height() || width() <= 0 || height() <= 0) return -1;
    // In a grid of 160 by 40 pixels the point (45, 25) gives column 45 * 8 / 160 = 2 and row 25 *
    // 2 / 40 = 1, so index 10.
    const int32_t col = x * kColumns / width();
    const int32_t row = y * kRows / height();
    return row * kColumns + col;
}

void TColorGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        const int32_t col = i % kColumns, row = i / kColumns;
        // Each edge is taken from the whole width, so rounding leaves no gaps: at 100 pixels the
        // edges are 0, 12, 25, 37 and so on up to 100.
        const int32_t x0 = col * width() / kColumns, x1 = (col + 1) * width() / kColumns;
        const int32_t y0 = row * height() / kRows, y1 = (row + 1) * height() / kRows;
        const QRect cell(x0, y0, x1 - x0, y1 - y0);
        const QColor c = ToQColor(PaletteColor(i));
        p.fillRect(cell, c);
        p.setPen(Qt::gray);
        // A one-pixel pen draws the right and bottom lines just outside the rectangle it is given.
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        if (i == foreground_) {
            // The mark in the colour that stands out from the cell.
            p.setPen(c.lightness() < 128 ? Qt::white : Qt::black);
            p.drawText(cell, Qt::AlignCenter, QStringLiteral("FG"));
        }
    }
}

void TColorGrid::mousePressEvent(QMouseEvent* e) {
    TControlOf<QWidget>::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const int32_t i =
        IndexAt(static_cast<int32_t>(e->position().x()), static_cast<int32_t>(e->position().y()));
    if (i < 0 || i == foreground_) return;
    SetForegroundIndex(i);
    CallHandler(OnChange, static_cast<TObject*>(this));
}

}  // namespace widgets
