/*
 * Turns enemy kinds, the spirit, battles and magic described by named fields into the word layouts
 * a battle reads. Unit records are built in a zeroed buffer: the shared stats go in first, then
 * the record's extra word, then the numbered words, so each later step can overwrite an earlier
 * one. Battle and magic specs stay word arrays here, which the setters change in place and the
 * table writers encode later. Oversized lists and wrong indexes throw instead of running into
 * neighbouring fields.
 */
#include "tools/battle_writers/battle_records.h"

#include <stdexcept>
#include <string>

namespace qrvtools {
namespace {

// A record of fixed size, addressed by 16-bit word and stored low byte first. It starts as zeros,
// so a word nobody puts reads as 0.
class RecordWords {
 public:
  explicit RecordWords(std::size_t size) : bytes_(size, 0) {}

  void Put(int word, std::uint16_t value) {
    const std::size_t at = 2 * static_cast<std::size_t>(word);
    // The sign test can't be dropped: for word -1 the offset wraps, and at + 2 becomes 0, which
    // would pass the size test. In a 430-byte record word 214 ends exactly at 430 and fits; word
    // 215 throws.
    if (word < 0 || at + 2 > bytes_.size()) {
      throw std::out_of_range("word " + std::to_string(word) + " outside the record");
    }
    bytes_[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  // Low half first: 0x12345678 puts 0x5678 at the word and 0x1234 at the next.
  void Put32(int word, std::uint32_t value) {
    Put(word, static_cast<std::uint16_t>(value));
    Put(word + 1, static_cast<std::uint16_t>(value >> 16));
  }
  // By reference, so that PutUnit can write the name bytewise and the record writers can move the
  // buffer out.
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

void PutUnit(RecordWords& out, const UnitRecordSpec& spec) {
  out.Put(kStatsLevelWord, spec.level);
  out.Put(kStatsMaxHpWord, spec.maxHp);
  out.Put(kStatsMaxMpWord, spec.maxMp);
  out.Put(kStatsHpWord, spec.hp);
  out.Put(kStatsMpWord, spec.mp);
  out.Put(kStatsExpWord, spec.exp);
  for (int i = 0; i < 4; ++i) {
    out.Put(kStatsEquipTypeWord + i, 0);
    // The default -1 is stored as 0xFFFF.
    out.Put(kStatsEquipmentWord + i, static_cast<std::uint16_t>(spec.equipment[i]));
  }
  out.Put32(kStatsSpecialWord, spec.special);
  out.Put32(kStatsUseFlagWord, spec.magicUseFlag);
  const BattleStats& s = spec.stats;
  // The order is the layout: these fill words 20..28, with the chant rate last.
  const std::uint16_t stats[9] = {s.attack, s.defence, s.magicPower, s.magicDefence, s.speed,
                                  s.hit,    s.evasion, s.wait,       s.chantRate};
  for (int i = 0; i < 9; ++i) out.Put(kStatsBattleWord + i, stats[i]);
  for (int i = 0; i < 4; ++i) out.Put(kStatsAffinityWord + i, spec.affinities[i]);
  out.Put(kStatsStatusAffinityWord, spec.statusAffinity);
  out.Put(kStatsUnitKindWord, spec.unitKind);
  out.Put(kStatsChipFileWord, spec.chipFile);
  out.Put(kStatsPatternFileWord, spec.patternFile);
  out.Put(kStatsDuelChipWord, spec.duelChipFile);
  out.Put(kStatsDuelFramesWord, spec.duelFrameFile);
  out.Put(kStatsAiTypeWord, spec.aiType);
  out.Put(kStatsAttackStyleWord, spec.attackStyle);
  out.Put(kStatsChantStyleWord, spec.chantStyle);
  out.Put(kStatsSpoilsWord, spec.spoils);
  out.Put(kStatsCommandSetWord, spec.commandSet);
  // The table ends at word 59; a 16th word would land on the action id of entry 0.
  if (spec.dropTable.size() > kStatsDropTableWords) {
    throw std::length_error("more than 15 drop table words");
  }
  for (std::size_t i = 0; i < spec.dropTable.size(); ++i) {
    out.Put(kStatsDropTableWord + static_cast<int>(i), spec.dropTable[i]);
  }
  if (spec.actions.size() > kStatsActionEntries) {
    throw std::length_error("more than 32 actions");
  }
  for (std::size_t i = 0; i < spec.actions.size(); ++i) {
    // Entry 2 starts at 60 + 6 = 66. A full list of 32 ends at word 155, right before the magic
    // list.
    const int at = kStatsActionWord + 3 * static_cast<int>(i);
    out.Put(at, spec.actions[i].action);
    out.Put(at + 1, spec.actions[i].weight);
    out.Put(at + 2, spec.actions[i].spare);
  }
  if (spec.magicList.size() > kStatsMagicListEntries) {
    throw std::length_error("more than 10 magic list entries");
  }
  // Runs over all ten entries, not just the given ones: an unused entry left at zero would name
  // magic 0 instead of none.
  for (int i = 0; i < kStatsMagicListEntries; ++i) {
    const SpellEntry e = static_cast<std::size_t>(i) < spec.magicList.size()
                             ? spec.magicList[static_cast<std::size_t>(i)]
                             : SpellEntry{0xFFFF, 0, 0, 0, 0};
    const int at = kStatsMagicListWord + 5 * i;
    out.Put(at, e.magic);
    out.Put(at + 1, e.weight);
    out.Put(at + 2, e.maxUses);
    out.Put(at + 3, e.learnLevel);
    out.Put(at + 4, e.masterLevel);
  }
  // This check is the only bound on the name, as the bytes below bypass Put. Fifteen bytes fill
  // 412..426, so byte 427 stays 0 and ends the name before the extra word at byte 428.
  if (spec.name.size() > kEnemyNameBytes) throw std::length_error("name longer than 15 bytes");
  for (std::size_t i = 0; i < spec.name.size(); ++i) {
    out.Bytes()[kStatsNameByte + i] = static_cast<std::uint8_t>(spec.name[i]);
  }
}

// Goes through Put, so a word number outside the record throws here too.
void PutWords(RecordWords& out, const std::map<int, std::uint16_t>& words) {
  for (const auto& [word, value] : words) out.Put(word, value);
}

void CheckIndex(int i, int count, const char* what) {
  if (i < 0 || i >= count) {
    throw std::out_of_range(std::string(what) + " " + std::to_string(i) + " out of range");
  }
}

}  // namespace

std::vector<std::uint8_t> WriteEnemyKindRecord(const EnemyKindSpec& spec) {
  RecordWords out(kEnemyKindRecordSize);
  PutUnit(out, spec);
  out.Put(kEnemyExtraWord, spec.extraWord);
  // Has to stay last, or the named fields and the extra word would win over the numbered words.
  PutWords(out, spec.words);
  return std::move(out.Bytes());
}

std::vector<std::uint8_t> WriteSpiritRecord(const SpiritSpec& spec) {
  // Two bytes longer than an enemy kind: the extra word is 215 here, and word 214 stays 0 unless
  // `words` sets it.
  RecordWords out(kSpiritRecordSize);
  PutUnit(out, spec);
  out.Put(kSpiritExtraWord, spec.extraWord);
  PutWords(out, spec.words);
  return std::move(out.Bytes());
}

BattleSpec EmptyBattle(std::uint16_t viewX, std::uint16_t viewY, std::uint16_t partySize) {
  BattleSpec battle;
  SetView(battle, viewX, viewY);
  SetPartySize(battle, partySize);
  // Kinds and placements are marked empty explicitly, because 0 is itself a valid kind index.
  for (int k = 0; k < 4; ++k) SetEnemyKind(battle, k, kNoEnemyKind, 0);
  for (int k = 0; k < kBattlePlacements; ++k) SetPlacement(battle, k, Placement{});
  return battle;
}

void SetView(BattleSpec& battle, std::uint16_t x, std::uint16_t y) {
  battle.words[kBattleViewXWord] = x;
  battle.words[kBattleViewYWord] = y;
}

void SetPartySize(BattleSpec& battle, std::uint16_t size) {
  battle.words[kBattlePartySizeWord] = size;
}

void SetEnemyKind(BattleSpec& battle, int kind, std::uint16_t file, std::uint16_t level) {
  // Checked before the cast: kind 4 would put its file id in word 7, the level of kind 0.
  CheckIndex(kind, 4, "enemy kind");
  battle.words[static_cast<std::size_t>(kBattleKindFileWord + kind)] = file;
  battle.words[static_cast<std::size_t>(kBattleKindLevelWord + kind)] = level;
}

void SetPlacement(BattleSpec& battle, int k, const Placement& placement) {
  CheckIndex(k, kBattlePlacements, "placement");
  // Placement 5 takes words 36..40, the last ones the placements use.
  const auto at = static_cast<std::size_t>(kBattlePlacementWord + 5 * k);
  battle.words[at] = placement.x;
  battle.words[at + 1] = placement.y;
  battle.words[at + 2] = placement.z;
  battle.words[at + 3] = placement.direction;
  battle.words[at + 4] = placement.kind;
}

// Reads the same five words SetPlacement writes, so a test can change one field and put the
// placement back.
Placement GetPlacement(const BattleSpec& battle, int k) {
  CheckIndex(k, kBattlePlacements, "placement");
  const auto at = static_cast<std::size_t>(kBattlePlacementWord + 5 * k);
  return {battle.words[at], battle.words[at + 1], battle.words[at + 2], battle.words[at + 3],
          battle.words[at + 4]};
}

MagicSpec MakeMagic(const BattleMagic& m) {
  MagicSpec spec;
  // A value's position here is its MagicWord number, so the list must keep the enum's order:
  // handler is third and lands in word 2, sheetPatterns is last and lands in word 20.
  spec.words = {m.targetFlags,  m.effectKind,    m.handler,    m.element,         m.power,
                m.duration,     m.interval,      m.chained,    m.rangeKind,       m.area,
                m.reach,        m.chantAT,       m.waitAT,     m.mpCost,          m.sheetSlots,
                m.duelChip,     m.duelExtraChip, m.duelFrames, m.duelExtraFrames, m.sheetChip,
                m.sheetPatterns};
  spec.name = m.name;
  spec.description = m.description;
  return spec;
}

// The word number is used directly as the index, so a change reaches the table only if made before
// the spec is written.
void SetMagicWord(MagicSpec& magic, MagicWord word, std::uint16_t value) {
  magic.words[static_cast<std::size_t>(word)] = value;
}

std::uint16_t GetMagicWord(const MagicSpec& magic, MagicWord word) {
  return magic.words[static_cast<std::size_t>(word)];
}

}  // namespace qrvtools
