/*
 * Keeps the grid's texts in its own store and mirrors them into a Qt table that holds just the
 * scrolling cells, while the fixed row and column become the table's headers. Grid and table
 * coordinates therefore differ by the fixed counts, which are added or subtracted on the way
 * across. Changes to counts, defaults or options end in Rebuild, which brings the table into line;
 * SetCells refreshes one cell through ShowCell. The selection model asks CanSelect before a move,
 * and the delegate creates the editor, returns its text through EditorDone and passes painted
 * cells to DrawCell.
 */
#include "widgets/StringGrid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>

#include "widgets/MaskEdit.h"

namespace widgets {

namespace {

// Gates every move of the current cell and every selection through OnSelectCell.
class GridSelection : public QItemSelectionModel {
  public:
    GridSelection(QAbstractItemModel* model, TStringGrid* grid)
        : QItemSelectionModel(model, grid), grid_(grid) {}
    void setCurrentIndex(const QModelIndex& index, SelectionFlags command) override {
        // An invalid index passes unasked, so Qt can still clear the current cell. The base call
        // may go on to select(), so OnSelectCell can be asked more than once for one move and
        // should not count its calls.
        if (index.isValid() && !Allowed(index)) return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }
    void select(const QModelIndex& index, SelectionFlags command) override {
        // Commands without the Select bit, such as a plain clear, take nothing new and need no
        // permission.
        if ((command & Select) && index.isValid() && !Allowed(index)) return;
        QItemSelectionModel::select(index, command);
    }
    void select(const QItemSelection& selection, SelectionFlags command) override {
        if (command & Select) {
            const QModelIndexList indexes = selection.indexes();
            // One refused cell rejects the whole selection; the allowed part is not selected
            // alone.
            for (const QModelIndex& i : indexes)
                if (!Allowed(i)) return;
        }
        QItemSelectionModel::select(selection, command);
    }

  private:
    bool Allowed(const QModelIndex& i) const {
        // Table indexes leave out the fixed cells: with one fixed row and column, table cell (0,
        // 0) is grid cell (1, 1).
        return grid_->CanSelect(i.column() + grid_->FixedCols(), i.row() + grid_->FixedRows());
    }
    TStringGrid* grid_;
};

// The in-place masked editor and the drawing after the grid's own.
class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* e = new TMaskEdit(parent);
        e->setFrame(false);
        e->setFont(grid_->font());
        // The mask is set here because Qt fills the editor through setEditorData after creating
        // it, so the text arrives with the mask already in force.
        e->SetEditMask(grid_->EditMaskOf(Col(index), Row(index)));
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* e = static_cast<TMaskEdit*>(editor);
        const std::string text = grid_->Cells(Col(index), Row(index));
        // Qt calls this again when the data of the edited cell changes; equal text is left alone
        // so that the editor is not reset for nothing.
        if (e->Text() != text) e->SetText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        // Written through the grid, not the model argument, because the grid's store is the source
        // of the texts and a change to the table item alone would be lost at the next Rebuild.
        grid_->EditorDone(Col(index), Row(index), static_cast<TMaskEdit*>(editor)->Text());
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The standard cell goes first so that the handler's drawing lands on top of it.
        QStyledItemDelegate::paint(painter, option, index);
        TGridDrawState state = 0;
        if (option.state & QStyle::State_Selected) state |= gdSelected;
        if (option.state & QStyle::State_HasFocus) state |= gdFocused;
        grid_->DrawCell(*painter, Col(index), Row(index), option.rect, state);
    }

  private:
    int32_t Col(const QModelIndex& i) const { return i.column() + grid_->FixedCols(); }
    int32_t Row(const QModelIndex& i) const { return i.row() + grid_->FixedRows(); }
    TStringGrid* grid_;
};

}  // namespace

void TStringGrid::PainterTarget::Apply(const DrawOp& op) {
    // Painter is set only while DrawCell runs, so drawing on the canvas at other times is dropped.
    if (Painter) PaintOp(*Painter, op);
}

