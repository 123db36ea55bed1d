// host_path: any input as a game path resolved inside "/base". An accepted result must stay
// inside: it starts with "/base/", has no ".." component and no '\'.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "host/paths.h"

namespace {

bool HasDotDotComponent(std::string_view path) {
  while (!path.empty()) {
    const std::size_t end = path.find('/');
    if (path.substr(0, end) == "..") return true;
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);

  const std::string native = host::GamePathToNative(name);
  if (native.find('\\') != std::string::npos || native.find("//") != std::string::npos) {
    std::abort();
  }

  const std::optional<std::string> resolved = host::ResolveInside("/base", name);
  if (!resolved) return 0;
  const std::string_view path = *resolved;
  if (!path.starts_with("/base/") || path.size() == 6 || HasDotDotComponent(path) ||
      path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) {
    std::abort();
  }
  return 0;
}
