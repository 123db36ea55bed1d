/*
 * Runs the modal choices of the command input by handing the caller's arguments to a dialog or a
 * target selector and returning its answer. Cursors are passed on by address, so the caller's own
 * variable serves as the remembered position.
 */
#include "game/battle/input/input_lists.h"

#include "game/battle/control/battle.h"
#include "game/battle/dialogs/battle_list_dialogs.h"
#include "game/battle/dialogs/skill_choice_dialog.h"
#include "game/battle/select/target_selector.h"

namespace input_lists {

namespace {

constexpr std::int32_t kMoveSelectorKind = 9;

}  // namespace

std::int32_t ChooseMagic(Battle&, std::int32_t slot, std::int32_t& cursor, const std::int32_t* ids,
                         const std::int32_t* values, std::uint32_t enabled) {
  return BattleMagicDialog::Run(slot, &cursor, ids, values, enabled);
}

std::int32_t ChooseCraft(Battle&, std::int32_t slot, std::int32_t& cursor, const std::int32_t* ids,
                         std::uint32_t enabled) {
  return BattleCraftDialog::Run(slot, &cursor, ids, enabled);
}

std::int32_t ChooseItem(Battle&, std::int32_t& cursor) { return BattleItemDialog::Run(&cursor); }

std::int32_t ChooseSkill(Battle& battle, std::int32_t slot) {
  return SkillChoiceDialog::Run(slot, battle.GetCommandSkill(slot));
}

bool SelectTarget(Battle&, std::int32_t rangeKind, std::int32_t slot, std::int32_t actionId,
                  std::int32_t& cursor, TargetChoice& out) {
  TargetSelector* selector =
      rangeKind == kMoveSelectorKind ? MakeMoveSelector() : MakeTargetSelector(rangeKind);
  // Without a selector the caller gets the same answer as for a cancelled choice, and `out` stays
  // untouched.
  if (selector == nullptr) return false;
  // End has to follow Run after a cancelled choice too, so the answer waits in a local until then.
  selector->Begin(slot, actionId, &cursor);
  const bool chosen = selector->Run(out);
  selector->End();
  return chosen;
}

}  // namespace input_lists
