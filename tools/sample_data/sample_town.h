#pragma once

#include <map>
#include <string>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"

namespace qrvtools {

// What the playable town needs on top of the sample's tables: the shop's prices on the item
// table and one more weapon it sells, the spear, which raises attack and lowers defence, so the
// equipment comparison shows a stat going each way; and battle commands named for what they
// do. The tests' fixtures keep SampleTables().
inline constexpr std::uint16_t kSampleSpearKey = 12;

// The playable game's item table.
std::string SampleTownItemTable();

// The playable game's skill table: the shared records with names and descriptions that say what
// each battle command does.
std::string SampleTownSkillTable();

// Replaces the item and skill tables of `entries` with SampleTownItemTable() and
// SampleTownSkillTable().
void AddSampleTownEntries(std::map<FileId, ArchiveEntry>& entries);

}  // namespace qrvtools
