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

// archive-writer <out.dat> <manifest> [--entries N]. Manifest lines are
// "<index> <tokens|bits|raw|empty> [<file>]" (files relative to the manifest's folder) or
// "#" comments; indexes not named are empty. Returns the exit code; problems go to `errors`.
int RunArchiveWriter(std::span<const std::string_view> args, std::ostream& errors);

}  // namespace qrvtools
