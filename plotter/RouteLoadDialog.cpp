/*
 * Shows the registered routes in a modal dialog and reports which command was chosen on which
 * route; the caller carries the command out. FillList has to run before Choose, because it builds
 * the row-to-file table that TakeSelected reads. A command handler copies the selected row, sets
 * Outcome and closes the form, after which Choose returns that Outcome.
 */
#include "plotter/RouteLoadDialog.h"

#include "navcore/Prompts.h"
#include "plotter/RouteListBox.h"

namespace plotter {

using namespace widgets;

TRteLoad* RteLoad = nullptr;

namespace {

constexpr int32_t kLoadHelp = 7000;

}  // namespace

TRteLoad::TRteLoad() {
    SetCaption("Load Route");
    SetBorderStyle(bsDialog);
    // A title bar without system menu and close button: the dialog's buttons close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetPosition(poScreenCenter);
    SetClientWidth(300);
    SetClientHeight(225);
    SetHelpContext(kLoadHelp);

    RouteList = new TListBox(this);
    RouteList->setObjectName("RouteList");
    RouteList->SetBounds(8, 8, 196, 209);
    // Sorted rows need not follow the register's order, so a row finds its file through rowFiles_
    // and not through a register index.
    RouteList->SetSorted(true);
    RouteList->SetItemHeight(16);
    RouteList->SetHelpContext(kLoadHelp);
    RouteList->OnClick = [this](TObject* s) { RouteListClick(s); };
    RouteList->OnDblClick = [this](TObject* s) { RouteListDblClick(s); };

    auto button = [this](const char* name, const char* caption, int32_t top) {
        auto* b = new TButton(this);
        b->setObjectName(name);
        b->SetBounds(214, top, 78, 25);
        b->SetCaption(caption);
        b->SetHelpContext(kLoadHelp);
        return b;
    };
    RteMerge = button("RteMerge", "Merge", 8);
    RteMerge->SetDefault(true);
    RteMerge->OnClick = [this](TObject* s) { RteMergeClick(s); };
    RteReplace = button("RteReplace", "Replace", 40);
    RteReplace->OnClick = [this](TObject* s) { RteReplaceClick(s); };
    RteCancel = button("RteCancel", "Close", 72);
    RteCancel->SetCancel(true);
    RteCancel->OnClick = [this](TObject* s) { RteCancelClick(s); };
    RteRename = button("RteRename", "Rename", 160);
    RteRename->OnClick = [this](TObject* s) { RteRenameClick(s); };
    RteDelete = button("RteDelete", "Delete", 192);
    RteDelete->OnClick = [this](TObject* s) { RteDeleteClick(s); };
}

int16_t TRteLoad::FillList(const navcore::TRoutes& routes) {
    return FillRouteList(routes, *RouteList, rowFiles_);
}

uint8_t TRteLoad::Choose() {
    // Set before each showing, so that a close that runs no handler does not report the outcome of
    // the previous showing.
    Outcome = 3;
    ShowModal();
    return Outcome;
}

bool TRteLoad::TakeSelected() {
    const int32_t row = RouteList->ItemIndex();
    // ItemIndex is negative without a selection. With three rows and three files, rows 0 to 2
    // pass. On false, SelectedName and SelectedFile keep their earlier values.
    if (row < 0 || row >= RouteList->Count() || static_cast<std::size_t>(row) >= rowFiles_.size())
        return false;
    SelectedName = RouteList->Item(row);
    SelectedFile = rowFiles_[static_cast<std::size_t>(row)];
    return true;
}

void TRteLoad::LeaveWith(uint8_t outcome) {
    // Without a selected row the dialog still closes, but with 3; Rename and Delete stay open in
    // that case.
    Outcome = TakeSelected() ? outcome : 3;
    Close();
}

void TRteLoad::RteCancelClick(TObject*) {
    Outcome = 3;
    Close();
}

void TRteLoad::RteMergeClick(TObject*) {
    LeaveWith(6);
}

void TRteLoad::RteReplaceClick(TObject*) {
    LeaveWith(7);
}

void TRteLoad::RouteListClick(TObject*) {
    TakeSelected();
}

void TRteLoad::RouteListDblClick(TObject*) {
    // The list gives no double click below its last item; a row is selected here.
    if (!TakeSelected()) return;
    // The same outcome as the Merge button. It does not depend on that button being enabled.
    Outcome = 6;
    Close();
}

void TRteLoad::RteRenameClick(TObject*) {
    if (!TakeSelected()) return;
    Outcome = 8;
    Close();
}

void TRteLoad::RteDeleteClick(TObject*) {
    // Tested before the question, so that nobody is asked to confirm a deletion with no row
    // selected. The row is copied only after the answer, and the file itself is deleted by the
    // caller on outcome 9.
    if (RouteList->ItemIndex() < 0) return;
    if (!navcore::AskDelete("Route ")) return;
    if (!TakeSelected()) return;
    Outcome = 9;
    Close();
}

}  // namespace plotter
