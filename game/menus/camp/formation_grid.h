#pragma once

#include <cstdint>

#include "game/menus/list_widget.h"

class ChipSet;

inline constexpr std::int32_t kFormationCancelByKey = 60;  // cancel with nothing picked
inline constexpr std::int32_t kFormationCancelByPointer = 61;

// The battle formation on a 3 x 3 grid: position p stands in column p % 3 at depth p / 3,
// deeper rows 16 pixels higher. Two decisions swap the members of two positions.
class FormationGrid : public ListWidget {
 public:
  static constexpr std::uint32_t kCursorColour = 0xFFFFFF;
  static constexpr std::uint32_t kPickColour = 0x4040FF;

  // spriteSets: one chip set per member slot (null for none).
  FormationGrid(std::int32_t parentSlot, std::int32_t x, std::int32_t y,
                ChipSet* const* spriteSets);

  void Layout() override;
  void PostDraw2() override;
  void OnFocus(bool gained) override;
  std::int32_t RowCount() override { return 9; }
  bool RowRect(RECT* out, std::int32_t row) override;
  void MoveUp() override;
  void MoveDown() override;
  void MoveLeft() override;
  void MoveRight() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;

  // -1: nothing picked.
  std::int32_t picked = -1;
  std::int32_t x;
  std::int32_t y;
  ChipSet* const* spriteSets;

 private:
  void MoveTo(std::int32_t column, std::int32_t depth);
};
static_assert(sizeof(FormationGrid) <= 1024);
