// The main window and its followed route: every fix handed to route following and the trace, the
// route's activation, the autopilot switch and the reversal.
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "plotter/MainWindow.h"

namespace plotter {

void TFrm::FixTaken() {
    if (RouteControl) RouteControl->UpdateFollowing(RouteStatus);
    if (Trace) Trace->AddFix(navcore::BoatData);
}

void TFrm::RteActiveClick(TObject*) {
    if (!ActivateRoute1->Checked()) {
        RouteControl->AcquireRoute(&navcore::BoatData, RouteStatus);
        ActivateRoute1->SetChecked(true);
        navcore::SecTimer.GetTicks(LastPilotTick);
    } else {
        ActivateRoute1->SetChecked(false);
        RouteControl->SetNavigating(false);
        RouteControl->SetNavigating(true);
    }
}

void TFrm::AutoPilot1Click(TObject*) {
    AutoPilot1->SetChecked(!AutoPilot1->Checked());
    navcore::SecTimer.GetTicks(LastPilotTick);
    ShowInfo();
}

void TFrm::ReverseRoute1Click(TObject*) {
    // Numbers and totals of the new direction; a followed route is acquired again.
    RouteControl->ReverseRoute(RouteStatus);
    RouteControl->ShowInfoHints(navcore::RouteInfobox);
    RouteControl->InvalidateOverlay();
}

bool TFrm::RouteFollowing() const {
    return RouteControl && RouteControl->Following;
}
bool TFrm::RouteXteAlarm() const {
    return RouteControl && RouteControl->XteAlarmActive();
}
std::string TFrm::RouteNameText() const {
    return RouteControl ? RouteControl->RouteName.str() : std::string();
}
std::string TFrm::RouteTargetText() const {
    return RouteControl ? navcore::ShownText(RouteControl->TargetText()) : std::string();
}

}  // namespace plotter
