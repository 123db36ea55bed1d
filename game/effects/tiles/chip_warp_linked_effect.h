#pragma once

#include <cstdint>

#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/tiles/chip_warp.h"

// Scene effect 4: the warped chip picture of effect 1 that pairs with the first earlier type-4
// effect of the same key (message 7). Alone it hands its own warped picture to the map; paired,
// it hands over the cross-fade of both pictures, swinging over P10 frames.
class ChipWarpLinkedEffect final : public SceneEffect {
 public:
  explicit ChipWarpLinkedEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawBeforeMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Period() const { return period_; }
  std::uint16_t* Source() const { return warp_.Source(); }
  std::uint16_t* Warped() const { return warp_.Warped(); }
  // The partner's warped picture and the cross-fade; null while unpaired.
  const std::uint16_t* Partner() const { return pair_.Partner(); }
  std::uint16_t* Blend() const { return pair_.Blend(); }

 private:
  // The map texture key, also the pairing key.
  std::int32_t key_;
  WarpWaves waves_;
  std::int32_t block_;
  // Frames of one cross-fade swing, at least 1.
  std::int32_t period_;
  ChipWarp warp_;
  WarpPartner pair_;
  EffectReady ready_;
};
