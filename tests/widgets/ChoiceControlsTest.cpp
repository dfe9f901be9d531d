// The form kit's spin edit, check box, drop-down list, radio group, colour grid and tabbed
// notebook.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "widgets/Choices.h"
#include "widgets/ColorGrid.h"
#include "widgets/SpinEdit.h"
#include "widgets/TabbedNotebook.h"

namespace {

using namespace widgets;

// The two ways in are checked apart: SetValue also rewrites the text, while SetText leaves the
// reading to Value(). A number outside the range goes to the nearer bound either way, so 501 gives
// 500 and 4 gives 5.
TEST(SpinEdit, ValuesAreLimitedToTheRangeAndJunkReadsAsTheLeast) {
    TSpinEdit e;
    e.SetRange(5, 500);
    struct Case {
        int32_t given;
        int32_t shown;
    } given[] = {{5, 5}, {270, 270}, {500, 500}, {501, 500}, {4, 5}, {-1, 5}, {100000, 500}};
    for (const Case& c : given) {
        e.SetValue(c.given);
        EXPECT_EQ(e.Value(), c.shown) << c.given;
        EXPECT_EQ(e.Text(), std::to_string(c.shown)) << c.given;
    }
    // Blanks around a number are accepted. Text that is no whole number, the empty text included,
    // reads as the lower bound 5.
    struct Typed {
        const char* text;
        int32_t value;
    } typed[] = {{"42", 42}, {" 42 ", 42},  {"", 5},   {"4x", 5},
                 {"2.5", 5}, {"9999", 500}, {"-7", 5}, {"1", 5}};
    for (const Typed& t : typed) {
        e.SetText(t.text);
        EXPECT_EQ(e.Value(), t.value) << t.text;
    }
    // A new range limits the value held.
    e.SetValue(300);
    e.SetRange(0, 99);
    EXPECT_EQ(e.Value(), 99);
    // Widening the range does not bring 300 back: the cut to 99 replaced the value held.
    e.SetRange(1, 3600);
    EXPECT_EQ(e.Value(), 99);
}

TEST(SpinEdit, TypingAndStepping) {
    TSpinEdit e;
    e.SetRange(0, 359);
    e.SetValue(358);
    int changes = 0;
    e.OnChange = [&changes](TObject*) { ++changes; };
    e.stepUp();
    EXPECT_EQ(e.Value(), 359);
    e.stepUp();  // stops at the bound
    EXPECT_EQ(e.Value(), 359);
    EXPECT_GE(changes, 1);
    // With the old text selected, the keys replace it instead of adding digits to "359".
    e.selectAll();
    QTest::keyClicks(&e, "90");
    EXPECT_EQ(e.Value(), 90);
    // Typed beyond the range: kept as typed for the reader to refuse, not cut to "40".
    e.selectAll();
    QTest::keyClicks(&e, "400");
    EXPECT_EQ(e.Text(), "400");
    e.interpretText();  // as leaving the field does
    EXPECT_EQ(e.Text(), "400");
    // Text and value differ here: the text keeps "400" while Value() gives the bound. Code that
    // must refuse such an entry has to look at Text().
    EXPECT_EQ(e.Value(), 359);
    // The arrows go from the value read and keep to the range.
    e.stepDown();
    // 359 - 1 = 358. A step from the typed 400 would give 399, which the range cuts to 359.
    EXPECT_EQ(e.Text(), "358");
    e.SetValue(0);
    EXPECT_EQ(e.stepEnabled(), QAbstractSpinBox::StepUpEnabled);
    e.stepDown();
    EXPECT_EQ(e.Value(), 0);
}

TEST(Choices, CheckBoxAndDropDownList) {
    TCheckBox c;
    c.SetCaption("Sound On");
    int clicks = 0;
    c.OnClick = [&clicks](TObject*) { ++clicks; };
    c.SetChecked(true);
    EXPECT_TRUE(c.Checked());
    c.click();  // the user's toggle
    EXPECT_FALSE(c.Checked());
    // One call comes from SetChecked(true), one from click(). A change made by the program runs
    // OnClick too, so a handler must expect it.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(c.text().toStdString(), "Sound On");

    TComboBox b;
    b.SetItems({"No Port", "Com 1", "Com 2"});
    EXPECT_EQ(b.ItemIndex(), -1);  // nothing chosen at first
    EXPECT_EQ(b.Text(), "");
    // An index outside the list clears the choice: 3 comes right after 0, and the result is -1,
    // neither the old 0 nor the last entry 2.
    const struct {
        int32_t set;
        int32_t index;
        const char* text;
    } cases[] = {{2, 2, "Com 2"}, {0, 0, "No Port"}, {3, -1, ""}, {-1, -1, ""}, {-5, -1, ""}};
    for (const auto& k : cases) {
        b.SetItemIndex(k.set);
        EXPECT_EQ(b.ItemIndex(), k.index) << k.set;
        EXPECT_EQ(b.Text(), k.text) << k.set;
    }
    EXPECT_EQ(b.Items(), (std::vector<std::string>{"No Port", "Com 1", "Com 2"}));
}

TEST(Choices, RadioGroupCanHaveNothingChosen) {
    TRadioGroup g;
    g.resize(150, 60);
    g.SetCaption("Mouse Doubleclick");
    g.SetItems({"Measure from cursor", "Find best map"});
    EXPECT_EQ(g.ItemIndex(), -1);
    g.SetItemIndex(1);
    EXPECT_EQ(g.ItemIndex(), 1);
    // Item 1 is chosen beforehand so that there is a checked button to clear. Qt does not let the
    // checked button of an exclusive group be unchecked on its own, hence the look at both buttons
    // below.
    g.SetItemIndex(-1);
    EXPECT_EQ(g.ItemIndex(), -1);
    EXPECT_FALSE(g.Button(0)->isChecked());
    EXPECT_FALSE(g.Button(1)->isChecked());
    g.SetItemIndex(0);
    g.SetItemIndex(7);  // outside: none
    EXPECT_EQ(g.ItemIndex(), -1);
    int clicks = 0;
    g.OnClick = [&clicks](TObject*) { ++clicks; };
    g.Button(1)->click();
    EXPECT_EQ(g.ItemIndex(), 1);
    g.Button(0)->click();
    EXPECT_EQ(g.ItemIndex(), 0);  // the buttons exclude each other
    // One call for each choice: the button that loses its mark when the other is clicked adds
    // none.
    EXPECT_EQ(clicks, 2);
}

TEST(ColorGrid, PaletteAndClicks) {
    const TColor want[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                             0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                             0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(PaletteColor(i), want[i]) << i;
    // An index outside 0 to 15 gives black.
    EXPECT_EQ(PaletteColor(16), clBlack);
    EXPECT_EQ(PaletteColor(-1), clBlack);

    TColorGrid g;
    g.resize(160, 40);  // cells of 20 x 20
    g.SetForegroundIndex(13);
    EXPECT_EQ(g.ForegroundColor(), clFuchsia);
    int changes = 0;
    g.OnChange = [&changes](TObject*) { ++changes; };
    // Eight columns and two rows, so the index is row * 8 + column: (70, 30) lies in column 70 /
    // 20 = 3 of row 30 / 20 = 1, which is cell 11.
    const struct {
        int x, y, index;
    } clicks[] = {{5, 5, 0}, {25, 5, 1}, {159, 5, 7}, {5, 25, 8}, {150, 35, 15}, {70, 30, 11}};
    for (const auto& c : clicks) {
        QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(c.x, c.y));
        EXPECT_EQ(g.ForegroundIndex(), c.index) << c.x << "," << c.y;
    }
    EXPECT_EQ(changes, 6);
    QTest::mouseClick(&g, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(g.ForegroundIndex(), 11);  // only the left button chooses
    EXPECT_EQ(g.IndexAt(-1, 5), -1);
    // The edges need a check of their own: -1 / 20 is 0 in integer division and would pass for
    // column 0, and 160 / 20 = 8 would pass for the first cell of row 1.
    EXPECT_EQ(g.IndexAt(160, 5), -1);

    // The cells show their colours.
    g.show();
    const QImage shot = kvtest::Grab(&g);
    EXPECT_EQ(FromQColor(QColor(shot.pixel(3, 3))), clBlack);
    EXPECT_EQ(FromQColor(QColor(shot.pixel(110, 30))), clFuchsia);  // column 5 of row 1: cell 13
}

TEST(TabbedNotebook, PagesByNameAndIndex) {
    TTabbedNotebook n;
    n.SetPages({"Display", "Route", "Comm"});
    EXPECT_EQ(n.PageCount(), 3);
    EXPECT_EQ(n.PageIndex(), 0);
    EXPECT_EQ(n.PageName(2), "Comm");
    // Stops the test on null, since two null pages would compare equal in the next check.
    ASSERT_NE(n.Page("Route"), nullptr);
    EXPECT_EQ(n.Page("Route"), n.Page(1));
    EXPECT_EQ(n.Page("Warnings"), nullptr);
    EXPECT_EQ(n.Page(3), nullptr);
    auto* c = new TCheckBox(n.Page(1));
    n.SetPageIndex(1);
    EXPECT_EQ(n.PageIndex(), 1);
    EXPECT_EQ(n.currentWidget(), c->parentWidget());
    n.SetPageIndex(9);  // no such page: stays
    EXPECT_EQ(n.PageIndex(), 1);
    n.SetPages({"One"});
    EXPECT_EQ(n.PageCount(), 1);
    // Page 1, current until now, is gone with the old list, so the first page becomes current.
    EXPECT_EQ(n.PageIndex(), 0);
}

}  // namespace
