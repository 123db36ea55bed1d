#include "game/battle/control/battle_hud.h"

// Nothing is drawn yet: every call leaves the screen and the battle as they are.
void BattleHud::Open(ChipSet*) {}

void BattleHud::Close() {}

void BattleHud::Tick() {}

void BattleHud::ShowCommandKind(std::int32_t) {}

void BattleHud::RefreshStatus(std::int32_t) {}

void BattleHud::Highlight(std::int32_t) {}

void BattleHud::Draw() {}

void BattleGauge::Update() {}

void BattleGauge::Show(std::int32_t) {}

bool BattleGauge::IsMoving() const { return false; }

void BattleGauge::Hide() {}

void BattleGauge::Draw() {}
