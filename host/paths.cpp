/*
 * Turns game paths into native ones and keeps names from outside within a folder. ResolveInside
 * normalizes with GamePathToNative first, so its checks see only '/' separators, and then rebuilds
 * the name part by part.
 */
#include "host/paths.h"

#include <sys/stat.h>

#include <cerrno>

namespace host {

std::string GamePathToNative(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> ResolveInside(std::string_view folder, std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string native = GamePathToNative(name);
  // Checked after conversion, so a leading '\' counts as absolute too.
  if (native.front() == '/') return std::nullopt;

  std::string relative;
  std::string_view rest = native;
  while (!rest.empty()) {
    const std::size_t end = rest.find('/');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Dropped parts leave no trace: "a/./b/" becomes "a/b".
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    if (!relative.empty()) relative.push_back('/');
    relative.append(part);
  }
  // A name of only "." components names the folder itself, not something inside it.
  if (relative.empty()) return std::nullopt;

  std::string joined(folder);
  while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
  // An empty folder yields the relative name alone; adding a slash would make it absolute.
  if (joined.empty()) return relative;
  // Only the root folder "/" still ends in a slash here.
  if (joined.back() != '/') joined.push_back('/');
  return joined + relative;
}

bool CreateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  // EEXIST may also mean a plain file, hence the stat.
  if (errno != EEXIST) return false;
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace host
