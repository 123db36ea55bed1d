/*
 * Supplies the spoils items and drop table words for the victory results. UseSpoilsItems replaces
 * the set's whole item table, so items written there earlier are gone.
 */
#include "tools/battle_writers/results_writers.h"

#include <stdexcept>

namespace qrvtools {

std::vector<ItemSpec> SpoilsItems() {
  return {
      {.key = kSpoilsGemKey, .flags = 0x3, .category = 0, .name = "Gem", .description = "Bright"},
      {.key = kSpoilsOreKey, .flags = 0x3, .category = 0, .name = "Ore", .description = "Heavy"},
      {.key = kSpoilsBlankKey, .flags = 0x3, .category = 0, .name = "\xA1\xA1", .description = ""},
      {.key = kSpoilsLongNameKey,
       .flags = 0x3,
       .category = 0,
       .name = "Very" + std::string(41, 'x'),
       .description = "Long"},
  };
}

void UseSpoilsItems(BattleArchiveSet& set) {
  const std::vector<ItemSpec> items = SpoilsItems();
  set.tables.items = WriteItemTable(items);
}

std::vector<std::uint16_t> DropTableWords(const std::vector<DropEntry>& entries) {
  constexpr std::size_t kEntries = 5;
  // Too many entries throw instead of being cut off.
  if (entries.size() > kEntries) throw std::length_error("a drop table has five entries");
  std::vector<std::uint16_t> words;
  for (std::size_t e = 0; e < kEntries; ++e) {
    // Missing entries are filled with the default {0xFFFF, 0, 0}, so two entries give 6 words of
    // their own and 9 of filling, 15 in all.
    const DropEntry entry = e < entries.size() ? entries[e] : DropEntry{};
    words.push_back(entry.item);
    words.push_back(entry.chance);
    // The cast keeps the bits, so a level of -1 is written as 0xFFFF.
    words.push_back(static_cast<std::uint16_t>(entry.minLevel));
  }
  return words;
}

}  // namespace qrvtools
