/*
 * Turns a character code and a height into a one-bit image in glyph_, which the next GetGlyph call
 * overwrites. Create must succeed before fonts and tables can be added. GetGlyph asks the table
 * loaded for the height first, then the cache, and only on a miss lets Render draw the glyph
 * through the source. That source is either one supplied from outside or the system's, opened here
 * and owned by the rasterizer.
 */
#include "game/core/text/font_rasterizer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "game/core/base/arena.h"
#include "game/core/text/glyph_table.h"
#include "host/glyph_source.h"

namespace {

// Heights from which the font is bold: the image gains one column of ink to the right.
constexpr std::int32_t kBoldHeight = 20;

std::int32_t ClampHeight(std::int32_t height) {
  return std::clamp(height, FontRasterizer::kMinHeight, FontRasterizer::kMaxHeight);
}

// The mask works as a remainder only while kCacheEntries is a power of two. Different glyphs may
// share a slot; the entry's key tells them apart and the newer one replaces the older.
std::size_t CacheIndex(std::int32_t code, std::int32_t height) {
  // Neighbouring codes fall in neighbouring slots; each height is shifted by an odd step.
  return (static_cast<std::size_t>(code) + static_cast<std::size_t>(height) * 0x5A7) &
         (FontRasterizer::kCacheEntries - 1);
}

}  // namespace

struct FontRasterizer::CacheEntry {
  // Height 16 with code 0x41 gives 0x100041. Real keys are never negative, so -1 marks an entry
  // that matches nothing.
  std::int32_t key = -1;  // height << 16 | code
  std::uint8_t glyph[kGlyphBufferSize];
};

FontRasterizer::FontRasterizer() = default;
FontRasterizer::~FontRasterizer() = default;

bool FontRasterizer::Create() {
  std::memset(glyph_, 0, sizeof glyph_);
  std::fill(std::begin(fonts_), std::end(fonts_), false);
  std::fill(std::begin(tables_), std::end(tables_), nullptr);
  currentSize_ = -1;
  if (givenSource_ != nullptr) {
    source_ = givenSource_;
  } else {
    ownSource_ = host::OpenSystemGlyphSource();
    if (ownSource_ == nullptr) return false;
    source_ = ownSource_.get();
  }
  cache_ = std::make_unique<CacheEntry[]>(kCacheEntries);
  created_ = true;
  return true;
}

bool FontRasterizer::CreateFont(std::int32_t height) {
  if (!created_ || height < kMinHeight || height > kMaxHeight) return false;
  fonts_[height - kMinHeight] = true;
  return true;
}

void FontRasterizer::SelectFont(std::int32_t height) {
  // The glyph source sizes its face per glyph; selecting only makes sure the font exists.
  CreateFont(height);
}

void FontRasterizer::DeleteFont(std::int32_t height) {
  if (height < kMinHeight || height > kMaxHeight) return;
  fonts_[height - kMinHeight] = false;
  // Only forgets the table; its memory stays with the arena.
  tables_[height - kMinHeight] = nullptr;
}

void FontRasterizer::SetSize(std::int32_t height) {
  if (height == currentSize_) return;
  currentSize_ = ClampHeight(height);
  SelectFont(currentSize_);
}

bool FontRasterizer::HasFont(std::int32_t height) const {
  return height >= kMinHeight && height <= kMaxHeight && fonts_[height - kMinHeight];
}

bool FontRasterizer::HasTable(std::int32_t height) const {
  return height >= kMinHeight && height <= kMaxHeight && tables_[height - kMinHeight] != nullptr;
}

