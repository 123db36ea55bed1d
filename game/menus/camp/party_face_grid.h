#pragma once

#include <cstdint>

#include "game/menus/list_widget.h"

class ChipSet;

inline constexpr std::int32_t kFaceGridHighlight = 79;  // owner to grid: member to highlight
inline constexpr std::int32_t kFaceGridPicked = 80;     // grid to parent: member picked
inline constexpr std::int32_t kFaceGridClaimed = 81;    // grid to parent: click highlight taken

// The four members' faces in a 2 x 2 grid of 32-pixel cells; never takes the keys, only
// reports pointer picks. The faces' pattern numbers are the character ids.
class PartyFaceGrid : public ListWidget {
 public:
  PartyFaceGrid(std::int32_t parentSlot, std::int32_t x, std::int32_t y, std::int32_t member,
                ChipSet* faces);

  void Open() override;
  void Layout() override;
  void Draw(LockInfo* layer) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override;
  bool RowRect(RECT* out, std::int32_t row) override;
  bool OnClick() override;
  void Decide(bool byKey) override;

  std::int32_t highlightedMember;
  std::int32_t x;
  std::int32_t y;
  ChipSet* faces;
};
static_assert(sizeof(PartyFaceGrid) <= 1024);
