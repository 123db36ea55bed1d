#pragma once

#include <cstdint>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"

// Reference model of DrawFont, one pixel at a time: every mask of the row classification is a
// predicate on (row, column), so it shares nothing with the library's shifted row masks.

namespace pixel_model {

// The glyph's columns and stored bytes per row for a width code (|size| rows; size / 2 columns
// when negative).
int GlyphColumns(int size);
int GlyphRowBytes(int size);

void DrawFont(Layout layout, const LockInfo* dst, int x, int y, int size, const SpriteChip& pattern,
              const std::uint8_t* glyph);

// A random valid glyph for a width code: |size| rows of GlyphRowBytes(size) bytes, no bit at
// column GlyphColumns(size) or beyond; dense, sparse, lines and blocks.
std::vector<std::uint8_t> RandomGlyph(PixelRandom& random, int size);

}  // namespace pixel_model
