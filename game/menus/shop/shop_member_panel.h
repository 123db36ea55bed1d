#pragma once

#include <cstdint>

#include "game/core/state/party.h"
#include "game/menus/window.h"

class ChipSet;

// 66 (item key, or -1 for none): the panel marks the members for that item.
inline constexpr std::int32_t kShopMemberMarks = 66;

// The party's faces beside the goods: for the good under the cursor, who could wear it and
// whether it would do better or worse than what they wear. Drawn over the composited layer so
// that the marks can cycle every frame without redrawing the layer.
class ShopMemberPanel final : public Window {
 public:
  static constexpr std::int32_t kWidth = 68;
  static constexpr std::int32_t kHeight = 96;

  enum Mark : std::int32_t { kNone = 0, kCanEquip = 1, kBetter = 2, kWorse = 3 };

  ShopMemberPanel(std::int32_t parentSlot, std::int32_t x, std::int32_t y, ChipSet* menuChips)
      : Window(parentSlot), chips(menuChips), x_(x), y_(y) {}

  void Open() override;
  void Layout() override;
  void PostDraw2() override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  void MarkFor(std::int32_t key);

  ChipSet* chips;
  std::int32_t marks[Party::kSlots] = {};

 private:
  std::int32_t x_;
  std::int32_t y_;
};

// What wearing the item would mean for the character: nothing when no part takes its category,
// else can equip, better or worse (attack for weapons, defence for armour).
std::int32_t ShopEquipMark(std::int32_t character, std::int32_t key);
