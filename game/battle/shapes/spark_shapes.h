#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/shapes/shape_block.h"

// 36 textured streaks flying out from a point and slowing down (the flare). Drawn only on the
// 3-D path.
struct SparkShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(5812);
  static constexpr std::int32_t kStreaks = 36;
  static constexpr std::int32_t kVertices = 4 * kStreaks;
  static constexpr std::int32_t kIndices = 6 * kStreaks;

  struct Streak {
    std::int32_t clock;
    std::int32_t life;
    std::int16_t angle;
    std::int16_t length;
    std::int16_t width;
  };

  // A block from the shape heap, built; null when the heap is full.
  static SparkShape* Create();
  // Builds the shape in place: one rand() per streak.
  void Setup();
  void Update(std::int32_t x, std::int32_t y);

  D3DTLVERTEX vertices[kVertices];
  std::uint16_t indices[kIndices];
  Streak streaks[kStreaks];
};

// 36 streaks that gather over a point, then swing out and fall into it (the spark spray).
struct BurstShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(5812);
  static constexpr std::int32_t kStreaks = 36;
  static constexpr std::int32_t kVertices = 4 * kStreaks;
  static constexpr std::int32_t kIndices = 6 * kStreaks;

  struct Streak {
    std::int32_t clock;
    std::int32_t life;
    std::int16_t angle;
    std::int16_t length;
  };

  static BurstShape* Create();
  // Two rand() per streak, the second unused.
  void Setup();
  void Update(std::int32_t x, std::int32_t y);

  D3DTLVERTEX vertices[kVertices];
  std::uint16_t indices[kIndices];
  Streak streaks[kStreaks];
};

// 16 untextured rays turning around a point (a boss defeat).
struct GlowShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(2068);
  static constexpr std::int32_t kRays = 16;
  static constexpr std::int32_t kVertices = 3 * kRays;
  static constexpr std::int32_t kIndices = 3 * kRays;

  struct Ray {
    std::int32_t clock;
    std::int32_t life;
    std::int16_t angle;  // kept within 0..255
    std::int16_t length;
    std::int16_t width;
    std::int16_t spin;
  };

  static GlowShape* Create();
  void Setup();
  void Update(std::int32_t x, std::int32_t y);

  D3DTLVERTEX vertices[kVertices];
  std::uint16_t indices[kIndices];
  Ray rays[kRays];
};

// Eight light beams swaying up from a unit; their parameters come from the effect generator.
struct AuraShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(1396);
  static constexpr std::int32_t kBeams = 8;
  static constexpr std::int32_t kVertices = 4 * kBeams;
  static constexpr std::int32_t kIndices = 6 * kBeams;
  static constexpr std::int32_t kStartSound = 0x717A;

  struct Beam {
    std::int32_t clock;
    std::int32_t life;
    std::int16_t angle;
    std::int16_t sway;
    std::int16_t width;
    std::int16_t offsetX;
    std::int16_t offsetY;
  };

  static AuraShape* Create();
  // Draws 17 values from NextRandom.
  void Setup();
  void Update(std::int32_t x, std::int32_t y);

  D3DTLVERTEX vertices[kVertices];
  std::uint16_t indices[kIndices];
  Beam beams[kBeams];
};
