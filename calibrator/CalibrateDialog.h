// The "Calibrate" dialog: shows the two markers' pixels and takes their coordinates. The main
// window's "Calibrate" command fills and reads its fields; the dialog itself only records how it
// was left.
#pragma once

#include <cstdint>
#include <string>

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
    // 1 when the dialog was left by "Apply", 0 when by "Cancel" or any other close (every modal
    // showing starts at 0).
    int16_t Applied = 0;
    // The markers' positions as "Apply" converted them (position values); valid when Applied is 1.
    int32_t Lat1 = 0, Long1 = 0, Lat2 = 0, Long2 = 0;

    // "Apply": converts the four fields first; when one is wrong, or the two markers were given
    // the same latitude or longitude (a chart of no height or width), says so and stays open.
    void Button1Click(widgets::TObject* Sender);
    void Button2Click(widgets::TObject* Sender);
    // Why the typed positions cannot calibrate the chart; empty when they can. Fills Lat1 to
    // Long2 when they can.
    std::string PositionProblem();
};

extern TCalFrm* CalFrm;

// A dialog frame without border icons: no system menu and no close button.
void RemoveBorderIcons(widgets::TForm& form);

// The position value of a typed coordinate field; raises base::EConvertError with a message that
// names the field (fieldName) when the text does not convert or is out of range.
int32_t ReadCoordField(const widgets::TMaskEdit& field, bool isLat, const std::string& fieldName);

// The text with a full stop at its end.
std::string Sentence(std::string text);

// A masked coordinate field as the calibrator's dialogs have it.
widgets::TMaskEdit* MakeCoordField(QWidget* parent, int32_t left, int32_t top,
                                   const std::string& text);

}  // namespace calibrator
