// The route register dialog TRteLoad: the registered routes by name, sorted, with the commands
// Merge, Replace, Rename and Delete on the route chosen, and Close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ShortString.h"
#include "navcore/RouteRegister.h"
#include "widgets/Controls.h"
#include "widgets/FileListBox.h"
#include "widgets/Forms.h"

namespace plotter {

class TRteLoad : public widgets::TForm {
  public:
    TRteLoad();

    widgets::TListBox* RouteList = nullptr;  // the route names, sorted
    widgets::TButton* RteMerge = nullptr;    // "Merge", the default button
    widgets::TButton* RteReplace = nullptr;  // "Replace"
    widgets::TButton* RteCancel = nullptr;   // "Close", the cancel button
    widgets::TButton* RteRename = nullptr;   // "Rename"
    widgets::TButton* RteDelete = nullptr;   // "Delete"

    // How the dialog was left: 3 Close (also a close by the window manager), 6 Merge,
    // 7 Replace, 8 Rename, 9 Delete.
    uint8_t Outcome = 3;
    // The route name last taken from the list, and the file of its row: two routes of one name
    // are told apart by their files.
    base::ShortString<40> SelectedName;
    std::string SelectedFile;

    // Fills the list with the routes of the register, each row with its file; their number.
    int16_t FillList(const navcore::TRoutes& routes);
    // The modal showing with the outcome Close first; returns Outcome.
    uint8_t Choose();

    void RteCancelClick(widgets::TObject* Sender);
    void RteMergeClick(widgets::TObject* Sender);
    void RteReplaceClick(widgets::TObject* Sender);
    void RouteListClick(widgets::TObject* Sender);
    void RouteListDblClick(widgets::TObject* Sender);
    void RteRenameClick(widgets::TObject* Sender);
    void RteDeleteClick(widgets::TObject* Sender);

  private:
    // The selected row taken into SelectedName and SelectedFile; false when none is selected.
    bool TakeSelected();
    // Merge or Replace: with a row selected, that route and the outcome; else Close.
    void LeaveWith(uint8_t outcome);
    std::vector<std::string> rowFiles_;
};

// Created at program start.
extern TRteLoad* RteLoad;

}  // namespace plotter
