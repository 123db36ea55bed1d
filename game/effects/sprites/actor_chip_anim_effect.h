#pragma once

#include <cstdint>

#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

class ChipSet;

// Scene effect 3: an extra actor with a chip set of its own (a flame, a machine) whose shown
// pattern steps with the game clock. Effects of this type that name the same files share one
// chip set: the first to prepare loads it, the later ones ask for it with message 0.
//
// Parameters: p0 x, p1 y, p2 the descriptor's third word (cells), p3 the chip set (0 or 1),
// p5 first pattern, p6 phase in frames, p7 frame count, p8 frames per step, p9 steps the last
// frame is shown. p4 is not read.
class ActorChipAnimEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kChipFiles[2] = {0x6000, 0x600F};
  static constexpr std::int32_t kPatternFiles[2] = {0x6001, 0x6010};
  // The added actor's first Status.
  static constexpr std::uint16_t kActorStatus = 36;

  explicit ActorChipAnimEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawBeforeMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The pattern the actor shows at game clock `clock`.
  std::int32_t PatternAt(std::uint32_t clock) const;

  bool Ready() const { return ready_.IsReady(); }
  // -1 until Prepare has added the actor.
  std::int32_t ActorIndex() const { return actorIndex_; }
  ChipSet* Chips() const { return chips_; }
  // -1 when p3 names no chip set: the effect then adds nothing.
  std::int32_t ChipFile() const { return chipFile_; }
  std::int32_t PatternFile() const { return patternFile_; }

 private:
  std::int32_t x_;
  std::int32_t y_;
  std::int32_t direction_;
  std::int32_t chipFile_ = -1;
  std::int32_t patternFile_ = -1;
  std::int32_t firstPattern_;
  std::int32_t phase_;
  std::int32_t frameCount_;
  // At least 1.
  std::int32_t frameTime_;
  // The steps of one loop, at least 1.
  std::int64_t loopSteps_;
  std::int32_t actorIndex_ = -1;
  ChipSet* chips_ = nullptr;
  EffectReady ready_;
};
