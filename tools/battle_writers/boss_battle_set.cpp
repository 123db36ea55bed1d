#include "tools/battle_writers/boss_battle_set.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tools/battle_writers/effect_motion_builder.h"
#include "tools/battle_writers/magic_presets.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"

namespace qrvtools {
namespace {

// Effect kinds of the records: 0 a blow (hit rolls, defence), 1 magic damage (magic defence).
constexpr std::uint16_t kBossSetBlowKind = 0;
constexpr std::uint16_t kBossSetMagicKind = 1;
// Range kinds: one unit, the caster.
constexpr std::uint16_t kBossSetRangeSingle = 1;
constexpr std::uint16_t kBossSetRangeSelf = 2;
// Far enough to reach every cell of the view.
constexpr std::uint16_t kBossSetReach = 40;
constexpr std::uint16_t kBossSetDurationWord = 5;
constexpr std::uint16_t kBossSetWaitAT = 40;

// ---- Drawing: RGB555 colours and 16 x 16 chips.

constexpr std::uint16_t BossSetRgb(int r, int g, int b) {
  return static_cast<std::uint16_t>(std::clamp(r, 0, 31) << 10 | std::clamp(g, 0, 31) << 5 |
                                    std::clamp(b, 0, 31));
}

// Every pixel of a block of chips: (x, y) inside a `columns` x `rows` block of 16-pixel chips.
using BossSetPainter = std::uint16_t (*)(int x, int y, int columns, int rows, int look);

void BossSetPaintBlock(std::vector<ChipFields>& chips, int first, int columns, int rows, int look,
                       BossSetPainter paint) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      ChipFields& chip = chips[static_cast<std::size_t>(first + row * columns + column)];
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const std::uint16_t colour = paint(column * 16 + x, row * 16 + y, columns, rows, look);
          chip.pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
          chip.alphas[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
              colour == 0 ? 0 : 255;
          // A set mask bit hides the pixel; bit 15 is the leftmost.
          if (colour == 0) {
            chip.masks[static_cast<std::size_t>(y)] |= static_cast<std::uint16_t>(0x8000 >> x);
          }
        }
      }
    }
  }
}

// The hull: a rounded plate of dark steel with a rim, rivets, and a core that glows; the
// defeated looks are redder and cracked.
std::uint16_t BossSetHullPixel(int x, int y, int columns, int rows, int look) {
  const int w = columns * 16;
  const int h = rows * 16;
  const int dx = std::min(x, w - 1 - x);
  const int dy = std::min(y, h - 1 - y);
  // Rounded corners.
  if (dx + dy < 6) return 0;
  const int heat = look < 0 ? 0 : 3 + 3 * look;
  if (dx < 2 || dy < 2) return BossSetRgb(22 + heat / 2, 22, 24 - heat);
  const int cx = x - w / 2;
  const int cy = y - h / 2;
  if (cx * cx + cy * cy < 64) return BossSetRgb(31, 18 + look * 3, 6);
  if (cx * cx + cy * cy < 100) return BossSetRgb(20, 8, 4);
  if ((dx % 12 == 5) && (dy % 12 == 5)) return BossSetRgb(26, 26, 28);
  // Cracks: one diagonal per defeat.
  for (int crack = 0; crack <= look; ++crack) {
    if (look >= 0 && (x + y + 7 * crack) % 29 == 0 && y > 4 + crack * 5) return BossSetRgb(3, 2, 2);
  }
  const int shade = 8 + (x * 5 + y * 3) / (w + h);
  return BossSetRgb(shade + heat, shade + 1, shade + 4 - heat / 2);
}

// The head: a narrower plate with two eyes.
std::uint16_t BossSetHeadPixel(int x, int y, int columns, int rows, int look) {
  const int w = columns * 16;
  const int h = rows * 16;
  const int dx = std::min(x, w - 1 - x);
  if (dx < 4 || y < 6 || (y > h - 3 && dx < 10)) return 0;
  for (const int eye : {w / 2 - 10, w / 2 + 10}) {
    const int ex = x - eye;
    const int ey = y - h / 2;
    if (ex * ex + ey * ey * 4 < 30) return look < 0 ? BossSetRgb(6, 31, 12) : BossSetRgb(31, 6, 6);
  }
  if (dx < 6 || y < 8) return BossSetRgb(24, 24, 26);
  return BossSetRgb(10 + y / 4, 10 + y / 4, 13 + y / 4);
}

