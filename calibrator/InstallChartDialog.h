// The "Install Chart" dialog: the editor of one chart register entry (name, bitmap file, scale,
// corners) beside the list of the bitmaps in the chart directory. "Save" writes the entry,
// "Delete" removes the entry of the name, "Cancel" closes.
#pragma once

#include <string>

#include "widgets/FileListBox.h"
#include "widgets/Forms.h"
#include "widgets/MaskEdit.h"

namespace calibrator {

class TChtInst : public widgets::TForm {
  public:
    TChtInst();
    widgets::TLabel* Label1;  // "Name"
    widgets::TLabel* Label2;  // "File"
    widgets::TLabel* Label3;  // "Scale"
    widgets::TEdit* CName;    // the chart's name, the key of the register line
    widgets::TEdit* CFile;    // the bitmap's file name
    widgets::TMaskEdit* CScale;
    widgets::TGroupBox* GroupBox1;  // "Upper Left"
    widgets::TLabel* Label6;
    widgets::TLabel* Label8;
    widgets::TMaskEdit* CTLat;
    widgets::TMaskEdit* CTLong;
    widgets::TGroupBox* GroupBox3;  // "Lower Right"
    widgets::TLabel* Label9;
    widgets::TLabel* Label10;
    widgets::TMaskEdit* CBLat;
    widgets::TMaskEdit* CBLong;
    widgets::TButton* Save;
    widgets::TButton* Cancel;
    widgets::TButton* DelMap;
    widgets::TFileListBox* Files;  // the "*.BMP" files of the chart directory

    // The chart directory becomes the file list's directory and the current directory.
    void FormCreate(widgets::TObject* Sender);
    void SaveClick(widgets::TObject* Sender);
    void DelMapClick(widgets::TObject* Sender);
    void CancelClick(widgets::TObject* Sender);
    void FilesDblClick(widgets::TObject* Sender);

    // Why the entry in the fields cannot be registered (a missing name or scale, a scale that
    // is not an integer, a coordinate left incomplete); empty when it can.
    std::string EntryProblem() const;
    // The register value of the fields: file;scale;TLLat;TLLong;BRLat;BRLong; (at most 255).
    std::string EntryValue() const;
};

extern TChtInst* ChtInst;

}  // namespace calibrator
