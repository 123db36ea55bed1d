/*
 * Records what each Render call asked for, then draws one of four fixed shapes, so a test can
 * check both the request and the exact pixels. Render clears the image first, so nothing of an
 * earlier glyph stays.
 */
#include "tests/support/fake_glyph_source.h"

#include <cstring>

namespace qrvtest {

void SetInk(host::GlyphImage& image, int x, int y) {
  if (x < 0 || x >= 32 || y < 0 || y >= 32) return;
  // The leftmost pixel is the top bit of its byte: x = 10 gives byte 1 and mask 0x20.
  image.rows[y][x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
}

bool FakeGlyphSource::Render(std::span<const std::uint8_t> gbk, int height, int width,
                             host::GlyphImage& out) {
  ++calls;
  lastBytes.assign(gbk.begin(), gbk.end());
  lastHeight = height;
  lastWidth = width;
  std::memset(&out, 0, sizeof out);
  switch (shape) {
    case Shape::kBlank:
      return false;
    case Shape::kFull:
      std::memset(&out, 0xFF, sizeof out);
      return true;
    case Shape::kColumn:
      for (int y = 0; y < height; ++y) SetInk(out, 0, y);
      return true;
    case Shape::kFrame:
      for (int x = 0; x < width; ++x) {
        SetInk(out, x, 0);
        SetInk(out, x, height - 1);
      }
      for (int y = 0; y < height; ++y) {
        SetInk(out, 0, y);
        SetInk(out, width - 1, y);
      }
      // The top bit goes to column 1, so 0xA1 inks columns 1, 3 and 8.
      for (int bit = 0; bit < 8; ++bit) {
        if (gbk.empty()) break;
        if ((gbk.back() >> (7 - bit) & 1) != 0) SetInk(out, 1 + bit, 2);
      }
      return true;
  }
  return false;
}

}  // namespace qrvtest
