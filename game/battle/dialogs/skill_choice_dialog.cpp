/*
 * Lets the player pick a unit's skill in a modal window and passes the row back through a pointer
 * to the caller's variable. Run makes the dialog and hands it to RunBattleDialog; Open puts a
 * skill list inside the frame and gives it the focus; the list's messages then reach OnMessage,
 * which stores the row or -1 and closes the window.
 */
#include "game/battle/dialogs/skill_choice_dialog.h"

#include "game/battle/control/battle.h"
#include "game/battle/dialogs/battle_list_dialogs.h"
#include "game/battle/dialogs/battle_skill_list.h"
#include "game/core/input/input_state.h"
#include "game/menus/camp/tactics_messages.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/system_sounds.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

std::int32_t SkillChoiceDialog::Run(std::int32_t unitSlot, std::int32_t initialRow) {
  // The dialog holds the address of this local and writes the choice through it, so it must not be
  // used once this call has returned.
  std::int32_t result = initialRow;
  SkillChoiceDialog* dialog = NewWindow<SkillChoiceDialog>(&result, unitSlot);
  if (dialog == nullptr) return -1;
  return RunBattleDialog(dialog, result);
}

void SkillChoiceDialog::Layout() {
  const std::int32_t n = Battle::GetMemberCondition(member);
  client = RECT{kLeft, kTop, kRight, kTop + kRowHeight * n};
  outer = client;
  InflateFrame();
}

void SkillChoiceDialog::Open() {
  WindowManager& manager = *WindowManager::Instance();
  savedPointer = Input.pointer;
  FramedWindow::Open();
  // Close takes one off this count whether or not the list could be made, so it goes up before
  // that can fail.
  ++manager.modalCount;
  BattleSkillList* list = NewWindow<BattleSkillList>(Slot(), *result, client, member);
  if (list == nullptr) {
    // Nothing can be chosen without the list: the choice is cancelled at once.
    *result = -1;
    CloseWindow(this);
    return;
  }
  OpenWindow(list, -1);
  listSlot = list->Slot();
  manager.SendMessage(Slot(), listSlot, kSkillSetMember, member);
  list->Update();
  list->MovePointerToCursor(kGlideMs);
  manager.SetFocus(listSlot);
}

void SkillChoiceDialog::Close() {
  WindowManager& manager = *WindowManager::Instance();
  Input.MovePointer(savedPointer, kGlideMs);
  Input.pointerChanged = true;
  --manager.modalCount;
  // The slot is still -1 when Open got no list, and then there is nothing to close.
  if (listSlot >= 0) manager.SendMessage(Slot(), listSlot, kMsgClose, 0);
  listSlot = -1;
}

std::int32_t SkillChoiceDialog::OnMessage(std::int32_t from, std::int32_t message,
                                          std::intptr_t param) {
  switch (message) {
    case kSkillDecided:
      PlayDecideSound();
      *result = static_cast<std::int32_t>(param);
      CloseWindow(this);
      return 0;
    case kSkillCancelByKey:
    case kSkillCancelOther:
      PlayCancelSound();
      *result = -1;
      CloseWindow(this);
      return 0;
    default:
      return FramedWindow::OnMessage(from, message, param);
  }
}
