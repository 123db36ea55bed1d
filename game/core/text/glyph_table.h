#pragma once

#include <cstdint>

#include "game/core/base/file_id.h"

// A prebuilt table of glyphs for a run of single-byte codes, read from the archives into the
// arena: 32 bytes per code, 16 rows of two bytes, most significant bit leftmost; the glyphs
// use the left byte of each row.
class GlyphTable {
 public:
  static constexpr std::uint32_t kBytesPerGlyph = 32;

  // Reads the resource at the arena's bottom, where it stays.
  GlyphTable(FileId fileId, std::int32_t size, std::int32_t firstCode, std::int32_t lastCode);
  virtual ~GlyphTable() = default;

  // False when the resource is shorter than the codes it must hold; such a table gives no
  // glyph.
  bool IsComplete() const { return data_ != nullptr; }

  // Copies the left byte of each of the first `size` rows of the code's glyph into out.
  // False when the code is outside firstCode..lastCode.
  bool GetGlyph(std::uint8_t* out, std::int32_t code) const;

 private:
  std::int32_t size_;
  std::int32_t firstCode_;
  std::int32_t lastCode_;
  const std::uint8_t* data_ = nullptr;
};
