// The string grid: cells with the fixed row and column, the gate of OnSelectCell on every way of
// moving, the in-place masked editor (typing, Esc, the program closing it) and drawing after the
// grid's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "widgets/MaskEdit.h"
#include "widgets/StringGrid.h"

namespace {

using widgets::TStringGrid;

// A grid of 4 columns and 4 rows, fixed row and column, editable; cells below row 2 and right of
// column 2 refused.
class StringGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grid.resize(400, 200);
        grid.SetDefaultRowHeight(16);
        grid.SetDefaultColWidth(60);
        grid.SetColCount(4);
        grid.SetRowCount(4);
        grid.SetOptions(widgets::goEditing | widgets::goColSizing);
        grid.OnSelectCell = [this](widgets::TObject*, int32_t c, int32_t r, bool& ok) {
            asked.push_back({c, r});
            ok = c <= 2 && r <= 2;
        };
        grid.show();
        QApplication::processEvents();
    }
    TStringGrid grid;
    std::vector<std::pair<int32_t, int32_t>> asked;
};

TEST_F(StringGridTest, FixedRowAndColumnShowTheirCellsInTheTitles) {
    grid.SetCells(0, 0, "Id");
    grid.SetCells(1, 0, "Name");
    grid.SetCells(0, 2, "wp 1");
    grid.SetCells(2, 3, "x");
    EXPECT_EQ(grid.Cells(1, 0), "Name");
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Name");
    // Cell (0, 0) is drawn in the corner above the row names.
    grid.SetCells(0, 0, "");
    const QImage blank = kvtest::Grab(&grid).copy(2, 2, 30, 12);
    grid.SetCells(0, 0, "Id");
    EXPECT_GT(kvtest::DifferingPixels(blank, kvtest::Grab(&grid).copy(2, 2, 30, 12)), 5);
    EXPECT_EQ(grid.verticalHeaderItem(1)->text(), "wp 1");
    EXPECT_EQ(grid.item(2, 1)->text(), "x");
    // Outside the grid: nothing kept, nothing raised.
    grid.SetCells(4, 0, "no");
    EXPECT_EQ(grid.Cells(4, 0), "");
    // Growing keeps the texts; a new column takes the default width.
    grid.SetColCount(5);
    EXPECT_EQ(grid.Cells(2, 3), "x");
    EXPECT_EQ(grid.ColWidths(4), 60);
    grid.SetColWidths(0, 40);
    grid.SetColWidths(1, 160);
    EXPECT_EQ(grid.ColWidths(0), 40);
    EXPECT_EQ(grid.ColWidths(1), 160);
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), 16);
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

TEST_F(StringGridTest, EveryMoveAsksOnSelectCellAndARefusedCellIsNotEntered) {
    grid.SetCol(1);
    grid.SetRow(1);
    ASSERT_EQ(grid.Col(), 1);
    ASSERT_EQ(grid.Row(), 1);
    // By the program.
    grid.SetCol(3);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), std::make_pair(3, 1));
    grid.SetCol(2);
    EXPECT_EQ(grid.Col(), 2);
    // By the keys: down into row 2 is allowed, down into row 3 refused.
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 2);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 2);
    // By the mouse.
    const widgets::TRect r = grid.CellRect(3, 3);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(r.Left + 3, r.Top + 3));
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 2);
    const widgets::TRect q = grid.CellRect(1, 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(q.Left + 3, q.Top + 3));
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    // The fixed cells are no place for the current cell.
    grid.SetCol(0);
    grid.SetRow(0);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
}

TEST_F(StringGridTest, TheInPlaceEditorTakesItsMaskAndWritesTheTextBack) {
    std::vector<std::pair<int32_t, int32_t>> maskAsked;
    grid.OnGetEditMask = [&](widgets::TObject*, int32_t c, int32_t r, std::string& mask) {
        maskAsked.push_back({c, r});
        if (c == 2) mask = "00.0kt;0;_";
    };
    grid.SetCells(2, 1, "065");
    grid.SetCol(2);
    grid.SetRow(1);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.EditorMode());
    widgets::TMaskEdit* e = grid.InplaceEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(maskAsked.back(), std::make_pair(2, 1));
    EXPECT_EQ(e->EditMask(), "00.0kt;0;_");
    EXPECT_EQ(e->EditText(), "06.5kt");
    e->SetText("120");
    grid.SetEditorMode(false);  // as a button of the form does before it reads the cells
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(2, 1), "120");

    // Esc drops what was typed.
    QTest::keyClick(&grid, Qt::Key_F2);
    e = grid.InplaceEditor();
    ASSERT_NE(e, nullptr);
    e->SetText("999");
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(2, 1), "120");

    // Enter opens it, Enter again writes back; a column without a mask edits plainly.
    grid.SetCol(1);
    QTest::keyClick(&grid, Qt::Key_Return);
    e = grid.InplaceEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->IsMasked());
    e->SetText("Needles");
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();  // the editor is closed from the event loop
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(1, 1), "Needles");
}

TEST_F(StringGridTest, WithoutEditingNoEditorOpens) {
    grid.SetOptions(widgets::goColSizing);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_F2);
    QTest::keyClick(&grid, Qt::Key_Return);
    grid.SetEditorMode(true);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.InplaceEditor(), nullptr);
}

TEST_F(StringGridTest, OnDrawCellDrawsOverTheCellClippedToIt) {
    std::vector<std::pair<int32_t, int32_t>> drawn;
    grid.OnDrawCell = [&](widgets::TObject*, int32_t c, int32_t r, const widgets::TRect& rect,
                          widgets::TGridDrawState) {
        drawn.push_back({c, r});
        if (c != 2 || r != 2) return;
        grid.Canvas().Brush().SetColor(widgets::clRed);
        // Wider than the cell: only the cell turns red.
        grid.Canvas().FillRect({rect.Left - 30, rect.Top, rect.Right + 30, rect.Bottom});
    };
    grid.SetCol(1);
    grid.SetRow(1);
    grid.viewport()->update();
    const QImage img = kvtest::Grab(grid.viewport());
    const widgets::TRect r = grid.CellRect(2, 2);
    EXPECT_EQ(img.pixel(r.Left + 5, r.Top + 5) & 0xFFFFFF, 0xFF0000u);
    // The cells beside it keep the grid's own background.
    EXPECT_NE(img.pixel(r.Left - 10, r.Top + 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(img.pixel(r.Right + 10, r.Top + 5) & 0xFFFFFF, 0xFF0000u);
    // Only cells outside the fixed row and column are handed to it.
    for (const auto& [c, row] : drawn) {
        EXPECT_GE(c, 1);
        EXPECT_GE(row, 1);
    }
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_pair(3, 3)), drawn.end());
}

}  // namespace
