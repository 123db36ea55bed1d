#pragma once

// A scene effect for tests: every operation appends "name:Operation(arguments)" to the shared
// call log; DrawActors and Message answer as set; a message can write into the data; any
// operation can add another test effect to the game's list.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "game/core/world/game.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/factory/effect_factory.h"
#include "tests/game/core/fake_tables.h"

namespace worldtest {

class TestEffects;

class TestEffect final : public SceneEffect {
 public:
  TestEffect(TestEffects* owner, std::string effectName)
      : owner_(owner), name(std::move(effectName)) {}
  ~TestEffect() = default;

  void Start() override { Called("Start()"); }
  void Prepare() override { Called("Prepare()"); }
  void DrawBeforeMap() override { Called("DrawBeforeMap()"); }
  void DrawAfterMap() override { Called("DrawAfterMap()"); }
  bool DrawActors(Actor* const* drawList, std::int32_t value, std::int32_t mask) override {
    Called("DrawActors(" + std::to_string(reinterpret_cast<std::uintptr_t>(drawList)) + "," +
           std::to_string(value) + "," + std::to_string(mask) + ")");
    return drawsActors;
  }
  void DrawAfterActors() override { Called("DrawAfterActors()"); }
  void DrawLast() override { Called("DrawLast()"); }
  bool Message(std::int32_t id, EffectMessageData& data) override {
    Called("Message(" + std::to_string(id) + ")");
    if (writes) writes(data);
    return answer;
  }

  // What DrawActors and Message answer.
  bool drawsActors = false;
  bool answer = true;
  // Writes into a message's data.
  std::function<void(EffectMessageData&)> writes;
  // The operation (for example "DrawAfterMap()") during which this effect adds another.
  std::string addsDuring;

 private:
  void Called(const std::string& operation);

  TestEffects* owner_;

 public:
  std::string name;
};

// The test's effects and the factory that makes them: the game's effect list points into this
// pool, which outlives the game. One pool at a time.
class TestEffects {
 public:
  explicit TestEffects(Game& game) : game_(game) {
    current_ = this;
    SetSceneEffectFactoryForTests(&Make);
  }
  ~TestEffects() {
    SetSceneEffectFactoryForTests(nullptr);
    current_ = nullptr;
  }
  TestEffects(const TestEffects&) = delete;
  TestEffects& operator=(const TestEffects&) = delete;

  // Adds an effect to the game's list through AddEffect.
  TestEffect& Add() {
    game_.AddEffect(1, SceneEffectParams{});
    return effects_.back();
  }

  Game& GetGame() { return game_; }

  int factoryCalls = 0;
  // The factory answers null.
  bool makesNothing = false;
  // What every new effect's addsDuring is.
  std::string newAddsDuring;

 private:
  static SceneEffect* Make(std::int32_t, const SceneEffectParams&) {
    TestEffects* self = current_;
    ++self->factoryCalls;
    if (self->makesNothing) return nullptr;
    self->effects_.emplace_back(self, "e" + std::to_string(self->effects_.size()));
    self->effects_.back().addsDuring = self->newAddsDuring;
    return &self->effects_.back();
  }

  static inline TestEffects* current_ = nullptr;
  Game& game_;
  std::deque<TestEffect> effects_;
};

inline void TestEffect::Called(const std::string& operation) {
  qrvtest::Log().Add(name + ":" + operation);
  if (!addsDuring.empty() && addsDuring == operation) {
    owner_->GetGame().AddEffect(1, SceneEffectParams{});
  }
}

}  // namespace worldtest
