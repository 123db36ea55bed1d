/*
 * Runs a modal list over the battle view and hands back the id the player picked, or -1. A
 * dialog's static Run keeps the result word on its own stack and passes the new window to
 * RunBattleDialog, which opens it and stays in the modal loop until it closes. Meanwhile the list
 * child asks for its rows and their usability by message, and OnMessage answers from the caller's
 * arrays, the current battle or the game's item records. Decide and cancel messages end in Choose
 * or CancelDialog, which write the result word before closing the window.
 */
#include "game/battle/dialogs/battle_list_dialogs.h"

#include "game/battle/control/battle.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/input/input_state.h"
#include "game/core/world/game.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/text_panel.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

namespace {

// An id list longer than the enabled mask has bits is cut there: no list of the battle is
// longer, and a missing terminator must not send the dialog reading on.
constexpr std::int32_t kMaxBattleListIds = 32;

const BattleUnit* DialogUnit(std::int32_t slot) {
  if (CurrentBattle == nullptr || slot < 0 || slot >= kBattleSlots) return nullptr;
  return CurrentBattle->units[slot];
}

// The range check comes first because shifting a 32-bit value by a negative count, or by 32 or
// more, is undefined. It also turns the -1 of an id that was not found into "not enabled". Mask 5
// enables positions 0 and 2.
bool MaskHas(std::uint32_t mask, std::int32_t position) {
  return position >= 0 && position < 32 && (mask >> position & 1) != 0;
}

}  // namespace

std::int32_t RunBattleDialog(Window* dialog, std::int32_t& result) {
  if (dialog == nullptr) {
    result = -1;
    return result;
  }
  WindowManager& manager = *WindowManager::Instance();
  void* const mark = ArenaAlloc(0);
  const std::int32_t savedModal = manager.modalCount;
  // Starting from zero, the count after OpenWindow speaks for this dialog alone. With an outer
  // loop at 1 it drops to 0, Open makes it 1, Close brings it back to 0, and the saved 1 is
  // restored at the end.
  manager.modalCount = 0;
  OpenWindow(dialog, -1);
  // A dialog that could not make its list has closed itself already.
  if (manager.modalCount > 0) manager.RunModal(manager.SlotOf(dialog), true);
  manager.modalCount = savedModal;
  ArenaRelease(mark);
  return result;
}

std::int32_t BattleListRowCount(const std::int32_t* ids) {
  if (ids == nullptr) return 0;
  std::int32_t n = 0;
  while (n < kMaxBattleListIds && ids[n] >= 0) ++n;
  return n;
}

// Of equal ids the first position wins, so duplicates share one enabled bit and one value: in {7,
// 9, 7, -1} id 7 is at 0.
std::int32_t BattleListPosition(const std::int32_t* ids, std::int32_t id) {
  const std::int32_t n = BattleListRowCount(ids);
  for (std::int32_t i = 0; i < n; ++i) {
    if (ids[i] == id) return i;
  }
  return -1;
}

// ---- The shared dialog ----

template <class List>
void BattleListDialog<List>::Layout() {
  client = kRect;
  outer = kRect;
}

template <class List>
void BattleListDialog<List>::Open() {
  WindowManager& manager = *WindowManager::Instance();
  savedPointer = Input.pointer;
  // The backdrop and the description background go back to the arena when the dialog closes.
  arenaMark = ArenaAlloc(0);
  FramedWindow::Open();
  background = ArenaNew<Bitmap>();
  background->Load(kBackgroundFile, true);
  // Counted before the list is made, because Close takes one off in every case. When the list
  // fails, the count is back at 0 and RunBattleDialog skips its modal loop.
  ++manager.modalCount;
  const auto [l, t, r, b] = client;
  // The dialog goes on without a panel: panelSlot then stays -1 and is handed to the list as it
  // is. With kRect the panel covers y 234 to 288, and the list is fitted into y 32 to 220, where
  // Draw starts the background.
  if (auto* panel = NewWindow<TextPanel>(Slot(), RECT{l, b - kPanelHeight, l + kPanelWidth, b},
                                         kPanelStyle)) {
    OpenWindow(panel, -1);
    panelSlot = panel->Slot();
  }
  List* list = NewList(FitRectToRows(RECT{l, t, r, t + kListHeight}, kRowGlyph), panelSlot);
  if (list == nullptr) {
    // Nothing can be chosen without the list: the dialog is cancelled at once.
    *result = -1;
    CloseWindow(this);
    return;
  }
  OpenWindow(list, -1);
  listSlot = list->Slot();
  list->cursor = *cursorSaved;
  list->Update();
  list->MovePointerToCursor(kGlideMs);
  manager.SetFocus(listSlot);
}

