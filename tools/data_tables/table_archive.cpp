/*
 * Packs every string of a TableSet with one shared set of options and files it in the archive map
 * under that table's own id.
 */
#include "tools/data_tables/table_archive.h"

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/data/data_tables.h"

namespace qrvtools {
namespace {

std::vector<std::uint8_t> ToBytes(const std::string& file) {
  // Copies by iterator, so the NUL bytes inside a table are kept and do not end it.
  return std::vector<std::uint8_t>(file.begin(), file.end());
}

}  // namespace

void AddTableEntries(std::map<FileId, ArchiveEntry>& entries, const TableSet& tables,
                     const PackOptions& options) {
  // Assigning through the index replaces an entry already at this id.
  entries[kPlaceTableFile] = ArchiveEntry::Packed(ToBytes(tables.places), options);
  entries[kCharacterTableFile] = ArchiveEntry::Packed(ToBytes(tables.characters), options);
  entries[kExpTableFile] = ArchiveEntry::Packed(ToBytes(tables.experience), options);
  entries[kSkillTableFile] = ArchiveEntry::Packed(ToBytes(tables.skills), options);
  entries[kItemTableFile] = ArchiveEntry::Packed(ToBytes(tables.items), options);
  entries[kMagicTableFile] = ArchiveEntry::Packed(ToBytes(tables.magic), options);
  entries[kBattleTableFile] = ArchiveEntry::Packed(ToBytes(tables.battles), options);
}

}  // namespace qrvtools
