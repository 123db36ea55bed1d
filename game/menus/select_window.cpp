/*
 * Asks the player a question in a modal dialog and returns the chosen row. AskChoice sets aside
 * the modal count and snapshot flag, opens a SelectWindow and blocks in RunModal until it is
 * closed. The dialog puts the prompt in a child panel and the choices in a child list, which gets
 * its row count and row drawing, and reports decisions and cancels, through OnMessage. The answer
 * travels through the AskParams that AskChoice holds and the dialog points to.
 */
#include "game/menus/select_window.h"

#include <algorithm>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/graphics/surface_blits.h"
#include "game/core/input/input_state.h"
#include "game/core/text/text_draw.h"
#include "game/menus/layer_clip.h"
#include "game/menus/list_window.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/system_sounds.h"
#include "game/menus/text_panel.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

namespace {

// "是", "否" in GBK.
const char* const kYesNo[] = {"\xCA\xC7", "\xB7\xF1", nullptr};
constexpr std::int32_t kMaxItems = 256;
constexpr std::int32_t kPromptStyle = 16;

}  // namespace

// The parameters, prompt and item texts are kept as pointers, so they must outlive the window.
// AskChoice ensures this for its own params by not returning until the modal loop has ended.
SelectWindow::SelectWindow(AskParams* askParams, std::int32_t cancel, const char* promptText,
                           const char* const* itemTexts, std::uint32_t mask)
    : FramedWindow(-1),
      params(askParams),
      cancelValue(cancel),
      enabledMask(mask),
      prompt(promptText != nullptr ? promptText : ""),
      items(itemTexts != nullptr ? itemTexts : kYesNo) {}

void SelectWindow::SetSounds(std::int32_t open, std::int32_t decide, std::int32_t cancel) {
  // Zero keeps the sound the window already has.
  if (open != 0) openSound = open;
  if (decide != 0) decideSound = decide;
  if (cancel != 0) cancelSound = cancel;
}

std::int32_t SelectWindow::RowCount() const {
  std::int32_t n = 0;
  while (n < kMaxItems && items[n] != nullptr) ++n;
  return n;
}

bool SelectWindow::IsRowEnabled(std::int32_t row) const {
  // The range test comes first because shifting a 32-bit mask by 32 or more, or by a negative
  // count, is undefined. A mask of 5 enables rows 0 and 2.
  return row >= 0 && row < 32 && (enabledMask >> row & 1) != 0;
}

void SelectWindow::Layout() {
  const RECT promptBox = MeasureText(prompt, 0, 0);
  const std::int32_t promptWidth = promptBox.right - promptBox.left;
  const std::int32_t promptHeight = promptBox.bottom - promptBox.top;
  std::int32_t longest = 0;
  const std::int32_t rows = RowCount();
  for (std::int32_t i = 0; i < rows; ++i) {
    longest = std::max(longest, static_cast<std::int32_t>(std::strlen(items[i])));
  }
  // Widths count 8 pixels per byte, so a two-byte GBK character takes 16 and the built-in yes/no
  // pair makes a list text 16 wide.
  const std::int32_t listWidth = 8 * longest;
  const std::int32_t listHeight = kRowHeight * rows;
  const std::int32_t w = promptWidth + 24 + listWidth;
  const RECT& layer = WindowManager::Instance()->layerRect;
  const std::int32_t f = (layer.right - layer.left - w) / 2;
  const std::int32_t d = layer.bottom - std::max(promptHeight, listHeight) - 48;
  promptRect = RECT{f, d, f + promptWidth, d + promptHeight};
  // A gap of 16 separates prompt and list, and the remaining 8 of the 24 widen the list. With a
  // 160-pixel prompt, the yes/no pair and a layer 640 wide from 0, w is 200 and f is 220: the
  // prompt spans 220 to 380, the list 396 to 420.
  listRect = RECT{f + promptWidth + 16, d, f + w, d + listHeight};
  client = RECT{f - 4, d - 4, f + w + 4, listRect.bottom + 4};
  outer = client;
  InflateFrame();
}

