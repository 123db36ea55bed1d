#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/shapes/shape_block.h"

// A textured rectangle, optionally turned about its top left corner (the burst children).
struct SpriteQuadShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(224);

  static SpriteQuadShape* Create(std::int32_t textureFile, std::int32_t blendKind, std::int32_t u,
                                 std::int32_t v, std::int32_t w, std::int32_t h);
  void Setup(std::int32_t textureFile, std::int32_t blendKind, std::int32_t u, std::int32_t v,
             std::int32_t w, std::int32_t h);
  void Update(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              std::int32_t rotation, std::int32_t grey);

  // The texture corners are set once by Setup and kept in the vertices.
  D3DTLVERTEX vertices[4];
  std::uint16_t indices[6];
};

// A textured quad standing on a point, growing taller and thinner (the portal); page 8654.
struct QuadShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(232);
  static constexpr std::int32_t kPage = 8654;

  static QuadShape* Create(std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h);
  void Setup(std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h);
  // t runs from 0 to A.
  void Update(std::int32_t x, std::int32_t y, std::int32_t A, std::int32_t t);

  D3DTLVERTEX vertices[4];
  std::uint16_t indices[6];
  std::int32_t width = 0;
  std::int32_t height = 0;
};
