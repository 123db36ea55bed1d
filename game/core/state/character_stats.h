#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/core/data/character_status.h"

// One entry of a character's magic list; entry 0 is never learned.
struct MagicEntry {
  std::uint16_t magic;
  std::uint16_t word2;
  std::uint16_t level;  // the level the magic can be learned from
};

// One entry of a character's list of learned magic: how many uses a day it grows to, and
// between which levels.
struct SpellEntry {
  std::uint16_t magic;  // 0xFFFF: none
  std::uint16_t weight;
  std::uint16_t maxUses;
  std::uint16_t learnLevel;
  std::uint16_t masterLevel;
};

// The record computed from a character's status and record, in the layout the menus and the
// battle share: the status at 0, nine level-scaled stats at 40, and the character record's
// bytes 58..429 at the same offsets (element values at 58, the action list at 120, the list of
// learned magic at 312, the name at 412). Built on demand and owned by its caller. An enemy
// kind's record is this layout as it stands in the file; the battle reads it by word number.
class CharacterStats {
 public:
  static constexpr std::size_t kSize = 430;
  static constexpr int kWordCount = static_cast<int>(kSize / 2);

  // Word numbers (16-bit words from the start of the record).
  static constexpr int kLevelWord = 0;
  static constexpr int kMaxHpWord = 1;
  static constexpr int kMaxMpWord = 2;
  static constexpr int kHpWord = 3;
  static constexpr int kMpWord = 4;
  static constexpr int kExpWord = 5;         // an enemy's: the experience it gives
  static constexpr int kEquipmentWord = 10;  // four item keys, negative: none
  // 32-bit values, low word first.
  static constexpr int kSpecialWord = 14;       // spent magic uses, a decimal digit per slot
  static constexpr int kMagicUseFlagWord = 16;  // the battle: enabled entries of the action list
  // The nine battle stats, in the order of Stat(i).
  static constexpr int kAttackWord = 20;
  static constexpr int kDefenceWord = 21;
  static constexpr int kMagicAttackWord = 22;
  static constexpr int kMagicDefenceWord = 23;
  static constexpr int kSpeedWord = 24;
  static constexpr int kHitWord = 25;
  static constexpr int kEvasionWord = 26;
  static constexpr int kWaitWord = 27;
  static constexpr int kChantRateWord = 28;  // percent
  static constexpr int kAffinityWord = 29;   // four element affinities, the smallest the weakest
  static constexpr int kAffinityCount = 4;
  static constexpr int kStatusAffinityWord = 33;
  static constexpr int kUnitKindWord = 34;
  static constexpr int kChipFileWord = 35;
  static constexpr int kPatternFileWord = 36;
  static constexpr int kDuelChipFileWord = 37;
  static constexpr int kDuelFrameFileWord = 39;
  static constexpr int kAiTypeWord = 40;
  static constexpr int kAttackStyleWord = 41;
  static constexpr int kChantStyleWord = 42;
  static constexpr int kSpoilsWord = 43;
  static constexpr int kCommandSetWord = 44;
  static constexpr int kDropTableWord = 45;
  // 32 entries of 3 words {action id, weight, spare}: Magic(i).
  static constexpr int kActionListWord = 60;
  // 10 entries of 5 words: Spell(i).
  static constexpr int kMagicListWord = 156;

  static constexpr std::size_t kStatsOffset = 40;
  static constexpr std::size_t kFixedOffset = 58;
  static constexpr std::size_t kElementsOffset = 58;
  static constexpr std::size_t kMagicOffset = 120;
  static constexpr int kMagicEntries = 32;
  static constexpr std::size_t kSpellOffset = 312;
  static constexpr int kSpellEntries = 10;
  static constexpr std::size_t kNameOffset = 412;
  static constexpr int kStatCount = 9;

  CharacterStatus Status() const;
  void SetStatus(const CharacterStatus& status);

  // The u16 word `n`; 0 for a word outside the record, and a write there is dropped.
  std::uint16_t Word(int n) const;
  void SetWord(int n, std::uint16_t value);
  // The u32 of words n (low) and n + 1 (high); the same rule for words outside the record.
  std::uint32_t Word32(int n) const;
  void SetWord32(int n, std::uint32_t value);

  std::uint16_t Stat(int i) const;
  void SetStat(int i, std::uint16_t value);

  std::uint16_t Element(int i) const;
  void SetElement(int i, std::uint16_t value);

  MagicEntry Magic(int i) const;
  // i in 0..kSpellEntries - 1.
  SpellEntry Spell(int i) const;

  // The magic uses spent, one decimal digit per entry of the spell list.
  std::uint32_t Special() const { return Word32(kSpecialWord); }
  std::uint32_t MagicUseFlag() const { return Word32(kMagicUseFlagWord); }

  // Up to its NUL or the end of the record.
  std::string_view Name() const;

  std::uint8_t* Bytes() { return bytes_; }
  const std::uint8_t* Bytes() const { return bytes_; }

 private:
  std::uint8_t bytes_[kSize];
};
static_assert(sizeof(CharacterStats) == CharacterStats::kSize);
// The word numbers and the byte offsets name the same places.
static_assert(CharacterStats::kStatsOffset == 2 * CharacterStats::kAttackWord);
static_assert(CharacterStats::kElementsOffset == 2 * CharacterStats::kAffinityWord);
static_assert(CharacterStats::kMagicOffset == 2 * CharacterStats::kActionListWord);
static_assert(CharacterStats::kSpellOffset == 2 * CharacterStats::kMagicListWord);
static_assert(CharacterStats::kChantRateWord ==
              CharacterStats::kAttackWord + CharacterStats::kStatCount - 1);
