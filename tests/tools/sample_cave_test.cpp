// The playable sample's cave and boss battles (tools/sample_data/sample_cave.h) on the battle
// fixture with the sample's own set: each starts on the cave's or the chamber's field, is won
// when its enemies fall and lost when the party has fallen.
#include "tools/sample_data/sample_cave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/boss_battle_set.h"
#include "tools/sample_data/sample_art.h"
#include "tools/sample_data/sample_battle.h"
#include "tools/sample_data/sample_system_chips.h"

namespace {

const std::filesystem::path kCaveSources = QRV_SAMPLE_SOURCE;

std::string CaveChamberMapText() {
  std::ifstream in(kCaveSources / "maps" / "chamber.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct CaveBattleCase {
  const char* name;
  int battle;
  bool boss;
  std::vector<std::string> enemies;  // the names of the units standing at the start
};

const CaveBattleCase kCaveBossCase{
    "boss", qrvtools::kBossBattleNumber, true, {"LEFT ARM", "RIGHT ARM", "CORE"}};

// What the battle's first turn frame saw, and whether the enemies are felled there.
struct CaveBattleSeen {
  int frames = 0;
  bool fell = false;
  std::vector<std::string> enemies;
};
CaveBattleSeen caveBattleSeen;

void CaveBattleFrame(void*) {
  CaveBattleSeen& seen = caveBattleSeen;
  if (seen.frames++ != 0) return;
  for (std::int32_t slot = 8; slot < 14; ++slot) {
    const BattleUnit* unit = CurrentBattle->units[slot];
    if (unit == nullptr || (unit->flags & kUnitAbsent) != 0) continue;
    seen.enemies.emplace_back(unit->stats.Name());
    if (seen.fell) CurrentBattle->MarkFallen(slot);
  }
}

class SampleCaveBattleTest : public testing::TestWithParam<CaveBattleCase> {
 protected:
  ~SampleCaveBattleTest() override { BattleTesting = BattleTestHooks{}; }

  // The fixture on the battle's field, with the sample's battle set and the cave's entries.
  static qrvtest::BattleFixtureOptions Options(const CaveBattleCase& c) {
    qrvtest::BattleFixtureOptions options;
    options.party = {{0, 0, 0}, {1, 4, 0}};
    options.command.battle = static_cast<std::int16_t>(c.battle);
    if (c.boss) {
      // The chamber's own sorted map, its floor and its effects.
      options.sceneKind = 1;
      options.mapText = CaveChamberMapText();
      options.startMapEffects = true;
      options.leaderX = qrvtools::kBossLeaderX;
      options.leaderY = qrvtools::kBossLeaderY;
      options.leaderZ = qrvtools::kChamberGround;
    } else {
      // In the passage at the field's first column, walking east.
      options.leaderX = qrvtools::kCaveFieldX;
      options.leaderY = 9;
      options.leaderDirection = 4;
    }
    return options;
  }

  static void AddCaveSet(qrvtest::BattleFixture& fixture) {
    fixture.archives().tables = qrvtools::CaveTables();
    std::map<FileId, qrvtools::ArchiveEntry> set = qrvtools::SampleBattleEntries();
    qrvtools::AddSampleMotionEntries(set, kCaveSources);
    qrvtools::AddSampleCaveEntries(set, kCaveSources);
    for (auto& [id, entry] : set) fixture.SetEntry(id, std::move(entry));
  }
};

TEST_P(SampleCaveBattleTest, FallenEnemiesWinIt) {
  const CaveBattleCase& c = GetParam();
  qrvtest::BattleFixture fixture(Options(c));
  AddCaveSet(fixture);
  fixture.Load();
  fixture.DecideAfterNoticePresents(20);
  caveBattleSeen = {};
  caveBattleSeen.fell = true;
  BattleTesting.onTurnFrame = &CaveBattleFrame;
  const qrvtest::BattleRunResult run = fixture.Run();

  EXPECT_EQ(caveBattleSeen.enemies, c.enemies);
  EXPECT_EQ(run.result, 1);
  EXPECT_FALSE(run.titleRequested);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
}

TEST_P(SampleCaveBattleTest, AFallenPartyLosesItAndReturnsToTheTitle) {
  const CaveBattleCase& c = GetParam();
  qrvtest::BattleFixture fixture(Options(c));
  AddCaveSet(fixture);
  fixture.Load();
  for (int member = 0; member < 2; ++member) fixture.state().Party.CharacterStatus[member].HP = 0;
  fixture.DecideAfterNoticePresents(20);
  caveBattleSeen = {};
  BattleTesting.onTurnFrame = &CaveBattleFrame;
  const qrvtest::BattleRunResult run = fixture.Run();

  EXPECT_EQ(caveBattleSeen.enemies, c.enemies);
  EXPECT_EQ(run.result, 2);
  EXPECT_TRUE(run.titleRequested);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
}

// What the battle draws a party member from: for each member slot, whether every pose of a
// battle unit (patterns 0 .. kUnitSheetPatterns - 1) shows some chip of the member's sheet.
std::vector<bool> caveMemberPosesShown;

void CaveMemberSheetFrame(void*) {
  if (!caveMemberPosesShown.empty()) return;
  for (std::int32_t slot = 0; slot < 2; ++slot) {
    const BattleUnit* unit = CurrentBattle->units[slot];
    const ChipSet* sheet = unit != nullptr ? unit->actor.actor.actorChips : nullptr;
    bool shown = sheet != nullptr && sheet->patterns != nullptr &&
                 sheet->patternCapacity >= qrvtools::kUnitSheetPatterns;
    for (int pattern = 0; shown && pattern < qrvtools::kUnitSheetPatterns; ++pattern) {
      int chips = 0;
      for (const std::uint16_t cell : sheet->patterns[pattern].cells) {
        if (cell == kEmptyCell) continue;
        if (cell >= sheet->chipCount) shown = false;
        ++chips;
      }
      if (chips == 0) shown = false;
    }
    caveMemberPosesShown.push_back(shown);
  }
}

// The members' battle units are drawn from their field figures in the playable game, as the
// enemies are from their sheets: on the cave's and the chamber's sorted maps too.
TEST_P(SampleCaveBattleTest, TheMembersAreDrawnFromTheirFigures) {
  const CaveBattleCase& c = GetParam();
  qrvtest::BattleFixture fixture(Options(c));
  AddCaveSet(fixture);
  std::map<FileId, qrvtools::ArchiveEntry> art;
  qrvtools::AddSampleArtEntries(art, kCaveSources);
  for (const int member : {0, 1}) {
    const FileId figure = qrvtools::kSamplePortraitFiles[member];
    fixture.SetEntry(figure, std::move(art.at(figure)));
  }
  fixture.Load();
  fixture.DecideAfterNoticePresents(20);
  caveBattleSeen = {};
  caveBattleSeen.fell = true;
  caveMemberPosesShown.clear();
  BattleTesting.onTurnFrame = [](void* data) {
    CaveMemberSheetFrame(data);
    CaveBattleFrame(data);
  };
  const qrvtest::BattleRunResult run = fixture.Run();

  EXPECT_EQ(caveMemberPosesShown, (std::vector<bool>{true, true}));
  EXPECT_EQ(run.result, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Battles, SampleCaveBattleTest,
    testing::Values(
        CaveBattleCase{
            "walkers_and_archer", qrvtools::kCaveBattles[0], false, {"Walker", "Walker", "Archer"}},
        CaveBattleCase{"beasts", qrvtools::kCaveBattles[1], false, {"Beast", "Beast", "Walker"}},
        kCaveBossCase),
    [](const testing::TestParamInfo<CaveBattleCase>& info) { return info.param.name; });

// The boss battle on the deep chamber's own ground: its sorted map with the jointed-arm effect,
// whose depth fog thins the sprites that stand below its fog line. In the 64 x 64 pattern box
// of the core (slot 10), the glowing centre, a disc of radius 8, shows in full red (RGB565
// presents) frame after frame; fogged, at most a few red sparks of the actions pass over it.
constexpr std::int32_t kCaveCoreSlot = 10;
constexpr int kCaveCoreDiscPixels = 180;
int caveCoreShownPresents = 0;

void CaveCountCoreRed() {
  if (CurrentBattle == nullptr || CurrentBattle->units[kCaveCoreSlot] == nullptr) return;
  const Actor& core = CurrentBattle->units[kCaveCoreSlot]->actor.actor;
  const Map* map = Game::Instance()->scene;
  const POINT box = MapToScreen(core.DispPosX - 16, core.DispPosY - 48, map->scrollX, map->scrollY);
  int count = 0;
  for (int y = box.y; y < box.y + 64; ++y) {
    for (int x = box.x; x < box.x + 64; ++x) {
      const std::uint16_t pixel = qrvtest::BattleBackPixel(x, y);
      if ((pixel >> 11) == 31 && (pixel & 31) < 12) ++count;
    }
  }
  if (count >= kCaveCoreDiscPixels) ++caveCoreShownPresents;
}

TEST_F(SampleCaveBattleTest, TheCoreStandsClearOfTheArmEffectsFogOnTheChambersFloor) {
  qrvtest::BattleFixture fixture(Options(kCaveBossCase));
  AddCaveSet(fixture);
  fixture.Load();
  // Past the effect's opening flash.
  for (int frame = 0; frame < 250; ++frame) fixture.FieldFrame();
  fixture.DecideAfterNoticePresents(20);
  caveCoreShownPresents = 0;
  fixture.onPresent = &CaveCountCoreRed;
  BattleTesting.maxTurnFrames = 60;
  fixture.Run();

  EXPECT_GE(caveCoreShownPresents, 30);
}

// The battles after the town's six, the boss's magic after the sample's, the archer shooting.
TEST(SampleCave, TablesAppendTheCaveBattlesAndTheBossMagic) {
  const qrvtools::TableSet sample = qrvtools::SampleTables();
  const qrvtools::TableSet cave = qrvtools::CaveTables();
  EXPECT_EQ(cave.battles.size(), sample.battles.size() + 3 * 102);
  EXPECT_EQ(cave.battles.substr(0, sample.battles.size()), sample.battles);
  EXPECT_EQ(sample.battles.size() / 102, static_cast<std::size_t>(qrvtools::kCaveBattles[0]));
  EXPECT_EQ(qrvtools::CaveMagicTable().size(), static_cast<std::size_t>(qrvtools::kBossMagicCount));
  const qrvtools::EnemyKindSpec archer = qrvtools::SampleArcher();
  ASSERT_FALSE(archer.actions.empty());
  EXPECT_EQ(archer.actions[0].action, qrvtools::kSampleShotMagic);
  // The walker's poses in another cloak: the same patterns over chips of other colours.
  const auto [chips, patterns] = qrvtools::SampleArcherSheet();
  const std::map<FileId, qrvtools::ArchiveEntry> set = qrvtools::SampleBattleEntries();
  EXPECT_EQ(patterns, set.at(qrvtools::kSampleWalkerPatternFile).data);
  EXPECT_EQ(chips.size(), set.at(qrvtools::kSampleWalkerChipFile).data.size());
  EXPECT_NE(chips, set.at(qrvtools::kSampleWalkerChipFile).data);
}

// The command ring's Attack and a member on its own tactics run the first action: the strike,
// aimed at one foe and usable; the camp's healing is usable in battle on the caster's side.
TEST(SampleCave, TheMembersStrikeAtFoesAndHealTheirOwnSide) {
  const qrvtools::TableSet cave = qrvtools::CaveTables();
  const auto word = [](const std::string& table, std::size_t at) {
    return static_cast<unsigned>(static_cast<std::uint8_t>(table[at]) |
                                 static_cast<std::uint8_t>(table[at + 1]) << 8);
  };
  // Character records are 868 bytes; the action list's entries (magic, weight, level) from 120.
  for (std::size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(word(cave.characters, 868 * c + 120), unsigned{qrvtools::kSampleStrikeMagic});
    EXPECT_GT(word(cave.characters, 868 * c + 122), 0u);
  }
  const std::vector<qrvtools::MagicSpec> magic = qrvtools::CaveMagicTable();
  const auto targets = [&magic](int m) { return magic[static_cast<std::size_t>(m)].words[0]; };
  EXPECT_EQ(targets(qrvtools::kSampleStrikeMagic) & 0x15, 0x11) << "usable, the other side";
  EXPECT_EQ(magic[qrvtools::kSampleStrikeMagic].words[qrvtools::kMagicRangeWord], 1) << "one unit";
  for (int m = 1; m < qrvtools::kSampleCampMagicCount; ++m) {
    EXPECT_EQ(targets(m) & 0x17, 0x7) << m << ": camp, usable, own side";
  }
  // The chant indicator stays the chant indicator.
  EXPECT_EQ(magic[0].words[qrvtools::kMagicHandlerWord], qrvtools::kChantHandlerRow);
}

// The drawn extent of a 64 x 64 pattern over its chips (rows from the top).
struct CavePatternExtent {
  int width = 0;
  int height = 0;
  int bottom = -1;
};

CavePatternExtent CaveExtentOf(const std::vector<qrvtools::ChipFields>& chips,
                               const qrvtools::PatternCells& cells) {
  int left = 64, right = -1, top = 64, bottom = -1;
  for (int place = 0; place < 16; ++place) {
    const std::uint16_t chip = cells[static_cast<std::size_t>(place)];
    if (chip == qrvtools::kNoChip) continue;
    const qrvtools::ChipFields& fields = chips.at(chip);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        if ((fields.masks[static_cast<std::size_t>(y)] & (0x8000 >> x)) != 0) continue;
        const int px = (place % 4) * 16 + x;
        const int py = (place / 4) * 16 + y;
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
      }
    }
  }
  if (bottom < 0) return {};
  return {right - left + 1, bottom - top + 1, bottom};
}

// A member that falls sinks (pattern 13), goes down (14) and lies (15; a member fallen before
// the battle starts on 15): the members' battle sheets draw these lower than the standing
// figure, on the ground, the last one lying along it, over the field figure's own chips.
TEST(SampleCave, AFallenMemberSinksAndLiesOnTheGround) {
  const qrvtools::ArtSource figures = qrvtools::ReadArtFile(kCaveSources / "art" / "figures.txt");
  const std::vector<qrvtools::PatternCells> patterns = qrvtools::PartyBattlePatternCells();
  ASSERT_EQ(patterns.size(), static_cast<std::size_t>(qrvtools::kUnitSheetPatterns));
  const auto at = [&patterns](int pattern) { return patterns[static_cast<std::size_t>(pattern)]; };
  for (const char* member : {"hero", "mage", "ranger"}) {
    SCOPED_TRACE(member);
    const std::vector<qrvtools::ChipFields> chips = qrvtools::PartyBattleChips(figures, member);
    const std::vector<qrvtools::ChipFields> figure = qrvtools::FigureChips(figures, member);
    ASSERT_GE(chips.size(), figure.size());
    EXPECT_EQ(qrvtools::BuildChips(std::span(chips).first(figure.size())),
              qrvtools::BuildChips(figure));
    const CavePatternExtent standing = CaveExtentOf(chips, at(qrvtools::kUnitIdlePattern + 6));
    const CavePatternExtent sinking = CaveExtentOf(chips, at(qrvtools::kUnitCollapsePattern));
    const CavePatternExtent down = CaveExtentOf(chips, at(qrvtools::kUnitCollapsePattern + 1));
    const CavePatternExtent lying = CaveExtentOf(chips, at(qrvtools::kUnitCollapsePattern + 2));
    EXPECT_GT(standing.height, standing.width);
    EXPECT_LT(sinking.height, standing.height);
    EXPECT_LT(down.height, sinking.height);
    EXPECT_GT(lying.width, lying.height);
    for (const CavePatternExtent& pose : {standing, sinking, down, lying}) {
      EXPECT_EQ(pose.bottom, standing.bottom);
    }
  }
}

// The cave's entries go on top of the sample's battle set without replacing any of it (the
// command ring's sheet, the HUD, the walkers ...): only the tables change.
// The cave replaces only the walker's and the beast's kind records (weaker, on the same sheets).
TEST(SampleCave, TheCaveEntriesReplaceOnlyTheCreaturesKindsOfTheSampleBattleSet) {
  std::map<FileId, qrvtools::ArchiveEntry> set = qrvtools::SampleBattleEntries();
  qrvtools::AddSampleMotionEntries(set, kCaveSources);
  std::map<FileId, qrvtools::ArchiveEntry> cave;
  qrvtools::AddSampleCaveEntries(cave, kCaveSources);
  const std::set<FileId> kinds = {qrvtools::kSampleWalkerKindFile, qrvtools::kSampleBeastKindFile};
  for (const auto& [id, entry] : set) {
    EXPECT_EQ(cave.contains(id), kinds.contains(id)) << std::hex << id;
  }
  for (const FileId id : {qrvtools::kBattleLayerChipFile, qrvtools::kBattleLayerPatternFile,
                          qrvtools::kBattleMarkerChipFile, qrvtools::kBattleSheetPatternFile}) {
    EXPECT_FALSE(cave.contains(id)) << std::hex << id;
  }
}

}  // namespace
