#include "platform/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/RecordFile.h"
#include "platform/Files.h"

namespace platform {

namespace {

constexpr std::size_t kMaxValue = 255;  // a 256-byte buffer with its terminating zero
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::string_view kNewLine = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text of a C string: what comes before the first NUL byte.
std::string_view UpToNul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string Folded(std::string_view s) {
    std::string f(s);
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return f;
}

struct Line {
    std::size_t begin = 0;
    std::size_t len = 0;  // without the line end
    std::size_t eol = 0;  // 0 (last line without one), 1 (LF or CR) or 2 (CR LF)
};

struct Key {
    std::string name;  // as in the file
    std::size_t line = 0;
    std::size_t prefix = 0;  // bytes of the line before the value: name, "=" and blanks
    std::size_t valueBegin = 0;
    std::size_t valueLen = 0;
};

struct Section {
    std::size_t header = 0;                              // line of the section
    std::size_t end = 0;                                 // one past its last line
    std::size_t lastKeyLine = kNone;                     // last key line, duplicates included
    std::vector<Key> keys;                               // first key of each name, in file order
    std::unordered_map<std::string, std::size_t> index;  // folded name -> keys
};

struct Doc {
    std::string data;
    std::vector<Line> lines;
    std::vector<Section> sections;  // first section of each name, in file order
    std::unordered_map<std::string, std::size_t> index;  // folded name -> sections

