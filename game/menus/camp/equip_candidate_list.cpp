/*
 * Lists the held items that fit one equipment part and reports what the cursor row would change. A
 * kEquipSetList message supplies member, part and category and restores the saved position; after
 * that, rows are worked out from the item table and the inventory counts on every query, so no row
 * list can go stale. Cursor moves lead to Preview, which feeds the comparison and the description,
 * while Decide only notifies the parent, which changes the equipment.
 */
#include "game/menus/camp/equip_candidate_list.h"

#include "game/core/data/data_tables.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/menus/camp/camp_members.h"
#include "game/menus/camp/equip_messages.h"
#include "game/menus/camp/equip_texts.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/notice_window.h"
#include "host/text.h"

namespace {

constexpr std::int32_t kListFont = 12;

GameState* EquipListState() {
  Game* game = Game::Instance();
  return game != nullptr ? game->state : nullptr;
}

}  // namespace

const std::string& InventoryFullDisplayText() {
  // The static is built on the first call, going from Shift-JIS through UTF-8 to GBK, and the
  // returned reference stays valid for later calls.
  static const std::string text = host::FromUtf8(
      host::ToUtf8(kInventoryFullSjis, host::TextEncoding::kShiftJis), host::TextEncoding::kGbk);
  return text;
}

std::int32_t EquipCandidateList::ItemAt(std::int32_t row) const {
  const GameState* state = EquipListState();
  if (row < 1 || !HasMemory() || state == nullptr) return -1;
  // Walked by each record's own category: a category missing from the table has no first
  // index to start from.
  const DataTables& tables = *DataTables::Current();
  const std::int32_t n = tables.ItemCount();
  std::int32_t seen = 0;
  // Counts matching records until the wanted row is reached: with held items of the category at
  // indices 3, 8 and 12, row 2 returns 8. The inventory counts use the same index as the table.
  for (std::int32_t i = 0; i < n; ++i) {
    const ItemRecord* item = tables.GetItemRecordAt(i);
    if (item == nullptr || item->category != category || state->Inventory.counts[i] == 0) {
      continue;
    }
    if (++seen == row) return i;
  }
  return -1;
}

std::int32_t EquipCandidateList::RowCount() {
  const GameState* state = EquipListState();
  if (!HasMemory() || state == nullptr) return 1;
  const DataTables& tables = *DataTables::Current();
  const std::int32_t n = tables.ItemCount();
  // Starts at 1 for the unequip row. The filter below must match the one in ItemAt, or the last
  // rows would name no item or some items would have no row.
  std::int32_t rows = 1;
  for (std::int32_t i = 0; i < n; ++i) {
    const ItemRecord* item = tables.GetItemRecordAt(i);
    if (item != nullptr && item->category == category && state->Inventory.counts[i] != 0) ++rows;
  }
  return rows;
}

std::int32_t EquipCandidateList::EquippedKey() const {
  const GameState* state = EquipListState();
  const std::int32_t c = PartySlotCharacter(member);
  if (state == nullptr || c < 0 || part < 0 || part > 3) return -1;
  const std::int32_t key = state->Party.CharacterStatus[c].Equipment[part];
  return key < 0 ? -1 : key;
}

bool EquipCandidateList::CanEquip(std::int32_t itemIndex) const {
  GameState* state = EquipListState();
  if (state == nullptr || PartySlotCharacter(member) < 0) return false;
  if (itemIndex < 0) {
    // Taking an item off needs something worn and room for one more of it in the inventory.
    const std::int32_t key = EquippedKey();
    return key >= 0 && state->Inventory.Room(key) >= 1;
  }
  // Passes false where EquipMenu::EquipOrUnequip passes true. This runs for each drawn row and
  // each preview, so it must only ask and not change the equipment.
  return state->Party.Equip(state->Inventory, member, itemIndex, false);
}

