#pragma once

#include <cstdint>

#include "game/menus/list_control.h"

// The held items under the six group headers of the item category table, each group expanded
// or collapsed, every item with its icon, name and count, greyed when the purpose of the list
// refuses it. The camp menu's item page, the shop's sell list and the battle's item dialog
// each show one with their own filter.
//
// Messages to the parent: 51 (item key) an item chosen, 52 cancel by key, 53 cancel by
// pointer, 54 (item key) asks whether the item may be chosen (non-zero: yes). To the
// description panel: 73 with the item's description, or null.
// Messages the item window sends its parent.
inline constexpr std::int32_t kChooseItem = 51;
inline constexpr std::int32_t kItemCancelByKey = 52;
inline constexpr std::int32_t kItemCancelByPointer = 53;
inline constexpr std::int32_t kMayChoose = 54;

class ItemWindow : public ListControl {
 public:
  static constexpr std::int32_t kRowHeight = 20;

  // A row: the header of `group`, or the item of table index `item` (-1 when the inventory
  // does not hold the row's item after all).
  struct Row {
    std::int32_t group = -1;
    std::int32_t item = -1;
    bool header = false;
  };

  // An item is enabled when (its flags AND mask) = value and the parent allows it.
  ItemWindow(std::int32_t parentSlot, const RECT& rect, std::int32_t descriptionPanel,
             std::int32_t filterValue, std::int32_t filterMask);

  void Open() override;
  void Layout() override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  std::int32_t RowCount() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;
  void Update() override;
  void ReportPosition() override;
  void OnHighlight(bool on) override;

  void SetFilter(std::int32_t value, std::int32_t mask);
  // Rows outside the list give a row of group -1.
  Row RowAt(std::int32_t row) const;
  bool IsItemEnabled(std::int32_t item);

  RECT rect;
  bool expanded[6] = {};
  std::int32_t panel;
  std::int32_t filterValue;
  std::int32_t filterMask;
  // The key of the item whose description was sent last, or -(group + 1) for a header.
  std::int32_t shownItem = -6;

 private:
  void SendDescription();
};
static_assert(sizeof(ItemWindow) <= 1024);

// Held kinds of the group's item categories.
std::int32_t HeldKindsOfGroup(int group);
// The table index of the n-th held item (0 first) of the group's categories, walking the item
// table in order; -1 when there are fewer.
std::int32_t NthHeldItemOfGroup(int group, std::int32_t n);
