/*
 * Drawing the inverted rectangle twice cancels it, so shown_ and rect_ record the drawing that
 * still has to be undone.
 */
#include "widgets/RubberBand.h"

namespace widgets {

void TRubberBand::DrawInverted(TPaintBox& box, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    TCanvas& c = box.Canvas();
    c.Pen().SetMode(pmNot);
    c.Pen().SetWidth(1);
    c.Brush().SetStyle(bsClear);
    c.Rectangle(x1, y1, x2, y2);
}

void TRubberBand::Show(const TRect& r) {
    // Must precede the change of rect_, which holds the coordinates needed to erase the old band.
    Remove();
    rect_ = r;
    DrawInverted(box_, r.Left, r.Top, r.Right, r.Bottom);
    shown_ = true;
}

void TRubberBand::Remove() {
    if (!shown_) return;
    DrawInverted(box_, rect_.Left, rect_.Top, rect_.Right, rect_.Bottom);
    shown_ = false;
}

}  // namespace widgets
