#pragma once

#include <cstdint>

#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/tiles/chip_warp.h"

class SortedTileMap;

// Scene effect 28: the warped chip picture of effect 1 laid over the tiles of a sorted tile map
// whose cells carry a flag bit (0x20, 0x40 or 0x80 by P0), under everything or at a depth. It
// pairs with the first earlier type-28 effect of the same mask (message 12) and then lays the
// cross-fade of both pictures; the effect it paired with stops drawing its own.
class ChipReplaceEffect final : public SceneEffect {
 public:
  explicit ChipReplaceEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawBeforeMap() override;
  void DrawAfterMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  bool Ready() const { return ready_.IsReady(); }
  std::uint8_t Follower() const { return follower_; }
  std::uint32_t CellMask() const { return mask_; }
  std::uint16_t DepthKey() const { return depthKey_; }
  std::int32_t Period() const { return period_; }
  std::uint16_t* Source() const { return warp_.Source(); }
  std::uint16_t* Warped() const { return warp_.Warped(); }
  const std::uint16_t* Partner() const { return pair_.Partner(); }
  std::uint16_t* Blend() const { return pair_.Blend(); }

 private:
  void LayFlaggedTiles(SortedTileMap& tiles, const std::uint16_t* picture);

  WarpWaves waves_;
  std::int32_t block_;
  std::int32_t period_;
  std::uint32_t mask_;
  std::uint16_t depthKey_;
  // Set when a later effect paired with this one and shows the cross-fade in its place.
  std::uint8_t follower_ = 0;
  ChipWarp warp_;
  WarpPartner pair_;
  EffectReady ready_;
};