void EquipCandidateList::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x,
                                 std::int32_t y) {
  const std::int32_t index = ItemAt(row);
  const char* text = kUnequipText;
  ItemCopy item;
  if (row > 0) {
    // Row 0 skips this lookup and keeps the unequip text; its index of -1 makes CanEquip test the
    // removal instead.
    if (index < 0 || !DataTables::Current()->GetItemAt(item, index)) return;
    text = item.name;
  }
  SetFontSize(kListFont);
  DrawText(layer, x, y, CanEquip(index) ? 0 : kGreyColour, text);
  SetFontSize(16);
}

std::int32_t EquipCandidateList::OnMessage(std::int32_t from, std::int32_t message,
                                           std::intptr_t param) {
  if (message != kEquipSetList) return ListControl::OnMessage(from, message, param);
  const auto* list = reinterpret_cast<const EquipListParam*>(param);
  if (list == nullptr) return 0;
  member = list->member;
  part = list->part;
  category = list->category;
  GameState* state = EquipListState();
  if (HasMemory() && state != nullptr) {
    SetTopRow(state->EquipTop[category]);
    cursor = state->EquipFocus[category];
  } else {
    SetTopRow(0);
    cursor = 0;
  }
  // The list may have fewer rows than when the position was saved, so the cursor is clamped before
  // Preview looks up its item.
  ClampCursor();
  Update();
  Preview(highlighted);
  WindowManager::Instance()->MarkDirty(Slot());
  return 0;
}

void EquipCandidateList::OnCursorMoved() {
  ListControl::OnCursorMoved();
  GameState* state = EquipListState();
  if (HasMemory() && state != nullptr) state->EquipFocus[category] = cursor;
  Preview(highlighted);
}

void EquipCandidateList::ReportPosition() {
  GameState* state = EquipListState();
  if (HasMemory() && state != nullptr) state->EquipTop[category] = topRow;
}

// A candidate of -1 means no change to compare. The unequip row sends the key already worn, while
// an item row with that same key sends -1, so a candidate equal to the worn key can only stand for
// taking it off.
void EquipCandidateList::Preview(bool h) {
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t index = ItemAt(cursor);
  std::int32_t candidate = -1;
  ItemCopy item{};
  const bool known = index >= 0 && DataTables::Current()->GetItemAt(item, index);
  if (h && CanEquip(index)) {
    const std::int32_t equipped = EquippedKey();
    if (index < 0) {
      candidate = equipped;
    } else if (known && item.key != equipped) {
      candidate = item.key;
    }
  }
  // This struct lives on the stack, so the receiver has to read it during the call.
  CompareParam compare{PartySlotCharacter(member), candidate};
  if (compare_ >= 0) {
    manager.SendMessage(Slot(), compare_, kEquipCompare, reinterpret_cast<std::intptr_t>(&compare));
  }
  const char* description = h && known ? item.description : nullptr;
  if (panel_ >= 0) {
    manager.SendMessage(Slot(), panel_, kMsgSetText, reinterpret_cast<std::intptr_t>(description));
  }
}

void EquipCandidateList::Decide(bool) {
  const std::int32_t index = ItemAt(cursor);
  if (CanEquip(index)) {
    if (parent >= 0) WindowManager::Instance()->SendMessage(Slot(), parent, kEquipDecided, index);
    // The parent has handled the decision by now, so the same cursor row may stand for another
    // item or another result.
    Preview(true);
    return;
  }
  PlayBuzzerSound();
  // Only a refused item row shows the notice; a refused unequip row just buzzes.
  if (index >= 0) ShowNotice(InventoryFullDisplayText().c_str(), false, -1, -1);
}

void EquipCandidateList::Cancel(bool byKey) {
  if (parent < 0) return;
  // The page answers the two messages differently: by key the focus returns to its part list,
  // otherwise the page itself is cancelled.
  WindowManager::Instance()->SendMessage(Slot(), parent,
                                         byKey ? kEquipCancelByKey : kEquipCancelOther, 0);
}
