#pragma once

#include <cstdint>

#include "game/core/graphics/chip_set.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/fixed_pool.h"
#include "game/effects/base/scene_effect.h"

class SortedTileMap;
struct TileVertex;

// Scene effect 22: four glowing wisps drifting on curving paths over a sorted tile map, each
// leaving a fading trail and lighting the light map's darkness. A wisp that touches the party
// leader bursts into eight glowing arcs and comes back in from an edge of the view. Everything
// goes into the map's tile lists, so the wisps sort with the scenery.
class GradientSpriteEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kChipFile = 0x6031;
  static constexpr std::int32_t kPatternFile = 0x6032;
  static constexpr int kWisps = 4;
  static constexpr int kTrailNodes = 64;
  static constexpr int kArcNodes = 64;
  static constexpr int kArcsATouch = 8;
  static constexpr int kGradientEntries = 16;
  static constexpr std::int32_t kWispDepth = 4096;
  static constexpr std::int32_t kArcDepth = 4289;
  static constexpr std::int32_t kLightStrength = -128;
  static constexpr std::int32_t kLightRadius = 48;
  // Squared pixels: a wisp nearer the leader point than 24 pixels touches it.
  static constexpr std::int64_t kTouchDistance2 = 576;
  // Clock units: a trail node older than kTrailLife - 1 is gone; an arc runs 2 x kArcUnit.
  static constexpr std::uint32_t kTrailLife = 10'240;
  static constexpr double kArcUnit = 15'360.0;
  // A wisp's speed is renewed once it falls below this (16.16, about 0.52 pixels a frame).
  static constexpr std::int32_t kSlowestSpeed = 0x8400;
  static constexpr std::uint16_t kHiddenLeaderStatus = 0x02 | 0x80;

  struct Wisp {
    std::int32_t x;        // map pixels, 16.16
    std::int32_t y;        // map pixels, 16.16
    std::int32_t heading;  // 256 steps a turn, 16.16 (kept below 256)
    std::int32_t speed;    // pixels a frame, 16.16
    std::int32_t turn;     // steps a frame, 16.16
  };
  struct TrailNode {
    std::int32_t x;  // map pixels
    std::int32_t y;
    std::uint32_t birth;
  };
  struct Point {
    float x;
    float y;
  };
  struct Arc {
    Point p0;
    Point p1;
    Point p2;
    std::uint32_t birth;
  };

  // Reads no parameters.
  explicit GradientSpriteEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawAfterMap() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The arcs' colours by their rule: a pale cyan fading to black plus a grey rising to white;
  // colour in the low half, alpha 0..255 in the high half.
  static void BuildGradient(std::uint32_t (&out)[kGradientEntries]);

  // Placement at scroll (sx, sy): anywhere around the view, or on a line just outside one of
  // its edges, heading inward; both with a fresh speed and turn.
  static void PlaceAnywhere(Wisp& w, std::int32_t sx, std::int32_t sy);
  void PlaceAtEdge(Wisp& w, std::int32_t sx, std::int32_t sy);
  // One frame's move at frame divisor `divisor`; a trail node when `now` is a multiple of 1024.
  void Move(Wisp& w, std::int32_t divisor, std::uint32_t now);
  // Up to eight arcs from the map point (x, y), as many as the pool has room for.
  void AddArcs(std::int32_t x, std::int32_t y, std::uint32_t now);
  // The 16 vertices of an arc `age` units old: the tip, then for each of its five rows the side,
  // middle and other side. False (no vertices) once its time is up.
  static constexpr int kArcVertices = 16;
  bool ArcVertices(const Arc& arc, std::uint32_t age, TileVertex (&out)[kArcVertices]) const;
  // The arc's 18 triangles into the map; false (nothing drawn) once its time is up.
  bool DrawArc(SortedTileMap& map, const Arc& arc, std::uint32_t age) const;

  // Every wisp light near the view whose top-left map pixel is (originX, originY).
  template <class AddLight>
  void ForEachLight(std::int32_t originX, std::int32_t originY, AddLight&& add) const {
    for (const Wisp& w : wisps_) {
      const std::int64_t x = std::int64_t{w.x >> 16} - originX;
      const std::int64_t y = std::int64_t{w.y >> 16} - originY;
      if (x > -72 && x < 584 && y > -48 && y < 368) {
        add(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), kLightStrength,
            kLightRadius);
      }
    }
  }

  bool Ready() const { return ready_.IsReady(); }
  const Wisp& WispAt(int i) const { return wisps_[i]; }
  Wisp& MutableWisp(int i) { return wisps_[i]; }
  const std::uint32_t* Gradient() const { return colourTable_; }
  FixedPool<TrailNode, kTrailNodes>& Trails() { return trails_; }
  FixedPool<Arc, kArcNodes>& Arcs() { return arcs_; }
  const ChipSet& Chips() const { return chips_; }
  // Edge placements so far (touches and wisps that left the view).
  std::int32_t EdgePlacements() const { return edgePlacements_; }

 private:
  void Frame(SortedTileMap& map, std::uint32_t now);

  ChipSet chips_;
  // The 16 gradient entries, then what the tile compositor may read past them: brightness a
  // little over the top reads the last entry, one that wrapped below 0 the clear first.
  std::uint32_t colourTable_[256] = {};
  Wisp wisps_[kWisps] = {};
  FixedPool<TrailNode, kTrailNodes> trails_;
  FixedPool<Arc, kArcNodes> arcs_;
  std::int32_t edgePlacements_ = 0;
  EffectReady ready_;
};
