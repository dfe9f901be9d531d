/*
 * Maps paths written with either separator and in any ASCII letter case to names present on a
 * case-sensitive file system, and finds the directories the programs work from. ShownPath,
 * FileExists and DeleteFile pass their argument through ResolvePath, which scans directories only
 * for components that have no exact match. No result is cached, so each call sees the disk as it
 * is at that moment.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

namespace platform {

namespace {

inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// lstat does not follow links, so a dangling symbolic link counts as existing and its name is
// kept.
bool Exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name matches `name` case-insensitively; the first in byte order when
// several do.
std::optional<std::string> FindInDir(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    // readdir returns entries in no fixed order, so the scan runs to the end to make the choice
    // repeatable.
    while (const dirent* e = ::readdir(d)) {
        const std::string_view entry(e->d_name);
        if (entry == "." || entry == "..") continue;
        if (SameTextAscii(entry, name) && (!best || entry < *best)) best = std::string(entry);
    }
    ::closedir(d);
    return best;
}

}  // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string ResolvePath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.empty() || Exists(p)) return p;

    std::string out;
    std::size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        i = 1;
    }
    bool resolving = true;
    while (i <= p.size()) {
        std::size_t slash = p.find('/', i);
        const bool last = slash == std::string::npos;
        if (last) slash = p.size();
        const std::string_view comp(p.data() + i, slash - i);
        // Empty components come from doubled or trailing slashes and are copied as they are.
        if (!resolving || comp.empty() || comp == "." || comp == "..") {
            out += comp;
        } else if (Exists(out + std::string(comp))) {
            out += comp;
        } else if (auto found = FindInDir(out, comp)) {
            // With "charts/North.bmp" on disk, "CHARTS\NORTH.BMP" first gives "charts", which is
            // then the directory searched for "NORTH.BMP".
            out += *found;
        } else {
            out += comp;
            resolving = false;  // nothing below a missing directory can exist
        }
        if (last) break;
        out += '/';
        i = slash + 1;
    }
    return out;
}

std::string ExecutableDir() {
    std::string dir;
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    // readlink cuts a long target silently, so a completely filled buffer is treated as a failure.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof buf) {
        dir.assign(buf, static_cast<std::size_t>(n));
        const std::size_t slash = dir.rfind('/');
        dir.resize(slash == std::string::npos ? 0 : slash + 1);
    }
    return dir.empty() ? "./" : dir;
}

std::string ProgramDir() {
    const char* home = std::getenv("KELVANE_HOME");
    std::string dir = home && *home ? std::string(home) : ExecutableDir();
    // A relative directory is taken from the working directory at the time of the call (the
    // programs read it once, at start) and kept whole, so that every later path names the same
    // files.
    if (dir.front() != '/') {
        // On failure the directory stays relative. The "./" fallback of ExecutableDir also passes
        // through here.
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec) dir = (cwd / dir).string();
    }
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string ShownPath(std::string_view path) {
    return std::filesystem::path(ResolvePath(path)).lexically_normal().string();
}

bool FileExists(std::string_view path) {
    const std::string p = ResolvePath(path);
    struct stat st;
    // stat follows links: a link to a regular file counts, a dangling one does not.
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(std::string_view path) {
    const std::string p = ResolvePath(path);
    // unlink removes a symbolic link itself, not its target.
    return !p.empty() && ::unlink(p.c_str()) == 0;
}

}  // namespace platform
