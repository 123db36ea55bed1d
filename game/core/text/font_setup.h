#pragma once

#include <cstdint>

#include "game/core/base/file_id.h"
#include "game/core/text/font_rasterizer.h"

// The font object: the one glyph source and the current glyph size.
struct FontObject {
  // The process's rasterizer; tests put a fake in its place.
  FontRasterizer* rasterizer;
  std::int32_t fontSize = 16;
};
extern FontObject Font;

// The prebuilt glyph tables the run loads, for codes 32..127.
inline constexpr FileId kGlyphFile12 = 4141;
inline constexpr FileId kGlyphFile14 = 4146;
inline constexpr FileId kGlyphFile16 = 4142;
inline constexpr std::int32_t kGlyphTableFirstCode = 32;
inline constexpr std::int32_t kGlyphTableLastCode = 127;

// fontSize := 16, then the rasterizer's Create.
bool SetupFontObject();
bool CreateFontSize(std::int32_t height);
bool LoadFontGlyphTable(FileId fileId, std::int32_t height, std::int32_t firstCode,
                        std::int32_t lastCode);
void ReleaseFonts();
void SetFontSize(std::int32_t size);

// The run's font set-up: the object, the sizes 12, 14, 16, 24 and 32, the three glyph
// tables, then size 16. Throws Exception with the failing step's text.
void SetupFonts();
