// The string grid: a table of texts with one fixed row of titles and one fixed column of row
// names (or none), lines between the cells, columns the user may resize, and an in-place masked
// editor.
//
// Cells(col, row) address every cell, the fixed ones included (row 0 holds the column titles when
// FixedRows is 1, column 0 the row names when FixedCols is 1). The fixed row and column stay in
// view while the other cells scroll. Texts are bytes of the Windows ANSI code page.
//
// Moving the current cell, by mouse, keys or the program (SetCol, SetRow), asks OnSelectCell
// first; a refused cell is not entered. With goEditing in Options, a key typed on the current
// cell, F2, Enter or a double click opens the in-place editor, a TMaskEdit whose mask comes from
// OnGetEditMask (empty: a plain edit). Enter, Tab or a move to another cell writes the editor's
// Text into the cell; Esc drops what was typed. OnDrawCell runs after the grid has drawn a cell
// outside the fixed rows and columns, with Canvas drawing on that cell (Rect in the grid's
// viewport pixels, the brush and font set to the cell's colours).
#pragma once

#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "widgets/Canvas.h"
#include "widgets/Controls.h"

namespace widgets {

class TMaskEdit;

// Draw state bits of OnDrawCell.
using TGridDrawState = uint8_t;
constexpr TGridDrawState gdSelected = 0x01;
constexpr TGridDrawState gdFocused = 0x02;
constexpr TGridDrawState gdFixed = 0x04;

// Options bits.
using TGridOptions = uint16_t;
constexpr TGridOptions goEditing = 0x01;    // cells are edited in place
constexpr TGridOptions goColSizing = 0x02;  // the user resizes columns by their titles' edges

using TDrawCellEvent = std::function<void(TObject* Sender, int32_t Col, int32_t Row,
                                          const TRect& Rect, TGridDrawState State)>;
using TSelectCellEvent =
    std::function<void(TObject* Sender, int32_t Col, int32_t Row, bool& CanSelect)>;
using TGetEditEvent =
    std::function<void(TObject* Sender, int32_t Col, int32_t Row, std::string& Value)>;

class TStringGrid : public TControlOf<QTableWidget> {
  public:
    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    int32_t ColCount() const { return colCount_; }
    void SetColCount(int32_t n);
    int32_t RowCount() const { return rowCount_; }
    void SetRowCount(int32_t n);
    // 0 or 1 each (1 at first).
    int32_t FixedCols() const { return fixedCols_; }
    void SetFixedCols(int32_t n);
    int32_t FixedRows() const { return fixedRows_; }
    void SetFixedRows(int32_t n);
    // Pixels (64 and 24 at first); a new column takes the default width.
    int32_t DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int32_t w);
    int32_t DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int32_t h);
    int32_t ColWidths(int32_t col) const;
    void SetColWidths(int32_t col, int32_t w);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions o);

    // Empty for a cell outside the grid; setting one outside it does nothing.
    std::string Cells(int32_t col, int32_t row) const;
    void SetCells(int32_t col, int32_t row, const std::string& text);

    // The current cell (the first cell outside the fixed ones at first).
    int32_t Col() const;
    int32_t Row() const;
    // Moves the current cell when OnSelectCell allows it; nothing otherwise.
    void SetCol(int32_t col);
    void SetRow(int32_t row);
    // The first row shown below the fixed row.
    int32_t TopRow() const;
    void SetTopRow(int32_t row);
    // The cell's rectangle in the viewport's pixels (empty for a fixed or unknown cell).
    TRect CellRect(int32_t col, int32_t row) const;

    // The in-place editor is open; setting false writes its text into the cell and closes it,
    // true opens it on the current cell (with goEditing).
    bool EditorMode() const;
    void SetEditorMode(bool on);
    // The open in-place editor, or none.
    TMaskEdit* InplaceEditor() const;

    // Draws on the cell being painted, only while OnDrawCell runs.
    TCanvas& Canvas() { return canvas_; }
    TFont& Font() { return font_; }

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TGetEditEvent OnGetEditMask;

    // Used by the grid's parts: whether OnSelectCell allows the cell; the editor's mask; the text
    // an editor leaves; drawing after the grid's own.
    bool CanSelect(int32_t col, int32_t row);
    std::string EditMaskOf(int32_t col, int32_t row);
    void EditorDone(int32_t col, int32_t row, const std::string& text);
    void DrawCell(QPainter& painter, int32_t col, int32_t row, const QRect& rect,
                  TGridDrawState state);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    class PainterTarget : public CanvasTarget {
      public:
        void Apply(const DrawOp& op) override;
        TColor PixelAt(int32_t, int32_t) override { return -1; }
        QPainter* Painter = nullptr;
    };
    void Rebuild();
    void ShowCell(int32_t col, int32_t row);
    void ApplyFont();
    QModelIndex IndexOf(int32_t col, int32_t row) const;

    int32_t colCount_ = 5;
    int32_t rowCount_ = 5;
    int32_t fixedCols_ = 1;
    int32_t fixedRows_ = 1;
    int32_t defaultColWidth_ = 64;
    int32_t defaultRowHeight_ = 24;
    TGridOptions options_ = goColSizing;
    std::vector<std::vector<std::string>> cells_;  // [row][col]
    std::vector<int32_t> widths_;                  // set widths of the columns
    bool rebuilding_ = false;
    PainterTarget target_;
    TCanvas canvas_;
    TFont font_;
};

}  // namespace widgets
