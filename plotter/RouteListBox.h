// The routes of the register in a list box of the route dialogs, each row with its file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "navcore/RouteRegister.h"
#include "widgets/FileListBox.h"

namespace plotter {

// Clears the box and adds the name of every route of the register in list order (in its sorted
// place when the box is sorted); rowFiles[i] is then the file of the route in row i, so that a
// command on a row acts on that route even when two routes share a name. Returns the number of
// routes.
int16_t FillRouteList(const navcore::TRoutes& routes, widgets::TListBox& box,
                      std::vector<std::string>& rowFiles);

}  // namespace plotter
