// The sample data's own glyphs and glyph colours: glyph tables drawn from the project's
// 5-column alphabet, and the gradient patterns that colour text.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tools/sample_data/sample_data.h"
#include "tools/window_resources/letter_art.h"

namespace qrvtools {
namespace {

// Where the art sits in a cell of `height` rows: its first row, the column of its left edge,
// and how many rows its nine are stretched to.
struct GlyphPlacement {
  int top;
  int left;
  int rows;
};

GlyphPlacement GlyphPlacementFor(int height) {
  if (height <= 12) return {1, 0, 9};
  if (height <= 14) return {2, 1, 9};
  return {1, 1, 13};
}

}  // namespace

std::vector<std::uint8_t> MakeGlyphTable(int height, int firstCode, int lastCode) {
  constexpr int kTableRows = 16;
  const GlyphPlacement place = GlyphPlacementFor(height);
  std::vector<std::uint8_t> table;
  for (int code = firstCode; code <= lastCode; ++code) {
    const std::array<std::uint8_t, kArtRows> art = ArtRows(code);
    for (int row = 0; row < kTableRows; ++row) {
      std::uint8_t bits = 0;
      const int k = row - place.top;
      if (k >= 0 && k < place.rows && row < height) {
        // Nearest art row: the stretched cells take each art row once or twice.
        const std::uint8_t five = art[k * kArtRows / place.rows];
        bits = static_cast<std::uint8_t>(five << (3 - place.left));
      }
      table.push_back(bits);
      table.push_back(0);
    }
  }
  return table;
}

std::vector<ChipFields> SampleGlyphColourChips() {
  // Top and bottom colour of each gradient (RGB888): 0 white, 1 yellow, 2 light blue, 3 red,
  // 4 green, 5 violet, 6 orange, 7 cyan, 8 the grey of refused rows.
  constexpr std::uint8_t kEnds[kSampleGlyphColours][2][3] = {
      {{255, 255, 255}, {176, 184, 200}}, {{255, 248, 160}, {224, 168, 40}},
      {{200, 232, 255}, {88, 144, 240}},  {{255, 168, 152}, {208, 48, 40}},
      {{184, 255, 176}, {56, 168, 64}},   {{232, 200, 255}, {144, 88, 216}},
      {{255, 216, 160}, {232, 120, 32}},  {{184, 255, 248}, {40, 176, 192}},
      {{144, 144, 144}, {104, 104, 104}},
  };
  std::vector<ChipFields> chips(kSampleGlyphColours);
  for (int c = 0; c < kSampleGlyphColours; ++c) {
    for (int r = 0; r < 16; ++r) {
      std::uint8_t channel[3];
      for (int k = 0; k < 3; ++k) {
        const int top = kEnds[c][0][k];
        const int bottom = kEnds[c][1][k];
        channel[k] = static_cast<std::uint8_t>(top + (bottom - top) * r / 15);
      }
      chips[c].pixels[r].fill(ToRgb555(channel[0], channel[1], channel[2]));
      chips[c].alphas[r].fill(255);
    }
  }
  return chips;
}

}  // namespace qrvtools
