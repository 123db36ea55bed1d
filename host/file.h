#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/export.h"

namespace host {

// Positioned reads of a file's bytes: File reads them from the disk, MemoryFile from memory.
class QRV_HOST_API FileReader {
 public:
  enum class Status { kComplete, kEndOfFile, kError };
  struct ReadResult {
    std::size_t bytes = 0;
    Status status = Status::kComplete;
    int error = 0;  // errno when status is kError
  };

  virtual ~FileReader() = default;

  // Reads count bytes at offset. kEndOfFile: the file ended before count bytes; `bytes` holds
  // how many came.
  virtual ReadResult ReadAt(std::uint64_t offset, void* destination, std::size_t count) const = 0;

 protected:
  FileReader() = default;
  FileReader(const FileReader&) = default;
  FileReader& operator=(const FileReader&) = default;
};

// A read-only file descriptor (O_CLOEXEC), closed by the destructor.
class QRV_HOST_API File : public FileReader {
 public:
  File() = default;
  File(int fd, int error) : fd_(fd), error_(error) {}
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens a path exactly as spelt.
  static File Open(const std::string& path);

  bool IsValid() const { return fd_ >= 0; }
  // errno of the failed open, 0 when valid.
  int Error() const { return error_; }

  // Repeats short reads and EINTR.
  ReadResult ReadAt(std::uint64_t offset, void* destination, std::size_t count) const override;
  // Size in bytes, or -1 on error.
  std::int64_t Size() const;

 private:
  int fd_ = -1;
  int error_ = 0;
};

// A file whose bytes are held in memory by the caller, who keeps them alive while it is read.
class QRV_HOST_API MemoryFile : public FileReader {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  ReadResult ReadAt(std::uint64_t offset, void* destination, std::size_t count) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Opens read-only game data (archives, movies, music): the exact path first, else each missing
// component is matched by ASCII case folding in its folder (first match in byte order).
// Not found: an invalid File with error ENOENT.
QRV_HOST_API File OpenDataFile(const std::string& path);

}  // namespace host
