/*
 * Checks a packed glyph resource once against its code range, then serves glyphs from it by offset
 * alone.
 */
#include "game/core/text/glyph_table.h"

#include "game/core/data/archive.h"

GlyphTable::GlyphTable(FileId fileId, std::int32_t size, std::int32_t firstCode,
                       std::int32_t lastCode)
    : size_(size), firstCode_(firstCode), lastCode_(lastCode) {
  std::uint32_t bytes = 0;
  const void* data = LoadPackedFile(fileId, &bytes);
  // A table that would read past its resource is refused here rather than at every glyph.
  const std::int64_t needed =
      (static_cast<std::int64_t>(lastCode) - firstCode + 1) * kBytesPerGlyph;
  // A reversed range would need no bytes and pass the length test, hence its own check. Size 16
  // reads up to byte 30 of a glyph's 32.
  if (lastCode >= firstCode && size >= 0 && size <= 16 && bytes >= needed) {
    data_ = static_cast<const std::uint8_t*>(data);
  }
}

bool GlyphTable::GetGlyph(std::uint8_t* out, std::int32_t code) const {
  if (data_ == nullptr || code < firstCode_ || code > lastCode_) return false;
  const std::uint8_t* glyph = data_ + static_cast<std::size_t>(code - firstCode_) * kBytesPerGlyph;
  for (std::int32_t i = 0; i < size_; ++i) out[i] = glyph[2 * i];
  return true;
}
