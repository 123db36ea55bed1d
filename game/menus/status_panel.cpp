#include "game/menus/status_panel.h"

// The panel has no cards, counters or texts yet, so there is nothing to update or draw.
void StatusPanel::Update() {}

void StatusPanel::Redraw() {}

void StatusPanel::Reset() {}
