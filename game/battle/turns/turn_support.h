#pragma once

#include <cstdint>

#include "game/battle/rules/target_rules.h"
#include "game/core/data/data_records.h"

class BattleEffects;
class BattleUnit;
struct GameState;

// What the turn steps share: the live state's clock, the action records and the AI's timing.
namespace turns {

// Clock units of one frame, and the frames an AI waits between two decisions.
inline constexpr std::uint32_t kFrameUnits = 256;
inline constexpr std::uint32_t kDecisionFrames = 30;

GameState& LiveState();
// The game clock and frame counter A, in clock units.
std::uint32_t Clock();
std::uint32_t CounterA();

MagicCopy FetchAction(std::int32_t actionId);

inline bool IsSlot(std::int32_t slot) { return slot >= 0 && slot < kBattleSlots; }

// A bit of a 32-bit mask; a bit number from data outside 0..31 is never set.
inline bool HasBit(std::uint32_t mask, std::int32_t bit) {
  return bit >= 0 && bit < 32 && ((mask >> bit) & 1u) != 0;
}

// Makes the unit's AI decide at its next check: a time in the future reads as long past.
void MakeDue(BattleUnit& unit);

// The action in entry 0 of the unit's action list.
std::int32_t DefaultAction(const BattleUnit& unit);

}  // namespace turns
