#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/magic_boss.h"
#include "tools/data_tables/table_writers.h"

// The three-part boss: its two arms hang from the scene's jointed-arm effect (slots 8 and 9),
// its body stands between them (slot 10). The set holds everything its battle reads: the
// enemy kinds, the magic of the actions its AI types pick, the effect-motion file written from
// sample/battle/boss_motions.txt, the sheets of the body and of its three defeated looks, and
// the arms' picture, chips and patterns of the arm effect.
//
// How a battle test uses it:
//   qrvtest::BattleFixtureOptions options;
//   options.mapText = qrvtools::BossFieldMapText();       // the view's ground and the arms
//   options.leaderX = qrvtools::kBossLeaderX;
//   options.leaderY = qrvtools::kBossLeaderY;
//   qrvtest::BattleFixture fixture(options);
//   qrvtools::AddBossBattle(fixture.archives(), 2);       // battle 0, a party of two
// The arms are drawn by the effect, so they show only while the view's scroll is the boss's
// (cell (32, 0)): the effect's plane starts at map x 512.
namespace qrvtools {

// ---- Files.
inline constexpr FileId kBossMotionFile = 8947;
inline constexpr FileId kBossLeftArmKindFile = 0x2350;
inline constexpr FileId kBossRightArmKindFile = 0x2351;
inline constexpr FileId kBossBodyKindFile = 0x2352;
inline constexpr FileId kBossArmChipFile = 0x2353;
inline constexpr FileId kBossArmPatternFile = 0x2354;
inline constexpr FileId kBossBodyChipFile = 0x2355;
inline constexpr FileId kBossBodyPatternFile = 0x2356;
// The volley's own sheet: its shots fly in patterns 0..3, and 8..12 and 16..20 show the impact.
inline constexpr FileId kBossVolleyChipFile = 0x2357;
inline constexpr FileId kBossVolleyPatternFile = 0x2358;
// The body's looks after a fall: [0] the right arm fell (8749, 8779), [1] the left arm fell
// (8750, 8780), [2] both fell (8751, 8781); the twin defeat hands these numbers to the
// survivors' sheet words.
inline constexpr FileId kTwinDefeatChipFiles[3] = {0x222D, 0x222E, 0x222F};
inline constexpr FileId kTwinDefeatPatternFiles[3] = {0x224B, 0x224C, 0x224D};
// The arm effect's picture (256 x 256, the texture of the arm pieces), its chips and patterns
// (the arms' bases, drawn while the effect's opening flash lasts on a sorted tile map).
inline constexpr FileId kArmEffectPictureFile = 0x601E;
inline constexpr FileId kArmEffectChipFile = 0x6042;
inline constexpr FileId kArmEffectPatternFile = 0x6043;
inline constexpr int kArmEffectBaseChips = 16;
inline constexpr int kArmEffectBasePatterns = 16;
// The scene effect type of the jointed arms, and its kind in a map's effect list (type + 1).
inline constexpr int kArmEffectType = 18;

// ---- Magic records and the handler rows they name.
inline constexpr int kBossMagicCount = 131;
inline constexpr int kBossArmResultMagic = 113;
inline constexpr int kBossBodyResultMagic = 114;
inline constexpr int kBossStrikeMagic = 120;
inline constexpr int kBossRainMagic = 121;
inline constexpr int kBossCarryMagic = 122;
inline constexpr int kBossVolleyMagic = 123;
inline constexpr int kBossLeftFlourishMagic = 124;
inline constexpr int kBossRightFlourishMagic = 125;
inline constexpr int kBossBlowMagic = 127;
inline constexpr int kBossShieldMagic = 130;
// The party's magic: a bolt on one enemy anywhere in the view.
inline constexpr int kBossPartyBoltMagic = 128;

inline constexpr std::uint16_t kRayResultRow = 59;
inline constexpr std::uint16_t kMotionRow = 63;
inline constexpr std::uint16_t kShieldPhaseRow = 65;
inline constexpr std::uint16_t kTwinResultRow = 80;

// The motions the flourishes play (the record's duration word).
inline constexpr std::uint16_t kBossLeftFlourishMotion = 4;
inline constexpr std::uint16_t kBossRightFlourishMotion = 5;

// ---- The battle.
inline constexpr std::uint16_t kBossViewX = 32;
inline constexpr std::uint16_t kBossViewY = 0;
// Where the leader stands when the battle starts (the party forms around it).
inline constexpr std::uint16_t kBossLeaderX = 47;
inline constexpr std::uint16_t kBossLeaderY = 17;
// The cells of the left arm, the right arm and the body (height 2, the field's).
inline constexpr Placement kBossPlacements[3] = {
    {40, 12, 2, 4, 0}, {54, 12, 2, 4, 1}, {47, 9, 2, 4, 2}};
inline constexpr std::uint16_t kBossLevel = 1;

// The text of the effect-motion file kept in the repository, and the file written from it.
std::string BossMotionText();
std::vector<std::uint8_t> BossMotionFile();

// Map text for the fixture's field: open ground over the boss's view and the jointed-arm
// effect in the map's effect list.
std::string BossFieldMapText();

// Arm 0 (slot 8, kind 6, AI type 23) or arm 1 (slot 9, kind 7, AI type 24).
EnemyKindSpec BossArmKind(int arm);
// Kind 8, AI type 25.
EnemyKindSpec BossBodyKind();
// The battle: view (32, 0), the three parts on their cells.
BattleSpec BossBattle(std::uint16_t partySize);

// A whole magic table of kBossMagicCount records: the chant indicators (0, 95, 96), the
// enemies' strike (6), the result displays (100, 105, 113, 114), the caption (104), the boss's
// actions, the shield phase (130) and the party's bolt; every other record ends at once.
std::vector<MagicSpec> BossMagicTable();

// The pictures and sheets.
std::vector<std::uint8_t> ArmEffectPicture();
std::vector<std::uint8_t> BossBodyChips(int look);  // look -1: unhurt; 0..2 the twin files'
std::vector<std::uint8_t> BossBodyPatterns();
// The arms' own sheet: as many chips and patterns as the body's, since a surviving arm reloads
// the twin files into it (a sheet keeps its size), and no pattern with a chip in it.
std::vector<std::uint8_t> BossArmChips();
std::vector<std::uint8_t> BossArmPatterns();

// Puts the kinds, sheets, motion file, defeat looks, arm effect entries, the magic table and
// the battle (as battle 0) into `set`.
void AddBossBattle(BattleArchiveSet& set, std::uint16_t partySize);

}  // namespace qrvtools
