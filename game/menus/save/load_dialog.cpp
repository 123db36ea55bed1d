/*
 * Lets the player pick a save slot in a centred modal window and loads the picked file into a game
 * state. RunLoadDialog opens the dialog, runs it modally and reads the answer from a local slot
 * number that the dialog writes through its result pointer. Paging goes through the dialog: its
 * children report to OnMessage, and SetPage sends the new page back to both. A failed load runs
 * the same open dialog again, so RunLoadDialog closes it, not the answer.
 */
#include "game/menus/save/load_dialog.h"

#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/data/settings.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/input/input_state.h"
#include "game/core/save/file_error_text.h"
#include "game/core/save/save_file.h"
#include "game/core/state/game_state.h"
#include "game/menus/camp/page_tab_strip.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/notice_window.h"
#include "game/menus/save/save_slot_window.h"
#include "game/menus/system_sounds.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

namespace {

constexpr std::int32_t kTabsHeight = 32;

}  // namespace

// Keeps the pointer to the caller's slot number and writes through it later, so that variable must
// outlive the dialog.
LoadDialog::LoadDialog(std::int32_t* resultSlot, const Bitmap* tabs, bool requireExistingSlot)
    : FramedWindow(-1),
      result(resultSlot),
      requireExisting(requireExistingSlot),
      tabPicture(tabs) {}

void LoadDialog::Layout() {
  const RECT& layer = WindowManager::Instance()->layerRect;
  const std::int32_t left = (layer.right - layer.left - kWidth) / 2;
  const std::int32_t top = (layer.bottom - layer.top - kHeight) / 2;
  client = RECT{left, top, left + kWidth, top + kHeight};
  outer = client;
  InflateFrame();
}

void LoadDialog::Open() {
  WindowManager& manager = *WindowManager::Instance();
  PlayDecideSound();
  // A listed slot is page * kSlotsPerPage + row, so a SaveNumber of 19 opens page 2 with the
  // cursor on row 3.
  page = SlotPage(Settings.SaveNumber);
  // Taken before the list glides the pointer to its cursor, so that Close can bring it back to
  // where the player had it.
  savedPointer = Input.pointer;
  FramedWindow::Open();
  if (auto* tabs = NewWindow<PageTabStrip>(Slot(), page, client.left, client.top, tabPicture)) {
    OpenWindow(tabs);
    tabsSlot = tabs->Slot();
  }
  auto* list = NewWindow<SaveSlotWindow>(Slot(), page, Settings.SaveNumber % kSlotsPerPage,
                                         client.left, client.top + kTabsHeight);
  if (list != nullptr) {
    OpenWindow(list);
    slotListSlot = list->Slot();
    list->MovePointerToCursor(kGlideMs);
  }
  manager.SetNoFocus(Slot());
  if (slotListSlot >= 0) manager.SetFocus(slotListSlot);
  ClipMouse();
}

void LoadDialog::Close() {
  WindowManager& manager = *WindowManager::Instance();
  UnclipMouse();
  Input.MovePointer(savedPointer, kGlideMs);
  Input.pointerChanged = true;
  // A child that could not be made still has slot -1 and must be skipped, since -1 as a target
  // means a broadcast.
  if (slotListSlot >= 0) manager.SendMessage(Slot(), slotListSlot, kMsgClose, 0);
  if (tabsSlot >= 0) manager.SendMessage(Slot(), tabsSlot, kMsgClose, 0);
  slotListSlot = tabsSlot = -1;
}

void LoadDialog::SetPage(std::int32_t newPage) {
  WindowManager& manager = *WindowManager::Instance();
  PlayPickSound();
  page = newPage;
  if (slotListSlot >= 0) manager.SendMessage(Slot(), slotListSlot, kSlotListSetPage, page);
  if (tabsSlot >= 0) manager.SendMessage(Slot(), tabsSlot, kTabStripSetPage, page);
}

std::int32_t LoadDialog::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  WindowManager& manager = *WindowManager::Instance();
  switch (message) {
    case kSlotListPreviousPage:
      // Pages run from 1 to 10 and wrap: back from 1 gives 10, and forward from 10 gives 1.
      SetPage(page <= 1 ? kSlotPages : page - 1);
      return 0;
    case kSlotListNextPage:
      SetPage(page >= kSlotPages ? 1 : page + 1);
      return 0;
    case kTabStripChosen:
      if (param >= 1 && param <= kSlotPages) SetPage(static_cast<std::int32_t>(param));
      return 0;
    case kSlotListChosen: {
      const auto* row = reinterpret_cast<const SaveSlotRow*>(param);
      if (row == nullptr) return 0;
      // A refused row leaves the result and the modal count alone, so the run goes on and the
      // player can pick again.
      if ((requireExisting && !row->exists) || row->error) {
        PlayBuzzerSound();
        return 0;
      }
      *result = row->slot;
      // RunLoadDialog sets the count to 1 before each run, so this takes it to 0 and ends the run.
      --manager.modalCount;
      PlayDecideSound();
      return 0;
    }
    case kSlotListCancel:
      *result = -1;
      --manager.modalCount;
      PlayCancelSound();
      return 0;
    default:
      return FramedWindow::OnMessage(from, message, param);
  }
}

bool RunLoadDialog(GameState& state) {
  WindowManager& manager = *WindowManager::Instance();
  // Marks the arena's position; the release at the end frees the tab picture, so it must come
  // after the dialog has closed.
  void* const mark = ArenaAlloc(0);
  Bitmap* tabs = ArenaNew<Bitmap>();
  tabs->Load(kTabPicture, true);
  // The loop overwrites the count on each pass, so the caller's value is kept here and put back on
  // every path.
  const std::int32_t savedModal = manager.modalCount;
  std::int32_t slot = -1;
  bool loaded = false;
  LoadDialog* dialog = NewWindow<LoadDialog>(&slot, tabs, true);
  if (dialog != nullptr) {
    OpenWindow(dialog);
    const std::int32_t dialogSlot = dialog->Slot();
    for (;;) {
      // A run that ends without an answer counts as a cancel.
      slot = -1;
      manager.modalCount = 1;
      manager.RunModal(dialogSlot, true);
      if (slot < 0) break;
      try {
        LoadSaveFile(state, slot);
      } catch (const FileException& e) {
        ShowNotice(FileErrorDisplayText(e.code).c_str(), false, 0, 0);
        continue;
      }
      // Reached only when the load did not throw, so slots 1 and 0 and SaveNumber keep their old
      // values after a failure or a cancel.
      CopySaveFile(1, slot);
      CopySaveFile(0, slot);
      Settings.SaveNumber = slot;
      WriteSettings();
      loaded = true;
      break;
    }
    manager.SendMessage(-1, dialogSlot, kMsgClose, 0);
  }
  manager.modalCount = savedModal;
  ArenaRelease(mark);
  return loaded;
}
