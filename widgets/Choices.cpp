/*
 * Wraps Qt's check box, combo box and radio buttons as controls that report a choice through one
 * handler. Each constructor ties a Qt signal to that handler, and the signal picked decides
 * whether changes made by the program are reported too. The radio group holds its buttons in
 * buttons_ and in group_ under the same numbers, so an item's index serves both as position and as
 * button id. SetItems rebuilds a list and leaves nothing chosen.
 */
#include "widgets/Choices.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QResizeEvent>

namespace widgets {

// ---- TCheckBox ---------------------------------------------------------------------------------

TCheckBox::TCheckBox(QWidget* parent) : TControlOf<QCheckBox>(parent) {
    // MouseRelease would otherwise run the click handler as well, and one mouse click would be
    // reported twice.
    State().ClickOnRelease = false;  // the click comes from the toggle
    QObject::connect(this, &QCheckBox::toggled, this,
                     [this] { CallHandler(OnClick, static_cast<TObject*>(this)); });
}

void TCheckBox::SetCaption(const std::string& c) {
    caption_ = c;
    setText(ToQt(c));
}

void TCheckBox::SetChecked(bool c) {
    // Qt emits toggled only when the state really changes, so setting the value it already has
    // runs no handler.
    setChecked(c);
}

// ---- TComboBox ---------------------------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent) : TControlOf<QComboBox>(parent) {
    setEditable(false);
    QObject::connect(this, &QComboBox::activated, this, [this] {
        if (!quiet_) CallHandler(OnChange, static_cast<TObject*>(this));
    });
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    quiet_ = true;
    clear();
    for (const std::string& s : items)
        addItem(ToQt(s));
    // Qt makes the first item added to an empty list current; this takes that choice back.
    setCurrentIndex(-1);
    quiet_ = false;
}

std::vector<std::string> TComboBox::Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i)
        out.push_back(FromQt(itemText(i)));
    return out;
}

void TComboBox::SetItemIndex(int32_t i) {
    quiet_ = true;
    setCurrentIndex(i >= 0 && i < count() ? i : -1);
    quiet_ = false;
}

std::string TComboBox::Text() const {
    return currentIndex() < 0 ? std::string() : FromQt(currentText());
}

// ---- TRadioGroup -------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(QWidget* parent) : TControlOf<QGroupBox>(parent) {
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    QObject::connect(group_, &QButtonGroup::idClicked, this,
                     [this](int) { CallHandler(OnClick, static_cast<TObject*>(this)); });
}

void TRadioGroup::SetCaption(const std::string& c) {
    caption_ = c;
    setTitle(ToQt(c));
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    for (QRadioButton* b : buttons_) {
        group_->removeButton(b);
        delete b;
    }
    buttons_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(ToQt(items[i]), this);
        // The id is the item's index, which lets ItemIndex return checkedId as it is; without one
        // Qt would hand out negative ids.
        group_->addButton(b, static_cast<int>(i));
        buttons_.push_back(b);
        // Qt keeps a child added to a visible parent hidden until it is shown.
        if (isVisible()) b->show();
    }
    Arrange();
}

int32_t TRadioGroup::ItemIndex() const {
    return group_->checkedId();  // -1 when none is on
}

void TRadioGroup::SetItemIndex(int32_t i) {
    if (i >= 0 && i < Count()) {
        buttons_[static_cast<std::size_t>(i)]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button on: let go of it to turn them all off.
    group_->setExclusive(false);
    for (QRadioButton* b : buttons_)
        b->setChecked(false);
    group_->setExclusive(true);
}

QRadioButton* TRadioGroup::Button(int32_t i) const {
    return i >= 0 && i < Count() ? buttons_[static_cast<std::size_t>(i)] : nullptr;
}

void TRadioGroup::Arrange() {
    if (buttons_.empty()) return;
    const int top = 22;  // below the caption
    // At height 100 three buttons have 74 pixels of room and a step of 24, so their tops are 22,
    // 46 and 70. The step is at least a button's height of 18, so buttons do not overlap.
    const int room = std::max(0, height() - top - 4);
    const int step = std::max(18, room / static_cast<int>(buttons_.size()));
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(8, top + static_cast<int>(i) * step, std::max(0, width() - 12),
                                 18);
}

void TRadioGroup::resizeEvent(QResizeEvent* e) {
    TControlOf<QGroupBox>::resizeEvent(e);
    Arrange();
}

}  // namespace widgets
