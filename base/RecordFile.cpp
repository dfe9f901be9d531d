/*
 * Keeps files as plain runs of fixed-size records and replaces whole files in one step. A
 * TRecordFile holds one descriptor: Open or Create must succeed before records are read, written,
 * flushed or cut, and the record count comes from the size fstat gives at that moment, so none is
 * cached. Its failures go through Fail, which stores the error number and throws. The replacement
 * functions stand apart from the class: TryReplaceFileContents does the work and returns an errno,
 * ReplaceFileContents turns that into an exception, and RemoveReplaceLeftovers clears temporary
 * files that a killed process left behind.
 */
#include "base/RecordFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/Exceptions.h"

namespace base {

namespace {

// The directory part of path ("." when it has none).
std::string DirectoryOf(const std::string& path) {
    // "data/a.trc" gives "data", "/a.trc" gives "/" and a bare "a.trc" gives ".", so the result
    // can be opened as a directory.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The errno for something at a path that is not a regular file.
int NotARegularFile(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : ENOENT;
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = NotARegularFile(st.st_mode);
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = NotARegularFile(st.st_mode);
    else if (const int fl = ::fcntl(fd, F_GETFL);
             fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)
        err = errno;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// A size of 0 becomes 1, since RecordCount divides by it.
TRecordFile::TRecordFile(size_t recordSize) : recordSize_(recordSize == 0 ? 1 : recordSize) {}

TRecordFile::~TRecordFile() {
    if (fd_ >= 0) ::close(fd_);
}

void TRecordFile::Fail(const char* what, int err) const {
    errorCode_ = err;
    throw EInOutError(std::string(what) + " " + path_ + " (" + std::strerror(err) + ")");
}

void TRecordFile::RequireOpen() const {
    if (fd_ < 0) Fail("File not open", EBADF);
}

void TRecordFile::Open(const std::string& path, bool readOnly) {
    if (fd_ >= 0) Close();
    // Set before the attempt so that Fail names this file; fd_ stays -1 when opening fails.
    path_ = path;
    readOnly_ = readOnly;
    // Only regular files hold records; a pipe or a device is refused without blocking.
    const int fd = OpenRegularFile(path, readOnly ? O_RDONLY : O_RDWR);
    if (fd < 0) Fail("Cannot open file", errno);
    fd_ = fd;
}

void TRecordFile::Create(const std::string& path) {
    if (fd_ >= 0) Close();
    path_ = path;
    readOnly_ = false;
    const int fd = OpenRegularFile(path, O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0) Fail("Cannot create file", errno);
    fd_ = fd;
    // The new name must reach the device too, or a power failure can lose the whole file.
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void TRecordFile::Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Forgotten before the close: if Fail throws, the object counts as closed and the destructor
    // cannot close a number that may by then belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) Fail("Cannot close file", errno);
}

int64_t TRecordFile::RecordCount() const {
    RequireOpen();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail("Cannot read file", errno);
    // Whole division drops a torn tail: 100 bytes of 24-byte records count as 4, and Append then
    // writes at byte 96.
    return static_cast<int64_t>(st.st_size) / static_cast<int64_t>(recordSize_);
}

void TRecordFile::Read(int64_t n, uint8_t* out) const {
    RequireOpen();
    if (n < 0 || n >= RecordCount()) Fail("Read beyond end of file", EINVAL);
    size_t done = 0;
    const off_t at = static_cast<off_t>(n) * static_cast<off_t>(recordSize_);
    while (done < recordSize_) {
        // pread may return less than asked, so the loop goes on at done until the record is
        // complete.
        const ssize_t r = ::pread(fd_, out + done, recordSize_ - done, at + done);
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read file", errno);
        }
        // End of file here means that the file shrank after the count was checked; without this
        // test the loop would not end.
        if (r == 0) Fail("Read beyond end of file", EINVAL);
        done += static_cast<size_t>(r);
    }
}

void TRecordFile::ReadRange(int64_t first, int64_t count, uint8_t* out) const {
    RequireOpen();
    // Comparing with the difference keeps first + count from overflowing. Of 10 records, first 8
    // with count 3 is refused as 8 > 7, while first 10 with count 0 passes and reads nothing.
    if (first < 0 || count < 0 || first > RecordCount() - count)
        Fail("Read beyond end of file", EINVAL);
    const size_t total = static_cast<size_t>(count) * recordSize_;
    const off_t at = static_cast<off_t>(first) * static_cast<off_t>(recordSize_);
    size_t done = 0;
    while (done < total) {
        const ssize_t r = ::pread(fd_, out + done, total - done, at + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read file", errno);
        }
        if (r == 0) Fail("Read beyond end of file", EINVAL);
        done += static_cast<size_t>(r);
    }
}

void TRecordFile::Write(int64_t n, const uint8_t* rec) {
    RequireOpen();
    if (readOnly_) Fail("Cannot write to file", EBADF);
    // n equal to the count is allowed and extends the file by one record; a higher n would leave a
    // gap.
    if (n < 0 || n > RecordCount()) Fail("Write beyond end of file", EINVAL);
    size_t done = 0;
    const off_t at = static_cast<off_t>(n) * static_cast<off_t>(recordSize_);
    while (done < recordSize_) {
        const ssize_t w = ::pwrite(fd_, rec + done, recordSize_ - done, at + done);
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write to file", errno);
        }
        if (w == 0) Fail("Cannot write to file", ENOSPC);
        done += static_cast<size_t>(w);
    }
}

void TRecordFile::Append(const uint8_t* rec) {
    Write(RecordCount(), rec);
}

void TRecordFile::Flush() {
    RequireOpen();
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail("Cannot write to file", errno);
}

void TRecordFile::Truncate(int64_t n) {
    RequireOpen();
    if (readOnly_) Fail("Cannot write to file", EBADF);
    if (n < 0 || n > RecordCount()) Fail("Truncate beyond end of file", EINVAL);
    if (::ftruncate(fd_, static_cast<off_t>(n) * static_cast<off_t>(recordSize_)) != 0)
        Fail("Cannot write to file", errno);
}

// --- Atomic replacement ------------------------------------------------------------------------

namespace {

std::optional<TReplaceStep> gFaultStep;
int gFaultErr = 0;

[[noreturn]] void ReplaceFailed(const std::string& path, int err) {
    throw EInOutError("Cannot write file " + path + " (" + std::strerror(err) + ")");
}

}  // namespace

void SetReplaceFault(std::optional<TReplaceStep> step, int err) {
    gFaultStep = step;
    // An error of 0 would mean that the step runs, so EIO is used instead.
    gFaultErr = err != 0 ? err : EIO;
}

int TryReplaceFileContents(const std::string& path, const uint8_t* data, size_t size,
                           const std::function<int(TReplaceStep)>& fault) {
    // True, with errno set, when the fault names this step.
    const auto faulted = [&](TReplaceStep step) {
        // Setting errno lets an injected failure take the same path as one from the system.
        const int err = fault ? fault(step) : 0;
        if (err != 0) errno = err;
        return err != 0;
    };
    const std::string dir = DirectoryOf(path);
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary file must share the target's directory, as rename cannot cross file systems.
    // For "data/a.trc" the template is "data/.a.trc.XXXXXX", whose last six characters mkstemp
    // overwrites in place.
    std::string tmp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                      "." + name.substr(0, kReplaceNameKept) + ".XXXXXX";

    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        mode = st.st_mode & 07777;
    }

