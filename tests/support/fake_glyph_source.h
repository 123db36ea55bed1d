#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/glyph_source.h"

// A glyph source that counts its calls and draws a known image, so that tests of the font
// object and of text compare exact pixels without any installed font.
namespace qrvtest {

class FakeGlyphSource : public host::GlyphSource {
 public:
  enum class Shape {
    kBlank,   // nothing (and false)
    kFrame,   // the cell's outline, with the code's low byte as the bits of row 2 from column 1
    kFull,    // all 32x32 inked
    kColumn,  // column 0 of the cell's rows
  };

  bool Render(std::span<const std::uint8_t> gbk, int height, int width,
              host::GlyphImage& out) override;

  Shape shape = Shape::kFrame;
  int calls = 0;
  std::vector<std::uint8_t> lastBytes;
  int lastHeight = 0;
  int lastWidth = 0;
};

// Sets one pixel of an image.
void SetInk(host::GlyphImage& image, int x, int y);

}  // namespace qrvtest
