/*
 * Lets the player choose a party member from a row of sprites and blocks the caller until the
 * choice is made. RunMemberPicker opens the window and runs a modal loop; Decide or Cancel writes
 * the answer through the caller's pointer and closes the window, which ends the loop. Open and
 * Close are a pair: what Open does to the modal count, the mouse clip, the pointer position and
 * the status card marks, Close undoes. The sprites are drawn straight onto the back surface, not
 * into the window's layer.
 */
#include "game/menus/camp/member_picker.h"

#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/menus/layer_clip.h"
#include "game/menus/status_panel.h"
#include "game/menus/system_sounds.h"
#include "game/menus/window_manager.h"

namespace {

constexpr std::uint32_t kRefusedFill = 16u << 16;  // colour 0 at level 16 of 32

const Party* CurrentParty() {
  const Game* game = Game::Instance();
  return game != nullptr && game->state != nullptr ? &game->state->Party : nullptr;
}

}  // namespace

// The value in out is the starting row, and the same pointer later receives the answer, so it must
// stay valid until the picker closes.
MemberPicker::MemberPicker(std::int32_t parentSlot, const RECT& area, std::int32_t* out,
                           ChipSet* const* sets)
    : ListWidget(parentSlot, out != nullptr ? *out : 0),
      result(out),
      rect(area),
      spriteSets(sets) {}

void MemberPicker::Open() {
  ListWidget::Open();
  WindowManager& manager = *WindowManager::Instance();
  manager.SetFocus(Slot());
  ++manager.modalCount;
  // Saved before the pointer glides to the cursor, so that Close can send it back where the player
  // had it.
  savedPointer = Input.pointer;
  MovePointerToCursor(kGlideMs);
  ClipMouse();
  MarkCards(true);
}

void MemberPicker::Close() {
  WindowManager& manager = *WindowManager::Instance();
  // A second close of the same window must not lower the modal count again.
  const std::int32_t slot = Slot();
  if (manager.IsAllocated(slot) && manager.slots[slot].closing != 0) return;
  --manager.modalCount;
  UnclipMouse();
  Input.MovePointer(savedPointer, kGlideMs);
  MarkCards(false);
  ListWidget::Close();
}

void MemberPicker::Layout() {
  client = rect;
  outer = rect;
}

std::int32_t MemberPicker::RowCount() {
  const Party* party = CurrentParty();
  return party != nullptr ? party->Count() : 0;
}

// Spreads the sprites evenly by centring row i at (i + 1) / (n + 1) of the width. In an area 256
// wide, three members get centres at 64, 128 and 192, so their 32-pixel cells start at 48, 112 and
// 176. The 64-bit product keeps the multiplication from overflowing.
bool MemberPicker::RowRect(RECT* out, std::int32_t row) {
  const std::int32_t n = RowCount();
  if (row < 0 || row >= n) return false;
  const auto x = static_cast<std::int32_t>(
      rect.left + std::int64_t{rect.right - rect.left} * (row + 1) / (n + 1) - 16);
  const std::int32_t y = (rect.top + rect.bottom - 48) / 2;
  *out = RECT{x, y, x + 32, y + 48};
  return true;
}

void MemberPicker::PostDraw2() {
  const Game* game = Game::Instance();
  if (spriteSets == nullptr || game == nullptr || ScreenHandles.back == nullptr) return;
  LockInfo back;
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  const WindowManager& manager = *WindowManager::Instance();
  // The shift happens before the mask, so this tests bit 12 of the counter: the pose changes every
  // 4096 counts.
  const bool blink = (game->frameCounterA >> 8 & 16) != 0;
  const std::int32_t n = RowCount();
  for (std::int32_t i = 0; i < n; ++i) {
    RECT cell;
    ChipSet* set = spriteSets[i];
    if (set == nullptr || !RowRect(&cell, i)) continue;
    const std::int32_t pattern = i == cursor && blink ? kBlinkPattern : kStandPattern;
    // The sprites may stand outside the view the set clips to; the back surface bounds them.
    const ChipClipScope scope(*set, SurfaceBounds(back));
    // Cells are relative to the layer while the back surface is not, so the layer's origin is
    // added.
    set->DrawPatternClipped(&back, manager.layerRect.left + cell.left,
                            manager.layerRect.top + cell.top + 32, pattern, 0, nullptr, 0, 0,
                            IsRefused(i) ? kRefusedFill : 0, nullptr, nullptr, nullptr, 0, 0);
  }
  ScreenTable.Unlock(&back);
}

