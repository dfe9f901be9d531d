#include "widgets/SpinEdit.h"

#include <QLineEdit>
#include <algorithm>

#include "base/Convert.h"

namespace widgets {

TSpinEdit::TSpinEdit(QWidget* parent) : TControlOf<QSpinBox>(parent) {
    // The field takes any text; the value is judged when it is read.
    QSpinBox::setRange(INT32_MIN, INT32_MAX);
    QSpinBox::setValue(0);
    setKeyboardTracking(true);
    QObject::connect(this, &QSpinBox::textChanged, this,
                     [this] { CallHandler(OnChange, static_cast<TObject*>(this)); });
}

void TSpinEdit::SetRange(int32_t minValue, int32_t maxValue) {
    min_ = minValue;
    max_ = std::max(minValue, maxValue);
    const int32_t v = Value();
    // The box itself keeps the widest range: with the field's own, its validator would drop
    // the digit that goes beyond it ("400" typed into 0 to 359 became "40").
    SetValue(v);
}

int32_t TSpinEdit::Value() const {
    int32_t v = 0;
    if (!base::TryStrToInt(lineEdit()->text().trimmed().toStdString(), v)) return min_;
    return std::clamp(v, min_, max_);
}

void TSpinEdit::SetValue(int32_t v) {
    v = std::clamp(v, min_, max_);
    QSpinBox::setValue(v);
    // The text may hold something typed that the box did not take as its value.
    const QString text = QString::number(v);
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void TSpinEdit::stepBy(int steps) {
    const int64_t v = static_cast<int64_t>(Value()) + steps;
    SetValue(static_cast<int32_t>(std::clamp<int64_t>(v, min_, max_)));
    selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    if (isReadOnly()) return StepNone;
    const int32_t v = Value();
    StepEnabled e = StepNone;
    if (v > min_) e |= StepDownEnabled;
    if (v < max_) e |= StepUpEnabled;
    return e;
}

std::string TSpinEdit::Text() const {
    return FromQt(lineEdit()->text());
}

void TSpinEdit::SetText(const std::string& text) {
    lineEdit()->setText(ToQt(text));
}

}  // namespace widgets
