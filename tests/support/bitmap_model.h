/*
 * Declares models that write expected pixels into memory images, for comparison with what a
 * drawing routine produced. Rectangles and positions are not clipped, so they must lie inside the
 * images' memory.
 */
#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "tests/support/pixel_model.h"

// Reference models of the bitmap, composing and screen-effect routines, one pixel at a time.

namespace pixel_model {

// Pairs follow the 4-byte alignment of the destination pixels' real addresses.
void DrawBitmap(Layout layout, const LockInfo* dst, int x, int y, const LockInfo* src,
                const std::uint8_t* alpha, const RECT& srcRect);
// The shift is taken modulo 32.
void DarkenBitmap(Layout layout, const LockInfo* dst, int x, int y, const LockInfo* src,
                  const RECT& srcRect, int shift);
// Adds the colour's low 16 bits, with channels stopping at 31.
void AddCompose(Layout layout, const LockInfo* dst, int x, int y, const LockInfo* src,
                const RECT& srcRect, std::uint32_t colour);
void SubCompose(Layout layout, const LockInfo* dst, int x, int y, const LockInfo* src,
                const RECT& srcRect, std::uint16_t colour);
// Level runs from 0 (a) to 32 (b); an odd last column is left out.
void BltAlpha(Layout layout, const LockInfo* dst, const LockInfo* a, const LockInfo* b, int x,
              int y, const RECT& rect, int level);
// Levels are top left, top right, bottom left, bottom right; columns past the last multiple of
// four stay undrawn.
void BltAlpha2(Layout layout, const LockInfo* dst, const LockInfo* a, const LockInfo* b, int x,
               int y, const RECT& rect, const std::int32_t levels[4]);
// Works in place, and rows already blurred feed the rows below.
void Blur(Layout layout, const LockInfo* image, const RECT& rect);
void HorizontalFocus(Layout layout, std::uint16_t* dstRow, int count, const std::uint16_t* srcRow,
                     int window);
// Corners hold u, v pairs in the order top left, top right, bottom left, bottom right.
void DrawUVChip(Layout layout, const LockInfo* dst, int x, int y, const std::uint16_t* source,
                const std::int32_t corners[8], int level);

}  // namespace pixel_model