// Chips of the body: the hull 3 x 2 in chips 0..5, the head 3 x 2 in chips 6..11; the idle
// cycle's four patterns share them.
constexpr int kBossSetHullColumns = 3;
constexpr int kBossSetHullRows = 2;
constexpr int kBossSetHullFirstChip = 0;
constexpr int kBossSetHeadFirstChip = 6;
constexpr int kBossSetBodyChipCount = 12;
constexpr int kBossSetUpperPatternOffset = 16;
constexpr int kBossSetBodyPatternCount = 24;
// The pattern an arm unit stands in: empty on every sheet an arm holds, so that a surviving arm
// that took the body's looks still shows nothing of its own.
constexpr int kBossSetArmPattern = 8;

// The arm picture: each piece's rectangle of the arm effect's texture holds a plate of the
// arm's metal, darker at its rim, on transparent texels; the claws are paler.
struct BossSetArmPiece {
  int left;
  int right;
  int top;
  int bottom;
  bool claw;
};
constexpr BossSetArmPiece kBossSetArmPieces[] = {
    {160, 224, 80, 144, false}, {0, 96, 0, 144, false},    {0, 48, 144, 192, false},
    {96, 160, 80, 192, false},  {48, 96, 144, 240, true},  {176, 256, 0, 80, true},
    {96, 160, 192, 256, true},  {224, 256, 80, 160, true}, {112, 176, 0, 80, true},
    {0, 48, 192, 256, true},
};
constexpr int kBossSetArmPictureSide = 256;
constexpr std::uint8_t kBossSetArmPictureOpaque = 32;

}  // namespace

