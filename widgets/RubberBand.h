// The inverting rubber band on a paint box: a one-pixel rectangle drawn with the pen mode that
// inverts the pixels under it, so drawing it a second time at the same place takes it away and
// the picture beneath is as it was.
#pragma once

#include <cstdint>

#include "widgets/Controls.h"
#include "widgets/Kit.h"

namespace widgets {

class TRubberBand {
  public:
    explicit TRubberBand(TPaintBox& box) : box_(box) {}
    // Draws the inverting rectangle from (x1, y1) to (x2, y2) once on the paint box's canvas
    // (pen mode "not", clear brush, the canvas's pen one pixel wide).
    static void DrawInverted(TPaintBox& box, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Shows the band at r, taking it away from where it was shown before.
    void Show(const TRect& r);
    // Takes a shown band away; nothing when none is shown.
    void Remove();
    bool Shown() const { return shown_; }
    const TRect& Rect() const { return rect_; }

  private:
    TPaintBox& box_;
    TRect rect_;
    bool shown_ = false;
};

}  // namespace widgets
