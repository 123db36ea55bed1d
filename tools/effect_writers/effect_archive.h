#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

// EFFECT.dat, the scene effects' archive.

namespace qrvtools {

inline constexpr std::uint32_t kEffectArchive = 6;

// The archive's entries with each one at the index its id names; indices no id names are
// empty. Throws std::invalid_argument for an id of another archive.
std::vector<ArchiveEntry> PlaceEffectEntries(const std::map<FileId, ArchiveEntry>& entries);

std::vector<std::uint8_t> BuildEffectArchive(const std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
