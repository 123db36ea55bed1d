#pragma once

#include <string>

#include "host/export.h"

namespace host {

// One plug-in library, opened by absolute path with its symbols kept local to it (several
// plug-ins export the same names). Closing really unloads it when nothing else holds it.
class QRV_HOST_API Library {
 public:
  Library() = default;
  ~Library();
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Opens the library at `path` (absolute), closing the one held before. False with Error()
  // set when the path is relative or the loader refuses the file.
  bool Open(const std::string& path);
  // The address of an exported name, or null.
  void* Symbol(const char* name) const;
  void Close();

  bool IsOpen() const { return handle_ != nullptr; }
  // The loader's text of the last failure.
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// True while the library at `path` is mapped into the process.
QRV_HOST_API bool IsLibraryLoaded(const std::string& path);

}  // namespace host
