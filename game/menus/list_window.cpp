/*
 * Turns each question about rows and each choice of the player into a message to the parent window
 * and uses the returned number as the answer, with 0 also standing for a missing parent.
 */
#include "game/menus/list_window.h"

#include <algorithm>

std::int32_t ListWindow::Ask(std::int32_t message, std::intptr_t param) {
  // Without a parent there is nobody to ask; a slot of -1 would broadcast.
  if (parent < 0) return 0;
  return WindowManager::Instance()->SendMessage(Slot(), parent, message, param);
}

void ListWindow::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  // The record lives on this stack frame, so its address is good only until Ask returns.
  DrawRowParam param{layer, row, x, y, ScrollBarShown()};
  Ask(kMsgDrawRow, reinterpret_cast<std::intptr_t>(&param));
}

std::int32_t ListWindow::RowCount() { return std::max(0, Ask(kMsgRowCount, 0)); }

std::int32_t ListWindow::RowWidth(std::int32_t row) {
  const std::int32_t width = Ask(kMsgRowWidth, row);
  // Zero or less, which is also the answer without a parent, falls back to the base list's width.
  return width > 0 ? width : ListControl::RowWidth(row);
}

bool ListWindow::IsCursorRow(std::int32_t row) { return Ask(kMsgCursorMarker, row) != 0; }

void ListWindow::MoveLeft() {
  // A nonzero answer means the parent used the key itself, and the list then does nothing more.
  if (Ask(kMsgLeft, 0) == 0) ListControl::MoveLeft();
}

void ListWindow::MoveRight() {
  if (Ask(kMsgRight, 0) == 0) ListControl::MoveRight();
}

void ListWindow::Decide(bool byKey) {
  DecideParam param{byKey ? 1 : 0, cursor};
  Ask(kMsgDecide, reinterpret_cast<std::intptr_t>(&param));
}

void ListWindow::Cancel(bool byKey) {
  DecideParam param{byKey ? 1 : 0, -1};
  Ask(kMsgCancel, reinterpret_cast<std::intptr_t>(&param));
}

void ListWindow::Update() {
  ListControl::Update();
  // lastReported starts at -1, so the first update with the cursor on a row reports it even if the
  // cursor never moved.
  if (cursor != lastReported) {
    Ask(kMsgHighlightedRow, highlighted ? cursor : -1);
    lastReported = cursor;
  }
}

void ListWindow::OnHighlight(bool on) { Ask(kMsgHighlightedRow, on ? cursor : -1); }
