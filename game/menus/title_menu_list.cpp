/*
 * Runs a five-row picture menu as a modal list. Opening loads the pictures, takes the focus and
 * raises the modal count, which closing lowers again. While focused, it works out which row to
 * highlight and marks itself dirty when that changes; drawing then lays that row of the highlight
 * picture over the normal one. A decision passes the cursor row to RunTitleAction.
 */
#include "game/menus/title_menu_list.h"

#include "game/core/program/title_actions.h"

namespace {

constexpr std::int32_t kBackgroundFile = 4122;
constexpr std::int32_t kNormalFile = 4148;
constexpr std::int32_t kHighlightFile = 4149;

}  // namespace

TitleMenuList::TitleMenuList(std::uint8_t* resultByte) : ListWidget(-1, 0), result(resultByte) {}

void TitleMenuList::Layout() {
  client = RECT{kLeft, kTop, kRight, kBottom};
  outer = client;
}

void TitleMenuList::Open() {
  ListWidget::Open();
  background.Load(kBackgroundFile, true);
  normal.Load(kNormalFile, true);
  highlight.Load(kHighlightFile, true);
  hovered = -1;
  Update();
  MovePointerToCursor(kGlideMs);
  WindowManager& manager = *WindowManager::Instance();
  manager.SetFocus(Slot());
  ++manager.modalCount;
}

void TitleMenuList::Close() {
  ListWidget::Close();
  --WindowManager::Instance()->modalCount;
}

bool TitleMenuList::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= kRows) return false;
  // Row 4 runs from 216 + 128 = 344 to 376.
  const std::int32_t top = kFirstRowTop + kRowHeight * row;
  *out = RECT{kLeft, top, kRight, top + kRowHeight};
  return true;
}

void TitleMenuList::FocusTick() {
  ListWidget::FocusTick();
  WindowManager& manager = *WindowManager::Instance();
  // A decision may have closed the list (and the mode switch freed its pictures).
  if (!manager.IsAllocated(Slot()) || manager.slots[Slot()].closing != 0) return;
  // The cursor row is lit unless the mouse is in use and the pointer is off that row; -1 lights
  // none.
  std::int32_t now = cursor;
  RECT rect;
  if (Input.mouseMode && (!RowRect(&rect, cursor) || !Contains(rect, PointerInLayer()))) now = -1;
  if (now != hovered) {
    hovered = now;
    manager.MarkDirty(Slot());
  }
}

void TitleMenuList::DrawRows(LockInfo* layer) {
  const RECT whole{kLeft, kTop, kRight, kBottom};
  normal.DrawRect(layer, kLeft, kTop, &whole);
  RECT row;
  // RowRect refuses -1, so with nothing hovered the normal picture stands alone.
  if (RowRect(&row, hovered)) highlight.DrawRect(layer, kLeft, kTop, &row);
}

bool TitleMenuList::OnClick() {
  const bool answer = ListWidget::OnClick();
  // The title's rows never pulse.
  WindowManager::Instance()->clickHighlight = false;
  return answer;
}

void TitleMenuList::MoveLeft() { SetCursor(0); }

void TitleMenuList::MoveRight() { SetCursor(kRows - 1); }

void TitleMenuList::Decide(bool) { RunTitleAction(cursor, *this, result); }
