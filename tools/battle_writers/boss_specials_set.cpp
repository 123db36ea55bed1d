#include "tools/battle_writers/boss_specials_set.h"

#include "tools/battle_writers/duel_script_builder.h"
#include "tools/battle_writers/magic_duel.h"
#include "tools/battle_writers/magic_presets.h"
#include "tools/battle_writers/magic_specials.h"
#include "tools/battle_writers/magic_spells.h"

namespace qrvtools {
namespace {

constexpr std::size_t kSpecialsCharacterBytes = 868;
constexpr std::uint16_t kSpecialsWaitAT = 40;
// Every action of the set reaches across the fixture's field.
constexpr std::uint16_t kSpecialsReach = 40;
constexpr std::uint16_t kSpecialsDuelPercent = 100;
constexpr std::uint16_t kSpecialsDuelKind = 1;
// Target flag: the battle names the action in a caption first.
constexpr std::uint16_t kSpecialsAnnounce = 0x20;
// AI types: the guards hold their ground and strike; the last boss plays its first action
// until an ally falls or its HP drops below half, then only its second, and it decides
// without the pause after an action that would hold it back for the whole of a short battle.
// (The tactics AI of the party has no tactic row for an enemy, which would never act.)
constexpr std::uint16_t kSpecialsHoldAi = 20;
constexpr std::uint16_t kSpecialsSwitchBossAi = 21;
// The last boss's poses: patterns 32..39 and 64..69 of its sheet in the collapse, 96..99 in
// its defeat; its upper part shows the pattern 16 further on, up to 115.
constexpr int kSpecialsSheetPatterns = 128;
constexpr int kSpecialsSheetWidth = 3;
constexpr int kSpecialsSheetHeight = 2;

void SpecialsPutU16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

EnemyKindSpec SpecialsEnemy(std::uint16_t unitKind, std::uint16_t hp, const char* name) {
  EnemyKindSpec kind;
  kind.level = kFinalLevel;
  kind.maxHp = kind.hp = hp;
  kind.exp = 200;
  kind.spoils = 100;
  kind.stats = {30, 10, 30, 10, 40, 100, 0, 100, 100};
  kind.unitKind = unitKind;
  kind.aiType = 1;
  kind.duelChipFile = static_cast<std::uint16_t>(kDuelFigureChipFile);
  kind.duelFrameFile = static_cast<std::uint16_t>(kDuelFigureFrameFile);
  kind.name = name;
  return kind;
}

}  // namespace

EnemyKindSpec FinalBossKind() {
  // A two-part unit: its result display is record 101, the final defeat.
  EnemyKindSpec kind = SpecialsEnemy(3, 400, "LAST BOSS");
  kind.sheetWidth = kSpecialsSheetWidth;
  kind.sheetHeight = kSpecialsSheetHeight;
  kind.aiType = kSpecialsSwitchBossAi;
  // The fountain first, the collapse once the battle turns.
  kind.actions = {{kFinalFountainMagic, 100, 0}, {kFinalCollapseMagic, 100, 0}};
  return kind;
}

EnemyKindSpec FinalGuardKind() {
  EnemyKindSpec kind = SpecialsEnemy(1, 30, "GUARD");
  kind.aiType = kSpecialsHoldAi;
  kind.actions = {{static_cast<std::uint16_t>(kSampleStrikeMagic), 100, 0}};
  return kind;
}

EnemyKindSpec CutSceneFoeKind() {
  EnemyKindSpec kind = SpecialsEnemy(1, 200, "HERALD");
  kind.actions = {{kCutSceneMagic, 100, 0}};
  return kind;
}

BattleSpec FinalBossBattle(std::uint16_t partySize) {
  BattleSpec battle = EmptyBattle(8, 6, partySize);
  SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kFinalBossKindFile), kFinalLevel);
  SetEnemyKind(battle, 1, static_cast<std::uint16_t>(kFinalGuardKindFile), kFinalLevel);
  // Placements 0, 3 and 4 fill slots 8, 11 and 12.
  SetPlacement(battle, 0, {27, 15, 2, 4, 0});
  SetPlacement(battle, 3, {27, 11, 2, 4, 1});
  SetPlacement(battle, 4, {27, 19, 2, 4, 1});
  return battle;
}

BattleSpec CutSceneBattle(std::uint16_t partySize) {
  BattleSpec battle = EmptyBattle(8, 6, partySize);
  SetEnemyKind(battle, 0, static_cast<std::uint16_t>(kCutSceneFoeKindFile), kFinalLevel);
  SetPlacement(battle, 0, {26, 14, 2, 4, 0});
  return battle;
}

