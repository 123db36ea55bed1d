// The scene's effect list. Every pass walks by index and reads the count again after each call:
// an effect may add another, which the same pass then reaches.
#include <cstdio>

#include "game/core/world/game.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/factory/effect_factory.h"
#include "game/field/maps/map.h"

void Game::AddEffect(std::int32_t type, const SceneEffectParams& params) {
  if (effectCount >= kMaxSceneEffects) {
    // Once per scene: only the next scene reset empties the list.
    if (!effectListFullReported) {
      std::fprintf(stderr, "scene effect list full: %d effects, type %d not added\n",
                   kMaxSceneEffects, type);
      effectListFullReported = true;
    }
    return;
  }
  SceneEffect* effect = CreateSceneEffect(type, params);
  if (effect != nullptr) effects[effectCount++] = effect;
}

void Game::StartEffects() {
  for (std::int32_t i = 0; i < effectCount; ++i) effects[i]->Start();
}

void Game::PrepareEffects() {
  for (std::int32_t i = 0; i < effectCount; ++i) effects[i]->Prepare();
  if (scene != nullptr) scene->PrepareLights();
}

void Game::DrawEffectsBeforeMap() {
  for (std::int32_t i = 0; i < effectCount; ++i) effects[i]->DrawBeforeMap();
}

void Game::DrawEffectsAfterMap() {
  for (std::int32_t i = 0; i < effectCount; ++i) effects[i]->DrawAfterMap();
}

bool Game::DrawEffectActors(std::int32_t statusValue, std::int32_t statusMask) {
  for (std::int32_t i = 0; i < effectCount; ++i) {
    if (effects[i]->DrawActors(drawList, statusValue, statusMask)) return true;
  }
  return false;
}

void Game::DrawEffectsAfterActors() {
  for (std::int32_t i = 0; i < effectCount; ++i) effects[i]->DrawAfterActors();
}

void Game::DrawEffectsLast() {
  for (std::int32_t i = 0; i < effectCount; ++i) effects[i]->DrawLast();
}

bool Game::SendEffectMessage(std::int32_t id, EffectMessageData& data) {
  if (scene == nullptr || effectCount == 0) return false;
  for (std::int32_t i = 0; i < effectCount; ++i) {
    if (!effects[i]->Message(id, data)) return false;
  }
  return true;
}
