#include "game/effects/effect_factory.h"

namespace {

SceneEffectFactory testFactory = nullptr;

}  // namespace

void SetSceneEffectFactoryForTests(SceneEffectFactory factory) { testFactory = factory; }

SceneEffect* CreateSceneEffect(std::int32_t type, const SceneEffectParams& params) {
  if (type < 0 || type >= kSceneEffectTypes) return nullptr;
  if (testFactory != nullptr) return testFactory(type, params);
  // The effect classes are not built yet: every type makes nothing, so map files and scripts
  // add no effect until they are.
  return nullptr;
}
