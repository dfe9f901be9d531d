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
    QSpinBox::setRange(min_, max_);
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

std::string TSpinEdit::Text() const {
    return FromQt(lineEdit()->text());
}

void TSpinEdit::SetText(const std::string& text) {
    lineEdit()->setText(ToQt(text));
}

}  // namespace widgets
