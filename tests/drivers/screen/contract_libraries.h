#pragma once

// Where the contract tests find the built screen libraries, and which ones the build made.

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/pixel_model.h"

namespace screentest {

inline std::string LibraryPath(const std::string& name) {
  return std::string(QRV_DLL_DIR) + "/" + name + ".so";
}

// Every screen library the build makes: the windowed pair, and the full-screen pair once built.
inline std::vector<std::string> BuiltLibraries() {
  std::vector<std::string> names;
  const std::string list = QRV_SCREEN_LIBRARIES;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    names.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return names;
}

// OculoPA and OculoXA are RGB565, OculoPB and OculoXB RGB555.
inline pixel_model::Layout LibraryLayout(const std::string& name) {
  return name.back() == 'A' ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555;
}

}  // namespace screentest
