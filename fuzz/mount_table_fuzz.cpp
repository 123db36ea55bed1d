// mount_table: any input as a mount table and a label folder listing (the two split at the first
// NUL byte; listing lines are "<label name>\t<device>"). Parsing, the CD-ROM search and the
// data-disc choice never crash, and what they find comes from the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/program/data_disc.h"
#include "host/mount_table.h"

namespace {

std::vector<host::DiskLabel> ParseListing(std::string_view text) {
  std::vector<host::DiskLabel> labels;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    labels.push_back(
        {host::DecodeLabelName(line.substr(0, tab)), std::string(line.substr(tab + 1))});
  }
  return labels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view table = input.substr(0, split);
  const std::string_view listing =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const std::vector<host::MountEntry> mounts = host::ParseMountTable(table);
  const std::vector<host::DiskLabel> labels = ParseListing(listing);
  const std::vector<host::CdRomMount> cds = host::FindCdRomMounts(mounts, labels);
  if (cds.size() > mounts.size()) std::abort();

  // The marker test answers from the path, so every branch is reached without the disk.
  const std::string drive = ChooseDataDisc(
      cds, [](const std::string& root) { return !root.empty() && (root.back() & 1) != 0; });
  if (!drive.empty() && std::none_of(cds.begin(), cds.end(), [&](const host::CdRomMount& cd) {
        return cd.mountPoint == drive;
      })) {
    std::abort();
  }

  for (const host::MountEntry& mount : mounts) {
    const auto found = host::FindMountOf(mount.mountPoint + "/x", mounts);
    if (found && !(mount.mountPoint + "/x")
                      .starts_with(found->mountPoint.substr(
                          0, found->mountPoint.find_last_not_of('/') + 1))) {
      std::abort();
    }
  }
  return 0;
}