TStringGrid::TStringGrid(QWidget* parent) : TControlOf<QTableWidget>(parent), canvas_(&target_) {
    // Must be in place before Rebuild below, which picks the first current cell through it. The
    // grid is the parent of this object and of the delegate, and so deletes both.
    setSelectionModel(new GridSelection(model(), this));
    setItemDelegate(new GridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Makes the vertical scroll bar count rows instead of pixels; TopRow and SetTopRow depend on
    // it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Without a zero minimum, Qt would widen narrow columns and SetColWidths could not go down to
    // 0.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The corner shows the text of cell (0, 0).
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
    font_.OnChange = [this] { ApplyFont(); };
    ApplyFont();  // the cells and what OnDrawCell writes share one font
    Rebuild();
}

TStringGrid::~TStringGrid() = default;

bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    if (corner != nullptr && event->type() == QEvent::Paint) {
        QStyleOptionHeader opt;
        opt.initFrom(corner);
        // Drawn as a title of the fixed row (the corner button itself is disabled).
        opt.palette = horizontalHeader()->palette();
        opt.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
        opt.rect = corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.text = ToQt(Cells(0, 0));
        opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        QPainter p(corner);
        corner->style()->drawControl(QStyle::CE_Header, &opt, &p, corner);
        // Returning true stops the corner button from painting itself over this.
        return true;
    }
    return TControlOf<QTableWidget>::eventFilter(watched, event);
}

void TStringGrid::ApplyFont() {
    setFont(ToQFont(font_.Data()));
}

void TStringGrid::Rebuild() {
    // While this is set CanSelect refuses every cell, so OnSelectCell does not run on a half-built
    // table.
    rebuilding_ = true;
    cells_.resize(static_cast<size_t>(rowCount_));
    // Texts inside the new size survive; those beyond it are dropped, and growing the grid again
    // gives empty cells.
    for (auto& row : cells_)
        row.resize(static_cast<size_t>(colCount_));
    // Only added columns take the default width; the others keep theirs.
    widths_.resize(static_cast<size_t>(colCount_), defaultColWidth_);
    // Five columns with one fixed give four table columns. The lower limit covers a grid with
    // fewer columns than fixed ones, such as 0 - 1.
    setColumnCount(std::max(0, colCount_ - fixedCols_));
    setRowCount(std::max(0, rowCount_ - fixedRows_));
    horizontalHeader()->setVisible(fixedRows_ > 0);
    verticalHeader()->setVisible(fixedCols_ > 0);
    horizontalHeader()->setFixedHeight(defaultRowHeight_);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    horizontalHeader()->setSectionResizeMode((options_ & goColSizing) ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
    setEditTriggers((options_ & goEditing)
                        ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::DoubleClicked
                        : QAbstractItemView::NoEditTriggers);
    for (int32_t c = 0; c < colCount_; ++c)
        SetColWidths(c, widths_[static_cast<size_t>(c)]);
    for (int32_t r = 0; r < rowCount_; ++r)
        for (int32_t c = 0; c < colCount_; ++c)
            ShowCell(c, r);
    // Has to be cleared before the search below, since CanSelect would otherwise refuse each
    // candidate.
    rebuilding_ = false;
    if (!currentIndex().isValid()) {
        // The first cell that may be entered.
        for (int32_t r = fixedRows_; r < rowCount_ && !currentIndex().isValid(); ++r)
            for (int32_t c = fixedCols_; c < colCount_; ++c)
                if (CanSelect(c, r)) {
                    // Searches row by row from the left. The break ends the inner loop, and the
                    // outer one stops once the current index is valid. If every cell is refused,
                    // there is no current cell.
                    setCurrentIndex(IndexOf(c, r));
                    break;
                }
    }
}

// Copies one stored text to the corner, a header or a table item. The store is indexed unchecked,
// so callers must pass a cell inside the grid. Items are created on first use and then belong to
// the table.
void TStringGrid::ShowCell(int32_t col, int32_t row) {
    const QString text = ToQt(cells_[static_cast<size_t>(row)][static_cast<size_t>(col)]);
    const bool fixedRow = row < fixedRows_;
    const bool fixedCol = col < fixedCols_;
    if (fixedRow && fixedCol) {
        // The corner has no item; eventFilter reads cell (0, 0) when it paints, so a repaint is
        // enough.
        if (auto* corner = findChild<QAbstractButton*>()) corner->update();
    } else if (fixedRow) {
        auto* item = horizontalHeaderItem(col - fixedCols_);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            setHorizontalHeaderItem(col - fixedCols_, item);
        }
        item->setText(text);
    } else if (fixedCol) {
        auto* item = verticalHeaderItem(row - fixedRows_);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            setVerticalHeaderItem(row - fixedRows_, item);
        }
        item->setText(text);
    } else {
        auto* it = item(row - fixedRows_, col - fixedCols_);
        if (it == nullptr) {
            it = new QTableWidgetItem;
            it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            setItem(row - fixedRows_, col - fixedCols_, it);
        }
        it->setText(text);
    }
}

