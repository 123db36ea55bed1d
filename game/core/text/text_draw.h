#pragma once

#include <cstdint>
#include <span>

#include "drivers/contracts/screen_records.h"

// Text through the font object: glyphs from its rasterizer, drawn by the screen driver's
// DrawFont in the colours of chip 64 + colour of the glyph colour chips.

// Chip of colour index 0.
inline constexpr std::int32_t kGlyphColourChip = 64;

// The chips whose chip 64 + c colours glyphs of colour c: the game's system chips, set by the
// game object while it lives; tests set their own. Empty until then, and text draws nothing.
// Returns the chips it replaces.
std::span<const SpriteChip> SetGlyphColourChips(std::span<const SpriteChip> chips);
std::span<const SpriteChip> GlyphColourChips();

// GBK lead bytes: a fixed range, whatever the locale.
constexpr bool IsLeadByte(std::uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }

// One glyph at the font object's size (clamped into 8..32): half width for codes below 256. A
// colour whose chip is not among the colour chips draws with chip 64. A glyph that would reach
// outside the surface is skipped whole.
void DrawGlyph(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t colour,
               std::int32_t code);
// A NUL-terminated GBK text without control codes: a blank advances fontSize / 2, a lead
// byte with its follower is one character advancing fontSize rounded down to even, any other
// byte one advancing fontSize / 2. A lead byte right before the terminator ends the text.
void DrawText(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t colour,
              const char* text);
// DrawText from x = (left + right - length x fontSize / 2) / 2, length in bytes.
void DrawTextCentered(LockInfo* surface, std::int32_t left, std::int32_t right, std::int32_t y,
                      std::int32_t colour, const char* text);
