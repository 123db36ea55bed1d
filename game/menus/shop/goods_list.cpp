/*
 * Lists a shop's goods with their prices and passes the chosen item's key to the parent window.
 * The goods are a caller-owned run of 16-bit keys, and keys unknown to the item table are skipped,
 * so RowCount and KeyAt must apply the same test. CanBuy decides both the greying in DrawRow and
 * the refusal in Decide. When the cursor or highlight changes, Describe updates the description
 * and member panels.
 */
#include "game/menus/shop/goods_list.h"

#include <cstdio>

#include "game/core/data/data_tables.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/text/text_draw.h"
#include "game/core/world/game.h"
#include "game/menus/layer_clip.h"
#include "game/menus/menu_metrics.h"
#include "game/menus/notice_window.h"
#include "game/menus/shop/shop_member_panel.h"
#include "game/menus/shop/shop_texts.h"
#include "game/menus/shop/shop_window.h"

namespace {

constexpr std::uint32_t kGreyFill = 0x100000;
constexpr std::int32_t kGoodsNameOffset = 24;
constexpr std::int32_t kPriceOffset = 200;
constexpr std::int32_t kPriceOffsetBesideBar = 184;

GameState* GoodsState() {
  Game* game = Game::Instance();
  return game != nullptr ? game->state : nullptr;
}

std::uint16_t GoodAt(const std::uint8_t* goods, std::int32_t i) {
  // Joining the bytes by hand works at odd addresses and on hosts of either byte order: 0x34
  // followed by 0x12 gives 0x1234.
  return static_cast<std::uint16_t>(goods[2 * i] | goods[2 * i + 1] << 8);
}

}  // namespace

std::int32_t ItemPrice(std::int32_t key) {
  // An unknown key gives price 0, which CanBuy treats as free; KeyAt keeps such keys out of the
  // rows.
  const ItemRecord* record = DataTables::Current()->GetItemRecord(key);
  return record != nullptr ? record->field8 : 0;
}

GoodsList::GoodsList(std::int32_t parentSlot, const RECT& listRect, const std::uint8_t* keys,
                     std::int32_t descriptionPanel, std::int32_t members)
    : ListControl(parentSlot, 0, 0, false, false, kRowHeight),
      rect(listRect),
      goods(keys),
      panel(descriptionPanel),
      memberPanel(members) {
  // The scan ends at the end mark alone, so a list that is not null must contain one. A null list
  // has no rows.
  if (goods != nullptr) {
    while (GoodAt(goods, goodsCount) != kEnd) ++goodsCount;
  }
}

void GoodsList::Layout() {
  client = rect;
  outer = rect;
}

std::int32_t GoodsList::RowCount() {
  const DataTables& tables = *DataTables::Current();
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < goodsCount; ++i) {
    if (tables.GetItemRecord(GoodAt(goods, i)) != nullptr) ++n;
  }
  return n;
}

std::int32_t GoodsList::KeyAt(std::int32_t row) const {
  if (row < 0) return -1;
  // Keys come from the script's code: those without a record are no goods.
  const DataTables& tables = *DataTables::Current();
  for (std::int32_t i = 0; i < goodsCount; ++i) {
    const std::uint16_t key = GoodAt(goods, i);
    // The test order matters: row counts down for known keys alone. With goods 5, 900, 7 and no
    // record for 900, row 1 drops to 0 at key 5, skips 900 and returns 7.
    if (tables.GetItemRecord(key) != nullptr && row-- == 0) return key;
  }
  return -1;
}

std::int32_t GoodsList::CanBuy(std::int32_t key) {
  const GameState* state = GoodsState();
  if (state == nullptr) return kNoMoney;
  // A free good needs no money, whatever the purse holds.
  const std::int32_t price = ItemPrice(key);
  // Money is checked before room, so a good that fails both is refused for money. A purse exactly
  // equal to the price is enough.
  if (price > 0 && state->Dalm < price) return kNoMoney;
  if (state->Inventory.Room(key) <= 0) return kNoRoom;
  return kCanBuy;
}

void GoodsList::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) {
  ItemCopy item;
  const std::int32_t key = KeyAt(row);
  if (key < 0 || !DataTables::Current()->GetItem(item, key)) return;
  // Worked out anew at each drawing, so a redraw after a purchase shows what has become too dear
  // or no longer fits.
  const bool greyed = CanBuy(key) != kCanBuy;
  const Game* game = Game::Instance();
  if (game != nullptr && game->systemChips != nullptr) {
    DrawLayerChip(*game->systemChips, layer, x, y, GetMagicKindCode(item.category), 0,
                  greyed ? kGreyFill : 0);
  }
  const std::int32_t colour = greyed ? kGreyColour : 0;
  DrawText(layer, x + kGoodsNameOffset, y, colour, item.name);
  char price[16];
  std::snprintf(price, sizeof price, "%6d", static_cast<int>(item.field8));
  // With the scroll bar shown, the price moves 16 pixels left to clear it.
  DrawText(layer, x + (ScrollBarShown() ? kPriceOffsetBesideBar : kPriceOffset), y, colour, price);
}

void GoodsList::Decide(bool) {
  const std::int32_t key = KeyAt(cursor);
  if (key < 0) return;
  WindowManager& manager = *WindowManager::Instance();
  // Greyed rows can still be decided on, so the check is made again here. The parent receives the
  // item key rather than the row, whose meaning depends on the skipped entries.
  switch (CanBuy(key)) {
    case kNoMoney:
      PlayBuzzerSound();
      ShowNotice(kShopNoMoneyText, false, -1, 0);
      manager.SetFocus(Slot());
      return;
    case kNoRoom:
      PlayBuzzerSound();
      ShowNotice(kShopInventoryFullText, false, -1, 0);
      manager.SetFocus(Slot());
      return;
    default:
      if (parent >= 0) manager.SendMessage(Slot(), parent, ShopWindow::kMsgGoodChosen, key);
      return;
  }
}

void GoodsList::Cancel(bool byKey) {
  if (parent < 0) return;
  WindowManager::Instance()->SendMessage(
      Slot(), parent, byKey ? ShopWindow::kMsgGoodsLeft : ShopWindow::kMsgGoodsCancelled, 0);
}

void GoodsList::OnCursorMoved() {
  ListControl::OnCursorMoved();
  Describe();
}

// The argument is ignored because Describe reads highlighted, which must therefore be up to date
// before this call.
void GoodsList::OnHighlight(bool) { Describe(); }

void GoodsList::Describe() {
  WindowManager& manager = *WindowManager::Instance();
  const std::int32_t key = highlighted ? KeyAt(cursor) : -1;
  ItemCopy item;
  const char* text = nullptr;
  // The text is taken from item, so item is declared outside this test and stays alive until the
  // message has been sent.
  if (key >= 0 && DataTables::Current()->GetItem(item, key)) text = item.description;
  if (panel >= 0) {
    manager.SendMessage(Slot(), panel, kMsgSetText, reinterpret_cast<std::intptr_t>(text));
  }
  if (memberPanel >= 0) manager.SendMessage(Slot(), memberPanel, kShopMemberMarks, key);
}
