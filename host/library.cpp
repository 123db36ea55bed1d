/*
 * Owns a dlopen handle so that it is closed once: a move empties the source, and Open, move
 * assignment and the destructor release what was held before.
 */
#include "host/library.h"

#include <dlfcn.h>

#include <utility>

namespace host {

Library::~Library() { Close(); }

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

Library& Library::operator=(Library&& other) noexcept {
  // Without this check a self-move would unload the library.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool Library::Open(const std::string& path) {
  Close();
  error_.clear();
  // A name without a slash would make dlopen search the system's library folders.
  if (path.empty() || path.front() != '/') {
    error_ = path + ": not an absolute path";
    return false;
  }
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* text = dlerror();
    error_ = text != nullptr ? text : path + ": cannot be loaded";
    return false;
  }
  return true;
}

void* Library::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}

void Library::Close() {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

bool IsLibraryLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  // RTLD_NOLOAD still counts a reference.
  dlclose(handle);
  return true;
}

}  // namespace host
