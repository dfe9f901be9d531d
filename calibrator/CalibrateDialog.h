// The "Calibrate" dialog: shows the two markers' pixels and takes their coordinates. The main
// window's "Calibrate" command fills and reads its fields; the dialog itself only records how it
// was left.
#pragma once

#include <cstdint>

#include "widgets/Forms.h"
#include "widgets/MaskEdit.h"

namespace calibrator {

// The coordinate edit mask: DDD°MM.mmm H, the text without literals (0xB0 is the degree sign).
inline constexpr const char* kCoordMask =
    "000\xB0"
    "00.000 >L;0;_";

class TCalFrm : public widgets::TForm {
  public:
    TCalFrm();
    widgets::TGroupBox* GroupBox1;  // "Marker 1"
    widgets::TLabel* Label6;        // "Lat"
    widgets::TLabel* Label8;        // "Long"
    widgets::TMaskEdit* CTLat;      // marker 1's latitude
    widgets::TMaskEdit* CTLong;     // marker 1's longitude
    widgets::TLabel* M1La;          // marker 1's pixel row
    widgets::TLabel* M1Lo;          // marker 1's pixel column
    widgets::TGroupBox* GroupBox3;  // "Marker 2"
    widgets::TLabel* Label9;
    widgets::TLabel* Label10;
    widgets::TMaskEdit* CBLat;
    widgets::TMaskEdit* CBLong;
    widgets::TLabel* M2La;
    widgets::TLabel* M2Lo;
    widgets::TButton* Button1;  // "Apply"
    widgets::TButton* Button2;  // "Cancel"
    // 1 when the dialog was left by "Apply", 0 when by "Cancel".
    int16_t Applied = 0;

    void Button1Click(widgets::TObject* Sender);
    void Button2Click(widgets::TObject* Sender);
};

extern TCalFrm* CalFrm;

// A dialog frame without border icons: no system menu and no close button.
void RemoveBorderIcons(widgets::TForm& form);

// A masked coordinate field as the calibrator's dialogs have it.
widgets::TMaskEdit* MakeCoordField(QWidget* parent, int32_t left, int32_t top,
                                   const std::string& text);

}  // namespace calibrator
