/*
 * Fills a list box from the route register and builds the table of files in step with its rows.
 */
#include "plotter/RouteListBox.h"

namespace plotter {

int16_t FillRouteList(const navcore::TRoutes& routes, widgets::TListBox& box,
                      std::vector<std::string>& rowFiles) {
    std::vector<navcore::TRouteEntry> list;
    const int16_t count = routes.FillList(list);
    box.Clear();
    rowFiles.clear();
    for (const navcore::TRouteEntry& e : list) {
        const int32_t at = box.Add(e.Name.str());
        // A sorted box can put a later name in row 0; inserting there moves the earlier files down
        // with their rows.
        rowFiles.insert(rowFiles.begin() + at, e.FileName.str());
    }
    return count;
}

}  // namespace plotter
