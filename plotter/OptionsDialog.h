// The options dialog TSetupFrm "Kelvane Setup": the plotter's settings on five tabbed pages.
// SILoad fills the controls from the settings variables; SISave converts every control first and
// puts the values into the variables only when all of them convert. The main window's
// Parameters1Click shows it and applies what was saved.
#pragma once

#include <cstdint>
#include <string>

#include "base/Real48.h"
#include "base/ShortString.h"
#include "widgets/Choices.h"
#include "widgets/ColorGrid.h"
#include "widgets/Controls.h"
#include "widgets/Forms.h"
#include "widgets/MaskEdit.h"
#include "widgets/SpinEdit.h"
#include "widgets/TabbedNotebook.h"

namespace plotter {

using widgets::TObject;

// What the dialog's controls hold, converted into the units of the settings variables.
struct TSetupValues {
    int16_t ComPort = 0;
    int16_t ShowTime = 0;
    bool ShowRings = false;
    bool ShowDashboard = false;
    bool AutoOffset = false;
    int16_t RoutePreload = 0;
    int32_t RouteForce = 0;  // thousandths of a nautical mile
    base::ShortString<2> UnitId;
    uint16_t AutoPMsg = 0;
    uint16_t AutoPUpd = 0;
    uint16_t AutoPXTEAmp = 0;
    uint16_t TraceTime = 0;
    int32_t TraceDistance = 0;  // thousandths of a nautical mile
    base::Real48 TraceCompDev;  // radians
    bool RouteInfobox = false;
    bool WarningSound = false;
    int16_t BoatColor = 0;
    int16_t DoubleClickAction = 0;
    bool AutoScrollOn = false;
    base::Real48 DefaultSpeed;  // knots
    int32_t DefaultXTE = 0;     // thousandths of a nautical mile
};

class TSetupFrm : public widgets::TForm {
  public:
    explicit TSetupFrm(QWidget* owner = nullptr);

    // 1 after "Save", 3 after "Cancel" or any other close; read by Parameters1Click.
    uint8_t Outcome = 3;

    widgets::TTabbedNotebook* TabbedNotebook1 = nullptr;
    // "Display"
    widgets::TSpinEdit* UpdInrvl = nullptr;  // seconds, 1 to 60
    widgets::TCheckBox* RingOn = nullptr;
    widgets::TCheckBox* AheadOn = nullptr;
    widgets::TColorGrid* BColor = nullptr;
    widgets::TRadioGroup* MDClick = nullptr;
    widgets::TCheckBox* DashOn = nullptr;
    widgets::TCheckBox* AutoMode = nullptr;
    // "Route"
    widgets::TSpinEdit* RtePreTime = nullptr;  // seconds, 5 to 500
    widgets::TSpinEdit* RteForce = nullptr;    // metres, 5 to 500
    widgets::TCheckBox* RteBox = nullptr;
    widgets::TMaskEdit* DSPD = nullptr;  // knots, "00.0": the digits are tenths of a knot
    widgets::TMaskEdit* DXTE = nullptr;  // nautical miles, "0.000": the digits are thousandths
    // "Comm"
    widgets::TComboBox* ComBox = nullptr;
    widgets::TComboBox* AP_TYPE = nullptr;
    widgets::TSpinEdit* AP_INTER = nullptr;   // seconds, 0 to 999
    widgets::TSpinEdit* AP_XTEAMP = nullptr;  // percent, 5 to 500
    widgets::TMaskEdit* NMEA_ID = nullptr;    // the talker: two capital letters
    // "Logg + Trace"
    widgets::TSpinEdit* TraceT = nullptr;  // seconds, 1 to 3600
    widgets::TSpinEdit* TraceD = nullptr;  // metres, 0 to 100000
    widgets::TSpinEdit* TraceC = nullptr;  // degrees, 1 to 30
    // "Warnings"
    widgets::TCheckBox* Sound = nullptr;

    widgets::TButton* Button1 = nullptr;  // "Save"
    widgets::TButton* Button2 = nullptr;  // "Cancel"

    void FormCreate(TObject* Sender);
    void FormLoad(TObject* Sender);
    // Every control from its setting.
    void SILoad();
    // Every control converted; raises base::EConvertError naming the field (and selects its page
    // and focuses it) when one does not convert. Changes nothing.
    TSetupValues ReadFields();
    // Every setting from its control, all or nothing (ReadFields, then the assignments).
    void SISave();
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);

  private:
    void BuildControls();
};

// The one options dialog (made at program start).
extern TSetupFrm* SetupFrm;

// Metres shown for a distance in thousandths of a nautical mile, and back: rounded, halves to
// even.
int32_t ThouToMetres(int32_t thou);
int32_t MetresToThou(int32_t metres);

}  // namespace plotter
