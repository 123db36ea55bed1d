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
// learned magic at 312, the name at 412). Built on demand and owned by its caller.
class CharacterStats {
 public:
  static constexpr std::size_t kSize = 430;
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

  std::uint16_t Stat(int i) const;
  void SetStat(int i, std::uint16_t value);

  std::uint16_t Element(int i) const;
  void SetElement(int i, std::uint16_t value);

  MagicEntry Magic(int i) const;
  // i in 0..kSpellEntries - 1.
  SpellEntry Spell(int i) const;

  // The magic uses spent, one decimal digit per entry of the spell list.
  std::uint32_t Special() const { return Status().Special; }
  std::uint32_t MagicUseFlag() const { return Status().MagicUseFlag; }

  // Up to its NUL or the end of the record.
  std::string_view Name() const;

  std::uint8_t* Bytes() { return bytes_; }
  const std::uint8_t* Bytes() const { return bytes_; }

 private:
  std::uint8_t bytes_[kSize];
};
static_assert(sizeof(CharacterStats) == CharacterStats::kSize);
