// The trace file chooser TFFForm: a small modal dialog that lists the trace files ("*.TRC" in
// any case) of the trace directory, returns the chosen file's name and can delete files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/ShortString.h"
#include "widgets/Controls.h"
#include "widgets/FileListBox.h"
#include "widgets/Forms.h"

namespace plotter {

class TFFForm : public widgets::TForm {
  public:
    TFFForm();

    widgets::TFileListBox* FileList = nullptr;
    widgets::TButton* Button1 = nullptr;  // "Open", the default button
    widgets::TButton* Button2 = nullptr;  // "Cancel", the cancel button
    widgets::TButton* Button3 = nullptr;  // "Delete"

    // 5 Open, 3 Cancel (also a close by the window manager).
    uint8_t Outcome = 3;
    // The chosen file's name without its directory, at most 12 characters; empty when "Open" was
    // pressed with nothing selected.
    base::ShortString<12> SelectedFile;
    // The chosen file's whole name, however long.
    const std::string& ChosenName() const { return chosenName_; }

    // The file that must not be deleted (the trace being recorded), as a path; empty for none.
    std::function<std::string()> FileInUse;

    // Caption "Available Traces", the trace directory, mask "*.TRC", the list read again, then
    // shown modally with the outcome Cancel first. Returns Outcome. A trace directory that does
    // not exist is said in the error box and the dialog is not shown (Outcome 3).
    uint8_t Choose();

    void Button1Click(widgets::TObject* Sender);
    void FileListDblClick(widgets::TObject* Sender);
    void Button2Click(widgets::TObject* Sender);
    // Asks and deletes the selected file; with nothing selected nothing happens. Only a regular
    // file is deleted, never the file in use; the list is read again and the dialog stays open.
    void Button3Click(widgets::TObject* Sender);

  private:
    std::string chosenName_;
};

// The stem of a trace file's name: the name without its final ".TRC" (any case); a name without
// that ending is its own stem.
std::string TraceNameStem(const std::string& name);

// Created at program start.
extern TFFForm* FFForm;

}  // namespace plotter
