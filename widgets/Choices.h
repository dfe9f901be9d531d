// Controls that choose: the check box, the drop-down list and the radio group.
//
// As on the old platform, OnClick of a check box runs when the user toggles it and when the
// program changes Checked; the drop-down list's OnChange and the radio group's OnClick run only
// for the user's choice. An ItemIndex of -1 means that nothing is chosen.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/Controls.h"

class QButtonGroup;
class QRadioButton;

namespace widgets {

class TCheckBox : public TControlOf<QCheckBox> {
  public:
    explicit TCheckBox(QWidget* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool c);

  private:
    std::string caption_;
};

// A drop-down list whose text is one of its items (no typing).
class TComboBox : public TControlOf<QComboBox> {
  public:
    explicit TComboBox(QWidget* parent = nullptr);
    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;
    int32_t Count() const { return count(); }
    // -1: nothing chosen; an index outside the items chooses nothing.
    int32_t ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int32_t i);
    // The chosen item's text; empty when nothing is chosen.
    std::string Text() const;
    TNotifyEvent OnChange;

  private:
    bool quiet_ = false;
};

// A group box of radio buttons, one per item, in one column.
class TRadioGroup : public TControlOf<QGroupBox> {
  public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c);
    void SetItems(const std::vector<std::string>& items);
    int32_t Count() const { return static_cast<int32_t>(buttons_.size()); }
    // -1: no button on; an index outside the items turns every button off.
    int32_t ItemIndex() const;
    void SetItemIndex(int32_t i);
    // The radio button of an item (tests click it).
    QRadioButton* Button(int32_t i) const;

  private:
    void Arrange();
    std::string caption_;
    QButtonGroup* group_ = nullptr;
    std::vector<QRadioButton*> buttons_;

  protected:
    void resizeEvent(QResizeEvent* e) override;
};

}  // namespace widgets