void SelectWindow::Open() {
  WindowManager& manager = *WindowManager::Instance();
  PlaySystemSound(openSound);
  // Saved before the list glides the pointer to its start row, so that Close can put it back.
  savedPointer = Input.pointer;
  FramedWindow::Open();
  TextPanel* panel = NewWindow<TextPanel>(Slot(), promptRect, kPromptStyle);
  if (panel != nullptr) {
    OpenWindow(panel, -1);
    panelSlot = panel->Slot();
    manager.SendMessage(Slot(), panelSlot, kMsgSetText, reinterpret_cast<std::intptr_t>(prompt));
  }
  // Raised before the list is made, so that the failure path below, which also closes the window,
  // stays balanced with the decrement in Close.
  ++manager.modalCount;
  manager.SetNoFocus(Slot());
  ListWindow* list =
      NewWindow<ListWindow>(Slot(), params->result, listRect, false, false, kRowHeight);
  if (list == nullptr) {
    // Without its list nothing can be chosen: the question is cancelled at once.
    params->result = cancelValue;
    CloseWindow(this);
    return;
  }
  OpenWindow(list, -1);
  listSlot = list->Slot();
  list->MovePointerToCursor(kGlideMs);
  manager.SetFocus(listSlot);
  list->ClipMouse();
}

void SelectWindow::Close() {
  WindowManager& manager = *WindowManager::Instance();
  // The mouse is released from the list before the pointer moves back, since the saved position
  // may lie outside it. The list can be absent if it could not be made.
  if (Window* list = manager.WindowAt(listSlot); list != nullptr) list->UnclipMouse();
  Input.MovePointer(savedPointer, kGlideMs);
  Input.pointerChanged = true;
  --manager.modalCount;
  if (listSlot >= 0) manager.SendMessage(Slot(), listSlot, kMsgClose, 0);
  if (panelSlot >= 0) manager.SendMessage(Slot(), panelSlot, kMsgClose, 0);
  listSlot = panelSlot = -1;
}

void SelectWindow::Draw(LockInfo* layer) {
  FramedWindow::Draw(layer);
  const WindowManager& manager = *WindowManager::Instance();
  const RECT clip = SurfaceBounds(*layer);
  for (std::int32_t grow : {3, 4}) {
    const RECT r{listRect.left - grow, listRect.top - grow, listRect.right + grow,
                 listRect.bottom + grow};
    DrawFrameRect(layer, &r, manager.darkColour, manager.lightColour, &clip);
  }
}

std::int32_t SelectWindow::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  switch (message) {
    case kMsgDrawRow: {
      const auto* p = reinterpret_cast<const DrawRowParam*>(param);
      if (p == nullptr || p->row < 0 || p->row >= RowCount()) return 0;
      DrawText(p->surface, p->x, p->y, IsRowEnabled(p->row) ? 0 : 8, items[p->row]);
      return 0;
    }
    case kMsgRowCount:
      return RowCount();
    case kMsgDecide: {
      const auto* p = reinterpret_cast<const DecideParam*>(param);
      if (p == nullptr) return 0;
      // Stored even for a disabled row. The dialog then stays open with a buzzer, and a later
      // decision or cancel replaces the value.
      params->result = p->row;
      if (IsRowEnabled(p->row)) {
        // Choosing the row that equals the cancel value sounds like a cancel: with cancelValue 1,
        // "no" in the built-in pair does so.
        PlaySystemSound(p->row == cancelValue ? cancelSound : decideSound);
        CloseWindow(this);
      } else {
        PlayBuzzerSound();
      }
      return 0;
    }
    case kMsgCancel:
      PlaySystemSound(cancelSound);
      params->result = cancelValue;
      CloseWindow(this);
      return 0;
    default:
      return Window::OnMessage(from, message, param);
  }
}

std::int32_t AskChoice(AskParams params) {
  WindowManager& manager = *WindowManager::Instance();
  // A zero-sized allocation marks the current arena position, to which the release at the end
  // returns.
  void* const mark = ArenaAlloc(0);
  const bool savedSnapshot = SnapshotFlag;
  SnapshotFlag = params.snapshot != 0;
  const std::int32_t savedModal = manager.modalCount;
  // Starting from zero makes the dialog's own increment in Open and decrement in Close the whole
  // count, however many modal windows are already open. The saved value goes back on both paths
  // below, so questions can nest.
  manager.modalCount = 0;
  SelectWindow* dialog = NewWindow<SelectWindow>(&params, params.cancelValue, params.prompt,
                                                 params.items, params.enabledMask);
  if (dialog == nullptr) {
    // No slot: never the start row, which may mean "yes".
    params.result = params.cancelValue;
  } else {
    dialog->SetSounds(params.openSound, params.decideSound, params.cancelSound);
    OpenWindow(dialog, -1);
    manager.RunModal(dialog->Slot(), true);
  }
  manager.modalCount = savedModal;
  SnapshotFlag = savedSnapshot;
  ArenaRelease(mark);
  return params.result;
}
