/*
 * Picks the data disc by walking the CD-ROM mounts in order and taking the first that matches by
 * label or marker file; the marker test is passed in as a function.
 */
#include "game/core/program/data_disc.h"

#include "host/file.h"

namespace {

constexpr char kDiscLabel[] = "QRV_CD1";
constexpr char kDiscMarker[] = "QRV_WIN.CD1";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds only ASCII capitals, so 'Q' (81) becomes 'q' (113) and other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string ChooseDataDisc(const std::vector<host::CdRomMount>& mounts,
                           const std::function<bool(const std::string&)>& hasMarker) {
  for (const host::CdRomMount& mount : mounts) {
    // The marker test runs only when the label differs.
    if (EqualsIgnoringCase(mount.label, kDiscLabel) || hasMarker(mount.mountPoint)) {
      return mount.mountPoint;
    }
  }
  return {};
}

bool HasDiscMarker(const std::string& mountPath) {
  return host::OpenDataFile(mountPath + "/" + kDiscMarker).IsValid();
}

bool FindDataDisc(std::string& drive) {
  drive = ChooseDataDisc(host::CdRomMounts(), HasDiscMarker);
  return true;
}
