#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/export.h"

namespace host {

// Turns a game path ('\' separators) into a native one: every '\' becomes '/', and runs of
// separators collapse to one.
QRV_HOST_API std::string GamePathToNative(std::string_view path);

// Joins `name` (a game path that came from a file or the command line) to `folder`, or returns
// nothing when the name could leave the folder: empty, absolute, holding a ".." component or a
// NUL byte. "." components are dropped. Purely lexical.
QRV_HOST_API std::optional<std::string> ResolveInside(std::string_view folder,
                                                      std::string_view name);

// Creates one folder level; an existing folder counts as success.
QRV_HOST_API bool CreateFolder(const std::string& path);

}  // namespace host