QModelIndex TStringGrid::IndexOf(int32_t col, int32_t row) const {
    // A fixed cell gives a negative row or column here and so an invalid index.
    return model()->index(row - fixedRows_, col - fixedCols_);
}

void TStringGrid::SetColCount(int32_t n) {
    colCount_ = std::max(0, n);
    Rebuild();
}

void TStringGrid::SetRowCount(int32_t n) {
    rowCount_ = std::max(0, n);
    Rebuild();
}

void TStringGrid::SetFixedCols(int32_t n) {
    fixedCols_ = std::clamp(n, 0, 1);
    // Emptying the table discards its items and headers, because each text moves to another place:
    // going from one fixed column to none, grid column 1 moves from table column 0 to 1. Rebuild
    // refills them from the store.
    setRowCount(0);
    setColumnCount(0);
    Rebuild();
}

void TStringGrid::SetFixedRows(int32_t n) {
    fixedRows_ = std::clamp(n, 0, 1);
    setRowCount(0);
    setColumnCount(0);
    Rebuild();
}

void TStringGrid::SetDefaultColWidth(int32_t w) {
    defaultColWidth_ = std::max(0, w);
    // Replaces the widths set for single columns too.
    std::fill(widths_.begin(), widths_.end(), defaultColWidth_);
    Rebuild();
}

void TStringGrid::SetDefaultRowHeight(int32_t h) {
    defaultRowHeight_ = std::max(0, h);
    Rebuild();
}

int32_t TStringGrid::ColWidths(int32_t col) const {
    if (col < 0 || col >= colCount_) return 0;
    if (col < fixedCols_) return verticalHeader()->width();
    // Read from the table, so a column the user has dragged reports its present width.
    return columnWidth(col - fixedCols_);
}

void TStringGrid::SetColWidths(int32_t col, int32_t w) {
    if (col < 0 || col >= colCount_) return;
    w = std::max(0, w);
    // Remembered because Rebuild applies the widths again from here.
    widths_[static_cast<size_t>(col)] = w;
    if (col < fixedCols_)
        verticalHeader()->setFixedWidth(w);
    else
        setColumnWidth(col - fixedCols_, w);
}

void TStringGrid::SetOptions(TGridOptions o) {
    options_ = o;
    Rebuild();
}

std::string TStringGrid::Cells(int32_t col, int32_t row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return {};
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TStringGrid::SetCells(int32_t col, int32_t row, const std::string& text) {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return;
    cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
    ShowCell(col, row);
}

int32_t TStringGrid::Col() const {
    const QModelIndex i = currentIndex();
    // Without a current cell this gives the first column after the fixed ones.
    return i.isValid() ? i.column() + fixedCols_ : fixedCols_;
}

int32_t TStringGrid::Row() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + fixedRows_ : fixedRows_;
}

void TStringGrid::SetCol(int32_t col) {
    if (col < fixedCols_ || col >= colCount_) return;
    // The selection model has the last word, so after a refusal Col() is unchanged.
    setCurrentIndex(IndexOf(col, Row()));
}

