#include "tools/sample_data/sample_cave.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/boss_battle_set.h"
#include "tools/battle_writers/effect_motion_builder.h"
#include "tools/battle_writers/magic_presets.h"
#include "tools/data_tables/table_archive.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_art.h"
#include "tools/sample_data/sample_battle.h"
#include "tools/sample_data/sample_colours.h"
#include "tools/scene_writer/scene_source.h"
#include "tools/window_resources/letter_art.h"

namespace qrvtools {
namespace {

std::string CaveReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

ArchiveEntry CavePacked(std::vector<std::uint8_t> bytes) {
  return ArchiveEntry::Packed(std::move(bytes));
}

// The cave's floor is the walking level 2; the enemies face the passage they come from.
constexpr std::uint16_t kCaveGround = 2;
constexpr std::uint16_t kCaveFacingLeft = 0;

// A figure's 32 x 32 box (the four chips of a pose: top left, top right, bottom left, bottom
// right) as one picture.
struct CaveBox {
  std::uint16_t pixels[32][32] = {};
  bool shown[32][32] = {};
};

// The figure's poses used by the collapse: facing the viewer, and its side view facing left.
constexpr int kCaveFacingViewerPose = 6;
constexpr int kCaveSideViewPose = 0;
// The figure's height on the first two collapse poses, in percent of its own.
constexpr int kCaveSinkingPercent = 75;
constexpr int kCaveDownPercent = 50;

CaveBox CaveBoxOfPose(const std::vector<ChipFields>& chips, int pose) {
  CaveBox box;
  for (int part = 0; part < 4; ++part) {
    const ChipFields& chip = chips.at(static_cast<std::size_t>(4 * pose + part));
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int bx = (part & 1) * 16 + x;
        const int by = (part >> 1) * 16 + y;
        box.shown[by][bx] = (chip.masks[static_cast<std::size_t>(y)] & (0x8000 >> x)) == 0;
        box.pixels[by][bx] = chip.pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      }
    }
  }
  return box;
}

void CaveAppendBox(std::vector<ChipFields>& chips, const CaveBox& box) {
  for (int part = 0; part < 4; ++part) {
    ChipFields chip;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int bx = (part & 1) * 16 + x;
        const int by = (part >> 1) * 16 + y;
        const auto row = static_cast<std::size_t>(y);
        const auto column = static_cast<std::size_t>(x);
        chip.pixels[row][column] = box.shown[by][bx] ? box.pixels[by][bx] : 0;
        chip.alphas[row][column] = box.shown[by][bx] ? 255 : 0;
        if (!box.shown[by][bx]) {
          chip.masks[row] = static_cast<std::uint16_t>(chip.masks[row] | 0x8000 >> x);
        }
      }
    }
    chips.push_back(chip);
  }
}

// The figure pressed down to `percent` of its height, still standing on the box's bottom (it
// sinks to its knees).
CaveBox CaveCrouched(const CaveBox& box, int percent) {
  int top = 32;
  for (int y = 31; y >= 0; --y) {
    for (int x = 0; x < 32; ++x) {
      if (box.shown[y][x]) top = y;
    }
  }
  if (top == 32) return box;
  CaveBox crouched;
  const int height = 32 - top;
  const int pressed = std::max(1, height * percent / 100);
  for (int row = 0; row < pressed; ++row) {
    const int y = 32 - pressed + row;
    const int from = top + row * height / pressed;
    for (int x = 0; x < 32; ++x) {
      crouched.shown[y][x] = box.shown[from][x];
      crouched.pixels[y][x] = box.pixels[from][x];
    }
  }
  return crouched;
}

// The figure turned a quarter clockwise (a side view facing left comes to lie on its back, its
// head to the right), then moved to lie on the box's bottom, centred across.
CaveBox CaveLying(const CaveBox& box) {
  CaveBox turned;
  int left = 32, right = -1, bottom = -1;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      turned.shown[y][x] = box.shown[31 - x][y];
      turned.pixels[y][x] = box.pixels[31 - x][y];
      if (!turned.shown[y][x]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return turned;
  const int dx = (32 - (right - left + 1)) / 2 - left;
  const int dy = 31 - bottom;
  CaveBox lying;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (!turned.shown[y][x]) continue;
      lying.shown[y + dy][x + dx] = true;
      lying.pixels[y + dy][x + dx] = turned.pixels[y][x];
    }
  }
  return lying;
}

}  // namespace

// The cave's creatures, sized for a party that comes in at level 1: the battle tests' walker
// and beast with less HP and weaker blows (the same sheets).
EnemyKindSpec CaveWalker() {
  EnemyKindSpec walker = SampleWalker();
  walker.maxHp = walker.hp = 50;
  walker.exp = 150;
  walker.stats = {6, 8, 6, 8, 40, 90, 10, 100, 100};
  return walker;
}

