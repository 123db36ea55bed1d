#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

struct MagicCopy;

// Target rules are Battle members (battle.h; bodies in rules/target_rules.cpp): ActionStatus,
// TargetSides, CollectUnits, DropHidden, FilterByKind, CanUse, CollectTargets, Reach,
// AreaSize, OwnSide, OppositeSide, FirstSlot, SideCount.

inline constexpr int kBattleSlots = 14;
inline bool IsBattleSlot(std::int32_t slot) { return slot >= 0 && slot < kBattleSlots; }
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

namespace target_rules_detail {
constexpr std::array<ActionKindRow, 256> MakeActionKinds() {
  std::array<ActionKindRow, 256> rows{};
  for (auto& row : rows) row = {0, -1};
  const auto set = [&rows](std::initializer_list<int> kinds, int category, int statusBit) {
    for (int kind : kinds) {
      rows[kind] = {static_cast<std::int8_t>(category), static_cast<std::int8_t>(statusBit)};
    }
  };
  set({1, 20, 21}, 1, -1);
  set({2, 3, 25, 26, 31}, 2, -1);
  set({17}, 2, 11);
  set({4, 5, 6}, 3, -1);
  set({7}, 4, -1);
  set({8}, 5, 20);
  set({10}, 5, 13);
  set({12}, 5, 21);
  set({15, 28}, 5, 22);
  set({16}, 5, 23);
  set({24}, 5, 18);
  set({9}, 6, 16);
  set({11}, 6, 15);
  set({13}, 6, 12);
  set({14}, 6, 17);
  set({18}, 6, 24);
  // Status 14 leaves only the default action usable.
  set({19}, 6, 14);
  set({22, 23, 27, 29, 30, 255}, 7, -1);
  return rows;
}
}  // namespace target_rules_detail

// AI category and caused status by effect kind 0..255.
inline constexpr std::array<ActionKindRow, 256> kActionKinds =
    target_rules_detail::MakeActionKinds();

// The row of an effect kind; kinds without a row of their own are category 0, no status.
constexpr ActionKindRow ActionKindOf(std::uint16_t effectKind) {
  return effectKind < kActionKinds.size() ? kActionKinds[effectKind] : ActionKindRow{0, -1};
}

// The AI category 0..7 of an action.
std::int32_t ActionCategory(const MagicCopy& action);

// The two side masks an action's target flags ask of a unit.
struct TargetSideMasks {
  std::uint32_t required;
  std::uint32_t forbidden;
};
