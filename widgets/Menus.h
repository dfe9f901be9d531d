// Popup menus. A TPopupMenu holds a tree of TMenuItem; the Qt menu is built from the tree at each
// popup, so captions, check marks, visibility and enabling always show their current values.
// Captions use "&" for the accelerator; the caption "-" makes a separator. F1 on a highlighted
// entry asks the application for help with the entry's help context (or its parent's, or the
// menu's).
#pragma once

#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/Kit.h"

class QMenu;

namespace widgets {

class TPopupMenu;

class TMenuItem : public QObject {
  public:
    explicit TMenuItem(const std::string& caption = {}, TNotifyEvent onClick = {});
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& c) { caption_ = c; }
    bool IsLine() const { return caption_ == "-"; }
    bool Checked() const { return checked_; }
    void SetChecked(bool c) { checked_ = c; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool e) { enabled_ = e; }
    int32_t HelpContext() const { return helpContext_; }
    void SetHelpContext(int32_t c) { helpContext_ = c; }
    // Help context of the entry, else of its parents, else of its menu (0 when none has one).
    int32_t EffectiveHelpContext() const;
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& h) { hint_ = h; }

    // Submenu entries. Add takes ownership and returns the added entry.
    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    TMenuItem* Add(const std::string& caption, TNotifyEvent onClick = {});
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TMenuItem* Items(int32_t i) const { return items_.at(static_cast<size_t>(i)).get(); }
    TMenuItem* Parent() const { return parent_; }
    TPopupMenu* Menu() const;
    // Runs OnClick (through the exception guard) as choosing the entry does.
    void Click();

    TNotifyEvent OnClick;

  private:
    friend class TPopupMenu;
    std::string caption_;
    bool checked_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    int32_t helpContext_ = 0;
    std::string hint_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
    TMenuItem* parent_ = nullptr;
    TPopupMenu* menu_ = nullptr;
};

class TPopupMenu : public QObject {
  public:
    explicit TPopupMenu(QObject* owner = nullptr);
    ~TPopupMenu() override;

    TMenuItem& Items() { return root_; }
    TMenuItem* Add(const std::string& caption, TNotifyEvent onClick = {}) {
        return root_.Add(caption, std::move(onClick));
    }
    // When set (the default), a right click on a control carrying this menu pops it up.
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool a) { autoPopup_ = a; }
    int32_t HelpContext() const { return helpContext_; }
    void SetHelpContext(int32_t c) { helpContext_ = c; }
    // The control whose right click popped the menu up last.
    QObject* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(QObject* c) { popupComponent_ = c; }

    // Shows the menu at a screen point: OnPopup first, then the menu; the chosen entry's OnClick
    // runs after the menu has closed. With a menu answer hook set, the hook chooses instead.
    void Popup(int32_t screenX, int32_t screenY);
    // The Qt menu as Popup shows it (for inspection); the caller owns it.
    std::unique_ptr<QMenu> CreateQMenu();

    TNotifyEvent OnPopup;

  private:
    TMenuItem root_;
    bool autoPopup_ = true;
    int32_t helpContext_ = 0;
    QObject* popupComponent_ = nullptr;
};

// Tests choose menu entries with this hook: it receives the menu after OnPopup and returns the
// entry to choose (null: none). Without a hook the real menu shows.
using MenuAnswerHook = std::function<TMenuItem*(TPopupMenu& menu)>;
void SetMenuAnswerHook(MenuAnswerHook hook);

}  // namespace widgets
