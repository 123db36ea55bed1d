#pragma once

#include <cstdint>

#include "game/core/graphics/chip_set.h"
#include "game/core/world/actor_links.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/fixed_pool.h"
#include "game/effects/base/scene_effect.h"

// Scene effect 25: up to 64 flakes falling down the map view at their own speeds, swaying and
// carried by a slowly changing wind. The effect only fills 64 overlay sprites that the game's
// second overlay list draws; a script sets how many flakes there are (message 274), none
// before that.
class FallingParticleEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kChipFile = 0x603A;
  static constexpr std::int32_t kCountMessage = 274;
  static constexpr int kFlakes = 64;
  // A flake whose row reaches this leaves the view and is freed.
  static constexpr std::int64_t kBottomRow = 336;
  static constexpr std::int32_t kViewWidth = 512;
  static constexpr std::int32_t kViewHeight = 320;

  struct Flake {
    std::int32_t x0;     // base column
    std::int32_t y;      // start row
    std::int32_t speed;  // 0..255
    std::int32_t chip;   // 0..3
    std::int32_t phase;  // sway phase, 0..255
    std::int32_t wind0;  // the rounded wind at birth
    std::uint32_t birth;
  };

  // Reads no parameters.
  explicit FallingParticleEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawBeforeMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The wind `elapsed` clock units after Prepare for `targetCount` flakes: it grows with the
  // square of the share of the pool asked for, so light snow hardly drifts.
  static double Wind(std::uint32_t elapsed, std::int32_t targetCount);
  // The flake's row and column `age` units after its birth under `wind`; the column is 0..511.
  static std::int64_t Row(const Flake& flake, std::uint32_t age);
  static std::int32_t Column(const Flake& flake, std::uint32_t age, double wind);

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t TargetCount() const { return targetCount_; }
  std::int32_t LiveCount() const { return flakes_.LiveCount(); }
  double CurrentWind() const { return wind_; }
  const OverlaySprite* Sprites() const { return sprites_; }
  const FixedPool<Flake, kFlakes>& Flakes() const { return flakes_; }
  FixedPool<Flake, kFlakes>& MutableFlakes() { return flakes_; }
  const ChipSet& Chips() const { return chips_; }

 private:
  // New flakes until the live count reaches the target or the pool is full: spread over the
  // whole view, or entering at the top.
  void SpawnSpread(std::uint32_t now, std::int32_t roundedWind);
  void SpawnAtTop(std::uint32_t now, std::int32_t roundedWind);
  void MoveAndWrite(std::uint32_t now);

  ChipSet chips_;
  OverlaySprite sprites_[kFlakes] = {};
  FixedPool<Flake, kFlakes> flakes_;
  std::int32_t targetCount_ = 0;
  std::uint32_t startTime_ = 0;
  double wind_ = 0.0;
  EffectReady ready_;
};
