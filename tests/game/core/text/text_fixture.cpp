/*
 * Sets up fonts, archive data and colour chips for the text tests and replaces the screen table's
 * DrawFont with a recorder, then puts the shared state back. The recorder is a plain function
 * without access to the fixture, so the call list, the chip base and the drawing switch are
 * variables of this file, reset by each constructor. The order of the set-up matters: folder,
 * arena and archive tables must be ready before SetupFonts reads the glyph files.
 */
#include "tests/game/core/text/text_fixture.h"

#include <ostream>

#include "drivers/screen/in_process_binder.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "tools/archive/archive_writer.h"
#include "tools/sample_data/sample_data.h"

namespace qrvtest {
namespace {

std::vector<GlyphCall> calls;
const SpriteChip* chipBase = nullptr;
bool drawForReal = false;

void RecordDrawFont(LockInfo* dst, std::int32_t x, std::int32_t y, std::int32_t size,
                    const SpriteChip* pattern, const std::uint8_t* glyph) {
  // A negative size means a one-byte character, half as wide as high: -16 is 16 rows of one byte,
  // 16 is 16 rows of two. Widths round up to whole bytes, so 13 copies 13 * 2 = 26 bytes.
  const std::int32_t rows = size < 0 ? -size : size;
  const std::int32_t columns = size < 0 ? rows / 2 : rows;
  const std::size_t bytes = static_cast<std::size_t>(rows * ((columns + 7) / 8));
  const std::ptrdiff_t chip = pattern - chipBase;
  calls.push_back({x, y, size,
                   chip >= 0 && chip < static_cast<std::ptrdiff_t>(TextFixture::kChipCount)
                       ? static_cast<std::int32_t>(chip)
                       : -1,
                   std::vector<std::uint8_t>(glyph, glyph + bytes)});
  if (drawForReal) screen::DrawFont<screen::Rgb565>(dst, x, y, size, pattern, glyph);
}

}  // namespace

void PrintTo(const GlyphCall& call, std::ostream* out) {
  *out << "DrawFont(" << call.x << ", " << call.y << ", size " << call.size << ", chip "
       << call.chip << ")";
}

// The whole screen table is copied here, before DrawFont is replaced below, so the destructor can
// restore it in one assignment.
TextFixture::TextFixture() : chips_(kChipCount), previousTable_(ScreenTable) {
  DataFolder = temp_.Path();
  ArenaInit();
  qrvtools::WriteDataFolder(temp_.Path(), qrvtools::SampleEntries());
  EXPECT_TRUE(LoadArchiveTables());
  source_.shape = FakeGlyphSource::Shape::kFrame;
  Font.rasterizer->SetGlyphSource(&source_);
  SetupFonts();
  for (std::size_t k = 0; k < chips_.size(); ++k) {
    for (auto& row : chips_[k].rows) {
      for (auto& pixel : row.pixels) pixel = static_cast<std::uint16_t>(0x1000 + k);
    }
  }
  chipBase = chips_.data();
  previousChips_ = SetGlyphColourChips(chips_);
  ScreenTable.DrawFont = &RecordDrawFont;
  calls.clear();
  drawForReal = false;
  pixels_.assign(640 * 480, 0);
  surface_ = LockInfo{nullptr, 640, 480, 640, pixels_.data()};
}

TextFixture::~TextFixture() {
  ReleaseFonts();
  // The source is a member and dies with the fixture, while the rasterizer outlives it.
  Font.rasterizer->SetGlyphSource(nullptr);
  Font.fontSize = 16;
  SetGlyphColourChips(previousChips_);
  ScreenTable = previousTable_;
  chipBase = nullptr;
  drawForReal = false;
}

std::vector<GlyphCall>& TextFixture::Calls() { return calls; }

std::vector<std::vector<std::int32_t>> TextFixture::Drawn() {
  std::vector<std::vector<std::int32_t>> places;
  for (const GlyphCall& call : calls) places.push_back({call.x, call.y, call.size, call.chip});
  return places;
}

void TextFixture::DrawForReal(bool draw) { drawForReal = draw; }

}  // namespace qrvtest
