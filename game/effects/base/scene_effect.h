#pragma once

#include <cstdint>

#include "game/effects/base/effect_message.h"

struct Actor;

// The sixteen integers a map file or a script gives an effect when it is made.
struct SceneEffectParams {
  std::int32_t value[16];
};

// The base of every scene effect. The game object calls the eight operations in this order
// through its effect list; the defaults do nothing.
//
// Effects live in the arena until the scene is left and are never destroyed, so the destructor
// is protected and nobody can delete one through the base.
class SceneEffect {
 public:
  SceneEffect(const SceneEffect&) = delete;
  SceneEffect& operator=(const SceneEffect&) = delete;

  virtual void Start() {}
  virtual void Prepare() {}
  virtual void DrawBeforeMap() {}
  virtual void DrawAfterMap() {}
  // True: the effect drew the actors whose Status masked with statusMask equals statusValue,
  // so the map does not draw them.
  virtual bool DrawActors(Actor* const* drawList, std::int32_t statusValue,
                          std::int32_t statusMask) {
    (void)drawList;
    (void)statusValue;
    (void)statusMask;
    return false;
  }
  virtual void DrawAfterActors() {}
  virtual void DrawLast() {}
  // False stops a broadcast. A receiver of a message that needs a payload acts only on one of
  // its kind and otherwise passes the message on.
  virtual bool Message(std::int32_t id, EffectMessageData& data) {
    (void)id;
    (void)data;
    return true;
  }

 protected:
  SceneEffect() = default;
  ~SceneEffect() = default;
};
