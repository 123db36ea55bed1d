#pragma once

#include <cstdint>

#include "game/core/base/file_id.h"

class GlyphTable;

// The font object's glyph source for heights 8 to 32. This form keeps which heights exist
// and their glyph tables; codes without a table give an empty glyph until the glyph
// rasteriser draws them.
class FontRasterizer {
 public:
  static constexpr std::int32_t kMinHeight = 8;
  static constexpr std::int32_t kMaxHeight = 32;
  static constexpr std::size_t kGlyphBufferSize = 128;

  virtual ~FontRasterizer();

  // Makes the glyph buffer and empty per-height tables; true on success.
  virtual bool Create();
  // Makes the font of a height once (a second call keeps the first); false outside 8..32.
  virtual bool CreateFont(std::int32_t height);
  // False without the height's font, or when the resource is too short for the codes;
  // otherwise a GlyphTable in the arena is attached to the height.
  virtual bool LoadGlyphTable(FileId fileId, std::int32_t height, std::int32_t firstCode,
                              std::int32_t lastCode);
  // The glyph of code at height in the glyph buffer, which the next call overwrites.
  virtual const std::uint8_t* GetGlyph(std::int32_t code, std::int32_t height);
  // Forgets the fonts and tables (their storage is the arena's); Create may follow.
  virtual void Release();
  // Release when created; once at program exit.
  void Shutdown();

  bool IsCreated() const { return created_; }

 private:
  static constexpr std::int32_t kHeightCount = kMaxHeight - kMinHeight + 1;

  bool created_ = false;
  std::uint8_t glyph_[kGlyphBufferSize] = {};
  bool fonts_[kHeightCount] = {};
  GlyphTable* tables_[kHeightCount] = {};
};
