// Speed buttons: small square buttons that show a glyph and take no focus. The glyph is a bitmap
// holding NumGlyphs images side by side (the first for the button up, the second for it disabled);
// the glyphs of the programs are drawn in code (ArrowGlyph).
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <cstdint>

#include "widgets/Controls.h"

namespace widgets {

class TSpeedButton : public TControlOf<QAbstractButton> {
  public:
    explicit TSpeedButton(QWidget* parent = nullptr);
    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& glyph);
    int32_t NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int32_t n);
    bool Flat() const { return flat_; }
    void SetFlat(bool f);
    // Presses the button as a click does (runs OnClick when enabled).
    void Click();
    // The image the button shows now (the disabled one while disabled).
    QImage ShownGlyph() const;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QImage glyph_;
    int32_t numGlyphs_ = 1;
    bool flat_ = false;
};

enum TArrowDirection { adUp, adDown, adLeft, adRight };

// A glyph of two 12 x 12 images: a filled arrow in `color` on a transparent ground, then the
// same arrow in grey for the disabled button.
QImage ArrowGlyph(TArrowDirection direction, TColor color);

}  // namespace widgets