bool FontRasterizer::LoadGlyphTable(FileId fileId, std::int32_t height, std::int32_t firstCode,
                                    std::int32_t lastCode) {
  if (!created_ || !HasFont(height)) return false;
  // The empty allocation marks the arena's current end, so that a table that failed to load can be
  // given back in one step.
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
  // Every size below uses the clamped height, so no request can outgrow the buffer.
  const std::int32_t h = ClampHeight(height);
  // Starting from a blank buffer means a code that nothing can draw returns an empty glyph, not
  // the previous one.
  std::memset(glyph_, 0, sizeof glyph_);
  if (const GlyphTable* table = tables_[h - kMinHeight]; table != nullptr) {
    // Table glyphs bypass the cache; a code the table lacks falls through to the source.
    if (table->GetGlyph(glyph_, code)) return glyph_;
  }
  if (code < 0 || code > 0xFFFF || source_ == nullptr) return glyph_;
  CacheEntry& entry = cache_[CacheIndex(code, h)];
  const std::int32_t key = h << 16 | code;
  if (entry.key != key) {
    Render(code, h);
    entry.key = key;
    std::memcpy(entry.glyph, glyph_, sizeof glyph_);
  } else {
    std::memcpy(glyph_, entry.glyph, sizeof glyph_);
  }
  return glyph_;
}

void FontRasterizer::Render(std::int32_t code, std::int32_t h) {
  SetSize(h);
  std::uint8_t bytes[2];
  std::size_t count = 0;
  // Codes above 255 are passed as two bytes, high byte first, and fill a square cell; the others
  // are one byte and half as wide. At height 24 that is 24 or 12 pixels.
  if (code > 255) bytes[count++] = static_cast<std::uint8_t>(code >> 8);
  bytes[count++] = static_cast<std::uint8_t>(code);
  const std::int32_t width = code > 255 ? h : h / 2;
  host::GlyphImage image;
  source_->Render(std::span<const std::uint8_t>(bytes, count), h, width, image);

  // A face may ink beyond the cell; the driver needs every bit past the width clear.
  const std::uint32_t widthMask = width >= 32 ? ~0u : ~(~0u >> width);
  // A width of 12 keeps the top 12 bits, mask 0xFFF00000, and takes 2 bytes per row, with no
  // further padding between rows. Width 32 has its own case in the mask because shifting a 32-bit
  // value by 32 is undefined.
  const std::int32_t rowBytes = (width + 7) / 8;
  std::uint8_t* out = glyph_;
  for (std::int32_t r = 0; r < h; ++r) {
    const std::uint8_t* row = image.rows[r];
    std::uint32_t bits = std::uint32_t{row[0]} << 24 | std::uint32_t{row[1]} << 16 |
                         std::uint32_t{row[2]} << 8 | row[3];
    // Done before masking, so the added column cannot spill out of the cell.
    if (h >= kBoldHeight) bits |= bits >> 1;
    bits &= widthMask;
    for (std::int32_t k = 0; k < rowBytes; ++k)
      *out++ = static_cast<std::uint8_t>(bits >> (24 - 8 * k));
  }
}

void FontRasterizer::Release() {
  std::fill(std::begin(fonts_), std::end(fonts_), false);
  std::fill(std::begin(tables_), std::end(tables_), nullptr);
  currentSize_ = -1;
  cache_.reset();
  // source_ may point at the object ownSource_ holds, so it is cleared before that is destroyed.
  source_ = nullptr;
  ownSource_.reset();
  created_ = false;
}

void FontRasterizer::Shutdown() {
  if (created_) Release();
}

// The source stays the caller's and must live as long as it is in use. Set before Create, it is
// merely remembered and picked up there; null returns to the system source.
void FontRasterizer::SetGlyphSource(host::GlyphSource* source) {
  givenSource_ = source;
  if (created_) {
    // Glyphs of the old source must not come back from the cache.
    source_ = source != nullptr ? source : ownSource_.get();
    // Happens when Create ran with a given source and so never opened the system's. If opening
    // fails, codes without a table glyph come out blank.
    if (source_ == nullptr) {
      ownSource_ = host::OpenSystemGlyphSource();
      source_ = ownSource_.get();
    }
    for (std::size_t i = 0; i < kCacheEntries; ++i) cache_[i].key = -1;
  }
}
