/*
 * Finds the folder of the running program from its /proc link, unless an override is set, and can
 * change the working folder. The override is read and written under a mutex.
 */
#include "host/program_path.h"

#include <unistd.h>

#include <mutex>
#include <system_error>
#include <vector>

namespace host {
namespace {

std::mutex gOverrideMutex;
std::optional<std::string> gOverride;  // guarded by gOverrideMutex

std::string ReadSelfLink() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    // readlink cuts a long target without an error and adds no terminator. A result that fills the
    // buffer may be cut, so it is read again with twice the room.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string ProgramFolder() {
  {
    const std::lock_guard lock(gOverrideMutex);
    if (gOverride) return *gOverride;
  }
  const std::string path = ReadSelfLink();
  // "/opt/game/run" gives "/opt/game". An empty result from the link has no slash and gives an
  // empty folder.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The program in the root folder keeps "/" rather than an empty name.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void SetProgramFolderOverride(std::optional<std::string> folder) {
  const std::lock_guard lock(gOverrideMutex);
  gOverride = std::move(folder);
}

bool ChangeWorkingFolder(const std::string& folder) { return chdir(folder.c_str()) == 0; }

}  // namespace host
