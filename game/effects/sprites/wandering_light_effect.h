#pragma once

#include <cstdint>

#include "game/core/graphics/chip_set.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

class SortedTileMap;

// Scene effect 21: six glowing sprites that drift over a sorted tile map along quadratic
// curves, each curve two seconds long and turning a little from the last; one that leaves the
// view comes back in from a random edge. Each is also a light of the light map.
class WanderingLightEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kChipFile = 0x6036;
  static constexpr std::int32_t kPatternFile = 0x6037;
  static constexpr int kWanderers = 6;
  // Clock units a curve lasts.
  static constexpr std::uint32_t kSegmentTime = 30'720;
  static constexpr std::int32_t kDepth = 4289;
  static constexpr std::int32_t kLightStrength = -128;
  static constexpr std::int32_t kLightRadius = 48;

  struct Point {
    float x;
    float y;
  };
  struct Wanderer {
    std::int32_t x;  // map pixels
    std::int32_t y;
    Point p0;
    Point p1;
    Point p2;
    std::int32_t heading;  // 0..255
    std::int32_t length;
    std::uint32_t segmentStart;
    // Placed outside the view at an edge and not yet inside it: the keep test waits until it
    // has drifted in (or its curve ends), since a slow first frame may not move it a pixel.
    bool entering;
  };

  // Reads no parameters.
  explicit WanderingLightEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawAfterMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // Placement at scroll (sx, sy): anywhere inside the view, or on a line just outside one of
  // its four edges heading inward. Both start a new curve at `now`.
  void PlaceInside(Wanderer& w, std::int32_t sx, std::int32_t sy, std::uint32_t now);
  void PlaceFromEdge(Wanderer& w, std::int32_t sx, std::int32_t sy, std::uint32_t now);
  // A new curve from the point reached, turning the heading.
  static void NewSegment(Wanderer& w, std::uint32_t now);
  // The curve's point at t clock units into it (0..kSegmentTime), rounded to whole pixels.
  static void Position(const Wanderer& w, std::uint32_t t, std::int32_t& x, std::int32_t& y);
  // Moves every wanderer to the clock and re-places the ones that left the view.
  void Move(std::int32_t sx, std::int32_t sy, std::uint32_t now);

  // Every light near the view whose top-left map pixel is (originX, originY).
  template <class AddLight>
  void ForEachLight(std::int32_t originX, std::int32_t originY, AddLight&& add) const {
    for (const Wanderer& w : wanderers_) {
      const std::int64_t x = std::int64_t{w.x} - originX;
      const std::int64_t y = std::int64_t{w.y} - originY;
      if (x > -72 && x < 584 && y > -48 && y < 368) {
        add(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), kLightStrength,
            kLightRadius);
      }
    }
  }

  bool Ready() const { return ready_.IsReady(); }
  const Wanderer& WandererAt(int i) const { return wanderers_[i]; }
  Wanderer& MutableWanderer(int i) { return wanderers_[i]; }
  const ChipSet& Chips() const { return chips_; }
  // The chip drawn: the first entry of pattern 0; kEmptyCell draws nothing.
  std::uint16_t SpriteChip() const;
  // Edge placements so far (the test of a slow clock counts them).
  std::int32_t EdgePlacements() const { return edgePlacements_; }

 private:
  void Draw(SortedTileMap& map) const;

  ChipSet chips_;
  Wanderer wanderers_[kWanderers] = {};
  std::int32_t edgePlacements_ = 0;
  EffectReady ready_;
};
