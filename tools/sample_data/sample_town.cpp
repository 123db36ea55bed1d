#include "tools/sample_data/sample_town.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "game/core/data/data_tables.h"
#include "tools/data_tables/shop_prices.h"
#include "tools/data_tables/table_writers.h"

namespace qrvtools {
namespace {

// What the town's shop asks; the world map's Map and the key are not for sale (price 0).
constexpr ItemPrice kTownPrices[] = {
    {1, 10},  {3, 40},   {4, 30},  {6, 25}, {10, 120}, {11, 200}, {kSampleSpearKey, 150},
    {20, 90}, {30, 300}, {300, 60}};

// The battle commands a member's tactics list offers, by code: 0 waits for the player's orders,
// the others hand the member to its AI with the choice of actions that code allows.
const char* const kTownSkillNames[][2] = {{"Orders", "Waits for your orders in battle"},
                                          {"Free hand", "Fights on its own with any action"},
                                          {"Weapon", "Fights on its own with its weapon only"},
                                          {"Spells", "Fights on its own with attack magic"}};

}  // namespace

std::string SampleTownItemTable() {
  std::vector<ItemSpec> items = SampleItems();
  // After the other weapons (category 8), before the armour.
  auto at = items.begin();
  while (at != items.end() && at->category <= 8) ++at;
  items.insert(at, ItemSpec{.key = kSampleSpearKey,
                            .flags = 0x101,
                            .category = 8,
                            .bonus = {{{0, 8}, {1, -2}, {0, 0}, {0, 0}}},
                            .name = "Spear",
                            .description = "Strong but open"});
  return WithItemPrices(WriteItemTable(items), kTownPrices);
}

std::string SampleTownSkillTable() {
  std::vector<SkillSpec> skills = SampleSkills();
  for (std::size_t s = 0; s < skills.size() && s < std::size(kTownSkillNames); ++s) {
    skills[s].name = kTownSkillNames[s][0];
    skills[s].description = kTownSkillNames[s][1];
  }
  return WriteSkillTable(skills);
}

void AddSampleTownEntries(std::map<FileId, ArchiveEntry>& entries) {
  const std::string items = SampleTownItemTable();
  entries[kItemTableFile] =
      ArchiveEntry::Packed(std::vector<std::uint8_t>(items.begin(), items.end()));
  const std::string skills = SampleTownSkillTable();
  entries[kSkillTableFile] =
      ArchiveEntry::Packed(std::vector<std::uint8_t>(skills.begin(), skills.end()));
}

}  // namespace qrvtools
