/*
 * Lists the skills of the character in one party slot and marks the one stored as that character's
 * command. The list changes no party data itself: decisions, cancels and member changes go to the
 * parent, which sends the slot back with kSkillSetMember.
 */
#include "game/menus/camp/skill_command_list.h"

#include "game/battle/control/battle.h"
#include "game/core/state/characters.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/menus/camp/camp_members.h"
#include "game/menus/camp/tactics_messages.h"

std::int32_t SkillCommandList::ToParent(std::int32_t message, std::intptr_t param) {
  // With no parent the reply is 0, which MoveLeft and MoveRight read as declined, so they page the
  // list.
  if (parent < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), parent, message, param);
}

std::int32_t SkillCommandList::OnMessage(std::int32_t from, std::int32_t message,
                                         std::intptr_t param) {
  if (message != kSkillSetMember) return ListControl::OnMessage(from, message, param);
  member = static_cast<std::int32_t>(param);
  WindowManager::Instance()->MarkDirty(Slot());
  return 0;
}

std::int32_t SkillCommandList::RowCount() { return Battle::GetMemberCondition(member); }

void SkillCommandList::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  SkillCopy skill;
  // The member is a party slot, while skills and commands are kept by character id; a negative id
  // means there is nothing to draw.
  const std::int32_t c = PartySlotCharacter(member);
  if (c < 0 || !GetCharacterSkillInfo(skill, c, row) || skill.name == nullptr) return;
  DrawText(layer, x, y, 0, skill.name);
}

bool SkillCommandList::IsCursorRow(std::int32_t row) {
  const std::int32_t c = PartySlotCharacter(member);
  return c >= 0 && row == Game::Instance()->state->Party.GetCommand(c);
}

void SkillCommandList::MoveLeft() {
  if (ToParent(kSkillPrevMember, 0) == 0) ListControl::MoveLeft();
}

void SkillCommandList::MoveRight() {
  if (ToParent(kSkillNextMember, 0) == 0) ListControl::MoveRight();
}

// Sends the row; the marker moves once the parent has stored it as the command.
void SkillCommandList::Decide(bool) { ToParent(kSkillDecided, cursor); }

void SkillCommandList::Cancel(bool byKey) {
  ToParent(byKey ? kSkillCancelByKey : kSkillCancelOther, 0);
}
