/*
 * Tells which mount holds a path and which mounts are CD-ROMs, from a mount table in text form and
 * a folder of label links. Parsing and matching work on data passed in; the readers below them
 * fetch the system's files, and MountOf and CdRomMounts join the two halves. Device paths from
 * both sources go through RealPath, since a label finds its mount by comparing device strings. The
 * two source paths are shared state behind one mutex, copied out before the file or folder is
 * opened.
 */
#include "host/mount_table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr char kDefaultMountTable[] = "/proc/self/mounts";
constexpr char kDefaultLabelFolder[] = "/dev/disk/by-label";

std::mutex gPathsMutex;
std::optional<std::string> gMountTablePath;   // guarded by gPathsMutex
std::optional<std::string> gLabelFolderPath;  // guarded by gPathsMutex

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The fields are views into `line`, so they last only as long as the caller's text. A run of
// blanks separates once and gives no empty field.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // Reads to the end of the stream instead of asking for the size, because files under /proc
  // report a size of 0.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MountTablePath() {
  const std::lock_guard lock(gPathsMutex);
  return gMountTablePath.value_or(kDefaultMountTable);
}

std::string LabelFolderPath() {
  const std::lock_guard lock(gPathsMutex);
  return gLabelFolderPath.value_or(kDefaultLabelFolder);
}

}  // namespace

std::string DecodeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && field.size() - i > 3 && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank; "\777" gives 511, which the mask cuts to
      // 255.
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out.push_back(static_cast<char>(value & 0xFF));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::string DecodeLabelName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The size test comes first, so no index passes the end of a name that stops short, such as
    // "a\x2".
    if (name[i] == '\\' && name.size() - i > 3 && name[i + 1] == 'x' &&
        HexValue(name[i + 2]) >= 0 && HexValue(name[i + 3]) >= 0) {
      out.push_back(static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3])));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

std::vector<MountEntry> ParseMountTable(std::string_view text) {
  std::vector<MountEntry> mounts;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline uses up the rest of the text, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 3) continue;
    // Decoding must follow the splitting: a blank written as "\040" in a mount point would
    // otherwise cut the field in two.
    mounts.push_back(
        {DecodeMountField(fields[0]), DecodeMountField(fields[1]), DecodeMountField(fields[2])});
  }
  return mounts;
}

std::optional<MountEntry> FindMountOf(std::string_view path,
                                      const std::vector<MountEntry>& mounts) {
  const MountEntry* best = nullptr;
  std::size_t bestLength = 0;
  for (const MountEntry& mount : mounts) {
    std::string_view point = mount.mountPoint;
    // "/a/" holds the same as "/a"; the root keeps its one slash.
    while (point.size() > 1 && point.back() == '/') point.remove_suffix(1);
    if (!point.starts_with('/')) continue;
    // The character after the prefix must be a slash: "/mnt" holds "/mnt" and "/mnt/cd" but not
    // "/mnt2". The root is its own case because its slash is already part of the prefix.
    const bool holds = point == "/" ? path.starts_with('/')
                                    : path.starts_with(point) && (path.size() == point.size() ||
                                                                  path[point.size()] == '/');
    if (holds && (best == nullptr || point.size() >= bestLength)) {
      best = &mount;
      bestLength = point.size();
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

bool IsCdRomType(std::string_view type) { return type == "iso9660" || type == "udf"; }

std::vector<CdRomMount> FindCdRomMounts(const std::vector<MountEntry>& mounts,
                                        const std::vector<DiskLabel>& labels) {
  std::vector<CdRomMount> found;
  for (const MountEntry& mount : mounts) {
    if (!IsCdRomType(mount.type)) continue;
    CdRomMount cd{mount.mountPoint, {}};
    for (const DiskLabel& label : labels) {
      // Two empty devices would compare equal, so a label without a device is passed over.
      if (!label.device.empty() && label.device == mount.device) {
        cd.label = label.label;
        break;
      }
    }
    found.push_back(std::move(cd));
  }
  return found;
}

std::string RealPath(const std::string& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::path(path), error);
  // When resolving fails, only the text is normalised: "/a/../b" becomes "/b" with no link
  // followed.
  if (error) resolved = fs::path(path).lexically_normal();
  std::string text = resolved.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void SetMountTablePath(std::optional<std::string> path) {
  const std::lock_guard lock(gPathsMutex);
  gMountTablePath = std::move(path);
}

void SetDiskLabelFolder(std::optional<std::string> folder) {
  const std::lock_guard lock(gPathsMutex);
  gLabelFolderPath = std::move(folder);
}

std::vector<MountEntry> ReadMountTable() {
  std::vector<MountEntry> mounts = ParseMountTable(ReadWholeFile(MountTablePath()));
  // Devices are compared with the labels' link targets, which are resolved the same way.
  for (MountEntry& mount : mounts) {
    // A device such as "tmpfs" is a name, not a path; resolving it could turn it into a path under
    // the working directory.
    if (mount.device.starts_with('/')) mount.device = RealPath(mount.device);
  }
  return mounts;
}

std::vector<DiskLabel> ReadDiskLabels() {
  std::vector<DiskLabel> labels;
  std::error_code error;
  fs::directory_iterator it(LabelFolderPath(), error);
  if (error) return labels;
  // A failing increment ends the walk, and the labels gathered before it are still returned.
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const fs::path& entry = it->path();
    labels.push_back({DecodeLabelName(entry.filename().string()), RealPath(entry.string())});
  }
  // Directory order is arbitrary; a fixed order makes the first match the same every time.
  std::sort(labels.begin(), labels.end(),
            [](const DiskLabel& a, const DiskLabel& b) { return a.label < b.label; });
  return labels;
}

std::optional<MountEntry> MountOf(const std::string& path) {
  return FindMountOf(RealPath(path), ReadMountTable());
}

std::vector<CdRomMount> CdRomMounts() {
  return FindCdRomMounts(ReadMountTable(), ReadDiskLabels());
}

}  // namespace host
