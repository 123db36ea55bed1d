/*
 * Lays effect entries out by archive index, which their ids carry, and serializes the result.
 */
#include "tools/effect_writers/effect_archive.h"

#include <stdexcept>
#include <string>

namespace qrvtools {

std::vector<ArchiveEntry> PlaceEffectEntries(const std::map<FileId, ArchiveEntry>& entries) {
  std::vector<ArchiveEntry> placed;
  for (const auto& [id, entry] : entries) {
    if (ArchiveOf(id) != kEffectArchive) {
      throw std::invalid_argument("file " + std::to_string(id) + " is not in EFFECT.dat");
    }
    // Grows only when needed, since resizing to a lower index would cut off entries already
    // placed. A lone entry at index 2 gives three, the first two default-constructed.
    if (placed.size() <= IndexOf(id)) placed.resize(IndexOf(id) + 1);
    placed[IndexOf(id)] = entry;
  }
  return placed;
}

std::vector<std::uint8_t> BuildEffectArchive(const std::map<FileId, ArchiveEntry>& entries) {
  return BuildArchive(PlaceEffectEntries(entries));
}

}  // namespace qrvtools
