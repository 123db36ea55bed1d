/*
 * Shows the held items as groups that fold open and shut. No row table is stored: RowCount and
 * RowAt both walk the groups over the live inventory on each call, so their counting has to agree,
 * and drawing, deciding and describing go through RowAt. Choices and cancels go to the parent as
 * messages, the cursor item's text to the description panel. Folding, cursor and top row are
 * written to the game state, and Open restores them from there.
 */
#include "game/menus/camp/item_window.h"

#include <cstdio>

#include "game/core/data/data_tables.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/menus/camp/item_category_table.h"
#include "game/menus/layer_clip.h"
#include "game/menus/menu_metrics.h"

namespace {

constexpr std::int32_t kCollapsedChip = 14;
constexpr std::int32_t kExpandedChip = 15;
constexpr std::int32_t kHeaderColour = 2;

}  // namespace

// Adds up the inventory's figures over the group's run of categories; without a live game or with
// a group out of range it is 0, so the list looks empty.
std::int32_t HeldKindsOfGroup(int group) {
  const GameState* state = LiveState();
  if (state == nullptr || group < 0 || group >= kItemGroups) return 0;
  return state->Inventory.SumRange(FirstCategoryOf(group), ItemCategoryTable[group].lastCategory);
}

std::int32_t NthHeldItemOfGroup(int group, std::int32_t n) {
  const GameState* state = LiveState();
  if (state == nullptr || state->Inventory.counts == nullptr || n < 0) return -1;
  // By each record's own category: a category missing from the table has no first index to
  // count from.
  const DataTables& tables = *DataTables::Current();
  // The smaller of the two sizes keeps i inside both the item table and the counts.
  const std::int32_t size = std::min(tables.ItemCount(), Inventory::Size());
  for (std::int32_t i = 0; i < size; ++i) {
    const ItemRecord* record = tables.GetItemRecordAt(i);
    if (record == nullptr || state->Inventory.counts[i] == 0) continue;
    if (ItemGroupOf(record->category) != group) continue;
    // Counts n down on matching held items only: with n = 1 the first match lowers it to 0 and the
    // second is returned.
    if (n-- == 0) return i;
  }
  return -1;
}

ItemWindow::ItemWindow(std::int32_t parentSlot, const RECT& listRect, std::int32_t descriptionPanel,
                       std::int32_t value, std::int32_t mask)
    : ListControl(parentSlot, 0, 0, false, false, kRowHeight),
      rect(listRect),
      panel(descriptionPanel),
      filterValue(value),
      filterMask(mask) {}

void ItemWindow::Layout() {
  client = rect;
  outer = rect;
}

void ItemWindow::Open() {
  ListControl::Open();
  GameState* state = LiveState();
  if (state == nullptr) return;
  // The folds come before the cursor, because they decide how many rows there are to clamp it to;
  // items may have gone since the position was saved.
  for (int group = 0; group < kItemGroups; ++group) {
    expanded[group] = GroupExpandedFlag(*state, group) != 0;
  }
  SetTopRow(state->ItemTop);
  cursor = state->ItemFocus;
  ClampCursor();
  Update();
}

// A group holding nothing has no header either. With 3 kinds in an open group and 2 in a closed
// one this gives (1 + 3) + 1 = 5 rows.
std::int32_t ItemWindow::RowCount() {
  std::int32_t n = 0;
  for (int group = 0; group < kItemGroups; ++group) {
    const std::int32_t k = HeldKindsOfGroup(group);
    if (k > 0) n += 1 + (expanded[group] ? k : 0);
  }
  return n;
}

ItemWindow::Row ItemWindow::RowAt(std::int32_t row) const {
  if (row < 0) return {};
  std::int32_t first = 0;
  for (int group = 0; group < kItemGroups; ++group) {
    const std::int32_t k = HeldKindsOfGroup(group);
    if (k == 0) continue;
    if (row == first) return {group, -1, true};
    const std::int32_t rows = 1 + (expanded[group] ? k : 0);
    // Row first is the header, so item numbers start one below it: in a group starting at row 4,
    // row 6 is its item 1.
    if (row < first + rows) return {group, NthHeldItemOfGroup(group, row - first - 1), false};
    first += rows;
  }
  return {};
}

