/*
 * Draws the sample's system chips and portrait chips from small formulas instead of picture files.
 * Symbol shapes are yes-or-no tests on a pixel position, which one routine turns into a chip with
 * one ink colour and hides everywhere else. The system sheet picks a source for each chip number
 * in turn, and the portraits reuse the first sixteen framed shapes with the frame recoloured. A
 * chip's place in the list is its number, so nothing may be skipped.
 */
#include "tools/sample_data/sample_system_chips.h"

#include "tools/sample_data/sample_data.h"
#include "tools/window_resources/camp_pictures.h"

namespace qrvtools {
namespace {

// The 16 plain colours of the system chips 64..79, which text drawing takes its colours from:
// black, white, then greys and clear hues, RGB555.
constexpr std::uint16_t kPlainColours[16] = {
    0x0000, 0x7FFF, 0x4210, 0x6318, 0x7C00, 0x03E0, 0x001F, 0x7FE0,
    0x7C1F, 0x03FF, 0x4000, 0x0200, 0x0010, 0x4200, 0x4010, 0x0210,
};

ChipFields PlainChip(std::uint16_t colour) {
  ChipFields chip;
  for (auto& row : chip.pixels) row.fill(colour);
  for (auto& row : chip.alphas) row.fill(255);
  return chip;
}

int Distance(int a, int b) { return a > b ? a - b : b - a; }

// Triangles over rows (or columns) 4..11, pointing the way their name says.
bool TriangleDown(int x, int y) {
  // Columns 2..13 on row 4 narrowing to 7..8 on row 11.
  return y >= 4 && y <= 11 && 7 * Distance(2 * x, 15) <= 7 + 10 * (11 - y);
}
// Mirroring the rows swaps 4 with 11, so the wide edge lands at the bottom.
bool TriangleUp(int x, int y) { return TriangleDown(x, 15 - y); }
// Swapping the axes turns rows into columns: the wide edge stands on column 4 and the tip on
// column 11.
bool TriangleRight(int x, int y) { return TriangleDown(y, x); }
// Distances are doubled to centre on 7.5. On row 7 the vertical part is 1, which leaves 11 for the
// columns, so 2..13 are inked.
bool Diamond(int x, int y) { return Distance(2 * x, 15) + Distance(2 * y, 15) <= 12; }
bool Ring(int x, int y) {
  // The same measure as the diamond with the middle left out: row 7 inks columns 2..4 and 11..13.
  const int d = Distance(2 * x, 15) + Distance(2 * y, 15);
  return d <= 12 && d >= 8;
}
bool Arrow(int x, int y) {
  // The head widens from columns 7..8 on row 2 to 3..12 on row 6; the shaft below is four columns
  // wide.
  if (y >= 2 && y <= 6) return Distance(2 * x, 15) <= 2 * (y - 2) + 1;
  return y >= 7 && y <= 13 && x >= 6 && x <= 9;
}

}  // namespace

ChipFields ShapeChip(int n) {
  ChipFields chip;
  // Each colour part is kept within its five bits. The edge and inside colours both repeat after
  // 32 chips.
  const auto edge = static_cast<std::uint16_t>((n * 5 % 32) << 10 | (31 - n % 32) << 5 | 16);
  const auto inside = static_cast<std::uint16_t>((n % 8) << 12 | (n % 16) << 1);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool frame = x == 0 || y == 0 || x == 15 || y == 15 || x == y;
      chip.pixels[y][x] = frame ? edge : inside;
      chip.alphas[y][x] = 255;
    }
  }
  // Every fourth chip has hidden corners, so the sheet shows transparent pixels too.
  if (n % 4 == 3) {
    // Bit 15 hides column 0 and bit 0 hides column 15, so rows 0 and 15 lose the four corners.
    chip.masks[0] = 0x8001;
    chip.masks[15] = 0x8001;
  }
  return chip;
}

bool IsMenuSymbolChip(int chip) {
  return chip == 14 || chip == 15 || chip == 16 || chip == 18 || chip == 19 ||
         (chip >= 25 && chip <= 29) || (chip >= 78 && chip <= 94);
}

