#include "game/core/graphics/scene_kind.h"

#include <utility>

namespace {

SceneKindSource installed = nullptr;

}  // namespace

int CurrentSceneKind() { return installed != nullptr ? installed() : 0; }

SceneKindSource SetSceneKindSource(SceneKindSource source) {
  return std::exchange(installed, source);
}
