#include "game/menus/camp/formation_grid.h"

FormationGrid::FormationGrid(std::int32_t parentSlot, std::int32_t left, std::int32_t top,
                             ChipSet* const* sets)
    : ListWidget(parentSlot, 0), x(left), y(top), spriteSets(sets) {}

void FormationGrid::Layout() {
  client = RECT{x, y, x + 96, y + 80};
  outer = client;
}
void FormationGrid::PostDraw2() {}
void FormationGrid::OnFocus(bool gained) { ListWidget::OnFocus(gained); }
bool FormationGrid::RowRect(RECT*, std::int32_t) { return false; }
void FormationGrid::MoveUp() {}
void FormationGrid::MoveDown() {}
void FormationGrid::MoveLeft() {}
void FormationGrid::MoveRight() {}
void FormationGrid::Decide(bool) {}
void FormationGrid::Cancel(bool) {}
void FormationGrid::MoveTo(std::int32_t, std::int32_t) {}
