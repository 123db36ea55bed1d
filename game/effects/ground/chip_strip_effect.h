#pragma once

#include <cstddef>
#include <cstdint>

#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

class Map;

// Scene effect 0: when the effects are prepared, copies 4 x 4 blocks of map chips into 64 x 64
// images kept with the effect. The blocks lie side by side in cell rows 80..83; block i (cell
// columns 4 i .. 4 i + 3) is used when the lower chip of cell (4 i, 80) is not 0, and the images
// are the leading used blocks.
class ChipStripEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kMaxImages = 32;
  static constexpr std::int32_t kImageSize = 64;
  static constexpr std::int32_t kFirstRow = 80;
  static constexpr std::size_t kImageBytes = sizeof(std::uint16_t) * kImageSize * kImageSize;

  explicit ChipStripEffect(const SceneEffectParams& params);

  void Prepare() override;

  // How many leading blocks of `map` are used (0..32).
  static std::int32_t CountImages(const Map& map);

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Marker() const { return marker_; }
  std::int32_t Parameter() const { return parameter_; }
  std::int32_t Count() const { return count_; }
  // The images one below the other: 64 pixels a row, 64 x Count rows; null without images.
  const std::uint16_t* Picture() const { return picture_; }

 private:
  std::int32_t marker_ = -1;
  std::int32_t parameter_;
  std::int32_t count_ = 0;
  std::uint16_t* picture_ = nullptr;
  EffectReady ready_;
};
