// The waypoint dialog TRteEdFrm ("Waypoint Edit"): the position, planned speed, cross-track limit
// and text of one waypoint, or the speed, limit and text of several selected waypoints at once.
// EditWaypoint and EditSelectedWaypoints of TRouteControl fill it, show it and take its values.
//
// Fields: RTLat and RTLong hold the nine-character coordinate edit text (DDDMMmmmH) through the
// mask "000°00.000 >L;0;_"; RTSpeed three digits, tenths of a knot, through "00.0 kt;0;_";
// RTXTE four digits, thousandths of a nautical mile, through "0.000 nm;0;_", so the limit reads
// exactly in nautical miles (a stored 100 shows "0.100 nm"); RTText up to 40 characters.
//
// "Update" converts every field first: a field with a place left unfilled, a coordinate beyond 90
// or 180 degrees, minutes of 60 or more, a hemisphere letter of the wrong kind, or a number field
// that is not a whole number is
// named in an error box and the dialog stays open with nothing changed. Only when all convert is
// the outcome 1 and the dialog closed; the caller then changes the waypoint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Real48.h"
#include "markers/Waypoint.h"
#include "widgets/Controls.h"
#include "widgets/Forms.h"
#include "widgets/MaskEdit.h"

namespace markers {

inline constexpr const char* kWaypointCoordMask =
    "000\xB0"
    "00.000 >L;0;_";
inline constexpr const char* kWaypointSpeedMask = "00.0 kt;0;_";
inline constexpr const char* kWaypointXteMask = "0.000 nm;0;_";
inline constexpr int32_t kWaypointHelp = 6000;

// The values of the dialog's fields after "Update".
struct TWaypointFields {
    int32_t Lat = 0;         // position value (not set for several waypoints)
    int32_t Lon = 0;         // position value
    int32_t XteMax = 0;      // thousandths of a nautical mile
    int32_t Tenths = 0;      // planned speed, tenths of a knot
    bool XteKept = false;    // the limit field was left as shown: the stored limit stays
    bool SpeedKept = false;  // the speed field was left as shown: the stored speed stays
    std::string Text;        // at most 40 characters
};

class TRteEdFrm : public widgets::TForm {
  public:
    TRteEdFrm();

    widgets::TPanel* Panel1 = nullptr;
    widgets::TGroupBox* PosGroup = nullptr;  // "Position"
    widgets::TLabel* Label6 = nullptr;       // "Lat"
    widgets::TLabel* Label8 = nullptr;       // "Long"
    widgets::TMaskEdit* RTLat = nullptr;
    widgets::TMaskEdit* RTLong = nullptr;
    widgets::TGroupBox* GroupBox2 = nullptr;
    widgets::TLabel* Label1 = nullptr;  // "Speed"
    widgets::TLabel* Label2 = nullptr;  // "XTE Max"
    widgets::TMaskEdit* RTSpeed = nullptr;
    widgets::TMaskEdit* RTXTE = nullptr;
    widgets::TEdit* RTText = nullptr;
    widgets::TPanel* Panel2 = nullptr;
    widgets::TButton* Button1 = nullptr;  // "Update", default button
    widgets::TButton* Button2 = nullptr;  // "Cancel", cancel button

    // How the dialog was left: 1 "Update", 3 "Cancel" (also a close by the window manager).
    uint8_t Outcome = 3;
    // The converted fields; set when "Update" succeeds.
    TWaypointFields Values;

    // The fields for one waypoint, the position group shown.
    void FillFrom(const TWaypoint& w);
    // Neutral fields for several waypoints ("00000000N", "00000000E", "0000", "000", empty), the
    // position group hidden.
    void FillNeutral();
    // Outcome := 3, then the modal showing; the outcome.
    uint8_t Execute();
    // Converts every field into Values; raises base::EConvertError naming the first field that
    // does not convert (Values is then unchanged). Positions only while PosGroup is visible.
    void ConvertFields();

    void Button1Click(widgets::TObject* Sender);
    void Button2Click(widgets::TObject* Sender);

  private:
    std::string speedShown_;  // the texts put into RTSpeed and RTXTE by the last fill
    std::string xteShown_;
};

// The one waypoint dialog, made at program start (the route control's EditForm).
extern TRteEdFrm* RteEdFrm;

// The texts of the number fields and their reading back, shared with the waypoint table.
// Tenths of a knot within three digits ("065" for 6.5 knots; 0 for a speed of 0 or less).
std::string WaypointSpeedText(const base::Real48& speed);
// Thousandths of a nautical mile within four digits ("0100" for 100, drawn "0.100 nm").
std::string WaypointXteText(int32_t xte);
// A whole number read from a number field of the given mask; raises base::EConvertError naming
// the field when a place is unfilled ("<field>: '1_._ kt' is not complete.") or when the text is
// not a whole number ("<field>: '<text>' is not a whole number.").
int32_t WaypointFieldInt(const std::string& text, std::string_view mask, const std::string& field);
// A position value read from a coordinate field (kWaypointCoordMask), latitude or longitude;
// raises base::EConvertError naming the field when a place is unfilled or the position is not
// one a waypoint can have (navcore::TypedTextToPacked).
int32_t WaypointFieldCoord(const std::string& text, bool isLat, const std::string& field);

// What a waypoint becomes with the dialog's values: all fields (one waypoint), or (several) only
// a limit or speed above 0 and a text that is not empty.
TWaypoint ApplyFields(const TWaypoint& w, const TWaypointFields& f, bool several);

}  // namespace markers