template <class List>
void BattleListDialog<List>::Close() {
  WindowManager& manager = *WindowManager::Instance();
  Input.MovePointer(savedPointer, kGlideMs);
  Input.pointerChanged = true;
  // The release below gives back the memory behind these pointers, so they are cleared first; Draw
  // tests background and skips it from then on.
  background = nullptr;
  backdrop = nullptr;
  ArenaRelease(arenaMark);
  --manager.modalCount;
  if (panelSlot >= 0) manager.SendMessage(Slot(), panelSlot, kMsgClose, 0);
  if (listSlot >= 0) manager.SendMessage(Slot(), listSlot, kMsgClose, 0);
  panelSlot = listSlot = -1;
}

template <class List>
void BattleListDialog<List>::Draw(LockInfo* layer) {
  FramedWindow::Draw(layer);
  if (background != nullptr) background->Draw(layer, client.left, client.top + kListHeight);
}

template <class List>
List* BattleListDialog<List>::ListWindow() const {
  if (listSlot < 0) return nullptr;
  return static_cast<List*>(WindowManager::Instance()->WindowAt(listSlot));
}

template <class List>
void BattleListDialog<List>::Choose(std::intptr_t id) {
  *result = static_cast<std::int32_t>(id);
  // Read before the window closes: Close sets listSlot to -1, after which ListWindow answers null
  // and the cursor could not be saved.
  if (const List* list = ListWindow()) *cursorSaved = list->cursor;
  CloseWindow(this);
}

template <class List>
void BattleListDialog<List>::CancelDialog() {
  *result = -1;
  CloseWindow(this);
}

// The template's bodies are in this source, not in the header, so a dialog over another list type
// needs its own instantiation here to link, with the matching extern declaration in the header.
template class BattleListDialog<MagicListWindow>;
template class BattleListDialog<MagicCostList>;
template class BattleListDialog<ItemWindow>;

// ---- Magic ----

std::int32_t BattleMagicDialog::Run(std::int32_t unitSlot, std::int32_t* cursorWord,
                                    const std::int32_t* idList, const std::int32_t* valueList,
                                    std::uint32_t enabledMask) {
  std::int32_t result = -1;
  return RunBattleDialog(
      NewWindow<BattleMagicDialog>(&result, unitSlot, cursorWord, idList, valueList, enabledMask),
      result);
}

MagicListWindow* BattleMagicDialog::NewList(const RECT& rect, std::int32_t panel) {
  const BattleUnit* unit = DialogUnit(slot);
  return NewWindow<MagicListWindow>(Slot(), rect, panel, unit != nullptr ? &unit->stats : nullptr,
                                    slot > 3 ? 1 : 0);
}

