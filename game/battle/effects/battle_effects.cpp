#include "game/battle/effects/battle_effects.h"

BattleEffects::BattleEffects() { ClearPool(); }

BattleEffects::BattleEffects(Battle* owner) : battle(owner) { ClearPool(); }

void BattleEffects::ClearPool() {
  for (EffectActor& actor : actors) {
    actor = EffectActor{};
    actor.flags = kEffectFree;
    actor.trail = -1;
    actor.ownSheetEntry = -1;
  }
}

void BattleEffects::ResetActors() {}

EffectActor* BattleEffects::AllocActor(std::int32_t, std::int32_t) { return nullptr; }

void BattleEffects::StartActor(const EffectStart&) {}

void BattleEffects::FreeActor(EffectActor*) {}

void BattleEffects::EndActor(EffectActor*) {}

bool BattleEffects::InUse(const EffectActor*) const { return false; }

void BattleEffects::SetDeferred(EffectActor*) {}

bool BattleEffects::IsDeferred(const EffectActor*) const { return false; }

void BattleEffects::Tick() {}

void BattleEffects::TickDeferred() {}

EffectActor* BattleEffects::FindRunning(std::int32_t, std::int32_t) { return nullptr; }

bool BattleEffects::AnyResultShowing() const { return false; }

void BattleEffects::InterruptEffects(std::int32_t, std::uint32_t) {}

void BattleEffects::EndSpotlight() {}

std::int32_t BattleEffects::CountFree() const { return 0; }

bool BattleEffects::StartBackgroundEffect(std::int32_t, std::int32_t) { return false; }