    const Section* Find(std::string_view name) const {
        const auto it = index.find(Folded(Trim(name)));
        return it == index.end() ? nullptr : &sections[it->second];
    }
    std::string_view Text(const Line& l) const { return {data.data() + l.begin, l.len}; }
};

std::shared_ptr<const Doc> Parse(std::string data) {
    auto doc = std::make_shared<Doc>();
    doc->data = std::move(data);
    const std::string& d = doc->data;
    // A UTF-8 byte-order mark that an editor put in front of the first line is not part of it;
    // it stays in the file's bytes.
    const std::size_t start =
        d.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
    for (std::size_t i = start; i < d.size();) {
        Line l;
        l.begin = i;
        while (i < d.size() && d[i] != '\r' && d[i] != '\n')
            ++i;
        l.len = i - l.begin;
        if (i < d.size()) {
            l.eol = (d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n') ? 2 : 1;
            i += l.eol;
        }
        doc->lines.push_back(l);
    }

    Section* current = nullptr;  // null before the first section and inside a repeated one
    for (std::size_t n = 0; n < doc->lines.size(); ++n) {
        const std::string_view raw = doc->Text(doc->lines[n]);
        const std::string_view text = Trim(raw);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            if (close == std::string_view::npos) continue;  // no section, no key
            if (current) current->end = n;
            current = nullptr;
            const std::string name = Folded(Trim(text.substr(1, close - 1)));
            if (doc->index.count(name)) continue;
            doc->index.emplace(name, doc->sections.size());
            doc->sections.emplace_back();
            current = &doc->sections.back();
            current->header = n;
            continue;
        }
        if (!current) continue;
        const std::size_t eq = raw.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = Trim(raw.substr(0, eq));
        if (name.empty()) continue;
        current->lastKeyLine = n;
        std::string folded = Folded(name);
        if (current->index.count(folded)) continue;
        const std::string_view value = Trim(raw.substr(eq + 1));
        Key k;
        k.name = std::string(name);
        k.line = n;
        k.prefix = static_cast<std::size_t>(value.data() - raw.data());
        k.valueBegin = doc->lines[n].begin + static_cast<std::size_t>(value.data() - raw.data());
        k.valueLen = value.size();
        current->index.emplace(std::move(folded), current->keys.size());
        current->keys.push_back(std::move(k));
    }
    if (current) current->end = doc->lines.size();
    return doc;
}

// --- The parsed copies.

struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

Stamp StampOf(const struct stat& st) {
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// A file's modification time has the resolution of the kernel's coarse clock, so a change in
// the same tick as the last one can leave the stamp as it was. A copy taken within that window
// ("racy") is checked again by its bytes at the next read: the file is read once more, and parsed
// again only when its bytes differ. The window closes after a tick or two, so a file that is
// read key by key soon stops being read again.
struct Cached {
    Stamp stamp;
    std::shared_ptr<const Doc> doc;
    bool racy = false;
};

timespec CoarseNow() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return t;
}

int64_t Nanos(const timespec& t) {
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// True when a change of the file after `now` could carry the modification time `mtime` again.
// Times far in the future (a clock set wrong) are not taken for racy: they would make every read
// read the file again.
bool IsRacy(const timespec& mtime, const timespec& now) {
    static const int64_t tick = [] {
        timespec r{};
        ::clock_getres(CLOCK_REALTIME_COARSE, &r);
        return std::max<int64_t>(Nanos(r), 1000000);
    }();
    const int64_t m = Nanos(mtime), n = Nanos(now);
    return m >= n - 2 * tick && m <= n + 2000000000;
}

std::mutex gMutex;
std::unordered_map<std::string, Cached> gCache;
std::optional<ProfileWriteStep> gFault;
std::size_t gParses = 0;

const std::shared_ptr<const Doc>& EmptyDoc() {
    static const std::shared_ptr<const Doc> empty = Parse({});
    return empty;
}

bool ReadAll(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// The parsed file at `path` (already resolved); the empty document when it cannot be read.
// `unreadable`, when given, tells whether the file is there but could not be read (so that a
// write does not replace what it could not see). Called with gMutex held.
std::shared_ptr<const Doc> Load(const std::string& path, bool* unreadable = nullptr) {
    if (unreadable) *unreadable = false;
    const timespec now = CoarseNow();
    struct stat st;
    const auto it = gCache.find(path);
    if (it != gCache.end() && !it->second.racy && ::stat(path.c_str(), &st) == 0 &&
        StampOf(st) == it->second.stamp) {
        return it->second.doc;
    }
    // A FIFO or a device in the file's place reads as no file, without blocking.
    const int fd = base::OpenRegularFile(path, O_RDONLY);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int err = errno;
        if (unreadable) *unreadable = fd >= 0 || err != ENOENT;
        if (fd >= 0) ::close(fd);
        gCache.erase(path);
        errno = err;
        return EmptyDoc();
    }
    const Stamp stamp = StampOf(st);
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    const bool ok = ReadAll(fd, data);
    const int err = errno;
    ::close(fd);
    if (!ok) {
        if (unreadable) *unreadable = true;
        gCache.erase(path);
        errno = err;
        return EmptyDoc();
    }
    std::shared_ptr<const Doc> doc;
    if (it != gCache.end() && it->second.doc->data == data) {
        doc = it->second.doc;
    } else {
        doc = Parse(std::move(data));
        ++gParses;
    }
    gCache[path] = Cached{stamp, doc, IsRacy(st.st_mtim, now)};
    return doc;
}

// --- Atomic replacement.

static_assert(static_cast<int>(ProfileWriteStep::Create) ==
                  static_cast<int>(base::TReplaceStep::Create) &&
              static_cast<int>(ProfileWriteStep::Rename) ==
                  static_cast<int>(base::TReplaceStep::Rename));

// Writes `data` to a temporary file beside `path`, flushes it and renames it over `path` (see
// base::ReplaceFileContents). False, with errno telling why, when it failed. Called with gMutex
// held.
bool ReplaceFile(const std::string& path, std::string_view data) {
    const int err = base::TryReplaceFileContents(
        path, reinterpret_cast<const uint8_t*>(data.data()), data.size(),
        [](base::TReplaceStep step) {
            // The steps of a profile write are those of the replacement, in the same order.
            return gFault && static_cast<int>(*gFault) == static_cast<int>(step) ? EIO : 0;
        });
    errno = err;
    return err == 0;
}

// The file that a write replaces: the target of a symbolic link, so that the link stays.
std::string WriteTarget(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string r(real);
            std::free(real);
            return r;
        }
    }
    return path;
}

bool HasLineEnd(std::string_view s) {
    return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos;
}

// The end of line n with its line end; a line end is added first when it has none.
std::size_t EndOfLine(const Doc& doc, std::size_t n, std::string& out) {
    const Line& l = doc.lines[n];
    const std::size_t end = l.begin + l.len + l.eol;
    if (l.eol == 0) {
        out.insert(end, kNewLine);
        return end + kNewLine.size();
    }
    return end;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, std::string_view file) {
    const std::string path = ResolvePath(file);
    std::shared_ptr<const Doc> doc;
    {
        std::lock_guard lock(gMutex);
        doc = Load(path);
    }
    std::string_view result = def;
    if (const Section* s = doc->Find(section)) {
        if (const auto it = s->index.find(Folded(Trim(key))); it != s->index.end()) {
            const Key& k = s->keys[it->second];
            result = std::string_view(doc->data).substr(k.valueBegin, k.valueLen);
            if (result.size() >= 2 && (result.front() == '"' || result.front() == '\'') &&
                result.back() == result.front()) {
                result = result.substr(1, result.size() - 2);
            }
        }
    }
    return std::string(UpToNul(result).substr(0, kMaxValue));
}

std::vector<std::string> GetPrivateProfileKeys(std::string_view section, std::string_view file) {
    const std::string path = ResolvePath(file);
    std::shared_ptr<const Doc> doc;
    {
        std::lock_guard lock(gMutex);
        doc = Load(path);
    }
    std::vector<std::string> names;
    if (const Section* s = doc->Find(section)) {
        names.reserve(s->keys.size());
        for (const Key& k : s->keys)
            names.push_back(k.name);
    }
    return names;
}

bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, std::string_view file) {
    section = Trim(section);
    if (key) key = Trim(*key);
    if (value) value = UpToNul(*value);
    if (HasLineEnd(section) || section.find(']') != std::string_view::npos ||
        (key && (key->empty() || HasLineEnd(*key) || key->find('=') != std::string_view::npos ||
                 key->front() == ';' || key->front() == '[')) ||
        (key && value && HasLineEnd(*value))) {
        errno = EINVAL;  // would not read back as one key
        return false;
    }

    const std::string path = WriteTarget(ResolvePath(file));
    std::lock_guard lock(gMutex);
    bool unreadable = false;
    const std::shared_ptr<const Doc> doc = Load(path, &unreadable);
    if (unreadable) return false;
    const Section* s = doc->Find(section);
    std::string out = doc->data;

    if (!key) {  // remove the section
        if (!s) return true;
        const std::size_t from = doc->lines[s->header].begin;
        const Line& last = doc->lines[s->end - 1];
        out.erase(from, last.begin + last.len + last.eol - from);
    } else {
        const Key* k = nullptr;
        if (s) {
            if (const auto it = s->index.find(Folded(*key)); it != s->index.end())
                k = &s->keys[it->second];
        }
        if (!value) {  // remove the key
            if (!k) return true;
            const Line& l = doc->lines[k->line];
            out.erase(l.begin, l.len + l.eol);
        } else if (k) {  // replace the value in place
            const Line& l = doc->lines[k->line];
            const std::size_t from = l.begin + k->prefix;
            if (std::string_view(doc->data).substr(from, l.begin + l.len - from) == *value)
                return true;
            out.replace(from, l.begin + l.len - from, *value);
        } else {
            std::string line =
                std::string(*key) + "=" + std::string(*value) + std::string(kNewLine);
            if (s) {  // a new key after the last key of its section
                const std::size_t after = s->lastKeyLine == kNone ? s->header : s->lastKeyLine;
                out.insert(EndOfLine(*doc, after, out), line);
            } else {  // a new section at the end
                if (!doc->lines.empty()) {
                    EndOfLine(*doc, doc->lines.size() - 1, out);
                    if (!Trim(doc->Text(doc->lines.back())).empty()) out += kNewLine;
                }
                out += "[" + std::string(section) + "]" + std::string(kNewLine) + line;
            }
        }
    }

    const timespec now = CoarseNow();
    if (!ReplaceFile(path, out)) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        gCache[path] = Cached{StampOf(st), Parse(std::move(out)), IsRacy(st.st_mtim, now)};
    else
        gCache.erase(path);
    return true;
}

