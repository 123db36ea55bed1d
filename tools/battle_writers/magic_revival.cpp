/*
 * Fills in the magic records of the revival, healing and drain rows. Each preset gets its common
 * fields from RevivalRecord and then, where its row takes numbers, overwrites single words of the
 * finished record with SetMagicWord. Presets without that second step keep whatever power,
 * duration and interval BattleMagic and MakeMagic give them.
 */
#include "tools/battle_writers/magic_revival.h"

namespace qrvtools {
namespace {

// Effect kinds: a heal by a percent of the target's maximum HP, a heal by the caster's magic,
// magic damage.
constexpr std::uint16_t kMaxHpPercentKind = 6;
constexpr std::uint16_t kHealKind = 2;
constexpr std::uint16_t kMagicDamageKind = 1;
// Range kinds: one unit, every unit of a side.
constexpr std::uint16_t kOneUnit = 1;
constexpr std::uint16_t kWholeSide = 6;
constexpr std::uint16_t kRevivalReach = 8;

MagicSpec RevivalRecord(std::uint16_t row, std::uint16_t targets, std::uint16_t kind,
                        std::uint16_t range, const char* name) {
  BattleMagic magic;
  magic.targetFlags = targets;
  magic.effectKind = kind;
  magic.handler = row;
  magic.rangeKind = range;
  magic.reach = kRevivalReach;
  magic.name = name;
  return MakeMagic(magic);
}

}  // namespace

MagicSpec ReviveMagic(std::uint16_t power) {
  MagicSpec record =
      RevivalRecord(kReviveRow, kRevivalFallenAllies, kMaxHpPercentKind, kOneUnit, "revive");
  SetMagicWord(record, MagicWord::kPower, power);
  return record;
}

MagicSpec RecallMagic() {
  return RevivalRecord(kRecallRow, kRevivalFallenAllies, kMaxHpPercentKind, kOneUnit, "recall");
}

// Uses the same target flags as the single revive; the range kind alone widens it from one unit to
// the side.
MagicSpec RaiseAlliesMagic() {
  return RevivalRecord(kRaiseAlliesRow, kRevivalFallenAllies, kMaxHpPercentKind, kWholeSide,
                       "raise");
}

MagicSpec TenthHealMagic() {
  return RevivalRecord(kTenthHealRow, kRevivalAllies, kHealKind, kOneUnit, "tenth heal");
}

MagicSpec RegenMagic(std::uint16_t percent, std::uint16_t interval) {
  MagicSpec record = RevivalRecord(kRegenRow, kRevivalAllies, kHealKind, kOneUnit, "regen");
  // The duration word carries the percent here, not a length of time: RegenMagic(10, 60) puts 10
  // in it and 60 in the interval word.
  SetMagicWord(record, MagicWord::kDuration, percent);
  SetMagicWord(record, MagicWord::kInterval, interval);
  return record;
}

MagicSpec RenewMagic(std::uint16_t percent, std::uint16_t interval) {
  // The target word becomes 0x05 | 0x200 = 0x205, so the deferred bit is added without disturbing
  // the side flags.
  MagicSpec record =
      RevivalRecord(kRenewRow, kRevivalAllies | kRevivalDeferred, kHealKind, kOneUnit, "renew");
  SetMagicWord(record, MagicWord::kDuration, percent);
  SetMagicWord(record, MagicWord::kInterval, interval);
  return record;
}

MagicSpec DrainMagic(std::uint16_t power) {
  MagicSpec record = RevivalRecord(kDrainRow, kRevivalFoes, kMagicDamageKind, kOneUnit, "drain");
  SetMagicWord(record, MagicWord::kPower, power);
  return record;
}

}  // namespace qrvtools
