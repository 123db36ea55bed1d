#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"

// Reference model of the sprite-chip family: one pixel at a time, in the order fill,
// translucency, blend, overlay.

namespace pixel_model {

// The options of one DrawChip member; a step is used only when its flag is set.
struct ChipOptions {
  bool useAlpha = false;
  bool useFill = false;
  bool useOverlay = false;
  bool useMask = false;
  std::uint32_t alpha = 0;  // translucency t, 0..32
  std::uint32_t fill = 0;   // colour in the low 16 bits, level in the high 16
  const std::uint16_t* overlayColour = nullptr;
  const std::uint8_t* overlayWeight = nullptr;
  const SpriteChip* maskChip = nullptr;
};

// The chip's hidden-pixel bits of row r (bit 15 = pixel 0) from its cover mask.
std::uint16_t CoverRowBits(const std::uint16_t* cover, int coverShift, int row);

void DrawChip(Layout layout, const LockInfo* dst, int x, int y, const SpriteChip& chip,
              const std::uint16_t* cover, int coverShift, const ChipOptions& options);

}  // namespace pixel_model
