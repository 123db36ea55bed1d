#include "game/core/text/font_rasterizer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/core/base/arena.h"
#include "game/core/text/glyph_table.h"

FontRasterizer::~FontRasterizer() = default;

bool FontRasterizer::Create() {
  std::memset(glyph_, 0, sizeof glyph_);
  std::fill(std::begin(fonts_), std::end(fonts_), false);
  std::fill(std::begin(tables_), std::end(tables_), nullptr);
  created_ = true;
  return true;
}

bool FontRasterizer::CreateFont(std::int32_t height) {
  if (!created_ || height < kMinHeight || height > kMaxHeight) return false;
  fonts_[height - kMinHeight] = true;
  return true;
}

bool FontRasterizer::LoadGlyphTable(FileId fileId, std::int32_t height, std::int32_t firstCode,
                                    std::int32_t lastCode) {
  if (!created_ || height < kMinHeight || height > kMaxHeight || !fonts_[height - kMinHeight]) {
    return false;
  }
  void* const mark = ArenaAlloc(0);
  auto* table = ArenaNew<GlyphTable>(fileId, height, firstCode, lastCode);
  if (!table->IsComplete()) {
    ArenaRelease(mark);
    return false;
  }
  tables_[height - kMinHeight] = table;
  return true;
}

const std::uint8_t* FontRasterizer::GetGlyph(std::int32_t code, std::int32_t height) {
  std::memset(glyph_, 0, sizeof glyph_);
  const std::int32_t index = std::clamp(height, kMinHeight, kMaxHeight) - kMinHeight;
  if (const GlyphTable* table = tables_[index]) table->GetGlyph(glyph_, code);
  return glyph_;
}

void FontRasterizer::Release() {
  std::fill(std::begin(fonts_), std::end(fonts_), false);
  std::fill(std::begin(tables_), std::end(tables_), nullptr);
  created_ = false;
}

void FontRasterizer::Shutdown() {
  if (created_) Release();
}
