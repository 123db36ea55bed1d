/*
 * Adds scrolling to the plain list by keeping topRow, the first row on the page, beside the
 * cursor. The move methods change one or both and finish in ClampCursor, which scrolls until the
 * cursor row fits. Update, run from Tick, compares topRow with lastTopRow, passes a change to the
 * scroll bar and the parent, then refreshes the bar's range. In the other direction,
 * kMsgTopRowChanged moves the page and pulls the cursor along. RowRect turns row numbers into
 * rectangles for drawing and pointer tests.
 */
#include "game/menus/list_control.h"

#include <algorithm>

#include "game/core/world/game.h"
#include "game/menus/layer_clip.h"
#include "game/menus/scroll_bar.h"

namespace {

constexpr std::int32_t kBarRoom = 14;

}  // namespace

void ListControl::ToScrollBar(std::int32_t message, std::intptr_t param) {
  if (scrollBar >= 0) WindowManager::Instance()->SendMessage(Slot(), scrollBar, message, param);
}

void ListControl::Open() {
  // Set equal at the start so that the first Update does not take the initial top row for a
  // scroll.
  lastTopRow = topRow;
  ListWidget::Open();
  ScrollBar* bar = NewWindow<ScrollBar>(Slot(), 10, 1, topRow);
  if (bar == nullptr) return;
  OpenWindow(bar, -1);
  // Stored after the bar is opened; until then ToScrollBar and UpdateScrollBar do nothing.
  scrollBar = bar->Slot();
}

void ListControl::Close() {
  ToScrollBar(kMsgClose, 0);
  ListWidget::Close();
}

void ListControl::Tick() {
  ListWidget::Tick();
  Update();
}

void ListControl::OnShow(bool visible) {
  if (visible) {
    UpdateScrollBar();
  } else if (scrollBar >= 0) {
    WindowManager::Instance()->Show(scrollBar, false);
  }
}

std::int32_t ListControl::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  switch (message) {
    case kMsgSetPosition: {
      const auto* position = reinterpret_cast<const ListPosition*>(param);
      if (position == nullptr) return 0;
      SetTopRow(position->topRow);
      cursor = position->cursorRow;
      Update();
      WindowManager::Instance()->MarkDirty(Slot());
      return 0;
    }
    case kMsgTopRowChanged: {
      topRow = static_cast<std::int32_t>(param);
      const std::int32_t page = PageRows();
      // The cursor is pulled to the nearest row of the new page: with topRow 5 and 10 rows a page,
      // a cursor on row 20 goes to 14. lastTopRow is left alone, so the next Update still sees the
      // scroll and reports it.
      if (cursor < topRow) {
        cursor = topRow;
      } else if (cursor >= topRow + page) {
        cursor = topRow + page - 1;
      }
      return 0;
    }
    default:
      return ListWidget::OnMessage(from, message, param);
  }
}

std::int32_t ListControl::PageRows() const {
  // Counts whole rows: a client 100 high with rows of 24 holds 4.
  return rowHeight > 0 ? (client.bottom - client.top) / rowHeight : 0;
}

bool ListControl::ScrollBarShown() const {
  const WindowManager& manager = *WindowManager::Instance();
  return manager.IsAllocated(scrollBar) && manager.slots[scrollBar].visible != 0;
}

bool ListControl::RowRect(RECT* out, std::int32_t row) {
  if (client.right <= client.left || client.bottom <= client.top) return false;
  RECT rect;
  if (spreadRows) {
    const std::int64_t n = std::max(1, RowCount());
    const std::int64_t band = client.bottom - client.top;
    // The height is divided by the row count, and the row is centred in its share, taken as 20
    // high. With a client from 0 to 100 and 4 rows, row 1 has the band 25 to 50 and starts at 27.
    // topRow plays no part here.
    const std::int64_t y0 = row * band / n;
    const std::int64_t y1 = (row + 1) * band / n;
    const std::int32_t w = RowWidth(row);
    const std::int32_t x = (client.left + client.right - w - 8) / 2;
    const auto y = static_cast<std::int32_t>((y0 + y1 + 2 * std::int64_t{client.top} - 20) / 2);
    rect = RECT{x, y, x + w + 8, y + rowHeight};
  } else {
    const std::int64_t top = client.top + std::int64_t{row - topRow} * rowHeight;
    // A row that would be cut off at either end is not shown; ClampCursor relies on this false
    // result to know when to scroll.
    if (top < client.top || top + rowHeight > client.bottom) return false;
    rect = RECT{client.left + rowLeft, static_cast<std::int32_t>(top), client.right + rowRight,
                static_cast<std::int32_t>(top + rowHeight)};
    if (ScrollBarShown()) rect.right -= kBarRoom;
  }
  if (rect.top < client.top || rect.bottom > client.bottom) return false;
  *out = rect;
  return true;
}

