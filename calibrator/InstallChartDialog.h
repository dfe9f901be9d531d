// The "Install Chart" dialog: the editor of one chart register entry (name, bitmap file, scale,
// corners) beside the list of the bitmaps in the chart directory. "Save" writes the entry,
// "Delete" removes the entry of the name, "Cancel" closes.
#pragma once

#include <cstdint>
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
    // 1 when the last modal showing ended by a "Save" that wrote the entry; 0 when by "Cancel",
    // "Delete" or any other close (every modal showing starts at 0).
    int16_t Saved = 0;

    // The chart directory becomes the file list's directory and the current directory.
    void FormCreate(widgets::TObject* Sender);
    // At every showing: the file list is read again.
    void FormShow(widgets::TObject* Sender);
    // Refuses an entry the plotter could not use (EntryProblem), with a message; raises
    // "Unable to write to <file>" when the register cannot be written. Either way the dialog
    // stays open and the register is as it was.
    void SaveClick(widgets::TObject* Sender);
    // Removes the entry of the name; "Unable to write to <file>" keeps the dialog open.
    void DelMapClick(widgets::TObject* Sender);
    void CancelClick(widgets::TObject* Sender);
    void FilesDblClick(widgets::TObject* Sender);

    // Why the entry in the fields cannot be registered: a scale missing or not an integer, a
    // corner incomplete or not a coordinate, else ChartEntryProblem of the converted fields;
    // empty when it can.
    std::string EntryProblem() const;
    // The register value of the fields: file;scale;TLLat;TLLong;BRLat;BRLong; (at most 255).
    std::string EntryValue() const;
};

extern TChtInst* ChtInst;

// Why an entry of these values cannot be registered: a name the register cannot keep
// (ChartNameProblem), no bitmap file, a scale under 1, a corner beyond 90 degrees of latitude or
// 180 of longitude, an upper-left corner not north-west of the lower-right one; empty when it
// can. The one check of every entry the calibrator writes.
std::string ChartEntryProblem(const std::string& name, const std::string& fileName, int32_t scale,
                              int32_t tlLat, int32_t tlLong, int32_t brLat, int32_t brLong);

// Why a chart's name cannot be a key of the register (empty, holding "=", beginning with ";" or
// "[" once trimmed); empty when it can.
std::string ChartNameProblem(const std::string& name);

}  // namespace calibrator
