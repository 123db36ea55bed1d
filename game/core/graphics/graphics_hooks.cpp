#include "game/core/graphics/graphics_hooks.h"

#include <utility>

namespace {

GraphicsHooks* installed = nullptr;

}  // namespace

GraphicsHooks* CurrentGraphicsHooks() { return installed; }

GraphicsHooks* SetGraphicsHooks(GraphicsHooks* hooks) { return std::exchange(installed, hooks); }
