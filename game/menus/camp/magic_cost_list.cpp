#include "game/menus/camp/magic_cost_list.h"

const char kNoMagicTextSjis[17] = "";
const char* NoMagicText() { return ""; }
std::int32_t HalfMagicCost(std::int32_t cost) { return cost; }

MagicCostList::MagicCostList(std::int32_t parentSlot, const RECT& area, std::int32_t panel,
                             bool half)
    : ListControl(parentSlot, 0, 0, false, false, kRowHeight),
      rect(area),
      descriptionPanel(panel),
      halfCost(half) {}

void MagicCostList::Open() { ListControl::Open(); }
void MagicCostList::Layout() {
  client = rect;
  outer = rect;
}
void MagicCostList::DrawRows(LockInfo* layer) { ListControl::DrawRows(layer); }
void MagicCostList::DrawRow(LockInfo*, std::int32_t, std::int32_t, std::int32_t) {}
std::int32_t MagicCostList::RowCount() { return 0; }
void MagicCostList::Decide(bool) {}
void MagicCostList::Cancel(bool) {}
void MagicCostList::MoveLeft() {}
void MagicCostList::MoveRight() {}
void MagicCostList::OnHighlight(bool) {}
void MagicCostList::Update() { ListControl::Update(); }
void MagicCostList::ShowDescription(bool) {}
std::int32_t MagicCostList::RowMagic(std::int32_t) { return -1; }
std::int32_t MagicCostList::Ask(std::int32_t, std::intptr_t) { return 0; }
