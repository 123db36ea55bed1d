#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "game/core/base/file_id.h"

namespace host {
class GlyphSource;
}  // namespace host

class GlyphTable;

// The font object's glyph source for heights 8 to 32: glyphs of the prebuilt tables are
// copied, every other code is drawn by the host's glyph source into a 32x32 image and packed.
// Game thread only (set-up and release run on the window thread while the game thread is not
// running).
class FontRasterizer {
 public:
  static constexpr std::int32_t kMinHeight = 8;
  static constexpr std::int32_t kMaxHeight = 32;
  static constexpr std::size_t kGlyphBufferSize = 128;
  // Packed glyphs kept for codes outside the tables, keyed by height and code.
  static constexpr std::size_t kCacheEntries = 4096;

  FontRasterizer();
  virtual ~FontRasterizer();

  // Clears the buffer and the tables and opens the system glyph source unless a test gave
  // one; false (nothing kept) only when the glyph source cannot start at all.
  virtual bool Create();
  // Makes the font of a height once (a second call keeps the first); false outside 8..32.
  virtual bool CreateFont(std::int32_t height);
  // Creates the height's font when needed and makes it the one rendering uses.
  void SelectFont(std::int32_t height);
  // Forgets the height's font and its table.
  void DeleteFont(std::int32_t height);
  // Nothing when `height` is the current size; otherwise clamps it into 8..32 and selects it.
  void SetSize(std::int32_t height);
  // False without the height's font, or when the resource is too short for the codes;
  // otherwise a GlyphTable in the arena is attached to the height.
  virtual bool LoadGlyphTable(FileId fileId, std::int32_t height, std::int32_t firstCode,
                              std::int32_t lastCode);
  // The glyph of code at height (clamped into 8..32) in the glyph buffer, which the next call
  // overwrites: `height` rows of whole bytes for `height` columns (codes above 255) or
  // `height` / 2 columns, packed, the rest of the buffer zero.
  virtual const std::uint8_t* GetGlyph(std::int32_t code, std::int32_t height);
  // Forgets the fonts and tables (their storage is the arena's), the cache and the glyph
  // source; Create may follow.
  virtual void Release();
  // Release when created; once at program exit.
  void Shutdown();

  // A source of the caller's in place of the system one from the next Create on (null: the
  // system one again). The caller keeps it alive while it is in use.
  void SetGlyphSource(host::GlyphSource* source);

  bool IsCreated() const { return created_; }
  std::int32_t CurrentSize() const { return currentSize_; }
  bool HasFont(std::int32_t height) const;
  bool HasTable(std::int32_t height) const;

 private:
  static constexpr std::int32_t kHeightCount = kMaxHeight - kMinHeight + 1;
  struct CacheEntry;

  void Render(std::int32_t code, std::int32_t height);

  bool created_ = false;
  std::int32_t currentSize_ = -1;
  std::uint8_t glyph_[kGlyphBufferSize] = {};
  bool fonts_[kHeightCount] = {};
  GlyphTable* tables_[kHeightCount] = {};
  host::GlyphSource* givenSource_ = nullptr;
  std::unique_ptr<host::GlyphSource> ownSource_;
  host::GlyphSource* source_ = nullptr;
  std::unique_ptr<CacheEntry[]> cache_;
};