std::vector<MagicSpec> SpecialsMagicTable() {
  const MagicSpec none = PresetMagic(kNoneHandlerRow, 0, 0, 0, 0, 0, "");
  std::vector<MagicSpec> magic(kSpecialsMagicCount, none);
  const auto at = [&magic](int index) -> MagicSpec& {
    return magic[static_cast<std::size_t>(index)];
  };
  for (const int chant : {0, kSampleWideChantMagic, kSampleWiderChantMagic}) {
    at(chant) = PresetMagic(kChantHandlerRow, 0, 0, 0, 0, 0, "Chant");
  }
  const auto timed = [&](int index, MagicSpec record) {
    record.words[kMagicWaitWord] = kSpecialsWaitAT;
    at(index) = std::move(record);
  };
  MagicSpec strike =
      PresetMagic(kAttackHandlerRow, kPresetFoeTargets, 0, 10, 1, kSpecialsReach, "Attack");
  timed(kSampleStrikeMagic, strike);
  at(kSampleResultMagic) = PresetMagic(kFallResultHandlerRow, 0, 0, 0, 0, 0, "Result");
  at(kSampleSpiritResultMagic) = at(kSampleResultMagic);
  at(kFinalResultMagic) = PresetMagic(kFinalResultRow, 0, 0, 0, 0, 0, "Last result");
  at(kSampleCaptionMagic) = CaptionMagic();

  // The boss announces its fountain in a caption.
  MagicSpec fountain = FountainMagic(8);
  fountain.words[kMagicTargetWord] |= kSpecialsAnnounce;
  fountain.words[kMagicReachWord] = kSpecialsReach;
  fountain.name = "Fountain";
  timed(kFinalFountainMagic, fountain);
  // The boss's AI aims it like a blow at a foe, so it is aimed at one.
  MagicSpec collapse = CollapseMagic();
  collapse.words[kMagicTargetWord] = kPresetFoeTargets;
  collapse.words[kMagicRangeWord] = 1;
  collapse.words[kMagicReachWord] = kSpecialsReach;
  timed(kFinalCollapseMagic, collapse);

  MagicSpec spirit = SpiritMagic(static_cast<std::uint16_t>(kSpiritRecordFile), kSpiritCost);
  spirit.words[kMagicReachWord] = kSpecialsReach;
  spirit.name = "Spirit";
  timed(kPartySpiritMagic, spirit);
  MagicSpec duel = DuelMagic({.effectKind = 0,
                              .power = 20,
                              .percent = kSpecialsDuelPercent,
                              .duelKind = kSpecialsDuelKind,
                              .chained = static_cast<std::uint16_t>(kPartyBoltMagic),
                              .reach = kSpecialsReach});
  duel.words[kMagicTargetWord] |= kSpecialsAnnounce;
  duel.name = "Duel";
  timed(kPartyDuelMagic, duel);
  MagicSpec charge = ChargeChainMagic(static_cast<std::uint16_t>(kPartyBoltMagic));
  charge.words[kMagicReachWord] = kSpecialsReach;
  charge.name = "Charge";
  timed(kPartyChargeMagic, charge);
  MagicSpec bolt = SpellMagic(kHomingBoltRow, 20);
  bolt.words[kMagicRangeWord] = 1;
  bolt.words[kMagicReachWord] = kSpecialsReach;
  bolt.name = "Bolt";
  timed(kPartyBoltMagic, bolt);
  // The cut scene is aimed like a blow, so that a member's selector and the herald's AI both
  // find a target for it.
  MagicSpec cutScene = CutSceneMagic("The herald");
  cutScene.words[kMagicTargetWord] = kPresetFoeTargets;
  cutScene.words[kMagicRangeWord] = 1;
  cutScene.words[kMagicReachWord] = kSpecialsReach;
  timed(kCutSceneMagic, cutScene);
  return magic;
}

void SetCharacterDuelFigures(std::string& characters, std::uint16_t chipFile,
                             std::uint16_t frameFile) {
  for (std::size_t at = 0; at + kSpecialsCharacterBytes <= characters.size();
       at += kSpecialsCharacterBytes) {
    SpecialsPutU16(characters, at + 2 * kStatsDuelChipWord, chipFile);
    SpecialsPutU16(characters, at + 2 * kStatsDuelFramesWord, frameFile);
  }
}

void AddSpecialsBattles(BattleArchiveSet& set, std::uint16_t partySize) {
  set.AddEnemyKind(kFinalBossKindFile, FinalBossKind());
  set.AddEnemyKind(kFinalGuardKindFile, FinalGuardKind());
  set.AddEnemyKind(kCutSceneFoeKindFile, CutSceneFoeKind());
  // The kinds share the enemy sheet; it grows to the boss's poses, its first patterns unchanged.
  set.Set(kFixtureEnemyChipFile, ArchiveEntry::Packed(UnitSheetChips(kSpecialsSheetPatterns)));
  set.Set(kFixtureEnemyPatternFile,
          ArchiveEntry::Packed(UnitSheetPatterns(kSpecialsSheetWidth, kSpecialsSheetHeight,
                                                 kSpecialsSheetPatterns)));
  for (const auto& [id, entry] : DuelCommonEntries()) set.Set(id, entry);
  set.Set(kDuelFigureChipFile, ArchiveEntry::Packed(SampleDuelFigureChips()));
  set.Set(kDuelFigureFrameFile, ArchiveEntry::Packed(SampleDuelFigureTable(kDuelFigureHits)));
  SetCharacterDuelFigures(set.tables.characters, static_cast<std::uint16_t>(kDuelFigureChipFile),
                          static_cast<std::uint16_t>(kDuelFigureFrameFile));
  set.SetMagic(SpecialsMagicTable());
  std::vector<BattleSpec> battles(kSpecialBattle + 1, EmptyBattle(0, 0, partySize));
  battles[0] = FinalBossBattle(partySize);
  battles[kSpecialBattle] = CutSceneBattle(partySize);
  set.SetBattles(battles);
}

}  // namespace qrvtools
