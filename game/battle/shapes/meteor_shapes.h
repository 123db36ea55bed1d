#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/shapes/shape_block.h"

// Two textured shards thrown out of an impact (the meteor).
struct ShardShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(364);
  static constexpr std::int32_t kQuads = 2;
  // A clock beyond this draws the shard's end state, so the stored clock stops just past it.
  static constexpr std::int32_t kLife = 3840;

  struct Quad {
    std::int16_t clock;
    // The one rand() value the quad's direction, orientation and reach come from.
    std::int16_t draw;
  };

  static ShardShape* Create();
  void Setup();
  void Update(std::int32_t x, std::int32_t y);

  std::int32_t Direction(std::int32_t k) const;
  std::int32_t Orientation(std::int32_t k) const;
  std::int32_t Reach(std::int32_t k) const;

  D3DTLVERTEX vertices[4 * kQuads];
  std::uint16_t indices[6 * kQuads];
  Quad quads[kQuads];
};

// Twelve textured chips rising out of an impact on the game frame clock (the meteor).
struct ColumnShape : FxPrim {
  static constexpr std::size_t kBlockBytes = ShapeBlockBytes(1520);
  static constexpr std::int32_t kPieces = 12;

  struct Piece {
    std::int32_t offset;
    std::int32_t endX;
    std::int32_t endY;
    std::int32_t life;
  };

  static ColumnShape* Create();
  void Setup();
  void Update(std::int32_t x, std::int32_t y);

  D3DTLVERTEX vertices[3 * kPieces];
  std::uint16_t indices[3 * kPieces];
  Piece pieces[kPieces];
  std::uint32_t startTime = 0;
};
