#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "host/export.h"

namespace host {

// A file being written (O_CLOEXEC). Writes repeat short writes and EINTR; the first failure is
// remembered and every later write is dropped, so a writer checks once, at Close. The
// destructor closes without syncing and without reporting.
class QRV_HOST_API OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or truncates `path`.
  static OutputFile Create(const std::string& path);
  // Creates a new file named `path` plus a unique suffix, never an existing one; Path() tells
  // which.
  static OutputFile CreateUnique(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // errno of the first failure (the open included), 0 while all went well.
  int Error() const { return error_; }

  bool Write(const void* bytes, std::size_t count);
  // Closes the file, with sync first when asked. True when it was open and every write, the
  // sync and the close succeeded.
  bool Close(bool sync);

 private:
  OutputFile(int fd, int error, std::string path)
      : fd_(fd), error_(error), path_(std::move(path)) {}

  int fd_ = -1;
  int error_ = 0;
  std::string path_;
};

// Renames `from` over `to` in one step (same file system) and syncs the folder, so the new name
// survives a crash.
QRV_HOST_API bool ReplaceFile(const std::string& from, const std::string& to);

// Removes a file. True when a file was removed; a missing file gives false.
QRV_HOST_API bool RemoveFile(const std::string& path);

// Creates a folder with its missing parents; an existing folder counts as success.
QRV_HOST_API bool CreateFolders(const std::string& path);

// Removes from `folder` the files CreateUnique made that a process left behind when it ended
// before renaming or removing them (killed while writing): regular files named exactly
// "<name>.tmp-<pid>-<n>" whose process id no longer exists. A file of a running process, or of
// a process id this process may not signal, stays. Returns how many were removed.
QRV_HOST_API int RemoveStaleTemporaryFiles(const std::string& folder);

}  // namespace host
