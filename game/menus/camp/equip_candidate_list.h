#pragma once

#include <cstdint>
#include <string>

#include "game/menus/list_control.h"

// The equipment page's list for one part of one member: row 0 takes the equipped item off,
// the rows after it are the held items of the part's category in item-table order. It tells
// the comparison and the description panel what the cursor row would do, and remembers its
// top row and cursor per item category in the game state.
class EquipCandidateList final : public ListControl {
 public:
  static constexpr std::int32_t kRowHeight = 16;
  static constexpr std::int32_t kCategories = 17;

  EquipCandidateList(std::int32_t parentSlot, const RECT& rect, std::int32_t compareSlot,
                     std::int32_t panelSlot)
      : ListControl(parentSlot, 0, 0, false, false, kRowHeight),
        rect_(rect),
        compare_(compareSlot),
        panel_(panelSlot) {}

  void Layout() override {
    client = rect_;
    outer = rect_;
  }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  void OnCursorMoved() override;
  void ReportPosition() override;
  void OnHighlight(bool on) override { Preview(on); }
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;

  // -1 for the unequip row (and for a row past the list), else the item's table index.
  std::int32_t ItemAt(std::int32_t row) const;
  bool CanEquip(std::int32_t itemIndex) const;
  // Sends the comparison and the description of the cursor row; h: the row is highlighted.
  void Preview(bool h);

  std::int32_t member = 0;
  std::int32_t part = 0;
  // -1 until the page sets it, and for a part whose category lies outside 0..16: such a list
  // has only the unequip row and no position memory.
  std::int32_t category = -1;

 private:
  bool HasMemory() const { return category >= 0 && category < kCategories; }
  // The key equipped in the part, -1 none.
  std::int32_t EquippedKey() const;

  RECT rect_;
  std::int32_t compare_;
  std::int32_t panel_;
};

// The inventory-full notice converted to GBK for the text writer.
const std::string& InventoryFullDisplayText();