std::string BossMotionText() {
  std::ifstream in(QRV_BOSS_MOTIONS_SOURCE, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + QRV_BOSS_MOTIONS_SOURCE);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::uint8_t> BossMotionFile() { return WriteEffectMotionText(BossMotionText()); }

std::string BossFieldMapText() {
  // The fixture's field ends at column 48; the boss's view reaches column 63.
  std::string text = "rect 49 1 14 19 1^1\n";
  text += "effect " + std::to_string(kArmEffectType + 1);
  for (int k = 0; k < 16; ++k) text += " 0";
  return text + "\n";
}

EnemyKindSpec BossArmKind(int arm) {
  if (arm != 0 && arm != 1) throw std::out_of_range("the boss has arms 0 and 1");
  EnemyKindSpec kind;
  kind.level = kBossLevel;
  kind.maxHp = kind.hp = 40;
  kind.exp = 300;
  kind.spoils = 100;
  kind.stats = {60, 20, 60, 20, 40, 100, 0, 100, 100};
  kind.unitKind = arm == 0 ? 6 : 7;
  kind.aiType = arm == 0 ? 23 : 24;
  kind.chipFile = static_cast<std::uint16_t>(kBossArmChipFile);
  kind.patternFile = static_cast<std::uint16_t>(kBossArmPatternFile);
  kind.sheetWidth = 4;
  kind.sheetHeight = 4;
  // Action 0 and 1 alternate while both arms stand; action 2 is the first once unshielded
  // (the right arm then rains at once).
  if (arm == 0) {
    kind.actions = {
        {kBossStrikeMagic, 100, 0}, {kBossVolleyMagic, 100, 0}, {kBossLeftFlourishMagic, 100, 0}};
    kind.name = "LEFT ARM";
  } else {
    kind.actions = {{kBossCarryMagic, 100, 0}, {kBossRainMagic, 100, 0}, {kBossRainMagic, 100, 0}};
    kind.name = "RIGHT ARM";
  }
  return kind;
}

EnemyKindSpec BossBodyKind() {
  EnemyKindSpec kind;
  kind.level = kBossLevel;
  kind.maxHp = kind.hp = 20;
  kind.exp = 600;
  kind.spoils = 200;
  kind.stats = {60, 20, 60, 20, 30, 100, 0, 100, 100};
  kind.unitKind = 8;
  kind.aiType = 25;
  kind.chipFile = static_cast<std::uint16_t>(kBossBodyChipFile);
  kind.patternFile = static_cast<std::uint16_t>(kBossBodyPatternFile);
  // Actions 1..4 while guarded by its arms, 0 and 5 (the rain) once alone, 6 when its shield
  // drops.
  kind.actions = {{kBossBlowMagic, 100, 0},        {kBossStrikeMagic, 100, 0},
                  {kBossCarryMagic, 100, 0},       {kBossVolleyMagic, 100, 0},
                  {kBossRainMagic, 30, 0},         {kBossRainMagic, 100, 0},
                  {kBossLeftFlourishMagic, 100, 0}};
  kind.name = "CORE";
  return kind;
}

BattleSpec BossBattle(std::uint16_t partySize) {
  BattleSpec battle = EmptyBattle(kBossViewX, kBossViewY, partySize);
  const FileId kinds[3] = {kBossLeftArmKindFile, kBossRightArmKindFile, kBossBodyKindFile};
  for (int k = 0; k < 3; ++k) {
    SetEnemyKind(battle, k, static_cast<std::uint16_t>(kinds[k]), kBossLevel);
    SetPlacement(battle, k, kBossPlacements[k]);
  }
  return battle;
}

std::vector<MagicSpec> BossMagicTable() {
  MagicSpec none = PresetMagic(kNoneHandlerRow, 0, 0, 0, 0, 0, "");
  std::vector<MagicSpec> magic(kBossMagicCount, none);
  const auto at = [&magic](int index) -> MagicSpec& {
    return magic[static_cast<std::size_t>(index)];
  };
  for (const int chant : {0, kSampleWideChantMagic, kSampleWiderChantMagic}) {
    at(chant) = PresetMagic(kChantHandlerRow, 0, 0, 0, 0, 0, "Chant");
  }
  at(kSampleStrikeMagic) = PresetMagic(kAttackHandlerRow, kPresetFoeTargets, kBossSetBlowKind, 10,
                                       kBossSetRangeSingle, 1, "Attack");
  at(kSampleStrikeMagic).words[kMagicWaitWord] = kBossSetWaitAT;
  // The party strikes the arms from the ground.
  at(kSampleStrikeMagic).words[kMagicReachWord] = kBossSetReach;
  at(kSampleResultMagic) = PresetMagic(kFallResultHandlerRow, 0, 0, 0, 0, 0, "Result");
  at(kSampleSpiritResultMagic) = at(kSampleResultMagic);
  at(kSampleCaptionMagic) = PresetMagic(kCaptionHandlerRow, 0, 0, 0, 0, 0, "Caption");
  at(kBossArmResultMagic) = PresetMagic(kTwinResultRow, 0, 0, 0, 0, 0, "Arm result");
  at(kBossBodyResultMagic) = PresetMagic(kRayResultRow, 0, 0, 0, 0, 0, "Core result");

  const auto action = [&](int index, MagicSpec record) {
    record.words[kMagicReachWord] = kBossSetReach;
    record.words[kMagicWaitWord] = kBossSetWaitAT;
    at(index) = std::move(record);
  };
  action(kBossStrikeMagic, BossStrikeMagic(24));
  action(kBossRainMagic, BossRainMagic(12));
  action(kBossCarryMagic, BossCarryMagic(20));
  MagicSpec volley = BossVolleyMagic(14);
  volley.words[kPresetChipFileWord] = static_cast<std::uint16_t>(kBossVolleyChipFile);
  volley.words[kPresetPatternFileWord] = static_cast<std::uint16_t>(kBossVolleyPatternFile);
  action(kBossVolleyMagic, std::move(volley));
  action(kBossBlowMagic, PresetMagic(kAttackHandlerRow, kPresetFoeTargets, kBossSetBlowKind, 16,
                                     kBossSetRangeSingle, kBossSetReach, "Ram"));
  for (const auto& [index, motion] :
       {std::pair{kBossLeftFlourishMagic, kBossLeftFlourishMotion},
        std::pair{kBossRightFlourishMagic, kBossRightFlourishMotion}}) {
    at(index) = PresetMagic(kMotionRow, kPresetOwnTargets, kBossSetBlowKind, 0, kBossSetRangeSelf,
                            0, "Flourish");
    at(index).words[kBossSetDurationWord] = motion;
    at(index).words[kMagicWaitWord] = kBossSetWaitAT;
  }
  at(kBossShieldMagic) = PresetMagic(kShieldPhaseRow, kPresetOwnTargets, kBossSetBlowKind, 0,
                                     kBossSetRangeSelf, 0, "Guard");
  // The party's bolt: magic damage on one enemy anywhere in the view.
  at(kBossPartyBoltMagic) = PresetMagic(2, kPresetFoeTargets, kBossSetMagicKind, 40,
                                        kBossSetRangeSingle, kBossSetReach, "Bolt");
  at(kBossPartyBoltMagic).words[kMagicWaitWord] = kBossSetWaitAT;
  return magic;
}

std::vector<std::uint8_t> ArmEffectPicture() {
  ImageResource image = BlankImage(kBossSetArmPictureSide, kBossSetArmPictureSide, true);
  for (const BossSetArmPiece& piece : kBossSetArmPieces) {
    const int w = piece.right - piece.left;
    const int h = piece.bottom - piece.top;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int dx = std::min(x, w - 1 - x);
        const int dy = std::min(y, h - 1 - y);
        // A plate with cut corners, its rim darker, a groove along its middle.
        if (dx + dy < 8) continue;
        std::uint16_t colour = 0;
        if (dx < 3 || dy < 3) {
          colour = piece.claw ? BossSetRgb(16, 14, 10) : BossSetRgb(8, 9, 12);
        } else if (std::abs(x - w / 2) < 2 || std::abs(y - h / 2) < 2) {
          colour = piece.claw ? BossSetRgb(30, 26, 16) : BossSetRgb(20, 22, 26);
        } else {
          const int shade = 12 + 8 * (dx + dy) / (w + h);
          colour = piece.claw ? BossSetRgb(shade + 10, shade + 6, shade - 4)
                              : BossSetRgb(shade, shade + 2, shade + 6);
        }
        const auto at = static_cast<std::size_t>(piece.top + y) * kBossSetArmPictureSide +
                        static_cast<std::size_t>(piece.left + x);
        image.pixels[at] = colour;
        image.alpha[at] = kBossSetArmPictureOpaque;
      }
    }
  }
  return BuildImage(image);
}

