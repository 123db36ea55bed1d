#pragma once

#include <array>
#include <cstdint>

#include "game/core/graphics/mask_image.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/fixed_pool.h"
#include "game/effects/base/scene_effect.h"
#include "game/field/maps/sorted_tile_map.h"

// Scene effect 19: a storm sky over a sorted tile map. A colour-mapped cloud image scrolls over
// a fixed band of map cells and, now and then, bundles of flickering lightning bolts strike down
// from the top of the map; both go into the tile lists, so they sort with the scenery.
class ColourTableEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kCloudFile = 0x602B;
  static constexpr std::int32_t kColourFile = 0x602D;
  static constexpr std::int32_t kSwitchMessage = 271;
  static constexpr int kColours = 512;
  static constexpr int kGradientSteps = 32;
  static constexpr int kBolts = 256;
  static constexpr int kBoltPoints = 17;
  // A bolt lives this long (clock units) and fades over its life.
  static constexpr std::uint32_t kBoltLife = 15'360;
  static constexpr std::int32_t kBoltLength = 240;
  static constexpr std::int32_t kBoltAngle = 64;  // straight down, 256 steps a turn
  static constexpr int kBoltsPerStrike = 4;
  // The cloud band: map rows 0..13, columns 31..63.
  static constexpr std::int32_t kCloudRows = 14;
  static constexpr std::int32_t kCloudFirstColumn = 31;
  static constexpr std::int32_t kCloudLastColumn = 63;

  struct Bolt {
    std::uint32_t birth;
    std::int32_t x;  // map pixels
    std::int32_t y;
    std::int32_t angle;
    std::int32_t length;
  };

  // Reads no parameters.
  explicit ColourTableEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawAfterActors() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // Entry i of the bolts' colour ramp, black to a dim violet, RGB555.
  static std::uint16_t GradientEntry(int i);
  // The 17 points of a bolt's zigzag in map pixels; draws 15 random numbers.
  static std::array<TileVertex, kBoltPoints> BoltPoints(const Bolt& bolt);

  bool Ready() const { return ready_.IsReady(); }
  bool Enabled() const { return enabled_ != 0; }
  std::int32_t SubType() const { return subType_; }
  const std::uint32_t* ColourTable() const { return colourTable_.data(); }
  const std::uint16_t* Gradient() const { return gradient_.data(); }
  const IndexedImage& Cloud() const { return cloudImage_; }
  FixedPool<Bolt, kBolts>& Bolts() { return bolts_; }

 private:
  void BuildColourTable();
  void StrikeAndDrawBolts(SortedTileMap& tiles, std::uint32_t now);
  void DrawBolt(SortedTileMap& tiles, const Bolt& bolt, std::uint32_t age);
  void PutCloudBand(SortedTileMap& tiles, std::uint32_t now);

  std::uint8_t enabled_ = 1;
  std::int32_t subType_ = 2;
  MaskImage cloud_{};
  // The cloud's plane read through the colour table (the sum of two windows indexes it).
  IndexedImage cloudImage_{};
  // Low half RGB555, high half weight 0..255.
  std::array<std::uint32_t, kColours> colourTable_{};
  std::array<std::uint16_t, kGradientSteps> gradient_{};
  FixedPool<Bolt, kBolts> bolts_;
  EffectReady ready_;
};