EnemyKindSpec CaveBeast() {
  EnemyKindSpec beast = SampleBeast();
  beast.maxHp = beast.hp = 120;
  beast.exp = 200;
  beast.stats = {10, 12, 8, 12, 55, 95, 15, 100, 100};
  return beast;
}

// The boss's arms and core as the chamber fields them: the boss tests' kinds with blows a party
// at level 3 or 4 survives.
EnemyKindSpec ChamberArmKind(int arm) {
  EnemyKindSpec kind = BossArmKind(arm);
  kind.stats = {22, 20, 22, 20, 40, 100, 0, 100, 100};
  return kind;
}

EnemyKindSpec ChamberCoreKind() {
  EnemyKindSpec kind = BossBodyKind();
  kind.stats = {22, 20, 22, 20, 30, 100, 0, 100, 100};
  return kind;
}

EnemyKindSpec SampleArcher() {
  EnemyKindSpec archer = CaveWalker();
  archer.maxHp = archer.hp = 40;
  archer.exp = 180;
  archer.spoils = 30;
  archer.actions = {{static_cast<std::uint16_t>(kSampleShotMagic), 100, 0}};
  archer.name = "Archer";
  archer.chipFile = static_cast<std::uint16_t>(kSampleArcherChipFile);
  archer.patternFile = static_cast<std::uint16_t>(kSampleArcherPatternFile);
  return archer;
}

std::vector<BattleSpec> CaveBattles() {
  std::vector<BattleSpec> battles;
  // The walkers and their archer on the hall's west side, the archer behind them.
  BattleSpec first = EmptyBattle(kCaveFieldX, kCaveFieldY, 2);
  SetEnemyKind(first, 0, static_cast<std::uint16_t>(kSampleWalkerKindFile), 3);
  SetEnemyKind(first, 1, static_cast<std::uint16_t>(kSampleArcherKindFile), 3);
  SetPlacement(first, 0, {34, 7, kCaveGround, kCaveFacingLeft, 0});
  SetPlacement(first, 1, {34, 12, kCaveGround, kCaveFacingLeft, 0});
  SetPlacement(first, 2, {42, 9, kCaveGround, kCaveFacingLeft, 1});
  battles.push_back(first);
  // Two beasts and a walker.
  BattleSpec second = EmptyBattle(kCaveFieldX, kCaveFieldY, 2);
  SetEnemyKind(second, 0, static_cast<std::uint16_t>(kSampleBeastKindFile), 6);
  SetEnemyKind(second, 1, static_cast<std::uint16_t>(kSampleWalkerKindFile), 4);
  SetPlacement(second, 0, {35, 6, kCaveGround, kCaveFacingLeft, 0});
  SetPlacement(second, 1, {35, 13, kCaveGround, kCaveFacingLeft, 0});
  SetPlacement(second, 2, {42, 10, kCaveGround, kCaveFacingLeft, 1});
  battles.push_back(second);
  // The boss's parts on their cells, on the chamber's floor.
  BattleSpec boss = BossBattle(2);
  for (int part = 0; part < 3; ++part) {
    Placement placement = kBossPlacements[part];
    placement.z = kChamberGround;
    SetPlacement(boss, part, placement);
  }
  battles.push_back(boss);
  return battles;
}

std::vector<MagicSpec> CaveMagicTable() {
  std::vector<MagicSpec> magic = SampleMagicRecords();
  const std::vector<MagicSpec> boss = BossMagicTable();
  for (std::size_t m = magic.size(); m < boss.size(); ++m) magic.push_back(boss[m]);
  // The strike is the party's Attack as well as the creatures': the boss set's, aimed at one
  // foe of whoever strikes, with the reach that gets the party's blows up to the boss's arms.
  magic[kSampleStrikeMagic] = boss[kSampleStrikeMagic];
  magic[kSampleStrikeMagic].description = "Strikes one foe";
  // The boss's own actions at half their power: a party at level 3 or 4 stands through them.
  for (std::size_t m = kSampleMagicCount; m < magic.size(); ++m) {
    magic[m].words[kMagicPowerWord] =
        static_cast<std::uint16_t>(magic[m].words[kMagicPowerWord] / 2);
  }
  // The camp menu's healing is usable in battle too, on the caster's own side (revival on its
  // fallen), so a herb or a spell aims at a member.
  constexpr std::size_t kReviveMagic = 3;
  for (int m = 1; m < kSampleCampMagicCount; ++m) {
    magic[static_cast<std::size_t>(m)].words[kMagicTargetWord] |= kPresetOwnTargets;
  }
  magic[kReviveMagic].words[kMagicTargetWord] |= kPresetFallenTargets;
  return magic;
}

