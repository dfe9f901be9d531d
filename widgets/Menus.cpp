/*
 * Builds a fresh Qt menu from the entry tree for each popup, runs it modally and then clicks the
 * entry chosen. Actions made for entries other than separators carry the entry's address as data,
 * which is the way back from Qt to the tree for both the choice and F1. Entries must therefore
 * outlive a Qt menu built from them. An installed hook replaces the Qt menu and picks the entry
 * itself.
 */
#include "widgets/Menus.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "widgets/Forms.h"

namespace widgets {

namespace {

MenuAnswerHook& Hook() {
    static MenuAnswerHook hook;
    return hook;
}

// Null for no action and also for a separator, whose action has no data and so reads as address 0.
TMenuItem* ItemOf(const QAction* a) {
    return a ? reinterpret_cast<TMenuItem*>(a->data().value<quintptr>()) : nullptr;
}

// A Qt menu that answers F1 with the highlighted entry's help.
class KitMenu : public QMenu {
  public:
    using QMenu::QMenu;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F1) {
            TMenuItem* item = ItemOf(activeAction());
            const int32_t context = item ? item->EffectiveHelpContext() : 0;
            // Each submenu is a child widget of the menu above it, so walking up the parents
            // closes the whole chain.
            for (QWidget* w = this; w; w = w->parentWidget())
                if (auto* m = qobject_cast<QMenu*>(w)) m->close();
            // The help call waits for the event loop, after this handler has returned. It captures
            // the number, not the item or the menu, which may be gone by then.
            QTimer::singleShot(0, [context] {
                if (Application) Application->HelpContext(context);
            });
            return;
        }
        QMenu::keyPressEvent(e);
    }
};

void Fill(QMenu* menu, const TMenuItem& parent) {
    menu->setToolTipsVisible(true);
    for (int32_t i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        if (!item->Visible()) continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        QAction* a = nullptr;
        if (item->Count() > 0) {
            auto* sub = new KitMenu(ToQt(item->Caption()), menu);
            Fill(sub, *item);
            a = sub->menuAction();
        } else {
            a = menu->addAction(ToQt(item->Caption()));
        }
        if (item->Count() > 0) menu->addAction(a);
        // Only a checked entry is made checkable, so an unchecked one shows no empty box. This
        // must come before setChecked, which has no effect on an action that is not checkable.
        a->setCheckable(item->Checked());
        a->setChecked(item->Checked());
        a->setEnabled(item->Enabled());
        a->setToolTip(ToQt(item->Hint()));
        a->setData(QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    }
}

}  // namespace

TMenuItem::TMenuItem(const std::string& caption, TNotifyEvent onClick)
    : OnClick(std::move(onClick)), caption_(caption) {}

TMenuItem::~TMenuItem() = default;

int32_t TMenuItem::EffectiveHelpContext() const {
    // The nearest nonzero context wins: with 0 on the entry, 20 on its parent and 5 on the menu,
    // the result is 20.
    for (const TMenuItem* i = this; i; i = i->parent_)
        if (i->helpContext_ != 0) return i->helpContext_;
    const TPopupMenu* m = Menu();
    return m ? m->HelpContext() : 0;
}

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
    item->parent_ = this;
    items_.push_back(std::move(item));
    return items_.back().get();
}

TMenuItem* TMenuItem::Add(const std::string& caption, TNotifyEvent onClick) {
    return Add(std::make_unique<TMenuItem>(caption, std::move(onClick)));
}

TPopupMenu* TMenuItem::Menu() const {
    const TMenuItem* r = this;
    // Only the root entry has menu_ set, so the answer is found at the top; a tree outside a popup
    // menu gives null.
    while (r->parent_)
        r = r->parent_;
    return r->menu_;
}

void TMenuItem::Click() {
    if (enabled_) CallHandler(OnClick, this);
}

void SetMenuAnswerHook(MenuAnswerHook hook) {
    Hook() = std::move(hook);
}

TPopupMenu::TPopupMenu(QObject* owner) : QObject(owner) {
    root_.menu_ = this;
}

TPopupMenu::~TPopupMenu() = default;

std::unique_ptr<QMenu> TPopupMenu::CreateQMenu() {
    auto menu = std::make_unique<KitMenu>();
    Fill(menu.get(), root_);
    return menu;
}

void TPopupMenu::Popup(int32_t screenX, int32_t screenY) {
    CallHandler(OnPopup, this);
    TMenuItem* chosen = nullptr;
    // If the hook throws, chosen stays null and nothing is clicked.
    if (Hook()) {
        try {
            chosen = Hook()(*this);
        } catch (...) {
            ShowException(std::current_exception());
        }
    } else {
        std::unique_ptr<QMenu> menu = CreateQMenu();
        chosen = ItemOf(menu->exec(QPoint(screenX, screenY)));
    }
    // The chosen entry runs after the menu has closed.
    if (chosen && chosen->Visible() && !chosen->IsLine()) chosen->Click();
}

}  // namespace widgets
