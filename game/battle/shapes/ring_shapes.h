#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/fx/ring_shape.h"
#include "game/battle/shapes/shape_block.h"

// A textured ellipse band of two rings of n points, tilted (the flare). Drawn only on the 3-D
// path. Every second one built in a program run leans the other way.
struct SpinRingShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(992);
  static constexpr std::int32_t kMaxSegments = 11;

  // n segments (1..kMaxSegments) and the texture rectangle (u, v, w, h) of the effect page.
  static SpinRingShape* Create(std::int32_t n, std::int32_t u, std::int32_t v, std::int32_t w,
                               std::int32_t h);
  void Setup(std::int32_t n, std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h);
  void Update(std::int32_t cx, std::int32_t cy, std::int32_t fadeRadius, std::int32_t radius1,
              std::int32_t radius2);

  // Rings built so far in this program run; never reset.
  static std::int32_t builtCount;

  std::int32_t segments = 0;
  std::int32_t tilt = 0;
  double squash = 0;
  float uLeft = 0;
  float vTop = 0;
  float uRight = 0;
  float vBottom = 0;
  D3DTLVERTEX vertices[2 * kMaxSegments];
  std::uint16_t indices[6 * kMaxSegments];
};

// The heap block of one ring of a group (and of the rings handlers take for themselves).
inline constexpr std::size_t kRingBlockBytes =
    ShapeBlockBytes(sizeof(RingShape) > 2504 ? sizeof(RingShape) : 2504);

// Two flat rings shrinking from radius 128 to 16 every 60 frames, half a cycle apart (the
// summon's ring pulse). A third ring is made and never shown.
struct RingGroupShape {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(64);
  static constexpr std::int32_t kRings = 3;
  static constexpr std::int32_t kCycle = 15'360;

  // All three rings or none: null when the heap cannot hold the group and its rings.
  static RingGroupShape* Create();
  void Update(std::int32_t x, std::int32_t y, std::int32_t v);
  // Releases the rings and the group's own block.
  void Release();

  RingShape* rings[kRings] = {};
  std::uint32_t buildTime = 0;
};
