#pragma once

#include <cstdint>

#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/tiles/chip_warp.h"

// Scene effects 1 and 24: a 64 x 64 picture of 4 x 4 map chips warped every frame by row-shift
// waves, for water and haze. Type 1 hands the picture to the map (a sorted tile map's animated
// base texture, a layered map's light bank); type 24 lays it over every tile without depth of a
// sorted tile map. A script's message 270 moves the waves.
class ChipWarpEffect : public SceneEffect {
 public:
  static constexpr std::int32_t kOffsetMessage = 270;

  explicit ChipWarpEffect(const SceneEffectParams& params, std::uint8_t overlay = 0);

  void Prepare() override;
  void DrawBeforeMap() override;
  void DrawAfterMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  bool Ready() const { return ready_.IsReady(); }
  std::uint8_t Overlay() const { return overlay_; }
  std::int32_t OffsetX() const { return ox_; }
  std::int32_t OffsetY() const { return oy_; }
  const WarpWaves& Waves() const { return waves_; }
  // The pictures; null before Prepare.
  std::uint16_t* Source() const { return warp_.Source(); }
  std::uint16_t* Warped() const { return warp_.Warped(); }

 private:
  // The map texture key, and the fade level of the source chips outside scene kind 1.
  std::int32_t key_;
  WarpWaves waves_;
  std::int32_t block_;
  ChipWarp warp_;
  std::int32_t ox_ = 0;
  std::int32_t oy_ = 0;
  std::uint8_t overlay_;
  EffectReady ready_;
};

// Type 24: the same effect made with the overlay flag.
class ChipWarpOverlayEffect final : public ChipWarpEffect {
 public:
  explicit ChipWarpOverlayEffect(const SceneEffectParams& params) : ChipWarpEffect(params, 1) {}
};
