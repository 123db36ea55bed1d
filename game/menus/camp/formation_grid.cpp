/*
 * Lets the player rearrange the party on a grid of nine cells and draws its members there. Cursor,
 * picked and the party's positions share the numbers 0 to 8, which RowRect turns into pixels and
 * the move methods split into column and depth. The first Decide remembers a cell and the second
 * swaps in the game state's Party, which PostDraw2 reads afresh, so no copy of the formation is
 * kept here.
 */
#include "game/menus/camp/formation_grid.h"

#include <algorithm>

#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/highlight_rect.h"
#include "game/core/world/game.h"
#include "game/menus/layer_clip.h"

namespace {

Party* FormationParty() {
  Game* game = Game::Instance();
  return game != nullptr && game->state != nullptr ? &game->state->Party : nullptr;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

FormationGrid::FormationGrid(std::int32_t parentSlot, std::int32_t left, std::int32_t top,
                             ChipSet* const* sets)
    : ListWidget(parentSlot, 0), x(left), y(top), spriteSets(sets) {}

void FormationGrid::Layout() {
  client = RECT{x, y, x + 96, y + 80};
  outer = client;
}

bool FormationGrid::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= 9) return false;
  // Position 5 is column 2 at depth 1, so its cell starts at x + 64, y + 16. Cells are 48 high but
  // only 16 apart, so neighbouring depths overlap.
  const std::int32_t left = x + row % 3 * 32;
  const std::int32_t top = y - row / 3 * 16 + 32;
  *out = RECT{left, top, left + 32, top + 48};
  return true;
}

void FormationGrid::MoveTo(std::int32_t column, std::int32_t depth) {
  const std::int32_t clampedColumn = std::clamp(column, 0, 2);
  const std::int32_t clampedDepth = std::clamp(depth, 0, 2);
  // A step over the edge is dropped without a sound instead of wrapping. Otherwise moving right
  // from position 2 would land on position 3, the first column of the next depth.
  if (clampedColumn != column || clampedDepth != depth) return;
  cursor = depth * 3 + column;
  PlayCursorSound();
}

// Up raises the depth, because deeper rows are drawn higher on the screen.
void FormationGrid::MoveUp() { MoveTo(cursor % 3, cursor / 3 + 1); }
void FormationGrid::MoveDown() { MoveTo(cursor % 3, cursor / 3 - 1); }
void FormationGrid::MoveLeft() { MoveTo(cursor % 3 - 1, cursor / 3); }
void FormationGrid::MoveRight() { MoveTo(cursor % 3 + 1, cursor / 3); }

void FormationGrid::OnFocus(bool gained) {
  // Gaining or losing the focus drops a half-finished swap.
  picked = -1;
  ListWidget::OnFocus(gained);
}

void FormationGrid::Decide(bool) {
  if (picked < 0) {
    PlayPickSound();
    picked = cursor;
    return;
  }
  PlayDecideSound();
  if (Party* party = FormationParty()) party->SwapPosition(picked, cursor);
  picked = -1;
}

void FormationGrid::Cancel(bool byKey) {
  // The first cancel only drops the picked cell; the parent hears of a cancel once nothing is
  // picked.
  if (picked >= 0) {
    PlayCancelSound();
    picked = -1;
    return;
  }
  if (parent < 0) return;
  WindowManager::Instance()->SendMessage(
      Slot(), parent, byKey ? kFormationCancelByKey : kFormationCancelByPointer, 0);
}

void FormationGrid::PostDraw2() {
  const Game* game = Game::Instance();
  const Party* party = FormationParty();
  if (game == nullptr || party == nullptr) return;
  WindowManager& manager = *WindowManager::Instance();
  LockInfo back;
  if (spriteSets != nullptr && ScreenHandles.back != nullptr &&
      ScreenTable.Lock(ScreenHandles.back, &back)) {
    // The shift is done before the mask, so this tests bit 11 of the counter: off for 0 to 2047,
    // on for 2048 to 4095.
    const bool blink = (game->frameCounterA >> 8 & 8) != 0;
    // Deep rows first: the rows in front overlap them.
    for (std::int32_t p = 8; p >= 0; --p) {
      const int slot = party->FindPosition(p);
      RECT cell;
      if (slot < 0 || party->Who[slot] >= kCharacterCount || !RowRect(&cell, p)) continue;
      ChipSet* set = spriteSets[slot];
      if (set == nullptr) continue;
      // Cells are relative to the layer, but this draws straight to the back surface, so the
      // layer's origin is added here.
      set->DrawPatternClipped(&back, manager.layerRect.left + cell.left,
                              manager.layerRect.top + cell.top + 32, p == cursor && blink ? 7 : 6,
                              0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0);
    }
    ScreenTable.Unlock(&back);
  }
  RECT cell;
  // Shown once per click: the flag is cleared after drawing, and only if the clicked rectangle is
  // the cursor's cell.
  if (manager.clickHighlight && RowRect(&cell, cursor) && SameRect(cell, manager.clickRect)) {
    const RECT onScreen = manager.RectToScreen(cell);
    DrawHighlightRect(&onScreen, kCursorColour);
    manager.clickHighlight = false;
  }
  // With nothing picked, RowRect rejects -1 and no frame is drawn.
  if (RowRect(&cell, picked)) {
    const RECT onScreen = manager.RectToScreen(cell);
    DrawHighlightRect(&onScreen, kPickColour);
  }
}