// The members stand in a single row, so up and down jump to its ends, while left and right step
// through it and wrap.
void MemberPicker::MoveUp() { SetCursor(0); }
void MemberPicker::MoveDown() { SetCursor(RowCount() - 1); }
void MemberPicker::MoveLeft() { MoveUpWrap(); }
void MemberPicker::MoveRight() { MoveDownWrap(); }

void MemberPicker::OnCursorMoved() { MarkCards(true); }

// Rewrites every card, so marking the new row also clears the old mark, and passing false clears
// them all.
void MemberPicker::MarkCards(bool on) {
  Game* game = Game::Instance();
  if (game == nullptr || game->statusPanel == nullptr) return;
  for (int i = 0; i < StatusPanel::kCards; ++i) {
    game->statusPanel->cardMarks[i] = on && i == cursor ? 1 : 0;
  }
}

bool MemberPicker::OnClick() { return HighlightCursorRow(); }

void MemberPicker::OnPointerMove() {
  if (dragging) {
    ListWidget::OnPointerMove();
    return;
  }
  if (!Visible() || !Input.mouseMode) return;
  const POINT p = PointerInLayer();
  // -1 means no row has been measured yet; 0 can't serve, as it is a real distance when the
  // pointer is on a centre.
  std::int64_t best = -1;
  const std::int32_t n = RowCount();
  for (std::int32_t row = 0; row < n; ++row) {
    RECT cell;
    if (!IsRowEnabled(row) || !RowRect(&cell, row)) continue;
    // Doubled coordinates keep the centres whole; a tie keeps the lower row.
    const std::int64_t dx = std::int64_t{cell.left} + cell.right - 2 * std::int64_t{p.x};
    const std::int64_t dy = std::int64_t{cell.top} + cell.bottom - 2 * std::int64_t{p.y};
    const std::int64_t distance = dx * dx + dy * dy;
    // The nearest enabled sprite wins even if the pointer is outside its cell. With cells at 48 to
    // 80 and 112 to 144, a pointer at x = 60 gives doubled offsets of 8 and 136, so row 0 is
    // taken.
    if (best < 0 || distance < best) {
      best = distance;
      cursor = row;
    }
  }
}

// Decides for the cursor row without checking where the click landed, in keeping with
// OnPointerMove's nearest-row rule.
bool MemberPicker::OnPointerClick() {
  RECT cell;
  if (!Visible() || !CanDecide() || !CursorRect(&cell)) return false;
  WindowManager::Instance()->SetFocus(Slot());
  Decide(false);
  return true;
}

void MemberPicker::Decide(bool) {
  // A refused member sounds the buzzer and leaves the picker open with the result untouched.
  if (IsRefused(cursor)) {
    PlayBuzzerSound();
    return;
  }
  if (result != nullptr) *result = cursor;
  CloseWindow(this);
}

void MemberPicker::Cancel(bool) {
  if (result != nullptr) *result = -1;
  CloseWindow(this);
}

// On entry target holds the starting row; on return it holds the chosen slot, or -1 if the player
// cancelled or the window couldn't be created.
void RunMemberPicker(std::int32_t parentSlot, const RECT& area, std::int32_t* target,
                     ChipSet* const* spriteSets, std::uint32_t refused) {
  auto* picker = NewWindow<MemberPicker>(parentSlot, area, target, spriteSets);
  if (picker == nullptr) {
    *target = -1;
    return;
  }
  picker->disabledMask = refused;
  PlayPickSound();
  WindowManager& manager = *WindowManager::Instance();
  // Taken before OpenWindow, because Open raises the count. From an outer count of 2, Open makes
  // it 3, it is forced to 1, the close brings it to 0, and the 2 is restored afterwards.
  const std::int32_t savedModal = manager.modalCount;
  OpenWindow(picker, -1);
  // Only the picker's close ends this loop.
  manager.modalCount = 1;
  manager.RunModal(picker->Slot(), true);
  manager.modalCount = savedModal;
}
