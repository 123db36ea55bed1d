#pragma once

#include <cstdint>

#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "tests/support/fake_glyph_source.h"

namespace qrvtest {

// Text through the fake glyph source while the object lives, so frames need no installed font;
// the rasterizer and the font size found are put back at the end.
class FakeFontScope {
 public:
  FakeFontScope() {
    rasterizer_.SetGlyphSource(&source_);
    rasterizer_.Create();
    previousRasterizer_ = Font.rasterizer;
    previousFontSize_ = Font.fontSize;
    Font.rasterizer = &rasterizer_;
  }
  ~FakeFontScope() {
    Font.rasterizer = previousRasterizer_;
    SetFontSize(previousFontSize_);
  }
  FakeFontScope(const FakeFontScope&) = delete;
  FakeFontScope& operator=(const FakeFontScope&) = delete;

 private:
  FakeGlyphSource source_;
  FontRasterizer rasterizer_;
  FontRasterizer* previousRasterizer_ = nullptr;
  std::int32_t previousFontSize_ = 0;
};

}  // namespace qrvtest