TableSet CaveTables() {
  TableSet tables = SampleTables();
  // Battle records are 102 bytes back to back.
  tables.battles += WriteBattleTable(CaveBattles());
  tables.magic = WriteMagicTable(CaveMagicTable());
  for (int c = 0; c < kPartyBattleMembers; ++c) {
    SetCharacterBattleSheet(tables.characters, static_cast<std::size_t>(c),
                            static_cast<std::uint16_t>(kPartyBattleChipFiles[c]),
                            static_cast<std::uint16_t>(kPartyBattlePatternFile));
  }
  // The three who play the sample, named as the player meets them.
  const char* const names[] = {"Hero", "Mage", "Ranger"};
  for (std::size_t c = 0; c < std::size(names); ++c)
    SetCharacterName(tables.characters, c, names[c]);
  // The ring's Attack runs the first action: the strike (record 0 is the chant indicator),
  // which a member on its own tactics chooses as well.
  for (int c = 0; c < kPartyBattleMembers; ++c) {
    SetCharacterAction(tables.characters, static_cast<std::size_t>(c), 0,
                       static_cast<std::uint16_t>(kSampleStrikeMagic), 100);
  }
  return tables;
}

std::vector<ChipFields> PartyBattleChips(const ArtSource& art, const std::string& figure) {
  std::vector<ChipFields> chips = FigureChips(art, figure);
  const CaveBox facing = CaveBoxOfPose(chips, kCaveFacingViewerPose);
  CaveAppendBox(chips, CaveCrouched(facing, kCaveSinkingPercent));
  CaveAppendBox(chips, CaveCrouched(facing, kCaveDownPercent));
  CaveAppendBox(chips, CaveLying(CaveBoxOfPose(chips, kCaveSideViewPose)));
  return chips;
}

std::vector<PatternCells> PartyBattlePatternCells() {
  // The figure's poses: 2 facing + step, facing codes as the battle's (0 left ... 6 down); the
  // collapse's three after the figure's eight.
  const auto pose = [](int pattern) {
    if (pattern < kUnitEntrancePattern) return pattern;
    if (pattern < kUnitEntrancePattern + 4) return (pattern - kUnitEntrancePattern) * 2;
    if (pattern < kUnitCollapsePattern) return kCaveFacingViewerPose;
    if (pattern < kUnitStrikePattern) return kFigurePatterns + pattern - kUnitCollapsePattern;
    // Winding up on the step, the blow standing.
    const int n = pattern - kUnitStrikePattern;
    return (n & 6) + ((n & 1) == 0 ? 1 : 0);
  };
  std::vector<PatternCells> poses(kFigurePatterns + 3);
  for (std::size_t p = 0; p < poses.size(); ++p) {
    PatternCells& cells = poses[p];
    cells.fill(kNoChip);
    cells[8] = static_cast<std::uint16_t>(4 * p);
    cells[9] = static_cast<std::uint16_t>(4 * p + 1);
    cells[12] = static_cast<std::uint16_t>(4 * p + 2);
    cells[13] = static_cast<std::uint16_t>(4 * p + 3);
  }
  std::vector<PatternCells> patterns(kUnitSheetPatterns);
  for (int k = 0; k < kUnitSheetPatterns; ++k) {
    patterns[static_cast<std::size_t>(k)] = poses[static_cast<std::size_t>(pose(k))];
  }
  return patterns;
}

std::vector<std::uint8_t> PartyBattlePatterns() { return BuildPatterns(PartyBattlePatternCells()); }

std::vector<uint8_t> SampleCreditsPicture() {
  // The staff roll scrolls the whole picture in its fixed time, so a taller picture scrolls
  // faster: lines of letters drawn three pixels a dot, centred, 360 rows apart, the last one
  // at the bottom of the last window.
  const char* const lines[] = {"THE END",
                               "A SAMPLE ADVENTURE",
                               "THE TOWN",
                               "THE CAVE",
                               "THE DEEP CHAMBER",
                               "MAPS AND SCENES",
                               "BATTLES AND EFFECTS",
                               "TUNES AND SOUNDS",
                               "DRAWN AND WRITTEN",
                               "BY THE PROJECT'S OWN TOOLS",
                               "MADE WITH QRV",
                               "THANK YOU FOR PLAYING"};
  constexpr int kScale = 3;
  constexpr int kLineRows = 360;
  constexpr int kFirstRow = 96;
  ImageResource image;
  image.width = 640;
  image.height = kFirstRow + static_cast<int>(std::size(lines) - 1) * kLineRows + 384 / 2;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  const std::uint16_t ink = HeldRgb555(30, 29, 24);
  for (std::size_t n = 0; n < std::size(lines); ++n) {
    const std::string text = lines[n];
    const int width = static_cast<int>(text.size()) * 6 * kScale;
    const int left = (image.width - width) / 2;
    const int top = kFirstRow + static_cast<int>(n) * kLineRows;
    for (std::size_t c = 0; c < text.size(); ++c) {
      if (text[c] == ' ') continue;
      const auto rows = ArtRows(text[c]);
      for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 5; ++column) {
          if ((rows[static_cast<std::size_t>(row)] & (0x10 >> column)) == 0) continue;
          for (int dy = 0; dy < kScale; ++dy) {
            for (int dx = 0; dx < kScale; ++dx) {
              const int x = left + (static_cast<int>(c) * 6 + column) * kScale + dx;
              const int y = top + row * kScale + dy;
              image.pixels[static_cast<std::size_t>(y) * image.width + x] = ink;
            }
          }
        }
      }
    }
  }
  return BuildImage(image);
}

