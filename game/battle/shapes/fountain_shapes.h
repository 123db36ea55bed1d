#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/shapes/shape_block.h"

// A three-point path: the values at clock 0, 3072 and 7680.
struct PetalPath {
  std::int32_t x[3];
  std::int32_t y[3];
};

// A 16-unit textured ribbon following a path (one jet of the fountain).
struct PetalShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(1028);
  static constexpr std::int32_t kVertices = 26;
  static constexpr std::int32_t kIndices = 72;

  static PetalShape* Create();
  void Setup();
  // a: the clock along the path; the ribbon covers the last 6,144 units before it.
  void Update(std::int32_t a, const PetalPath& path);

  // Every petal has the same index list, so they share one.
  D3DTLVERTEX vertices[kVertices];
};

// Twelve petals released one after another along paths fanning out in a direction; its
// numbers come from the effect generator seeded 1519, so it is the same every time.
struct FountainShape {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(2336);
  static constexpr std::int32_t kPetals = 12;
  static constexpr std::int32_t kSound = 0x7144;

  // All petals or none.
  static FountainShape* Create(std::int32_t x, std::int32_t y, std::int32_t direction);
  // True while at least one petal was held when it began.
  bool Update();
  void Release();

  PetalShape* petals[kPetals] = {};
  std::int32_t delays[kPetals] = {};
  PetalPath paths[kPetals] = {};
  std::uint32_t buildTime = 0;
};

// Twelve untextured blades opening from a point one after another (a two-part boss defeat):
// an owner list with two heads drawing six blades each; seeded 240, so the same every time.
struct TwinBandShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(2188);
  static constexpr std::size_t kHeadBytes = ShapeBlockBytes(sizeof(FxPrim));
  static constexpr std::int32_t kBlades = 12;
  static constexpr std::int32_t kSound = 0x713F;

  struct Blade {
    std::int16_t x0, y0, x1, y1, x2, y2, x3, y3;
    std::int16_t delay;  // frames
    std::uint8_t sounded;
  };

  // Both heads or none.
  static TwinBandShape* Create(std::int32_t x, std::int32_t y, std::int32_t c, std::int32_t d);
  void Update();
  // Releases both heads and the owner block.
  void Release();

  FxPrim* heads[2] = {};
  D3DTLVERTEX vertices[4 * kBlades];
  std::uint16_t indices[3 * kBlades];
  Blade blades[kBlades] = {};
  std::uint32_t buildTime = 0;
};
