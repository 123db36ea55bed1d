#pragma once

#include <cstdint>

struct Actor;

// The sixteen integers a map file or a script gives an effect when it is made.
struct SceneEffectParams {
  std::int32_t value[16];
};

// What a scene-effect message carries: four words whose meaning the message id gives. Words are
// pointer-sized so that a message can carry an object's address whole; integers are stored
// sign-extended. A message whose data is longer puts the address of the sender's block in word 0.
struct EffectMessageData {
  std::intptr_t word[4];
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
  // False stops a broadcast.
  virtual bool Message(std::int32_t id, EffectMessageData& data) {
    (void)id;
    (void)data;
    return true;
  }

 protected:
  SceneEffect() = default;
  ~SceneEffect() = default;
};
