// The spin edit: a whole number between MinValue and MaxValue, typed or stepped with the arrows.
//
// As on the old platform, a value given to it is limited to its range, and reading the value of a
// text that is not a whole number gives MinValue; a number typed beyond the range reads as the
// nearest bound. What is typed stays as typed, also beyond the range, so that a reader can refuse
// it; only the arrows keep to the range.
#pragma once

#include <QSpinBox>
#include <cstdint>
#include <string>

#include "widgets/Controls.h"

namespace widgets {

class TSpinEdit : public TControlOf<QSpinBox> {
  public:
    explicit TSpinEdit(QWidget* parent = nullptr);
    int32_t MinValue() const { return min_; }
    int32_t MaxValue() const { return max_; }
    // Both bounds at once; the value is limited to the new range.
    void SetRange(int32_t minValue, int32_t maxValue);
    int32_t Value() const;
    void SetValue(int32_t v);
    // The text in the field as the user left it.
    std::string Text() const;
    // Puts a text into the field as typing does (nothing is checked until the value is read).
    void SetText(const std::string& text);
    // Runs after every change of the value by the user or the program.
    TNotifyEvent OnChange;

    // The arrows, the arrow keys and the wheel: from the value read, kept to the range.
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

  private:
    int32_t min_ = 0;
    int32_t max_ = 100;
};

}  // namespace widgets
