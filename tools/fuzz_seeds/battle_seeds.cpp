// Seeds of the battle_setup fuzz target: the fixture's battle, an empty one, a wide enemy, and
// records whose kinds and indexes lie outside their ranges.
#include <string>
#include <vector>

#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_fuzz_input.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/data_tables/table_writers.h"
#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

using qrvtools::BattleFuzzParts;
using qrvtools::BattleSpec;
using qrvtools::EnemyKindSpec;

std::vector<std::uint8_t> Record(const BattleSpec& battle) {
  const BattleSpec battles[] = {battle};
  return FromText(qrvtools::WriteBattleTable(battles));
}

// A battle of the given enemy kinds (kind k from the fuzz target's kind file k) with one
// placement for each, all at level 3.
BattleFuzzParts Battle(const std::vector<EnemyKindSpec>& kinds) {
  BattleFuzzParts parts;
  BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  for (std::size_t k = 0; k < kinds.size() && k < 4; ++k) {
    qrvtools::SetEnemyKind(battle, static_cast<int>(k),
                           static_cast<std::uint16_t>(qrvtools::kBattleFuzzKindFiles[k]), 3);
    qrvtools::SetPlacement(
        battle, static_cast<int>(k),
        {30, static_cast<std::uint16_t>(8 + 5 * k), 2, 4, static_cast<std::uint16_t>(k)});
    parts[qrvtools::kBattleFuzzFirstKindPart + k] = qrvtools::WriteEnemyKindRecord(kinds[k]);
  }
  parts[qrvtools::kBattleFuzzRecordPart] = Record(battle);
  parts[qrvtools::kBattleFuzzSpiritPart] = qrvtools::WriteSpiritRecord(qrvtools::FixtureSpirit());
  // The camp menu's records: the whole sample table would not fit the target's input length.
  parts[qrvtools::kBattleFuzzMagicPart] = FromText(qrvtools::SampleCampTables().magic);
  return parts;
}

// The enemy on the sheet of kind file k (k + 1 chips wide).
EnemyKindSpec EnemyOnSheet(int k) {
  EnemyKindSpec enemy = qrvtools::FixtureEnemy();
  enemy.chipFile = static_cast<std::uint16_t>(qrvtools::kBattleFuzzKindFiles[k] + 1);
  enemy.patternFile = static_cast<std::uint16_t>(qrvtools::kBattleFuzzKindFiles[k] + 2);
  return enemy;
}

void WriteBattleSetupSeeds(const std::filesystem::path& folder) {
  const auto write = [&folder](const char* name, const BattleFuzzParts& parts) {
    const std::vector<std::uint8_t> input = qrvtools::JoinBattleFuzzInput(parts);
    qrvtools::WriteSeed(folder, name, std::string(input.begin(), input.end()));
  };
  write("fixture-battle", Battle({EnemyOnSheet(0)}));
  write("empty-battle", Battle({}));

  // A four-chip-wide enemy beside a narrow one.
  std::vector<EnemyKindSpec> wide = {EnemyOnSheet(0), EnemyOnSheet(1), EnemyOnSheet(2),
                                     EnemyOnSheet(3)};
  write("wide-enemy", Battle(wide));

  // A unit kind beyond 10, an AI type beyond 25 and an action list naming magic past the table.
  EnemyKindSpec odd = EnemyOnSheet(1);
  odd.unitKind = 99;
  odd.aiType = 300;
  odd.actions = {{0xFFF0, 100, 0}, {40000, 50, 0}};
  odd.magicUseFlag = 0xFFFFFFFF;
  odd.name = "ODD-KIND-NAME!!";
  BattleFuzzParts outOfRange = Battle({odd, EnemyOnSheet(0)});
  // Placement kind indexes 4 and 0xFFFE, a level past the scaling table and a spirit grade of 9.
  BattleSpec battle = qrvtools::EmptyBattle(8, 6, 4);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kBattleFuzzKindFiles[0]),
                         200);
  qrvtools::SetEnemyKind(battle, 1, static_cast<std::uint16_t>(qrvtools::kBattleFuzzKindFiles[1]),
                         2);
  qrvtools::SetPlacement(battle, 0, {30, 8, 2, 4, 0});
  qrvtools::SetPlacement(battle, 1, {30, 12, 2, 0xFF, 4});
  qrvtools::SetPlacement(battle, 2, {30, 16, 2, 4, 0xFFFE});
  qrvtools::SetPlacement(battle, 3, {30, 20, 2, 4, 1});
  outOfRange[qrvtools::kBattleFuzzRecordPart] = Record(battle);
  qrvtools::SpiritSpec spirit = qrvtools::FixtureSpirit();
  spirit.level = 9;
  outOfRange[qrvtools::kBattleFuzzSpiritPart] = qrvtools::WriteSpiritRecord(spirit);
  write("kinds-and-indexes-out-of-range", outOfRange);

  // An enemy kind whose file lies past the battle archive: the game's data error.
  BattleFuzzParts missingKind = Battle({EnemyOnSheet(0)});
  BattleSpec missing = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(missing, 0, 0x2FFF, 1);
  qrvtools::SetPlacement(missing, 0, {30, 8, 2, 4, 0});
  missingKind[qrvtools::kBattleFuzzRecordPart] = Record(missing);
  write("kind-file-missing", missingKind);

  // Short records: a kind and a spirit cut short, a battle record of 60 bytes.
  BattleFuzzParts shortRecords = Battle({EnemyOnSheet(0)});
  shortRecords[qrvtools::kBattleFuzzFirstKindPart].resize(100);
  shortRecords[qrvtools::kBattleFuzzSpiritPart].resize(10);
  write("short-records", shortRecords);
}

}  // namespace

QRV_SEED_WRITER("battle_setup", WriteBattleSetupSeeds);
