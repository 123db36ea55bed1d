/*
 * Lists the skills of a battle slot and reports the player's pick to the parent window. The source
 * of the rows depends on the slot: the character's own skills for a party slot, a fixed table for
 * the other slots from 4 to 7. Drawing goes from row to skill code to skill record, while the
 * cursor mark and the reported choice stay row numbers.
 */
#include "game/battle/dialogs/battle_skill_list.h"

#include <iterator>

#include "game/battle/control/battle.h"
#include "game/battle/setup/battle_setup.h"
#include "game/core/data/data_records.h"
#include "game/core/state/characters.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/menus/camp/tactics_messages.h"
#include "game/menus/window_manager.h"

namespace {

// The character of a party slot; -1 for any other slot or an empty one.
std::int32_t SkillListCharacter(std::int32_t slot) {
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || slot < 0 || slot >= Party::kSlots) return -1;
  const std::int32_t who = game->state->Party.Who[slot];
  return IsCharacter(who) ? who : -1;
}

}  // namespace

std::int32_t BattleSkillList::RowCount() {
  if (slot < 0 || slot >= Party::kSlots) return 3;
  const std::int32_t who = SkillListCharacter(slot);
  return who < 0 ? 0 : CountCharacterSkills(who);
}

// A negative code stands for a row without a skill, which DrawRow leaves blank.
std::int32_t BattleSkillList::RowSkill(std::int32_t row) const {
  if (slot >= 0 && slot < Party::kSlots) {
    const std::int32_t who = SkillListCharacter(slot);
    return who < 0 ? -1 : GetCharacterSkill(who, row);
  }
  if (slot >= 4 && slot < 8) {
    return row >= 0 && row < static_cast<std::int32_t>(std::size(kSpiritSkills))
               ? kSpiritSkills[row]
               : -1;
  }
  return 1;
}

void BattleSkillList::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t code = RowSkill(row);
  const Game* game = Game::Instance();
  if (code < 0 || game == nullptr) return;
  SkillCopy skill{};
  game->GetSkill(skill, code);
  if (skill.name != nullptr) DrawText(layer, x, y, 0, skill.name);
}

// The battle's answer is compared with the row number itself, not with the code RowSkill gives for
// it.
bool BattleSkillList::IsCursorRow(std::int32_t row) {
  return CurrentBattle != nullptr && row == CurrentBattle->GetCommandSkill(slot);
}

// The parent receives the cursor row, not a skill code, and has to map it itself. Without a parent
// nothing is sent.
void BattleSkillList::Decide(bool) {
  if (parent >= 0) WindowManager::Instance()->SendMessage(Slot(), parent, kSkillDecided, cursor);
}

void BattleSkillList::Cancel(bool byKey) {
  if (parent < 0) return;
  WindowManager::Instance()->SendMessage(Slot(), parent,
                                         byKey ? kSkillCancelByKey : kSkillCancelOther, 0);
}