std::int32_t ListControl::RowWidth(std::int32_t) { return client.right - client.left; }

void ListControl::DrawRows(LockInfo* layer) {
  const std::int32_t margin = showMarker ? 12 : 4;
  const std::int32_t n = RowCount();
  const Game* game = Game::Instance();
  for (std::int32_t row = 0; row < n; ++row) {
    RECT rect;
    if (!RowRect(&rect, row)) continue;
    // In the scrolled layout this takes rowLeft out again, so a shifted row rectangle does not
    // shift the row's content.
    const std::int32_t x = rect.left + margin - rowLeft;
    DrawRow(layer, row, x, rect.top + 2);
    if (!showMarker || !IsCursorRow(row) || game == nullptr || game->systemChips == nullptr) {
      continue;
    }
    // The marker is centred by height: in a row 20 high it sits 2 below the top.
    DrawLayerChip(*game->systemChips, layer, x - (rowLeft != 0 ? 12 : 8),
                  rect.top + (rowHeight - 16) / 2, kMarkerChip);
  }
}

void ListControl::SetTopRow(std::int32_t row) {
  // The last page stays full: 30 rows at 8 a page allow top rows 0 to 22, and a list shorter than
  // a page allows just 0.
  topRow = std::clamp(row, 0, std::max(0, RowCount() - PageRows()));
}

void ListControl::ReportPosition() {
  if (parent < 0) return;
  // The record is on the stack, so the receiver must read it before the call returns and not keep
  // its address.
  ListPosition position{topRow, cursor};
  WindowManager::Instance()->SendMessage(Slot(), parent, kMsgPositionChanged,
                                         reinterpret_cast<std::intptr_t>(&position));
}

void ListControl::ClampCursor() {
  // The base settles on an existing row first, then the page follows it. With 8 rows a page and
  // topRow 0, a cursor on row 10 scrolls down to topRow 3.
  ListWidget::ClampCursor();
  if (cursor < topRow) {
    topRow = cursor;
  } else {
    RECT rect;
    // Bounded: a list whose rows never fit leaves the top row to ClampTopRow.
    for (std::int32_t n = RowCount(); n > 0 && !RowRect(&rect, cursor); --n) ++topRow;
  }
  ClampTopRow();
}

void ListControl::ClampTopRow() {
  const std::int32_t n = RowCount();
  const std::int32_t page = PageRows();
  if (n < page + topRow) topRow = n - page;
  topRow = std::max(topRow, 0);
}

void ListControl::UpdateScrollBar() {
  if (scrollBar < 0) return;
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t n = RowCount();
  const std::int32_t page = PageRows();
  if (page < n) {
    const std::int32_t slot = Slot();
    // The bar appears only while the list itself is visible, so an update of a hidden list does
    // not bring it up.
    manager.Show(scrollBar, manager.IsAllocated(slot) && manager.slots[slot].visible != 0);
    // The range is the highest top row and the page size: 22 and 8 for 30 rows at 8 a page.
    ScrollRange range{n - page, page};
    ToScrollBar(kMsgScrollRange, reinterpret_cast<std::intptr_t>(&range));
  } else {
    manager.Show(scrollBar, false);
  }
}

void ListControl::Update() {
  ListWidget::Update();
  // Compared after the base update, because that can scroll through ClampCursor.
  if (topRow != lastTopRow) {
    ToScrollBar(kMsgScrollPosition, topRow);
    ReportPosition();
    WindowManager::Instance()->MarkDirty(Slot());
  }
  ClampTopRow();
  UpdateScrollBar();
  lastTopRow = topRow;
}

void ListControl::MoveLeft() {
  const std::int32_t before = cursor;
  const std::int32_t page = PageRows();
  // Cursor and top row go back by the same page, so the cursor keeps its line on the screen:
  // topRow 10 and cursor 13 become 2 and 5 at 8 rows a page. The sound depends on the cursor after
  // clamping, so the first row stays silent.
  cursor -= page;
  topRow = std::max(0, topRow - page);
  ClampCursor();
  if (cursor != before) PlayCursorSound();
}

void ListControl::MoveRight() {
  const std::int32_t before = cursor;
  const std::int32_t page = PageRows();
  cursor += page;
  topRow = std::max(0, std::min(topRow + page, RowCount() - page));
  ClampCursor();
  if (cursor != before) PlayCursorSound();
}

void ListControl::PageUp() {
  // Scrolls by a single row, and the cursor moves a row with it, which keeps its line. With the
  // top already at 0 just the cursor moves.
  if (topRow > 0) --topRow;
  MoveUp();
  ClampCursor();
}

void ListControl::PageDown() {
  // Mirrors PageUp, stopping the scroll once the last page is showing.
  if (topRow < RowCount() - PageRows()) ++topRow;
  MoveDown();
  ClampCursor();
}
