// Files of fixed-size records without a header, as the trace and route files are: record n lies at
// byte n * RecordSize. The number of records is the file size divided by the record size, so a
// record cut short at the end (a write that a power failure or a full disk interrupted) is not
// counted, and the next append overwrites it.
//
// Every failure raises base::EInOutError with a message that names the file and the reason.
// Writes are written whole before they return; Flush puts them on the device (fsync).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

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

}  // namespace base
