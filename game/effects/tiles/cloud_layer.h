#pragma once

#include <array>
#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

class SortedTileMap;

inline constexpr std::int32_t kCloudBackdropFile = 0x6030;
inline constexpr std::int32_t kCloudSpeedMessage = 272;
inline constexpr std::int32_t kCloudStartMessage = 273;
inline constexpr std::int32_t kCloudHeightMessage = 279;
// Grid rows 0..21: the top and bottom edges of the 21 tile rows of the window.
inline constexpr int kCloudShadeRows = 22;
// The cloud's edge at every 16th view pixel, both ends of the 32 columns.
inline constexpr int kCloudEdgePoints = 33;
inline constexpr int kCloudColumns = 32;
// At or below this height the bank lies under the view.
inline constexpr std::int32_t kCloudLowestHeight = -96;
inline constexpr std::uint16_t kCloudNodeDepth = 2;

// Scene effect 20: the tiles of a sorted tile map replaced by a tall backdrop picture that
// scrolls upward once a script starts it, shaded row by row as it fades in and (after a second
// start message) out again, with a white cloud bank over the lower part of the view whose upper
// edge is three sine waves.
class CloudLayerEffect final : public SceneEffect {
 public:
  explicit CloudLayerEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawBeforeMap() override;
  void DrawAfterMap() override;
  void DrawAfterActors() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // Shade of grid rows 0..21 for a scroll (8.8 pixels): 0 fully lit, 255 or more black.
  static std::array<std::int32_t, kCloudShadeRows> RowShades(std::int32_t scroll,
                                                             std::int64_t fadeOutAt);
  // The cloud's upper edge (view rows) at x = 16 k for the game clock.
  static std::array<std::int32_t, kCloudEdgePoints> CloudEdge(std::uint32_t clock);

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Started() const { return started_; }
  std::int32_t Scroll() const { return scroll_; }
  std::int32_t Speed() const { return speed_; }
  std::int64_t FadeOutAt() const { return fadeOutAt_; }
  std::int32_t CloudHeight() const { return cloudHeight_; }
  const Bitmap& Backdrop() const { return backdrop_; }
  const std::uint32_t* CloudShades() const { return cloudShades_.data(); }

 private:
  void PutBackdrop(SortedTileMap& tiles);
  void PutCloudColumn(SortedTileMap& tiles, std::int32_t k, std::int32_t edgeLeft,
                      std::int32_t edgeRight);

  std::uint32_t lastTime_ = 0;
  std::int32_t started_ = 0;
  // 8.8 pixels; wraps in 32 bits like the clock it is made from.
  std::int32_t scroll_ = 0;
  std::int32_t speed_ = 256;
  std::int64_t fadeOutAt_;
  std::int32_t cloudHeight_ = 0;
  Bitmap backdrop_{};
  // The backdrop in whole tiles.
  std::int32_t backdropColumns_ = 0;
  std::int32_t backdropRows_ = 0;
  std::array<std::uint32_t, 256> cloudShades_{};
  EffectReady ready_;
};
