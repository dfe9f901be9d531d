#include "platform/Help.h"

#include "platform/Files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace platform {

namespace {
bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

namespace {
// The .html file for the help file name `path` (extension already replaced), found exactly or
// case-insensitively in its directory; empty when there is none.
std::string FindHtml(const std::string& path) {
    if (IsFile(path)) return path;
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                found = (slash == std::string::npos ? std::string() : dir + "/") + e->d_name;
                if (IsFile(found)) break;
                found.clear();
            }
        }
        closedir(d);
    }
    return found;
}
}  // namespace

std::string HelpHtmlPath(const std::string& helpFile) {
    if (helpFile.empty()) return {};
    std::string path = helpFile;
    for (char& c : path)
        if (c == '\\') c = '/';
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    path += ".html";
    std::string found = FindHtml(path);
    // The help is installed beside the programs, which may run on a data directory elsewhere.
    if (found.empty())
        found = FindHtml(ExecutableDir() +
                         (slash == std::string::npos ? path : path.substr(slash + 1)));
    return found;
}

std::string HelpAnchor(int32_t context) {
    return "ctx" + std::to_string(context);
}

bool HelpHasTopic(const std::string& htmlText, int32_t context) {
    const std::string anchor = HelpAnchor(context);
    return htmlText.find("name=\"" + anchor + "\"") != std::string::npos ||
           htmlText.find("id=\"" + anchor + "\"") != std::string::npos;
}

}  // namespace platform
