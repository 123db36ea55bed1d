#pragma once

#include <cstdint>

class Battle;
struct TargetChoice;

// The list dialogs and target selectors the command input runs modally. Each returns what the
// player chose, or a negative value when the player cancelled.
namespace input_lists {

// A magic from `ids` (-1 terminated; entry i enabled by bit i of `enabled`, its uses left in
// `values`); the chosen id.
std::int32_t ChooseMagic(Battle& battle, std::int32_t slot, std::int32_t& cursor,
                         const std::int32_t* ids, const std::int32_t* values,
                         std::uint32_t enabled);
// A craft from `ids`; the chosen action id.
std::int32_t ChooseCraft(Battle& battle, std::int32_t slot, std::int32_t& cursor,
                         const std::int32_t* ids, std::uint32_t enabled);
// An item of the inventory; the chosen item key.
std::int32_t ChooseItem(Battle& battle, std::int32_t& cursor);
// A row of the unit's command skill list.
std::int32_t ChooseSkill(Battle& battle, std::int32_t slot);

// Runs the selector of range kind `rangeKind` (1, 3..8; 9 the move selector) for the unit's
// action, starting on the remembered target `cursor`; false when cancelled.
bool SelectTarget(Battle& battle, std::int32_t rangeKind, std::int32_t slot, std::int32_t actionId,
                  std::int32_t& cursor, TargetChoice& out);

}  // namespace input_lists
