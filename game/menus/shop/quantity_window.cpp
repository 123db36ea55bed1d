/*
 * Lets the player pick how many pieces to buy or sell, showing the total price for the count under
 * the cursor. RunQuantityWindow holds the result and lends the window a pointer to it; Decide or
 * Cancel writes through that pointer and then closes the window, which ends the modal loop. Rows
 * are counted from 0 while counts start at 1, so cursor + 1 is the number chosen. Open and Close
 * must stay paired, because they share the modal count, the mouse clip and the saved pointer.
 */
#include "game/menus/shop/quantity_window.h"

#include <cstdio>
#include <string>

#include "game/core/text/text_writer.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/shop/shop_texts.h"

namespace {

constexpr std::int32_t kFirstRowLeft = 60;
constexpr std::int32_t kRowWidth = 16;
// From the tenth count on the numbers have two digits.
constexpr std::int32_t kWideRowWidth = 24;
// Row 9 is count 10, whose text " 10" has three characters of 8 pixels instead of two.
constexpr std::int32_t kWideFromRow = 9;
constexpr std::int32_t kTextTop = 2;
constexpr std::int32_t kTotalColumns = 32;
constexpr std::int32_t kColumnWidth = 8;
constexpr std::int32_t kTotalLine = 20;

}  // namespace

QuantityWindow::QuantityWindow(std::int32_t parentSlot, POINT at, std::int32_t* chosen,
                               std::int32_t most, std::int32_t price)
    : ListWidget(parentSlot, chosen != nullptr ? *chosen - 1 : 0),
      count(chosen),
      position(at),
      maximum(most),
      unitPrice(price) {}

void QuantityWindow::Layout() {
  client = RECT{position.x, position.y, position.x + kWidth, position.y + kHeight};
  outer = client;
}

void QuantityWindow::Open() {
  ListWidget::Open();
  // The start row comes from the caller's count and may exceed maximum, so it is brought into
  // range before the pointer is moved to it.
  ClampCursor();
  WindowManager& manager = *WindowManager::Instance();
  manager.SetFocus(Slot());
  ++manager.modalCount;
  // Taken before the glide to the cursor, because Close returns the pointer to this place.
  savedPointer = Input.pointer;
  MovePointerToCursor(kGlideMs);
  ClipMouse();
}

void QuantityWindow::Close() {
  WindowManager& manager = *WindowManager::Instance();
  // A second close of the same window must not lower the modal count again.
  const std::int32_t slot = Slot();
  // Leaving this early also keeps a repeated close from pulling the pointer back a second time.
  if (manager.IsAllocated(slot) && manager.slots[slot].closing != 0) return;
  --manager.modalCount;
  UnclipMouse();
  Input.MovePointer(savedPointer, kGlideMs);
  ListWidget::Close();
}

bool QuantityWindow::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= maximum) return false;
  // Row 0 starts 60 pixels in, after the label. Row 9 starts at 60 + 144 = 204 and, being wide,
  // ends at 228.
  const std::int32_t left = client.left + kFirstRowLeft + kRowWidth * row;
  *out = RECT{left, client.top, left + (row >= kWideFromRow ? kWideRowWidth : kRowWidth),
              client.top + kRowHeight};
  return true;
}

void QuantityWindow::Draw(LockInfo* layer) {
  ListWidget::Draw(layer);
  std::string line = kShopCountLabel;
  char number[16];
  for (std::int32_t n = 1; n <= maximum; ++n) {
    std::snprintf(number, sizeof number, " %d", static_cast<int>(n));
    line += number;
  }
  TextWriter writer;
  writer.SetOrigin(client.left, client.top + kTextTop);
  writer.Draw(layer, line.c_str());
  char total[32];
  // The length sets the starting column: 32 columns of 8 pixels fill the 256-pixel window, so a
  // total of 12 characters starts at (32 - 12) * 8 = 160.
  const int length = std::snprintf(total, sizeof total, kShopTotalFormat,
                                   static_cast<int>((cursor + 1) * unitPrice));
  // Right-aligned to the window's edge on the second line.
  writer.SetCursor((kTotalColumns - length) * kColumnWidth, kTotalLine);
  writer.Draw(layer, total);
}

// The total under the counts follows the cursor.
void QuantityWindow::OnCursorMoved() { WindowManager::Instance()->MarkDirty(Slot()); }

// The count under the cursor always shows the click highlight.
bool QuantityWindow::OnClick() { return HighlightCursorRow(); }

void QuantityWindow::OnPointerMove() {
  if (!Visible() || !Input.mouseMode) return;
  const POINT p = PointerInLayer();
  // -1 means no candidate yet. If no row qualifies, the cursor stays where it was.
  std::int64_t best = -1;
  for (std::int32_t row = 0; row < maximum; ++row) {
    RECT cell;
    if (!IsRowEnabled(row) || !RowRect(&cell, row)) continue;
    // Doubled coordinates keep the centres whole; a tie keeps the lower count.
    const std::int64_t dx = std::int64_t{cell.left} + cell.right - 2 * std::int64_t{p.x};
    // The row is chosen by distance, not by a hit, so a pointer well outside the line still
    // selects a count. The squares are 64-bit to leave room for large distances.
    const std::int64_t dy = std::int64_t{cell.top} + cell.bottom - 2 * std::int64_t{p.y};
    const std::int64_t distance = dx * dx + dy * dy;
    if (best < 0 || distance < best) {
      best = distance;
      cursor = row;
    }
  }
}

bool QuantityWindow::OnPointerClick() {
  // Anywhere: the count nearest the pointer is taken.
  if (!Visible() || !CanDecide()) return false;
  WindowManager::Instance()->SetFocus(Slot());
  Decide(false);
  return true;
}

void QuantityWindow::Decide(bool) {
  // The result is written before the close, since the close is what lets RunQuantityWindow go on
  // and read it.
  if (count != nullptr) *count = cursor + 1;
  CloseWindow(this);
}

void QuantityWindow::Cancel(bool) {
  if (count != nullptr) *count = 0;
  CloseWindow(this);
}

std::int32_t RunQuantityWindow(std::int32_t parentSlot, POINT position, std::int32_t maximum,
                               std::int32_t unitPrice) {
  std::int32_t count = 1;
  auto* window = NewWindow<QuantityWindow>(parentSlot, position, &count, maximum, unitPrice);
  // Returns 0, not the initial count of 1, so a window that could not be made buys or sells
  // nothing.
  if (window == nullptr) return 0;
  WindowManager& manager = *WindowManager::Instance();
  // Read before OpenWindow, because Open raises the count. With 2 saved, Open makes it 3, it is
  // then set to 1, Close lowers it to 0, and the 2 is put back after the loop.
  const std::int32_t savedModal = manager.modalCount;
  OpenWindow(window);
  // Only the count window's close ends this loop.
  manager.modalCount = 1;
  manager.RunModal(window->Slot(), false);
  manager.modalCount = savedModal;
  return count;
}
