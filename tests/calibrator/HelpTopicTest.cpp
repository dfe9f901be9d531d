// The calibrator's help topic against its real windows: every name it quotes is a caption of one
// of them, and it names every menu entry and every button of the dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TarnicFixture.h"
#include "plotter/HelpTopicsKit.h"

namespace {

class TarnicHelp : public tarnictest::TarnicFixture {};

TEST_F(TarnicHelp, TheTopicNamesTheWindowsCaptionsAndOnlyThem) {
    CreateForms();
    const std::string text = kvtest::TopicText(kvtest::HelpFileText(), 17000);
    ASSERT_FALSE(text.empty()) << "no topic";
    const std::vector<std::string> quoted = kvtest::QuotedNames(text);
    const std::vector<QWidget*> windows = {calibrator::Frm, calibrator::ChtInst,
                                           calibrator::LoadChartDlg, calibrator::CalFrm};
    std::set<std::string> known;
    std::vector<std::string> wanted;
    for (QWidget* w : windows) {
        known.merge(kvtest::WindowTexts(w));
        for (const std::string& b : kvtest::ButtonCaptions(w))
            wanted.push_back(b);
    }
    for (widgets::TPopupMenu* m : {calibrator::Frm->PopupMenu1, calibrator::Frm->PopupMenu2}) {
        const widgets::TMenuItem& menu = m->Items();
        for (int32_t i = 0; i < menu.Count(); ++i)
            if (!menu.Items(i)->IsLine()) wanted.push_back(kvtest::Shown(menu.Items(i)->Caption()));
    }
    for (const std::string& name : quoted)
        EXPECT_EQ(known.count(name), 1u) << "\"" << name << "\" is not in the windows";
    for (const std::string& name : wanted)
        EXPECT_NE(std::find(quoted.begin(), quoted.end(), name), quoted.end())
            << "\"" << name << "\" is not named";
}

}  // namespace
