#pragma once

#include <cstdint>

#include "game/menus/list_control.h"

// The goods of the shop with their prices, one row of 20 pixels each. Goods the party cannot
// buy now are greyed; deciding on one explains why instead of buying.
//
// Messages to the parent: 63 (item key) a good chosen, 64 cancel by key, 65 cancel by pointer.
// To the description panel 73 (the good's description, or null); to the member panel 66 (the
// good's key, or -1).
class GoodsList final : public ListControl {
 public:
  static constexpr std::int32_t kRowHeight = 20;
  static constexpr std::uint16_t kEnd = 0xFFFF;

  enum Refusal : std::int32_t { kCanBuy = 0, kNoMoney = 1, kNoRoom = 2 };

  // goods: u16 little-endian item keys ended by 0xFFFF, kept by the caller.
  GoodsList(std::int32_t parentSlot, const RECT& rect, const std::uint8_t* goods,
            std::int32_t descriptionPanel, std::int32_t memberPanel);

  void Layout() override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  std::int32_t RowCount() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;
  void OnCursorMoved() override;
  void OnHighlight(bool on) override;

  // The key of the row-th good the item table knows; -1 outside the list.
  std::int32_t KeyAt(std::int32_t row) const;
  static std::int32_t CanBuy(std::int32_t key);

  RECT rect;
  const std::uint8_t* goods;
  // Entries before the end mark, known to the item table or not.
  std::int32_t goodsCount = 0;
  std::int32_t panel;
  std::int32_t memberPanel;

 private:
  void Describe();
};
static_assert(sizeof(GoodsList) <= 1024);

// The item's price; 0 for a key the item table does not hold.
std::int32_t ItemPrice(std::int32_t key);
