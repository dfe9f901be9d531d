// The colour grid: the 16 colours of the standard palette in 8 columns and 2 rows; a click with
// the left button chooses the foreground colour, marked "FG" in its cell.
#pragma once

#include <QWidget>
#include <cstdint>

#include "widgets/Controls.h"

namespace widgets {

// The colour of palette index 0 to 15: black, maroon, green, olive, navy, purple, teal, silver,
// gray, red, lime, yellow, blue, fuchsia, aqua, white. Another index gives black.
TColor PaletteColor(int32_t index);

class TColorGrid : public TControlOf<QWidget> {
  public:
    static constexpr int32_t kColumns = 8;
    static constexpr int32_t kRows = 2;
    explicit TColorGrid(QWidget* parent = nullptr);
    // 0 to 15; an index outside that range is kept and marks no cell.
    int32_t ForegroundIndex() const { return foreground_; }
    void SetForegroundIndex(int32_t i);
    // The colour of the foreground index (black for an index outside the palette).
    TColor ForegroundColor() const { return PaletteColor(foreground_); }
    // The palette index of the cell at a point of the control; -1 outside the cells.
    int32_t IndexAt(int32_t x, int32_t y) const;
    // Runs when a click changed the foreground index.
    TNotifyEvent OnChange;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    int32_t foreground_ = 0;
};

}  // namespace widgets
