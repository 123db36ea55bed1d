#pragma once

#include <cstdint>

#include "game/menus/camp/camp_menu_base.h"

class ChipSet;
class ItemWindow;

// The camp menu's item page: two mode rows (use, discard) over the item list and the
// description panel. Using an item heals party members, asks the camp menu for a rest or the
// world map, or runs the item script; discarding asks first.
class ItemMenu : public CampMenuBase {
 public:
  static constexpr std::int32_t kUseMode = 0;
  static constexpr std::int32_t kDiscardMode = 1;

  // portraits: the camp menu's chip set of each party slot, for the member picker.
  explicit ItemMenu(ChipSet* const* memberPortraits);

  void Open() override;
  void Close() override;
  void Layout() override;
  void OnShow(bool visible) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override { return 2; }
  bool RowRect(RECT* out, std::int32_t row) override;
  bool IsCursorRow(std::int32_t row) override { return row == mode; }
  void MoveUp() override;
  void MoveDown() override;
  void MoveLeft() override;
  void MoveRight() override;
  void PageUp() override;
  void PageDown() override;
  void Decide(bool byKey) override;

  void SetMode(std::int32_t newMode);
  // Whether the use mode offers the item: a healing item only while its magic reaches someone.
  bool IsUsable(std::int32_t key);
  void UseItem(std::int32_t key);
  // Chooses the target and applies the item's magic; false when the player backed out.
  bool ApplyItemMagic(std::int32_t key);
  void RunItemScript(std::int32_t key);
  void DiscardItem(std::int32_t key);

  // Null before Open or once the list has gone.
  ItemWindow* List() const;

  std::int32_t mode = kUseMode;
  std::int32_t itemList = -1;
  std::int32_t descriptionPanel = -1;
  // The party slot chosen last as a target.
  std::int32_t lastTarget = 0;
  ChipSet* const* portraits;

 private:
  void FocusList();
  void Page(bool up);
};
static_assert(sizeof(ItemMenu) <= 1024);
