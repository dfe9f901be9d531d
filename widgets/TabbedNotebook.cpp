/*
 * Keeps a list of panels in step with the tabs, so that a tab's index also finds its page.
 */
#include "widgets/TabbedNotebook.h"

#include <QTabBar>

namespace widgets {

TTabbedNotebook::TTabbedNotebook(QWidget* parent) : TControlOf<QTabWidget>(parent) {
    tabBar()->setExpanding(false);
    setUsesScrollButtons(false);
}

void TTabbedNotebook::SetPages(const std::vector<std::string>& names) {
    while (count() > 0) {
        QWidget* w = widget(0);
        removeTab(0);
        // removeTab leaves the page widget alive, so it is deleted here with the controls it owns.
        // Pointers obtained earlier from Page are dead after this.
        delete w;
    }
    pages_.clear();
    for (const std::string& name : names) {
        auto* page = new TPanel();
        page->SetBevelOuter(bvNone);
        addTab(page, ToQt(name));
        pages_.push_back(page);
    }
    if (count() > 0) setCurrentIndex(0);
}

std::string TTabbedNotebook::PageName(int32_t i) const {
    return i >= 0 && i < count() ? FromQt(tabText(i)) : std::string();
}

TPanel* TTabbedNotebook::Page(int32_t i) const {
    return i >= 0 && i < PageCount() ? pages_[static_cast<std::size_t>(i)] : nullptr;
}

TPanel* TTabbedNotebook::Page(const std::string& name) const {
    for (int32_t i = 0; i < PageCount(); ++i)
        if (PageName(i) == name) return pages_[static_cast<std::size_t>(i)];
    return nullptr;
}

void TTabbedNotebook::SetPageIndex(int32_t i) {
    if (i >= 0 && i < count()) setCurrentIndex(i);
}

}  // namespace widgets
