#pragma once

#include <cstdint>

#include "game/effects/base/scene_effect.h"

inline constexpr std::int32_t kSceneEffectTypes = 33;

// Builds an effect of `type` in the arena; null for a type outside 0..32.
SceneEffect* CreateSceneEffect(std::int32_t type, const SceneEffectParams& params);

using SceneEffectFactory = SceneEffect* (*)(std::int32_t type, const SceneEffectParams& params);

// Tests make their own effects; null puts the game's factory back. Called only for types in
// range.
void SetSceneEffectFactoryForTests(SceneEffectFactory factory);
