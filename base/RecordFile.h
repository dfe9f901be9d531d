// Files of fixed-size records without a header, as the trace and route files are: record n lies at
// byte n * RecordSize. The number of records is the file size divided by the record size, so a
// record cut short at the end (a write that a power failure or a full disk interrupted) is not
// counted, and the next append overwrites it.
//
// Every failure raises base::EInOutError with a message that names the file and the reason.
// Writes are written whole before they return; Flush puts them on the device (fsync).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Opens path as open(2) does with `flags` (O_CLOEXEC and O_NOCTTY added), but only a regular
// file: opening a FIFO or a device can block for ever or act on the device, so anything that is
// there and is not a regular file is refused before it is opened, as a missing file (ENOENT); a
// directory gives EISDIR. The file is opened non-blocking and its kind checked again on the
// descriptor, so a FIFO put in its place meanwhile cannot block either. The descriptor returned
// blocks as usual. -1 with errno set on failure.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0644);

class TRecordFile {
  public:
    // recordSize: bytes per record, at least 1.
    explicit TRecordFile(size_t recordSize);
    ~TRecordFile();
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;

    // Opens an existing file for reading and writing, or for reading only. Any open file is
    // closed first.
    void Open(const std::string& path, bool readOnly = false);
    // Creates the file empty (an existing one is emptied) for reading and writing, and puts its
    // directory entry on the device, so that a new file survives a power failure.
    void Create(const std::string& path);
    // Closes the file; nothing when none is open. Raises when the close reports an error (the
    // descriptor is released all the same).
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    bool ReadOnly() const { return readOnly_; }
    const std::string& Path() const { return path_; }
    size_t RecordSize() const { return recordSize_; }
    // The system error number (errno) of the last failure, 0 when none has happened yet.
    int ErrorCode() const { return errorCode_; }

    // Whole records in the file.
    int64_t RecordCount() const;
    // Reads record n (0-based) into out (RecordSize bytes). Raises when n is not below
    // RecordCount().
    void Read(int64_t n, uint8_t* out) const;
    // Reads `count` records from record `first` on into out (count * RecordSize bytes) with as few
    // reads as the system allows. Raises when they do not all lie in the file.
    void ReadRange(int64_t first, int64_t count, uint8_t* out) const;
    // Writes rec (RecordSize bytes) as record n, 0 <= n <= RecordCount(); n = RecordCount()
    // appends. The record is written whole or the call raises.
    void Write(int64_t n, const uint8_t* rec);
    // Write(RecordCount(), rec).
    void Append(const uint8_t* rec);
    // Puts everything written on the device.
    void Flush();
    // Cuts the file to its first n records (n <= RecordCount()); a torn tail goes with it.
    void Truncate(int64_t n);

  private:
    [[noreturn]] void Fail(const char* what, int err) const;
    void RequireOpen() const;
    size_t recordSize_;
    int fd_ = -1;
    mutable int errorCode_ = 0;
    bool readOnly_ = false;
    std::string path_;
};

// Replaces the file at path by `size` bytes of data as one step: the bytes go to a temporary file
// in the same directory, which is flushed to the device and renamed over path (keeping the
// permission bits of the file it replaces); then the directory is flushed. A crash or a failure
// at any point leaves the old file as it was, and the temporary file is removed. Raises
// EInOutError naming the file and the reason.
void ReplaceFileContents(const std::string& path, const uint8_t* data, size_t size);

// The steps of ReplaceFileContents, for tests that make one of them fail.
enum class TReplaceStep { Create, Write, Sync, Close, Rename };

// The temporary file of a replacement of DIR/NAME is DIR/.NAME.XXXXXX, with NAME cut to its first
// kReplaceNameKept characters and XXXXXX six letters or digits.
constexpr size_t kReplaceNameKept = 100;

// Removes from dir what replacements cut short (the process killed during one) leave there: the
// regular files named "." + NAME + "." + six ASCII letters or digits, for a NAME of which `ours`
// says true (a name of more than kReplaceNameKept characters is asked about cut to them). Anything
// else, a directory or a link of such a name too, stays. Returns the number removed.
int RemoveReplaceLeftovers(const std::string& dir,
                           const std::function<bool(std::string_view name)>& ours);

// ReplaceFileContents without raising: 0 when the file was replaced, else the errno of the step
// that failed (the old file as it was, no temporary file left). `fault`, when set, is asked before
// each step and makes it fail with the errno it returns (0: the step runs).
int TryReplaceFileContents(const std::string& path, const uint8_t* data, size_t size,
                           const std::function<int(TReplaceStep)>& fault = {});
// Makes `step` of every later ReplaceFileContents fail with the system error `err` (ENOSPC: a
// full disk, EROFS: a read-only file system); nullopt: no failure.
void SetReplaceFault(std::optional<TReplaceStep> step, int err = 0);

}  // namespace base
