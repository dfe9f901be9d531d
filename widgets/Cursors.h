// The programs' own cursor images, drawn in code: "CR_MAPMOVE" (move the chart: a hand with four
// arrows), "CR_ROUTEADD" (add waypoints: a cross with a plus sign) and "CR_ROUTEINS" (insert
// waypoints: a cross with a caret). The plotter installs them as the screen cursors 100 to 102:
//   widgets::Screen.SetCursors(100, widgets::LoadCursor("CR_MAPMOVE"));
#pragma once

#include <QCursor>
#include <QImage>
#include <string>

namespace widgets {

// The cursor of a resource name (case-insensitive); an unknown name gives the arrow cursor, as
// a missing resource gave the default cursor. Needs the application object.
QCursor LoadCursor(const std::string& name);
// The cursor's picture (32 x 32, transparent background); null for an unknown name.
QImage CursorImage(const std::string& name);

}  // namespace widgets
