#pragma once

#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "tests/support/fake_glyph_source.h"

// Text in the harnesses comes from the tests' fake glyph source, not from the system's fonts:
// the same glyphs on every machine, and no font files read.
inline void UseFakeGlyphs() {
  static qrvtest::FakeGlyphSource source;
  static FontRasterizer rasterizer;
  rasterizer.SetGlyphSource(&source);
  rasterizer.Create();
  Font.rasterizer = &rasterizer;
}
