#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

struct Actor;

// What this room's drawing needs of the game object: its first animation clock, its actors,
// the scene's screen placement and its actor drawing. The game object implements it and
// installs itself; tests install a double. Without one the clock reads 0, there are no actors
// and no scene.
class GraphicsHooks {
 public:
  virtual ~GraphicsHooks() = default;

  virtual std::uint32_t FrameCounterA() const = 0;
  // How many entries of an actor list (the draw list) are in use.
  virtual std::int32_t ActorCount() const = 0;
  // Map position to screen position with the scene's scroll; false without a scene.
  virtual bool MapToScreen(std::int32_t x, std::int32_t y, POINT* out) const = 0;
  // Draws one actor into the locked target.
  virtual void DrawActor(LockInfo* target, Actor* actor) = 0;
};

GraphicsHooks* CurrentGraphicsHooks();
// Installs `hooks` (null: none) and returns the previous ones.
GraphicsHooks* SetGraphicsHooks(GraphicsHooks* hooks);
