/*
 * Keeps one shared GraphicsHooks pointer, null until set; a swap returns the old one undeleted.
 */
#include "game/core/graphics/graphics_hooks.h"

#include <utility>

namespace {

GraphicsHooks* installedHooks = nullptr;

}  // namespace

GraphicsHooks* CurrentGraphicsHooks() { return installedHooks; }

GraphicsHooks* SetGraphicsHooks(GraphicsHooks* hooks) {
  return std::exchange(installedHooks, hooks);
}
