#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/packer.h"

namespace qrvtools {

// One entry of an archive: packed with a method, stored raw, or empty (zero length).
struct ArchiveEntry {
  enum class Kind { kEmpty, kRaw, kPacked };

  static ArchiveEntry Empty() { return {}; }
  static ArchiveEntry Raw(std::vector<std::uint8_t> bytes) {
    return {Kind::kRaw, {}, std::move(bytes)};
  }
  static ArchiveEntry Packed(std::vector<std::uint8_t> data, PackOptions options = {}) {
    return {Kind::kPacked, options, std::move(data)};
  }

  Kind kind = Kind::kEmpty;
  PackOptions options;
  std::vector<std::uint8_t> data;
};

// The archive file: header with N = entries.size(), N + 1 offsets, the entries in order.
// Throws std::invalid_argument for more than 65,535 entries.
std::vector<std::uint8_t> BuildArchive(std::span<const ArchiveEntry> entries);

// Throws std::runtime_error when the file cannot be written.
void WriteArchiveFile(const std::filesystem::path& path, std::span<const ArchiveEntry> entries);

// Writes all eight archives of a data folder (start-up needs every one). Each archive gets
// N = its highest index + 1; indexes not given are empty, an archive without entries has N = 0.
void WriteDataFolder(const std::filesystem::path& folder,
                     const std::map<FileId, ArchiveEntry>& entries);
// The same, with the entries of `overrides` in place of those of `entries` with their ids (a
// test's few entries over the shared sample ones, which stay uncopied).
void WriteDataFolder(const std::filesystem::path& folder,
                     const std::map<FileId, ArchiveEntry>& entries,
                     const std::map<FileId, ArchiveEntry>& overrides);

// WriteDataFolder of the entries in an entries file (WriteEntriesFile) with `overrides` in
// their places. With a cache folder (QRV_PACK_CACHE), the eight archives written before from the
// same file (its size, time and inode) and the same overrides are copied from there and the file
// is not read: most test fixtures write this one folder. False, with nothing written, when the
// file cannot be read.
bool WriteDataFolderFromEntriesFile(const std::filesystem::path& folder,
                                    const std::filesystem::path& entriesFile,
                                    const std::map<FileId, ArchiveEntry>& overrides);
// The same with several maps of overrides, each over those before it.
bool WriteDataFolderFromEntriesFile(const std::filesystem::path& folder,
                                    const std::filesystem::path& entriesFile,
                                    std::span<const std::map<FileId, ArchiveEntry>* const> layers);

// archive-writer <out.dat> <manifest> [--entries N]. Manifest lines are
// "<index> <tokens|bits|raw|empty> [<file>]" (files relative to the manifest's folder) or
// "#" comments; indexes not named are empty. Returns the exit code; problems go to `errors`.
int RunArchiveWriter(std::span<const std::string_view> args, std::ostream& errors);

}  // namespace qrvtools