// The flags are tested first, so the parent is asked only about items that pass the filter. The
// list works with table indexes, the parent with record keys.
bool ItemWindow::IsItemEnabled(std::int32_t item) {
  const ItemRecord* record = DataTables::Current()->GetItemRecordAt(item);
  if (record == nullptr || (record->flags & filterMask) != filterValue) return false;
  // Without a parent nobody can refuse it.
  if (parent < 0) return true;
  return WindowManager::Instance()->SendMessage(Slot(), parent, kMayChoose, record->key) != 0;
}

void ItemWindow::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  const Game* game = Game::Instance();
  const Row at = RowAt(row);
  if (at.group < 0) return;
  if (at.header) {
    if (game != nullptr && game->systemChips != nullptr) {
      DrawLayerChip(*game->systemChips, layer, x, y,
                    expanded[at.group] ? kExpandedChip : kCollapsedChip);
    }
    DrawText(layer, x + 24, y, kHeaderColour, ItemCategoryTable[at.group].label);
    return;
  }
  ItemCopy item;
  if (at.item < 0 || !DataTables::Current()->GetItemAt(item, at.item)) return;
  const GameState* state = LiveState();
  const std::int32_t itemX = x + 32;
  if (game != nullptr && game->systemChips != nullptr) {
    DrawLayerChip(*game->systemChips, layer, itemX, y, GetMagicKindCode(item.category));
  }
  DrawText(layer, itemX + 24, y, IsItemEnabled(at.item) ? 0 : kGreyColour, item.name);
  char count[16];
  std::snprintf(count, sizeof count, "x%2d",
                state != nullptr ? state->Inventory.counts[at.item] : 0);
  DrawText(layer, client.right - (ScrollBarShown() ? 44 : 28), y, 0, count);
}

void ItemWindow::Decide(bool) {
  const Row at = RowAt(cursor);
  if (at.group < 0) return;
  WindowManager& manager = *WindowManager::Instance();
  if (at.header) {
    expanded[at.group] = !expanded[at.group];
    if (expanded[at.group]) {
      PlayDecideSound();
    } else {
      PlayCancelSound();
    }
    // Saved at once, so the folds survive the window.
    if (GameState* state = LiveState()) {
      for (int group = 0; group < kItemGroups; ++group) {
        GroupExpandedFlag(*state, group) = expanded[group] ? 1 : 0;
      }
    }
    manager.MarkDirty(Slot());
    return;
  }
  const ItemRecord* record = DataTables::Current()->GetItemRecordAt(at.item);
  if (record == nullptr || !IsItemEnabled(at.item)) {
    PlayBuzzerSound();
    return;
  }
  if (parent >= 0) manager.SendMessage(Slot(), parent, kChooseItem, record->key);
}

void ItemWindow::Cancel(bool byKey) {
  if (parent >= 0) {
    WindowManager::Instance()->SendMessage(Slot(), parent,
                                           byKey ? kItemCancelByKey : kItemCancelByPointer, 0);
  }
}

// The filter changes which rows are enabled, not which exist, so the cursor and row count stay
// valid and a redraw is enough.
void ItemWindow::SetFilter(std::int32_t value, std::int32_t mask) {
  filterValue = value;
  filterMask = mask;
  WindowManager::Instance()->MarkDirty(Slot());
}

void ItemWindow::Update() {
  ListControl::Update();
  // An empty list leaves the saved focus and the last description alone.
  if (RowCount() < 1) return;
  if (GameState* state = LiveState()) state->ItemFocus = cursor;
  const Row at = RowAt(cursor);
  // Headers count as -1 for group 0, -2 for group 1 and so on; an item without a record gets the
  // value one below the last header's.
  std::int32_t shown = -(at.group + 1);
  if (!at.header) {
    const ItemRecord* record = DataTables::Current()->GetItemRecordAt(at.item);
    shown = record != nullptr ? record->key : -kItemGroups - 1;
  }
  if (shown == shownItem) return;
  shownItem = shown;
  SendDescription();
}

void ItemWindow::ReportPosition() {
  if (GameState* state = LiveState()) state->ItemTop = topRow;
}

void ItemWindow::OnHighlight(bool) { SendDescription(); }

void ItemWindow::SendDescription() {
  if (panel < 0) return;
  const char* text = nullptr;
  const Row at = RowAt(cursor);
  ItemCopy item;
  if (highlighted && !at.header && at.item >= 0 &&
      DataTables::Current()->GetItemAt(item, at.item)) {
    text = item.description;
  }
  WindowManager::Instance()->SendMessage(Slot(), panel, kMsgSetText,
                                         reinterpret_cast<std::intptr_t>(text));
}
