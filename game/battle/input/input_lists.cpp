#include "game/battle/input/input_lists.h"

#include "game/battle/control/battle.h"

namespace input_lists {

std::int32_t ChooseMagic(Battle&, std::int32_t, std::int32_t&, const std::int32_t*,
                         const std::int32_t*, std::uint32_t) {
  return -1;
}

std::int32_t ChooseCraft(Battle&, std::int32_t, std::int32_t&, const std::int32_t*, std::uint32_t) {
  return -1;
}

std::int32_t ChooseItem(Battle&, std::int32_t&) { return -1; }

std::int32_t ChooseSkill(Battle&, std::int32_t) { return -1; }

bool SelectTarget(Battle&, std::int32_t, std::int32_t, std::int32_t, std::int32_t&, TargetChoice&) {
  return false;
}

}  // namespace input_lists
