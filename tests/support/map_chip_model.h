#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"

// Reference models of the map-chip family, one block pixel at a time.

namespace pixel_model {

// Each pixel of the block at (x, y) of dst becomes pixelOf(r, i), or stays when it returns
// a negative value.
template <class PixelOf>
void DrawBlock(const LockInfo* dst, int x, int y, PixelOf pixelOf) {
  for (int r = 0; r < 16; ++r) {
    for (int i = 0; i < 16; ++i) {
      const long value = pixelOf(r, i);
      if (value >= 0) {
        dst->bits[static_cast<long>(y + r) * dst->pitch + x + i] =
            static_cast<std::uint16_t>(value);
      }
    }
  }
}

void DrawMapChipFlt(Layout layout, const LockInfo* dst, int x, int y, const MapChipPixels& chip,
                    std::uint32_t colour, int level);
void DrawMapChipTex(Layout layout, const LockInfo* dst, int x, int y, const MapChipPixels& chip,
                    const MapChipPixels& base, int level);
// DrawMapChipBack, or DrawMapChipBack2 when keepOnE0.
void DrawMapChipBack(Layout layout, bool keepOnE0, const LockInfo* dst,
                     std::uint16_t* const* layers, std::uint32_t layerOffset, int x, int y,
                     const MapChipPixels& chip, const std::uint8_t* code);
void DrawMapChipRaster(MapChipPixels& block, const std::uint16_t* source, std::uint32_t column,
                       std::uint32_t firstRow, const RasterRow* rowTable);
void DrawMapChipCover(Layout layout, const LockInfo* dst, int x, int y, const MapChipPixels& chip,
                      const LockInfo* cover, const std::uint8_t* coverAlpha, int cx, int cy);

}  // namespace pixel_model