void TStringGrid::SetRow(int32_t row) {
    if (row < fixedRows_ || row >= rowCount_) return;
    setCurrentIndex(IndexOf(Col(), row));
}

int32_t TStringGrid::TopRow() const {
    // With one fixed row, a scroll value of 3 means grid row 4 is on top.
    return verticalScrollBar()->value() + fixedRows_;
}

void TStringGrid::SetTopRow(int32_t row) {
    // The scroll bar limits the value to its maximum, so a row near the end may not reach the top.
    verticalScrollBar()->setValue(std::max(0, row - fixedRows_));
}

TRect TStringGrid::CellRect(int32_t col, int32_t row) const {
    if (col < fixedCols_ || row < fixedRows_ || col >= colCount_ || row >= rowCount_) return {};
    const QRect r = visualRect(IndexOf(col, row));
    // Right and bottom lie one past the last pixel: left 10 and width 20 give 30, where
    // QRect::right() would give 29.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool TStringGrid::EditorMode() const {
    return state() == QAbstractItemView::EditingState;
}

void TStringGrid::SetEditorMode(bool on) {
    if (on) {
        // edit() with an index opens the editor whatever the edit triggers say, so goEditing is
        // checked here.
        if (!(options_ & goEditing) || EditorMode()) return;
        const QModelIndex i = currentIndex();
        if (i.isValid()) edit(i);
        return;
    }
    QWidget* editor = InplaceEditor();
    if (editor == nullptr) return;
    // Commit comes before close, because closing with NoHint does not save the text.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

TMaskEdit* TStringGrid::InplaceEditor() const {
    if (!EditorMode()) return nullptr;
    return dynamic_cast<TMaskEdit*>(indexWidget(currentIndex()));
}

void TStringGrid::keyPressEvent(QKeyEvent* e) {
    // Enter opens the editor on the current cell, as F2 does.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (options_ & goEditing) &&
        !EditorMode() && currentIndex().isValid()) {
        edit(currentIndex());
        e->accept();
        return;
    }
    TControlOf<QTableWidget>::keyPressEvent(e);
}

bool TStringGrid::CanSelect(int32_t col, int32_t row) {
    if (rebuilding_) return false;
    if (col < fixedCols_ || row < fixedRows_ || col >= colCount_ || row >= rowCount_) return false;
    bool allowed = true;
    // A false result from CallHandler refuses the cell whatever the handler left in allowed. That
    // starts as true, so a handler only has to clear it to refuse.
    if (!CallHandler(OnSelectCell, this, col, row, allowed)) return false;
    return allowed;
}

std::string TStringGrid::EditMaskOf(int32_t col, int32_t row) {
    std::string mask;
    CallHandler(OnGetEditMask, this, col, row, mask);
    return mask;
}

void TStringGrid::EditorDone(int32_t col, int32_t row, const std::string& text) {
    SetCells(col, row, text);
}

void TStringGrid::DrawCell(QPainter& painter, int32_t col, int32_t row, const QRect& rect,
                           TGridDrawState state) {
    if (!OnDrawCell) return;
    painter.save();
    painter.setClipRect(rect);
    target_.Painter = &painter;
    const QPalette pal = palette();
    // Copied afresh for each cell, so font changes made by the handler do not carry over to the
    // next one. The colour is set afterwards, as this copy would replace it.
    canvas_.Font().Assign(font_);
    canvas_.Brush().SetStyle(bsSolid);
    if (state & gdSelected) {
        canvas_.Brush().SetColor(FromQColor(pal.color(QPalette::Highlight)));
        canvas_.Font().SetColor(FromQColor(pal.color(QPalette::HighlightedText)));
    } else {
        canvas_.Brush().SetColor(FromQColor(pal.color(QPalette::Base)));
        canvas_.Font().SetColor(FromQColor(pal.color(QPalette::Text)));
    }
    const TRect r{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    CallHandler(OnDrawCell, this, col, row, r, state);
    // The painter is valid only during this paint call, so the pointer must not outlive it.
    target_.Painter = nullptr;
    painter.restore();
}

}  // namespace widgets
