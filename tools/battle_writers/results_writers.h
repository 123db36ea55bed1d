#pragma once

#include <cstdint>
#include <vector>

#include "tools/battle_writers/battle_archive_set.h"
#include "tools/data_tables/table_writers.h"

// The items the victory results' tests and fuzz target drop as spoils, written by name: an item
// table of plain spoils, one whose name is the blank the results never list, and one whose name
// runs past what a results line shows.
namespace qrvtools {

inline constexpr std::uint16_t kSpoilsGemKey = 40;
inline constexpr std::uint16_t kSpoilsOreKey = 41;
// Named "　" (GBK A1 A1): never a spoil.
inline constexpr std::uint16_t kSpoilsBlankKey = 42;
// A name of 45 bytes: "Very" and 41 more.
inline constexpr std::uint16_t kSpoilsLongNameKey = 43;
// No item of the table has this key.
inline constexpr std::uint16_t kSpoilsMissingKey = 999;

// The four spoils items above, ordinary items of category 0.
std::vector<ItemSpec> SpoilsItems();
// Puts an item table of SpoilsItems() in the set's tables.
void UseSpoilsItems(BattleArchiveSet& set);

// An enemy kind's drop table: five entries {item key, chance in percent, minimum level}, entry
// 0 first, as the record's 15 words.
struct DropEntry {
  std::uint16_t item = 0xFFFF;
  std::uint16_t chance = 0;
  std::int16_t minLevel = 0;
};
std::vector<std::uint16_t> DropTableWords(const std::vector<DropEntry>& entries);

}  // namespace qrvtools
