#pragma once

#include <cstdint>

struct MagicCopy;

// Target rules are Battle members (battle.h; bodies in rules/target_rules.cpp): ActionStatus,
// TargetSides, CollectUnits, DropHidden, FilterByKind, CanUse, CollectTargets, Reach,
// AreaSize, OwnSide, OppositeSide, FirstSlot, SideCount.

inline constexpr int kBattleSlots = 14;
// Side codes: as unit flag bits, the player's side and the enemies'.
inline constexpr std::int32_t kPlayerSide = 2;
inline constexpr std::int32_t kEnemySide = 4;

// Range kinds of an action record.
enum RangeKind : std::int32_t {
  kRangeNone = 0,
  kRangeSingle = 1,
  kRangeSelf = 2,
  kRangeSingleOther = 3,
  kRangeCentre = 4,
  kRangeArea = 5,
  kRangeAll = 6,
  kRangePlace = 7,
  kRangePlace2 = 8,
};

// Target flag bits of an action record.
inline constexpr std::uint16_t kTargetUsable = 0x1;
inline constexpr std::uint16_t kTargetOwnSide = 0x4;
inline constexpr std::uint16_t kTargetFallen = 0x8;
inline constexpr std::uint16_t kTargetOtherSide = 0x10;
inline constexpr std::uint16_t kTargetAnnounce = 0x20;
inline constexpr std::uint16_t kTargetDeferred = 0x200;

// The units an action lands on, in slot order.
struct TargetList {
  std::int32_t count = 0;
  std::int32_t slots[kBattleSlots] = {};
};

// What the AI and the status tables make of an action's effect kind.
struct ActionKindRow {
  // 0..7: the AI category the action is drawn in.
  std::int8_t category;
  // The unit flag bit of the status the action causes; -1 none.
  std::int8_t statusBit;
};

// The row of an effect kind; kinds without a row of their own are category 0, no status.
ActionKindRow ActionKindOf(std::uint16_t effectKind);

// The AI category 0..7 of an action.
std::int32_t ActionCategory(const MagicCopy& action);

// The two side masks an action's target flags ask of a unit.
struct TargetSideMasks {
  std::uint32_t required;
  std::uint32_t forbidden;
};