bool MenuSymbolInk(int chip, int x, int y) {
  // Positions outside the chip count as no ink, so a caller may ask about neighbours of an edge
  // pixel.
  if (x < 0 || y < 0 || x > 15 || y > 15) return false;
  switch (chip) {
    case 14:
      return TriangleRight(x, y);
    case 15:
    case 26:
      return TriangleDown(x, y);
    case 16:
      return Diamond(x, y);
    case 18:
      return x >= 2 && x <= 13 && (y == 4 || y == 7 || y == 10 || y == 13);
    case 19:
      return (x >= 6 && x <= 9 && y >= 2 && y <= 13) || (y >= 6 && y <= 9 && x >= 2 && x <= 13);
    case 25:
      return TriangleUp(x, y);
    case 27:
      return x >= 3 && x <= 12 && (y == 5 || y == 6 || y == 9 || y == 10);
    case 28:
      return Arrow(x, y);
    case 29:
      return Arrow(x, 15 - y);
    case 78:
      return x <= 2 && y >= 6 && y <= 9 && !(x == 1 && (y == 7 || y == 8));
    case 79:
      return x <= 2 && y >= 6 && y <= 9;
    default:
      return chip >= 80 && chip <= 94 && Ring(x, y);
  }
}

std::uint16_t MenuSymbolColour(int chip) {
  switch (chip) {
    case 28:
      return 0x03E0;  // better: green
    case 29:
      return 0x7C00;  // worse: red
    case 27:
      return 0x6318;
    case 78:
      return 0x4210;
    case 79:
      return 0x7FE0;
    default:
      // Each part lies in 15..30, so it fits five bits and is never dark. Chip 14 gives red 25,
      // green 17 and blue 29.
      return static_cast<std::uint16_t>((chip * 3 % 16 + 15) << 10 | (chip * 7 % 16 + 15) << 5 |
                                        (chip % 16 + 15));
  }
}

namespace {

ChipFields SymbolChip(int n) {
  ChipFields chip;
  const std::uint16_t ink = MenuSymbolColour(n);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool shown = MenuSymbolInk(n, x, y);
      chip.pixels[y][x] = shown ? ink : 0;
      chip.alphas[y][x] = 255;
      if (!shown) chip.masks[y] = static_cast<std::uint16_t>(chip.masks[y] | 0x8000 >> x);
    }
  }
  return chip;
}

}  // namespace

std::vector<std::uint8_t> SampleSystemChips() {
  // Chips 64.. colour the text; plain colours follow them up to chip 79.
  const std::vector<ChipFields> glyphColours = SampleGlyphColourChips();
  const int glyphEnd = 64 + static_cast<int>(glyphColours.size());
  std::vector<ChipFields> chips;
  for (int n = 0; n < 96; ++n) {
    // The order of these tests matters: text colours come before symbols, and symbols before plain
    // colours. Where the text colours stop short of 78 and 79, those two become pips, not plain
    // chips.
    if (n >= 64 && n < glyphEnd) {
      chips.push_back(glyphColours[n - 64]);
    } else if (IsMenuSymbolChip(n)) {
      chips.push_back(SymbolChip(n));
    } else {
      chips.push_back(n >= 64 && n < 80 ? PlainChip(kPlainColours[n - 64]) : ShapeChip(n));
    }
  }
  return BuildChips(chips);
}

std::uint16_t SamplePortraitFrameColour(int character) { return CampMenuFaceGround(character); }

std::vector<std::uint8_t> SamplePortraitChips(int character) {
  std::vector<ChipFields> chips;
  const std::uint16_t frame = SamplePortraitFrameColour(character);
  for (int n = 0; n < 16; ++n) {
    ChipFields chip = ShapeChip(n);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // This must stay the same test as the frame in ShapeChip, or old edge pixels would show
        // through. Masks are left alone, so chips 3, 7, 11 and 15 keep their hidden corners.
        if (x == 0 || y == 0 || x == 15 || y == 15 || x == y) chip.pixels[y][x] = frame;
      }
    }
    chips.push_back(chip);
  }
  return BuildChips(chips);
}

}  // namespace qrvtools
