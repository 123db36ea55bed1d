/*
 * Turns GBK text into DrawFont calls. DrawTextCentered works out the start column, DrawText splits
 * the bytes into characters and advances x, and DrawGlyph fetches each bitmap and draws it. The
 * glyph size comes from Font.fontSize and the colours from the chips registered here.
 */
#include "game/core/text/text_draw.h"

#include <algorithm>
#include <cstring>

#include "game/core/devices/plugin_host.h"
#include "game/core/text/font_setup.h"

namespace {

// A view, not a copy: the chips must stay alive until another span replaces them.
std::span<const SpriteChip> colourChips;

// Whether every pixel DrawFont may write for a glyph at (x, y) lies inside the surface: the
// glyph's rows, and its columns with the shadow column after them, within the whole bytes.
bool FitsInside(const LockInfo& surface, std::int64_t x, std::int64_t y, std::int32_t size) {
  const std::int32_t rows = size < 0 ? -size : size;
  const std::int32_t columns = size < 0 ? rows / 2 : rows;
  // Size -12 means 12 rows of 6 columns in one byte, so 7 columns count with the shadow. Size 16
  // fills its two bytes and counts 16.
  const std::int32_t drawn = 8 * ((columns + 7) / 8);
  const std::int32_t touched = std::min(columns + 1, drawn);
  return x >= 0 && y >= 0 && x + touched <= surface.width && y + rows <= surface.height;
}

}  // namespace

std::span<const SpriteChip> SetGlyphColourChips(std::span<const SpriteChip> chips) {
  const std::span<const SpriteChip> previous = colourChips;
  colourChips = chips;
  return previous;
}

std::span<const SpriteChip> GlyphColourChips() { return colourChips; }

void DrawGlyph(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t colour,
               std::int32_t code) {
  // More than 64 chips are required because chip 64 is the fallback for colours out of range.
  if (surface == nullptr || ScreenTable.DrawFont == nullptr ||
      colourChips.size() <= static_cast<std::size_t>(kGlyphColourChip)) {
    return;
  }
  const std::int32_t height =
      std::clamp(Font.fontSize, FontRasterizer::kMinHeight, FontRasterizer::kMaxHeight);
  const std::int32_t size = code >= 256 ? height : -height;
  if (!FitsInside(*surface, x, y, size)) return;
  // Added in 64 bits so that a huge colour cannot wrap into a valid index.
  const std::int64_t chip = std::int64_t{kGlyphColourChip} + colour;
  const SpriteChip& pattern = colour >= 0 && chip < static_cast<std::int64_t>(colourChips.size())
                                  ? colourChips[chip]
                                  : colourChips[kGlyphColourChip];
  const std::uint8_t* glyph = Font.rasterizer->GetGlyph(code, height);
  ScreenTable.DrawFont(surface, x, y, size, &pattern, glyph);
}

void DrawText(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t colour,
              const char* text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text);
  while (*p != 0) {
    const std::uint8_t b = *p;
    if (b == ' ') {
      x += Font.fontSize / 2;
      ++p;
    } else if (IsLeadByte(b)) {
      if (p[1] == 0) break;
      DrawGlyph(surface, x, y, colour, b << 8 | p[1]);
      // Divides first to round down to even: size 15 advances 14.
      x += Font.fontSize / 2 * 2;
      p += 2;
    } else {
      DrawGlyph(surface, x, y, colour, b);
      x += Font.fontSize / 2;
      ++p;
    }
  }
}

void DrawTextCentered(LockInfo* surface, std::int32_t left, std::int32_t right, std::int32_t y,
                      std::int32_t colour, const char* text) {
  const auto length = static_cast<std::int32_t>(std::strlen(text));
  // Each byte counts as half a size: 4 bytes at size 16 are 32 wide, so between 0 and 320 they
  // start at 144.
  DrawText(surface, (left + right - length * Font.fontSize / 2) / 2, y, colour, text);
}
