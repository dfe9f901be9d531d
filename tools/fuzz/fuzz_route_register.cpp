// Arbitrary bytes as the route register file: LoadRegister lists only plain file names with a
// name, reports every other key, and keeps the register's order; FileOf finds the first entry of a
// name; AddRoute hands out a name that no key holds and that reads back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "navcore/Coords.h"
#include "navcore/Globals.h"
#include "navcore/IniFile.h"
#include "navcore/RouteRegister.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const fs::path& Dir() {
    static const fs::path dir = [] {
        // In memory where there is such a file system: every register write is flushed to disk.
        struct stat st;
        const fs::path base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)
                                  ? fs::path("/dev/shm")
                                  : fs::temp_directory_path();
        fs::path d = base / ("kv-fuzz-routereg-" + std::to_string(::getpid()));
        fs::create_directories(d / "ROUTES");
        return d;
    }();
    return dir;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path file = Dir() / "KELROUTE.DIR";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "[Register List]\n" << bytes;
    platform::FlushPrivateProfileCache();
    navcore::ResetGlobals();
    navcore::RouteRegFileName = file.string();

    navcore::TRoutes routes;
    routes.Dir = (Dir() / "ROUTES").string() + "/";
    routes.Ext = "RTE";
    routes.LoadRegister();

    std::vector<std::string> keys;
    navcore::IniReadKeys(navcore::kRouteRegSection, navcore::RouteRegFileName, keys);
    // Every key is listed, reported, or holds no name; listed ones in file order.
    std::size_t listed = 0, empty = 0, reported = 0;
    for (const std::string& key : keys) {
        const std::string value =
            navcore::IniReadString(navcore::kRouteRegSection, key, "", navcore::RouteRegFileName);
        if (!navcore::IsRouteFileName(key)) {
            Check(reported < routes.Skipped().size() &&
                  routes.Skipped()[reported].rfind(navcore::ShownText(key) + ": ", 0) == 0);
            ++reported;
        } else if (value.empty()) {
            ++empty;
        } else if (listed < routes.Entries().size()) {
            const navcore::TRouteEntry& e = routes.Entries()[listed];
            Check(e.FileName == key);
            Check(e.Name == value.substr(0, 40));
            ++listed;
        }
    }
    Check(listed == static_cast<std::size_t>(routes.Count()));
    Check(listed + empty + reported == keys.size());
    Check(reported == routes.Skipped().size());

    std::vector<navcore::TRouteEntry> list;
    Check(routes.FillList(list) == routes.Count() && list.size() == listed);
    for (std::size_t i = 0; i < list.size(); ++i) {
        Check(navcore::IsRouteFileName(list[i].FileName.str()) && !list[i].Name.empty());
        const std::string fn = routes.FileOf(list[i].Name.str());
        std::size_t first = 0;
        while (!(list[first].Name == list[i].Name))
            ++first;
        Check(fn == list[first].FileName.str());
    }

    // A new route: a name that no key holds, at the head of the list, read back at the next load.
    const std::string fn = routes.AddRoute("Fuzzed route");
    Check(navcore::IsRouteFileName(fn));
    for (const std::string& key : keys)
        Check(Upper(key) != Upper(fn));
    Check(routes.Count() == static_cast<int16_t>(listed + 1));
    Check(routes.Entries().front().FileName == fn);
    Check(navcore::IniReadString(navcore::kRouteRegSection, fn, "", navcore::RouteRegFileName) ==
          "Fuzzed route");
    return 0;
}