std::vector<std::uint8_t> BossBodyChips(int look) {
  if (look < -1 || look > 2) throw std::out_of_range("the body has looks -1..2");
  std::vector<ChipFields> chips(kBossSetBodyChipCount);
  BossSetPaintBlock(chips, kBossSetHullFirstChip, kBossSetHullColumns, kBossSetHullRows, look,
                    BossSetHullPixel);
  BossSetPaintBlock(chips, kBossSetHeadFirstChip, kBossSetHullColumns, kBossSetHullRows, look,
                    BossSetHeadPixel);
  return BuildChips(chips);
}

std::vector<std::uint8_t> BossBodyPatterns() {
  // Cells are four columns of four rows, row by row; the parts stand on the bottom rows.
  std::vector<PatternCells> patterns(kBossSetBodyPatternCount);
  for (int k = 0; k < kBossSetBodyPatternCount; ++k) {
    PatternCells& cells = patterns[static_cast<std::size_t>(k)];
    cells.fill(kNoChip);
    if (k == kBossSetArmPattern) continue;
    const int first =
        k >= kBossSetUpperPatternOffset ? kBossSetHeadFirstChip : kBossSetHullFirstChip;
    for (int row = 0; row < kBossSetHullRows; ++row) {
      for (int column = 0; column < kBossSetHullColumns; ++column) {
        cells[static_cast<std::size_t>((4 - kBossSetHullRows + row) * 4 + column)] =
            static_cast<std::uint16_t>(first + row * kBossSetHullColumns + column);
      }
    }
  }
  return BuildPatterns(patterns);
}

// The arms' own actors only mark where the effect's claws hold them: nothing to draw.
std::vector<std::uint8_t> BossArmChips() { return SolidChips(kBossSetBodyChipCount); }

std::vector<std::uint8_t> BossArmPatterns() {
  std::vector<PatternCells> unseen(kBossSetBodyPatternCount);
  for (PatternCells& cells : unseen) cells.fill(kNoChip);
  return BuildPatterns(unseen);
}

void AddBossBattle(BattleArchiveSet& set, std::uint16_t partySize) {
  const auto packed = [](std::vector<std::uint8_t> bytes) {
    return ArchiveEntry::Packed(std::move(bytes));
  };
  set.Set(kBossArmPatternFile, packed(BossArmPatterns()));
  set.Set(kBossArmChipFile, packed(BossArmChips()));
  set.AddEnemyKind(kBossLeftArmKindFile, BossArmKind(0));
  set.AddEnemyKind(kBossRightArmKindFile, BossArmKind(1));
  set.Set(kBossBodyChipFile, packed(BossBodyChips(-1)));
  set.Set(kBossBodyPatternFile, packed(BossBodyPatterns()));
  set.AddEnemyKind(kBossBodyKindFile, BossBodyKind());
  for (int look = 0; look < 3; ++look) {
    set.Set(kTwinDefeatChipFiles[look], packed(BossBodyChips(look)));
    set.Set(kTwinDefeatPatternFiles[look], packed(BossBodyPatterns()));
  }
  set.Set(kBossVolleyChipFile, packed(SolidChips(kUnitSheetPatterns)));
  set.Set(kBossVolleyPatternFile,
          packed(SingleChipPatterns(kUnitSheetPatterns, kUnitSheetPatterns)));
  set.Set(kBossMotionFile, packed(BossMotionFile()));
  set.Set(kArmEffectPictureFile, packed(ArmEffectPicture()));
  set.Set(kArmEffectChipFile, packed(SolidChips(kArmEffectBaseChips)));
  set.Set(kArmEffectPatternFile,
          packed(SingleChipPatterns(kArmEffectBasePatterns, kArmEffectBaseChips)));
  set.SetMagic(BossMagicTable());
  set.SetBattles({BossBattle(partySize)});
}

}  // namespace qrvtools