// A row request carries a row and gets an id, while the usable and value requests carry the id,
// which is turned back into a position. With ids {3, 40, 52, -1} and mask 5, id 52 is at position
// 2 and usable, id 40 at position 1 is not.
std::int32_t BattleMagicDialog::OnMessage(std::int32_t from, std::int32_t message,
                                          std::intptr_t param) {
  switch (message) {
    case kMsgMagicListDecide:
      Choose(param);
      return 0;
    case kMsgMagicListCancelKey:
    case kMsgMagicListCancelPointer:
      CancelDialog();
      return 0;
    case kMsgMagicListRowCount:
      return BattleListRowCount(ids);
    case kMsgMagicListRowMagic:
      return param >= 0 && param < BattleListRowCount(ids) ? ids[param] : -1;
    case kMsgMagicListUsable:
      return MaskHas(enabled, BattleListPosition(ids, static_cast<std::int32_t>(param))) ? 1 : 0;
    case kMsgMagicListValue: {
      const std::int32_t at = BattleListPosition(ids, static_cast<std::int32_t>(param));
      return at >= 0 && values != nullptr ? values[at] : 0;
    }
    default:
      return FramedWindow::OnMessage(from, message, param);
  }
}

// ---- Crafts ----

std::int32_t BattleCraftDialog::Run(std::int32_t unitSlot, std::int32_t* cursorWord,
                                    const std::int32_t* idList, std::uint32_t enabledMask) {
  std::int32_t result = -1;
  return RunBattleDialog(
      NewWindow<BattleCraftDialog>(&result, unitSlot, cursorWord, idList, enabledMask), result);
}

MagicCostList* BattleCraftDialog::NewList(const RECT& rect, std::int32_t panel) {
  // A spirit pays half.
  return NewWindow<MagicCostList>(Slot(), rect, panel, slot > 3);
}

std::int32_t BattleCraftDialog::OnMessage(std::int32_t from, std::int32_t message,
                                          std::intptr_t param) {
  switch (message) {
    case kMagicListDecide:
      Choose(param);
      return 0;
    case kMagicListCancelByKey:
    case kMagicListCancelByPointer:
      CancelDialog();
      return 0;
    case kMagicListRowCount:
      return BattleListRowCount(ids);
    case kMagicListRowMagic:
      return param >= 0 && param < BattleListRowCount(ids) ? ids[param] : -1;
    case kMagicListUsable:
      return MaskHas(enabled, BattleListPosition(ids, static_cast<std::int32_t>(param))) ? 1 : 0;
    case kMagicListOwner: {
      // The list hands in a record of its own to fill: an answer cannot carry a pointer.
      const BattleUnit* unit = DialogUnit(slot);
      // Answering 0 leaves the list's record untouched, so the list can tell that no stats were
      // filled in.
      if (unit == nullptr || param == 0) return 0;
      *reinterpret_cast<CharacterStats*>(param) = unit->stats;
      return 1;
    }
    default:
      return FramedWindow::OnMessage(from, message, param);
  }
}

// ---- Items ----

std::int32_t BattleItemDialog::Run(std::int32_t* cursorWord) {
  std::int32_t result = -1;
  return RunBattleDialog(NewWindow<BattleItemDialog>(&result, cursorWord), result);
}

ItemWindow* BattleItemDialog::NewList(const RECT& rect, std::int32_t panel) {
  return NewWindow<ItemWindow>(Slot(), rect, panel, kBattleItemFilter, kBattleItemFilter);
}

std::int32_t BattleItemDialog::OnMessage(std::int32_t from, std::int32_t message,
                                         std::intptr_t param) {
  switch (message) {
    case kChooseItem:
      Choose(param);
      return 0;
    case kItemCancelByKey:
    case kItemCancelByPointer:
      CancelDialog();
      return 0;
    case kMayChoose: {
      const Game* game = Game::Instance();
      ItemCopy item{};
      if (CurrentBattle == nullptr || game == nullptr ||
          !game->GetItem(item, static_cast<std::int32_t>(param))) {
        return 0;
      }
      // The dialog holds no unit slot, so the check uses fixed arguments and only the item's
      // effect varies from row to row. Without a battle or an item record the answer is already 0.
      return CurrentBattle->CanUse(0, item.effect, false, false) ? 1 : 0;
    }
    default:
      return FramedWindow::OnMessage(from, message, param);
  }
}
