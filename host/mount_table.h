#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/export.h"

namespace host {

// One line of the mount table, escapes decoded.
struct MountEntry {
  std::string device;
  std::string mountPoint;
  std::string type;

  bool operator==(const MountEntry&) const = default;
};

// A volume label of the label folder and the device its link resolves to.
struct DiskLabel {
  std::string label;
  std::string device;

  bool operator==(const DiskLabel&) const = default;
};

// A CD-ROM mount (type iso9660 or udf) with its volume label, empty when it has none.
struct CdRomMount {
  std::string mountPoint;
  std::string label;

  bool operator==(const CdRomMount&) const = default;
};

// Decodes the octal escapes of mount-table fields ("\040" is a blank); a backslash not
// followed by three octal digits stays as it is.
QRV_HOST_API std::string DecodeMountField(std::string_view field);

// Decodes the "\x20"-style escapes of label names; other backslashes stay.
QRV_HOST_API std::string DecodeLabelName(std::string_view name);

// Lines of at least three blank-separated fields (device, mount point, type); others are
// skipped.
QRV_HOST_API std::vector<MountEntry> ParseMountTable(std::string_view text);

// The mount that holds `path`: the longest mount point that is `path` itself or one of its
// parent folders; of equal ones the later line, which hides the earlier. `path` must be
// absolute and normal (see RealPath).
QRV_HOST_API std::optional<MountEntry> FindMountOf(std::string_view path,
                                                   const std::vector<MountEntry>& mounts);

// The CD-ROM mounts in table order, each labelled by the first label whose device is the
// mount's device.
QRV_HOST_API std::vector<CdRomMount> FindCdRomMounts(const std::vector<MountEntry>& mounts,
                                                     const std::vector<DiskLabel>& labels);

QRV_HOST_API bool IsCdRomType(std::string_view type);

// The path with every link resolved as far as it exists, the rest made normal lexically.
QRV_HOST_API std::string RealPath(const std::string& path);

// The system's tables. Test hooks: another mount table file (default /proc/self/mounts) and
// another label folder (default /dev/disk/by-label); nothing restores the default.
QRV_HOST_API void SetMountTablePath(std::optional<std::string> path);
QRV_HOST_API void SetDiskLabelFolder(std::optional<std::string> folder);

// The mount table with every device path resolved (RealPath); empty when it cannot be read.
QRV_HOST_API std::vector<MountEntry> ReadMountTable();
// The label folder's entries with their resolved devices; empty when there is none.
QRV_HOST_API std::vector<DiskLabel> ReadDiskLabels();

// ReadMountTable + FindMountOf(RealPath(path)).
QRV_HOST_API std::optional<MountEntry> MountOf(const std::string& path);
// ReadMountTable + ReadDiskLabels + FindCdRomMounts.
QRV_HOST_API std::vector<CdRomMount> CdRomMounts();

}  // namespace host
