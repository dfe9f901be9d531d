// The help topics against the plotter's real windows: every name a topic quotes is a caption of
// its window, every button and page of a dialog is named in its topic, and what the windows do
// not have is not described.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HelpTopicsKit.h"
#include "PlotterTestKit.h"
#include "markers/WaypointDialog.h"
#include "plotter/ChartListDialog.h"
#include "plotter/DRForm.h"
#include "plotter/MainWindow.h"
#include "plotter/OptionsDialog.h"
#include "plotter/RouteLoadDialog.h"
#include "plotter/RouteSaveDialog.h"
#include "plotter/TraceChooser.h"
#include "plotter/WaypointTable.h"

namespace {

using plotter::TFrm;

// The plotter's windows as their constructors build them: captions, buttons, pages and menus
// are all there before the program reads its settings.
class HelpTopics : public ::testing::Test {
  protected:
    void SetUp() override {
        kvtest::App();
        html = kvtest::HelpFileText();
        ASSERT_FALSE(html.empty()) << "no help file";
        w = std::make_unique<Windows>();
        frm = &w->main;
    }
    // The texts a topic may name: its window's, and the entries of the main window's menus that
    // lead there.
    std::set<std::string> Known(QWidget* window) {
        std::set<std::string> known = kvtest::WindowTexts(frm);
        known.merge(kvtest::WindowTexts(window));
        return known;
    }

    std::string html;
    struct Windows {
        TFrm main;
        plotter::TBrowser table;
        plotter::TChartAvail charts;
        plotter::TDRForm dr;
        plotter::TFFForm traces;
        markers::TRteEdFrm waypoint;
        plotter::TRteLoad load;
        plotter::TRteSave save;
        plotter::TSetupFrm options;
    };
    std::unique_ptr<Windows> w;
    TFrm* frm = nullptr;
};

TEST_F(HelpTopics, EveryNameATopicQuotesIsACaptionOfItsWindow) {
    // The table's column titles are filled in when it opens.
    std::set<std::string> columns;
    for (const char* t : plotter::WaypointTitles)
        if (*t != 0) columns.insert(t);
    const struct {
        int32_t context;
        QWidget* window;
        std::set<std::string> more;
    } topics[] = {
        {1000, frm, {}},      {2000, &w->table, columns}, {3000, &w->charts, {}},
        {4000, &w->dr, {}},   {5000, &w->traces, {}},     {6000, &w->waypoint, {}},
        {7000, &w->load, {}}, {8000, &w->save, {}},       {9000, &w->options, {}},
        {20000, frm, {}},     {20001, frm, {}},
    };
    for (const auto& t : topics) {
        SCOPED_TRACE(t.context);
        const std::string text = kvtest::TopicText(html, t.context);
        ASSERT_FALSE(text.empty()) << "no topic";
        std::set<std::string> known = Known(t.window);
        known.insert(t.more.begin(), t.more.end());
        for (const std::string& name : kvtest::QuotedNames(text))
            EXPECT_EQ(known.count(name), 1u) << "\"" << name << "\" is not in the window";
    }
}

TEST_F(HelpTopics, EveryButtonAndPageOfAWindowIsNamedInItsTopic) {
    auto entries = [](const widgets::TMenuItem& menu) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < menu.Count(); ++i)
            if (!menu.Items(i)->IsLine()) names.push_back(kvtest::Shown(menu.Items(i)->Caption()));
        return names;
    };
    std::vector<std::string> pages;
    for (int32_t i = 0; i < w->options.TabbedNotebook1->PageCount(); ++i)
        pages.push_back(w->options.TabbedNotebook1->PageName(i));
    std::vector<std::string> mainMenus = entries(frm->NormalPopup->Items());
    for (const std::string& e : entries(frm->SUPopup->Items()))
        mainMenus.push_back(e);
    const struct {
        int32_t context;
        std::vector<std::string> names;
    } topics[] = {
        {1000, mainMenus},
        {2000, kvtest::ButtonCaptions(&w->table)},
        {3000, kvtest::ButtonCaptions(&w->charts)},
        {4000, kvtest::ButtonCaptions(&w->dr)},
        {5000, kvtest::ButtonCaptions(&w->traces)},
        {6000, kvtest::ButtonCaptions(&w->waypoint)},
        {7000, kvtest::ButtonCaptions(&w->load)},
        {8000, kvtest::ButtonCaptions(&w->save)},
        {9000, kvtest::ButtonCaptions(&w->options)},
        {9000, pages},
        {20000, entries(*frm->Routes1)},
        {20001, entries(frm->RtePopup->Items())},
    };
    for (const auto& t : topics) {
        SCOPED_TRACE(t.context);
        ASSERT_FALSE(t.names.empty());
        const std::vector<std::string> quoted =
            kvtest::QuotedNames(kvtest::TopicText(html, t.context));
        for (const std::string& name : t.names)
            EXPECT_NE(std::find(quoted.begin(), quoted.end(), name), quoted.end())
                << "\"" << name << "\" is not named";
    }
}

// What the windows do: routes are chosen with Ctrl and Shift clicks; a save under a name that is
// already listed adds a second entry; the options have no route alarm.
TEST_F(HelpTopics, TopicsTellWhatTheWindowsDo) {
    const struct {
        int32_t context;
        const char* says;
        const char* saysNot;
    } claims[] = {
        {20001, "Ctrl-click", nullptr},
        {20001, "Shift-click", nullptr},
        {6000, "Ctrl or Shift", nullptr},
        {8000, "adds an entry", "replaced"},
        {8000, nullptr, "after asking"},
        {9000, nullptr, "alarm"},
        {3000, "Click a chart to load it", nullptr},
    };
    for (const auto& c : claims) {
        SCOPED_TRACE(c.context);
        const std::string text = kvtest::TopicText(html, c.context);
        ASSERT_FALSE(text.empty());
        if (c.says != nullptr) {
            EXPECT_NE(text.find(c.says), std::string::npos) << c.says;
        }
        if (c.saysNot != nullptr) {
            EXPECT_EQ(text.find(c.saysNot), std::string::npos) << c.saysNot;
        }
    }
}

}  // namespace