    const int fd = faulted(TReplaceStep::Create) ? -1 : ::mkstemp(tmp.data());
    if (fd < 0) return errno;
    // The first failure's errno is the one returned.
    int err = 0;
    // mkstemp creates the file with mode 0600, so the bits of the old file, or 0644 for a new one,
    // are set here. From here on an error skips the later steps but still reaches close and
    // unlink.
    if (::fchmod(fd, mode) != 0) err = errno;
    for (size_t done = 0; err == 0 && done < size;) {
        if (faulted(TReplaceStep::Write)) {
            err = errno;
            break;
        }
        const ssize_t w = ::write(fd, data + done, size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            err = w < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(w);
    }
    // The bytes must be on the device before the rename, or a power failure could leave the new
    // name on incomplete contents.
    if (err == 0 && (faulted(TReplaceStep::Sync) || ::fsync(fd) != 0)) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    // Asked after the real close, so that an injected failure does not leave the descriptor open.
    if (err == 0 && faulted(TReplaceStep::Close)) err = errno;
    if (err == 0 && (faulted(TReplaceStep::Rename) || ::rename(tmp.c_str(), path.c_str()) != 0))
        err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return err;
    }
    // The rename reaches the device with its directory.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new contents are already in place under path, so a directory that cannot be opened or
    // flushed does not turn the result into a failure.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

// A temporary file of a replacement still under way matches as well, so call this only when none
// is running in dir.
int RemoveReplaceLeftovers(const std::string& dir,
                           const std::function<bool(std::string_view name)>& ours) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return 0;
    constexpr size_t kTail = 7;  // "." and the six characters of mkstemp
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view entry(e->d_name);
        if (entry.size() < 1 + 1 + kTail || entry[0] != '.') continue;
        // ".a.trc.Ab12Cd" splits into the tail ".Ab12Cd" and the name "a.trc"; the shortest entry
        // that gets this far has 9 characters.
        const std::string_view tail = entry.substr(entry.size() - kTail);
        if (tail[0] != '.' || !std::all_of(tail.begin() + 1, tail.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            }))
            continue;
        const std::string_view name = entry.substr(1, entry.size() - 1 - kTail);
        if (name.size() > kReplaceNameKept || !ours(name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(::dirfd(d), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

void ReplaceFileContents(const std::string& path, const uint8_t* data, size_t size) {
    const int err = TryReplaceFileContents(
        path, data, size, [](TReplaceStep step) { return gFaultStep == step ? gFaultErr : 0; });
    if (err != 0) ReplaceFailed(path, err);
}

}  // namespace base
