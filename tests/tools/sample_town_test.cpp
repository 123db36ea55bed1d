// The playable town's item table: the shop's goods are priced, the spear raises one stat and
// lowers another, and the tests' fixture table is left as it was. Its skill table names the
// battle commands for the player and keeps the shared records' values.
#include "tools/sample_data/sample_town.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "game/core/data/data_records.h"
#include "tools/data_tables/table_writers.h"

namespace {

std::map<int, ItemRecord> TownItems(const std::string& table) {
  std::map<int, ItemRecord> items;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(table.data());
  const int count = bytes[0] | bytes[1] << 8;
  for (int i = 0; i < count; ++i) {
    const ItemRecord record = ReadItemRecord(bytes + 2 + 34 * i);
    items[record.key] = record;
  }
  return items;
}

// The item keys of the town's OpenShop line.
std::vector<int> ShopGoods() {
  std::ifstream in(std::string(QRV_SAMPLE_SOURCE) + "/scenes/town.qs");
  const std::string text(std::istreambuf_iterator<char>(in), {});
  std::smatch line;
  EXPECT_TRUE(std::regex_search(text, line, std::regex("OpenShop ([0-9, ]+)")));
  std::vector<int> keys;
  const std::string list = line[1];
  const std::regex number("[0-9]+");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), number);
       it != std::sregex_iterator(); ++it) {
    keys.push_back(std::stoi(it->str()));
  }
  return keys;
}

TEST(SampleTownItems, EveryGoodOfTheShopIsInTheTableWithAPrice) {
  const std::map<int, ItemRecord> items = TownItems(qrvtools::SampleTownItemTable());
  const std::vector<int> goods = ShopGoods();
  ASSERT_GE(goods.size(), 4u);
  for (const int key : goods) {
    SCOPED_TRACE("item " + std::to_string(key));
    ASSERT_EQ(items.count(key), 1u);
    EXPECT_GT(items.at(key).field8, 0);
  }
  // The chest's world map is not for sale.
  ASSERT_EQ(items.count(5), 1u);
  EXPECT_EQ(items.at(5).field8, 0);
}

TEST(SampleTownItems, TheSpearRaisesAttackAndLowersDefenceAgainstTheSword) {
  const std::map<int, ItemRecord> items = TownItems(qrvtools::SampleTownItemTable());
  const ItemRecord& spear = items.at(qrvtools::kSampleSpearKey);
  const ItemRecord& sword = items.at(10);
  // Both weapons (category 8, the first equipment part).
  EXPECT_EQ(spear.category, sword.category);
  EXPECT_EQ(spear.flags & 0xF00, sword.flags & 0xF00);
  const auto bonus = [](const ItemRecord& item, int kind) {
    int sum = 0;
    for (const ItemBonus& b : item.bonus) sum += b.kind == kind ? b.value : 0;
    return sum;
  };
  // Bonus kind 0 goes to attack, kind 1 to defence.
  EXPECT_GT(bonus(spear, 0), bonus(sword, 0));
  EXPECT_LT(bonus(spear, 1), bonus(sword, 1));
  EXPECT_LT(bonus(spear, 1), 0);
}

TEST(SampleTownItems, TheFixtureTableKeepsItsRecordsUnpriced) {
  const std::map<int, ItemRecord> fixture = TownItems(qrvtools::SampleTables().items);
  const std::map<int, ItemRecord> town = TownItems(qrvtools::SampleTownItemTable());
  EXPECT_EQ(fixture.count(qrvtools::kSampleSpearKey), 0u);
  EXPECT_EQ(town.size(), fixture.size() + 1);
  for (const auto& [key, record] : fixture) {
    SCOPED_TRACE("item " + std::to_string(key));
    EXPECT_EQ(record.field8, 0);
    EXPECT_EQ(town.at(key).category, record.category);
  }
}

struct SkillText {
  std::string record;  // the 50 bytes of values before the text offsets
  std::string name;
  std::string description;
};

std::vector<SkillText> Skills(const std::string& table, std::size_t count) {
  constexpr std::size_t kSkillSize = 54;
  const auto text = [&table](std::size_t at) {
    const std::size_t offset =
        static_cast<std::uint8_t>(table[at]) | static_cast<std::uint8_t>(table[at + 1]) << 8;
    return std::string(table.c_str() + offset);
  };
  std::vector<SkillText> skills;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kSkillSize * i;
    skills.push_back({table.substr(at, 50), text(at + 50), text(at + 52)});
  }
  return skills;
}

TEST(SampleTownSkills, EveryBattleCommandHasItsOwnNameAndADescription) {
  const std::size_t count = qrvtools::SampleSkills().size();
  const std::vector<SkillText> fixture = Skills(qrvtools::SampleTables().skills, count);
  const std::vector<SkillText> town = Skills(qrvtools::SampleTownSkillTable(), count);
  ASSERT_EQ(count, 4u);
  for (std::size_t code = 0; code < count; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(town[code].record, fixture[code].record);
    EXPECT_EQ(town[code].name.find("Skill"), std::string::npos);
    EXPECT_GE(town[code].description.size(), 20u);
    for (std::size_t other = 0; other < code; ++other) EXPECT_NE(town[code].name, town[other].name);
    // The tests' fixtures keep theirs.
    EXPECT_EQ(fixture[code].name, "Skill" + std::to_string(code));
  }
  // Code 0 leaves the member to the player's orders; the others fight on their own.
  EXPECT_NE(town[0].description.find("orders"), std::string::npos);
  for (std::size_t code = 1; code < count; ++code) {
    EXPECT_NE(town[code].description.find("on its own"), std::string::npos);
  }
}

}  // namespace