void FlushPrivateProfileCache() {
    std::lock_guard lock(gMutex);
    gCache.clear();
}

void SetProfileWriteFault(std::optional<ProfileWriteStep> step) {
    std::lock_guard lock(gMutex);
    gFault = step;
}

std::size_t ProfileParseCount() {
    std::lock_guard lock(gMutex);
    return gParses;
}

}  // namespace platform

// --- Batch writes ----------------------------------------------------------------------------

namespace platform {

namespace {

bool ValidEntry(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineEnd(section) || section.find(']') != std::string_view::npos) return false;
    if (key.empty() || HasLineEnd(key) || key.find('=') != std::string_view::npos ||
        key.front() == ';' || key.front() == '[')
        return false;
    return !HasLineEnd(value);
}

// The text of `doc` with `key` of `section` set to `value`, placed as the single write places it.
std::string WithValue(const Doc& doc, std::string_view section, std::string_view key,
                      std::string_view value) {
    std::string out = doc.data;
    const Section* s = doc.Find(section);
    const Key* k = nullptr;
    if (s) {
        if (const auto it = s->index.find(Folded(key)); it != s->index.end())
            k = &s->keys[it->second];
    }
    if (k) {
        const Line& l = doc.lines[k->line];
        const std::size_t from = l.begin + k->prefix;
        out.replace(from, l.begin + l.len - from, value);
        return out;
    }
    std::string line = std::string(key) + "=" + std::string(value) + std::string(kNewLine);
    if (s) {
        const std::size_t after = s->lastKeyLine == kNone ? s->header : s->lastKeyLine;
        out.insert(EndOfLine(doc, after, out), line);
    } else {
        if (!doc.lines.empty()) {
            EndOfLine(doc, doc.lines.size() - 1, out);
            if (!Trim(doc.Text(doc.lines.back())).empty()) out += kNewLine;
        }
        out += "[" + std::string(section) + "]" + std::string(kNewLine) + line;
    }
    return out;
}

}  // namespace

bool WritePrivateProfileStrings(std::string_view file, const std::vector<ProfileEntry>& entries) {
    for (const ProfileEntry& e : entries) {
        if (!ValidEntry(Trim(e.Section), Trim(e.Key), e.Value)) {
            errno = EINVAL;  // would not read back as one key
            return false;
        }
    }

    const std::string path = WriteTarget(ResolvePath(file));
    std::lock_guard lock(gMutex);
    bool unreadable = false;
    const std::shared_ptr<const Doc> original = Load(path, &unreadable);
    if (unreadable) return false;
    std::shared_ptr<const Doc> doc = original;
    for (const ProfileEntry& e : entries) {
        std::string next = WithValue(*doc, Trim(e.Section), Trim(e.Key), e.Value);
        if (next != doc->data) doc = Parse(std::move(next));
    }
    if (doc->data == original->data) return true;

    const timespec now = CoarseNow();
    if (!ReplaceFile(path, doc->data)) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        gCache[path] = Cached{StampOf(st), doc, IsRacy(st.st_mtim, now)};
    else
        gCache.erase(path);
    return true;
}

}  // namespace platform
