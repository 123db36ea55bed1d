#pragma once

#include <optional>
#include <string>

#include "host/export.h"

namespace host {

// The folder of the running program: /proc/self/exe cut at its last '/' (UTF-8 never has a
// '/' inside a multi-byte character). Empty when the link cannot be read.
QRV_HOST_API std::string ProgramFolder();

// Test hook: ProgramFolder answers `folder` instead (nothing: the real folder again).
QRV_HOST_API void SetProgramFolderOverride(std::optional<std::string> folder);

// Makes `folder` the working folder; false when it cannot be entered.
QRV_HOST_API bool ChangeWorkingFolder(const std::string& folder);

}  // namespace host
