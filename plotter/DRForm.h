// The dead-reckoning input form TDRForm "Dead Reckoning Input": a position, a compass course and a
// speed typed by hand (or the position right-clicked on the chart, "Put Boat") put into the boat
// state with "Update". Not modal; it stays on top of the plotter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "navcore/Types.h"
#include "widgets/Controls.h"
#include "widgets/Forms.h"
#include "widgets/MaskEdit.h"
#include "widgets/SpinEdit.h"

namespace plotter {

using widgets::TObject;

class TDRForm : public widgets::TForm {
  public:
    explicit TDRForm(QWidget* owner = nullptr);

    // The form's working copy of the boat state.
    navcore::TBoatData DRBoat;
    // The boat state that the form edits (BoatData); set at each opening and dead-reckoning step.
    navcore::TBoatData* BoatRef = nullptr;
    // The position handed over at the opening: where the chart was right-clicked.
    navcore::TLatLon PutBoatPos;
    // Runs after "Update" changed the boat state (the main window redraws the boat).
    std::function<void()> OnBoatChanged;

    widgets::TGroupBox* GroupBox1 = nullptr;  // "Position"
    widgets::TMaskEdit* DRLat = nullptr;      // coordinate edit text
    widgets::TMaskEdit* DRLong = nullptr;
    widgets::TGroupBox* GroupBox2 = nullptr;  // "Heading"
    widgets::TSpinEdit* DRCompass = nullptr;  // whole degrees, 0 to 359
    widgets::TSpinEdit* DRSpeed = nullptr;    // whole knots, 0 to 99
    widgets::TButton* Button2 = nullptr;      // "Update", the default button
    widgets::TButton* Button3 = nullptr;      // "Put Boat"
    widgets::TButton* Button1 = nullptr;      // "Close", the cancel button

    void FormShow(TObject* Sender);
    // Reads what converts into DRBoat; a field that does not convert keeps the previous value.
    void FormClose(TObject* Sender, widgets::TCloseAction& Action);
    // "Update": the typed position, course and speed into the boat state, all or nothing; a field
    // that does not convert is named in a message and nothing changes.
    void Button2Click(TObject* Sender);
    // "Put Boat": the handed-over position into the copy and the position fields, kept there as
    // the user's input.
    void Button3Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    // DRBoat from the boat state; the position fields show it, except a field the user has
    // changed (typed or "Put Boat") since it was last filled.
    void ShowDRPosition();

    // The four fields converted. Raises base::EConvertError naming the field (and focuses it):
    // a coordinate of the wrong shape or range, a course outside 0 to 359, a speed outside 0 to 99.
    struct TInput {
        navcore::TLatLon Pos;
        int32_t Compass = 0;  // degrees
        int32_t Speed = 0;    // knots
    };
    TInput ReadFields();

  private:
    navcore::TBoatData& Boat();
    void ShowPosition(bool all);
    int32_t ReadLat();
    int32_t ReadLon();
    int32_t ReadWhole(widgets::TSpinEdit* field, const std::string& name, int32_t most,
                      const std::string& unit);
};

// The one dead-reckoning form (made at program start).
extern TDRForm* DRForm;

}  // namespace plotter
