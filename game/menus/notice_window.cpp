/*
 * Shows one text in a framed box and, through ShowNotice, holds the caller until the player
 * dismisses it. The box measures the text for its own size and leaves the drawing to a child text
 * panel. Opening raises the manager's modalCount and closing lowers it; RunModal loops for as long
 * as that count is above zero, so the two must stay paired.
 */
#include "game/menus/notice_window.h"

#include <climits>

#include "game/core/input/input_state.h"
#include "game/menus/system_sounds.h"
#include "game/menus/text_panel.h"
#include "game/menus/window_manager.h"
#include "game/menus/window_messages.h"

namespace {

constexpr std::int32_t kNoticeStyle = 16;
// Decide and click (pressed), cancel and pointer cancel (released).
constexpr KeyMask kDismissPressed = KeyMask{1} << 19 | KeyMask{1} << 20;
constexpr KeyMask kDismissReleased = KeyMask{1} << 24 | KeyMask{1} << 25;

}  // namespace

void NoticeWindow::SetCloseSound(std::int32_t sound) {
  if (sound != 0) closeSound_ = sound;
}

void NoticeWindow::Layout() {
  RECT box = MeasureText(text_, 0, 0);
  if (x_ < 0 || y_ < 0) {
    const RECT& layer = WindowManager::Instance()->layerRect;
    const std::int32_t w = box.right - box.left;
    const std::int32_t h = box.bottom - box.top;
    // In a layer 640 wide, a text 200 wide starts at (640 - 200) / 2 = 220, counted from the
    // layer's own left edge.
    const std::int32_t left = (layer.right - layer.left - w) / 2;
    const std::int32_t top = (layer.bottom - layer.top - h) / 2;
    box = RECT{left, top, left + w, top + h};
  } else {
    box = RECT{x_, y_, x_ + box.right, y_ + box.bottom};
  }
  client = box;
  outer = RECT{box.left - 8, box.top, box.right + 8, box.bottom};
  InflateFrame();
}

void NoticeWindow::Open() {
  FramedWindow::Open();
  WindowManager& manager = *WindowManager::Instance();
  // The panel is a child of this slot, so RunModal finds the notice in its parent chain and leaves
  // it active.
  TextPanel* panel = NewWindow<TextPanel>(Slot(), client, kNoticeStyle);
  if (panel != nullptr) {
    OpenWindow(panel);
    panel_ = panel->Slot();
    manager.SendMessage(Slot(), panel_, kMsgSetText, reinterpret_cast<std::intptr_t>(text_));
  }
  ++manager.modalCount;
  manager.SetFocus(Slot());
}

void NoticeWindow::Close() {
  WindowManager& manager = *WindowManager::Instance();
  if (panel_ >= 0) manager.SendMessage(Slot(), panel_, kMsgClose, 0);
  panel_ = -1;
  --manager.modalCount;
}

void NoticeWindow::FocusTick() {
  if (!closable_) return;
  if ((Input.pressed & kDismissPressed) == 0 && (Input.released & kDismissReleased) == 0) return;
  PlaySystemSound(closeSound_);
  CloseWindow(this);
}

void ShowNotice(const char* text, bool snapshot, std::int32_t openSound, std::int32_t closeSound) {
  WindowManager& manager = *WindowManager::Instance();
  const RECT savedClip = Input.clip;
  Input.clip = kUnlimited;
  const bool savedSnapshot = SnapshotFlag;
  SnapshotFlag = snapshot;
  const std::int32_t savedModal = manager.modalCount;
  // Counted from zero, the modal loop ends when this notice closes, even if other modal windows
  // are still open beneath it. The old count comes back afterwards.
  manager.modalCount = 0;
  NoticeWindow* notice = NewWindow<NoticeWindow>(text, true, -1, -1);
  if (notice != nullptr) {
    OpenWindow(notice);
    // Set before RunModal, so the sound is in place before the loop can dismiss the notice.
    notice->SetCloseSound(closeSound);
    PlaySystemSound(openSound != 0 ? openSound : kDecideSound);
    manager.RunModal(notice->Slot(), true);
  }
  manager.modalCount = savedModal;
  Input.clip = savedClip;
  SnapshotFlag = savedSnapshot;
}