void AddSampleCaveEntries(std::map<FileId, ArchiveEntry>& entries,
                          const std::filesystem::path& sourceFolder) {
  const std::filesystem::path scene = sourceFolder / "scenes" / "chamber.qs";
  std::vector<std::uint8_t> sceneBytes;
  std::string errors;
  if (!BuildSceneFile(CaveReadText(scene), scene.string(), sceneBytes, errors)) {
    throw std::runtime_error(errors);
  }
  entries[kChamberScene] = CavePacked(std::move(sceneBytes));
  const std::filesystem::path mapPath = sourceFolder / "maps" / "chamber.txt";
  const MapText map = ParseMapText(CaveReadText(mapPath), mapPath.parent_path());
  entries[kChamberMapFile] = CavePacked(BuildMapFile(map.spec));

  AddTableEntries(entries, CaveTables());
  entries[kSampleWalkerKindFile] = CavePacked(WriteEnemyKindRecord(CaveWalker()));
  entries[kSampleBeastKindFile] = CavePacked(WriteEnemyKindRecord(CaveBeast()));
  entries[kSampleArcherKindFile] = CavePacked(WriteEnemyKindRecord(SampleArcher()));
  auto [archerChips, archerPatterns] = SampleArcherSheet();
  entries[kSampleArcherChipFile] = CavePacked(std::move(archerChips));
  entries[kSampleArcherPatternFile] = CavePacked(std::move(archerPatterns));
  entries[kPartyBattlePatternFile] = CavePacked(PartyBattlePatterns());
  const ArtSource figures = ReadArtFile(sourceFolder / "art" / "figures.txt");
  const char* const members[kPartyBattleMembers] = {"hero", "mage", "ranger"};
  for (int c = 0; c < kPartyBattleMembers; ++c) {
    entries[kPartyBattleChipFiles[c]] =
        CavePacked(BuildChips(PartyBattleChips(figures, members[c])));
  }

  // The boss set, as the boss tests' AddBossBattle puts it into their archives.
  entries[kBossArmPatternFile] = CavePacked(BossArmPatterns());
  entries[kBossArmChipFile] = CavePacked(BossArmChips());
  entries[kBossLeftArmKindFile] = CavePacked(WriteEnemyKindRecord(ChamberArmKind(0)));
  entries[kBossRightArmKindFile] = CavePacked(WriteEnemyKindRecord(ChamberArmKind(1)));
  entries[kBossBodyChipFile] = CavePacked(BossBodyChips(-1));
  entries[kBossBodyPatternFile] = CavePacked(BossBodyPatterns());
  entries[kBossBodyKindFile] = CavePacked(WriteEnemyKindRecord(ChamberCoreKind()));
  for (int look = 0; look < 3; ++look) {
    entries[kTwinDefeatChipFiles[look]] = CavePacked(BossBodyChips(look));
    entries[kTwinDefeatPatternFiles[look]] = CavePacked(BossBodyPatterns());
  }
  entries[kBossVolleyChipFile] = CavePacked(SolidChips(kUnitSheetPatterns));
  entries[kBossVolleyPatternFile] =
      CavePacked(SingleChipPatterns(kUnitSheetPatterns, kUnitSheetPatterns));
  const std::filesystem::path motions = sourceFolder / "battle" / "boss_motions.txt";
  entries[kBossMotionFile] = CavePacked(WriteEffectMotionText(CaveReadText(motions)));
  entries[kArmEffectPictureFile] = CavePacked(ArmEffectPicture());
  entries[kArmEffectChipFile] = CavePacked(SolidChips(kArmEffectBaseChips));
  entries[kArmEffectPatternFile] =
      CavePacked(SingleChipPatterns(kArmEffectBasePatterns, kArmEffectBaseChips));
  entries[kSampleCreditsFile] = CavePacked(SampleCreditsPicture());
}

}  // namespace qrvtools
