// The tabbed notebook: one row of tabs, each with a page on which controls are placed.
#pragma once

#include <QTabWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "widgets/Controls.h"

namespace widgets {

class TTabbedNotebook : public TControlOf<QTabWidget> {
  public:
    explicit TTabbedNotebook(QWidget* parent = nullptr);
    // Replaces the pages by one page per name, in order; the first is shown.
    void SetPages(const std::vector<std::string>& names);
    int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
    std::string PageName(int32_t i) const;
    // The page on which the controls of tab i are placed; null outside the pages.
    TPanel* Page(int32_t i) const;
    // The page of a name; null when there is none.
    TPanel* Page(const std::string& name) const;
    int32_t PageIndex() const { return currentIndex(); }
    void SetPageIndex(int32_t i);

  private:
    std::vector<TPanel*> pages_;
};

}  // namespace widgets
