#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/tiles/chip_warp.h"

class MapCoverSource;

// Scene effect 12, for layered chip maps: before the map is drawn a 64 x 64 picture of 4 x 4 map
// chips is warped by the row-shift waves of the distorted tiles, optionally covered by animated
// chips, and tiled over the whole view; the map is then copied colour-keyed over it, so the
// layer shows through its background. Message 265 makes the tiling scroll.
class WaveLayerEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kScrollMessage = 265;
  // The animation table repeats every 32 frames: frame f reads map columns 4 (block + 1 + f)
  // and on, which wrap at the map's 128 columns.
  static constexpr std::int32_t kDistinctFrames = 32;
  // The view the layer is tiled over.
  static constexpr RECT kView{16, 16, 528, 336};

  explicit WaveLayerEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawBeforeMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The waves of P0..P7: drifts P0, P1; amplitudes P2, P3; frequencies P4, P5; phase speeds P6
  // (columns) and P7 (rows).
  static WarpWaves LayerWaves(const SceneEffectParams& params);
  // The animation frame at clock T: ((T >> 8) / frames per step) mod frames.
  std::int32_t AnimationFrame(std::uint32_t clock) const;
  // Where the tiling starts on one axis: 16 - ((scroll + speed x T / 65536) mod 64).
  static std::int32_t TileStart(std::int32_t scroll, std::int32_t speed, std::uint32_t clock);

  bool Ready() const { return ready_.IsReady(); }
  const WarpWaves& Waves() const { return waves_; }
  std::int32_t Frames() const { return frames_; }
  std::int32_t FramesPerStep() const { return framesPerStep_; }
  std::int32_t ScrollSpeedX() const { return scrollSpeedX_; }
  std::int32_t ScrollSpeedY() const { return scrollSpeedY_; }
  // Null before Prepare.
  const std::uint16_t* Source() const { return warp_.Source(); }
  // Chip number k (0..15) of animation frame f.
  std::int32_t AnimationChip(std::int32_t f, std::int32_t k) const {
    return animation_[f % kDistinctFrames][k];
  }

 private:
  void DrawLayerChip(LockInfo* layer, MapCoverSource& map, std::int32_t k,
                     const MapChipPixels* warped, std::int32_t frame);

  WarpWaves waves_;
  std::int32_t block_;
  // Animation frames (0: none) and frames per step (at least 1 when animated).
  std::int32_t frames_;
  std::int32_t framesPerStep_;
  std::int32_t scrollSpeedX_ = 0;
  std::int32_t scrollSpeedY_ = 0;
  ChipWarp warp_;
  std::int32_t animation_[kDistinctFrames][ChipWarp::kChips] = {};
  EffectReady ready_;
};
