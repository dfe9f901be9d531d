#include "markers/RouteFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "base/Exceptions.h"
#include "base/RecordFile.h"
#include "navcore/Coords.h"
#include "navcore/NavMath.h"
#include "navcore/RouteRegister.h"
#include "platform/Files.h"

namespace markers {

namespace {

// A position value of any size as degrees, minutes and hemisphere ("28911°28.967 N"): the
// coordinate texts hold at most 255 degrees.
std::string AnyCoordText(int32_t value, bool isLat) {
    constexpr int64_t kUnitsPerDegree = 60000;
    const int64_t mag = value < 0 ? -int64_t{value} : int64_t{value};
    const char hemisphere = isLat ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E');
    char text[40];
    std::snprintf(text, sizeof text, "%lld\xB0%02lld.%03lld %c",
                  static_cast<long long>(mag / kUnitsPerDegree),
                  static_cast<long long>(mag % kUnitsPerDegree / 1000),
                  static_cast<long long>(mag % 1000), hemisphere);
    return text;
}

int32_t Distance(const Tmark* a, const Tmark* b) {
    return navcore::BearingDistance(a->Waypoint().Position(), b->Waypoint().Position()).Distance;
}

// Reads every whole record of the file at path, for a route that holds `already` waypoints.
// Raises base::EInOutError with the message for the user; a file that would make the route longer
// than kMaxWaypoints is refused before it is read.
std::vector<TWaypoint> ReadRouteFile(const std::string& path, int32_t already) {
    base::TRecordFile file(kWaypointRecordSize);
    file.Open(path, true);
    const int64_t count = file.RecordCount();
    if (count > kMaxWaypoints - already) {
        const std::string most = std::to_string(kMaxWaypoints);
        throw base::EInOutError(platform::ShownPath(path) + " holds " + std::to_string(count) +
                                " waypoints; " +
                                (already == 0 ? "a route holds at most " + most
                                              : "with the " + std::to_string(already) +
                                                    " of the route shown that is more than the " +
                                                    most + " a route holds"));
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * kWaypointRecordSize);
    file.ReadRange(0, count, bytes.data());
    file.Close();
    std::vector<TWaypoint> records = DecodeRouteFile(bytes.data(), bytes.size());
    if (const std::string problem = RoutePositionProblem(records); !problem.empty())
        throw base::EInOutError(platform::ShownPath(path) + " is not a route: " + problem);
    return records;
}

// Puts ShowRoute back on however the load ends.
struct ShowRouteAgain {
    bool& ShowRoute;
    ~ShowRouteAgain() { ShowRoute = true; }
};

}  // namespace

std::vector<TWaypoint> DecodeRouteFile(const uint8_t* data, size_t size) {
    const size_t count = size / kWaypointRecordSize;
    std::vector<TWaypoint> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(DecodeWaypoint(data + i * kWaypointRecordSize));
    return out;
}

std::string RoutePositionProblem(const std::vector<TWaypoint>& records) {
    const size_t count = records.size();
    for (size_t i = 0; i < count; ++i) {
        const TWaypoint& w = records[i];
        for (const bool isLat : {true, false}) {
            const int32_t value = isLat ? w.Lat : w.Lon;
            if (navcore::CoordWithinLimit(value, isLat)) continue;
            return "its waypoint " + std::to_string(i + 1) + " of " + std::to_string(count) +
                   " lies at " + (isLat ? "latitude " : "longitude ") + AnyCoordText(value, isLat) +
                   ", beyond " + (isLat ? "90" : "180") + "\xB0";
        }
    }
    return {};
}

std::vector<uint8_t> EncodeRouteFile(const TRouteControl& route) {
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(route.Count > 0 ? route.Count : 0) * kWaypointRecordSize);
    for (const Tmark* m = route.FirstMark; m != nullptr; m = m->Next) {
        const TWaypointRecord rec = EncodeWaypoint(m->Waypoint());
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    return bytes;
}

std::string RouteFileNameProblem(const std::string& fileName) {
    if (fileName.empty()) return "The route has no file name";
    static_assert(decltype(TRouteControl::FileName)::kMax == navcore::kMaxRouteFileName);
    if (!navcore::IsRouteFileName(fileName))
        return "\"" + navcore::ShownText(fileName) + "\" is not a route file name";
    return {};
}

std::string TRouteControl::SaveRouteFile(const std::string& fileName,
                                         const std::string& routeName) {
    if (RouteIsEmpty()) {
        // An empty route has no file: the old one goes.
        if (fileName.empty()) return {};
        if (const std::string problem = RouteFileNameProblem(fileName); !problem.empty())
            return "Route file not deleted: " + problem + ".";
        const std::string path = platform::ResolvePath(Dir + fileName);
        if (platform::FileExists(path) && !platform::DeleteFile(path))
            return "Route file not deleted: cannot delete " + platform::ShownPath(path) + ".";
        return {};
    }
    if (fileName.empty()) return {};
    if (const std::string problem = RouteFileNameProblem(fileName); !problem.empty())
        return "Route not saved: " + problem + ".";
    const std::string path = platform::ResolvePath(Dir + fileName);
    try {
        const std::vector<uint8_t> bytes = EncodeRouteFile(*this);
        base::ReplaceFileContents(path, bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        return std::string("Route not saved. ") + e.what() + ".";
    }
    RouteName = routeName;
    FileName = fileName;
    return {};
}

std::string TRouteControl::LoadRouteFile(const std::string& fileName, const std::string& routeName,
                                         bool replace) {
    if (fileName.empty()) return {};
    if (const std::string problem = RouteFileNameProblem(fileName); !problem.empty())
        return "Route not loaded: " + problem + ".";
    if (Following) return std::string("Route not loaded: ") + ERouteFollowed().what() + ".";
    const std::string path = platform::ResolvePath(Dir + fileName);
    if (!platform::FileExists(path))
        return "Route not loaded: the file " + platform::ShownPath(path) + " does not exist.";
    bool merge = !RouteIsEmpty() && !replace;
    std::vector<TWaypoint> records;
    try {
        records = ReadRouteFile(path, merge ? Count : 0);
    } catch (const std::exception& e) {
        return std::string("Route not loaded: ") + e.what() + ".";
    }

    // Nothing to merge: the route keeps its waypoints and its names (taking the empty file's name
    // would let the next save write this route over that file).
    if (merge && records.empty())
        return "Route not merged: " + platform::ShownPath(path) + " holds no waypoints.";

    // The file is read: from here on the route changes.
    if (replace) EmptyRoute();
    ShowRoute = false;
    const ShowRouteAgain again{ShowRoute};
    Tmark* const oldLast = LastMark;
    RouteName = routeName;
    FileName = fileName;
    for (const TWaypoint& w : records)
        AddWaypointRecord(w);
    // A merged route is held in no file yet: it is modified, so that it is offered for saving.
    Modified = merge;
    if (merge) {
        RouteName = kMergedRouteName;
        FileName = "";
        // Join the new part to the old route at their nearest ends.
        Tmark* const o1 = FirstMark;
        Tmark* const om = oldLast;
        Tmark* const n1 = oldLast->Next;
        Tmark* const nk = LastMark;
        const int32_t d1 = Distance(o1, nk);
        const int32_t d2 = Distance(o1, n1);
        const int32_t d3 = Distance(om, nk);
        const int32_t d4 = Distance(om, n1);
        if (d4 <= d1 && d4 <= d2 && d4 <= d3) {
            // O1 .. Om N1 .. Nk as appended
        } else if (d1 < d2 && d1 < d3) {
            SpliceFront(oldLast);  // N1 .. Nk O1 .. Om
        } else if (d2 < d3) {
            ReverseBetween(oldLast->Next, LastMark);
            SpliceFront(oldLast);  // Nk .. N1 O1 .. Om
        } else {
            ReverseBetween(oldLast->Next, LastMark);  // O1 .. Om Nk .. N1
        }
    }
    SetAllPlain();
    ShowRoute = true;
    InvalidateOverlay();
    return {};
}

void TRouteControl::SpliceFront(Tmark* oldLast) {
    Tmark* const oldFirst = FirstMark;
    Tmark* const fileLast = LastMark;
    FirstMark->Prev = LastMark;
    LastMark->Next = FirstMark;  // a ring for a moment
    FirstMark = oldLast->Next;
    LastMark = oldLast;
    LastMark->Next = nullptr;
    FirstMark->Prev = nullptr;
    // The ends changed, and with them their looks: remember all four for SetAllPlain. Only now,
    // with the links cut, does a marker that became the last (still a circle) or stopped being
    // it (still a square) count as not plain.
    Track(oldFirst);
    Track(fileLast);
    Track(oldLast);
    Track(FirstMark);
    sumsValid_ = false;
}

}  // namespace markers
