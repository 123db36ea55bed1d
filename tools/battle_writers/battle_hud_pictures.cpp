/*
 * Draws the battle HUD's icons and pictures pixel by pixel from formulas and returns them as
 * encoded chips or images. Icons go through one painter that asks a small function for each
 * pixel's colour, with -1 for a hidden pixel, and sets colour, alpha and mask together. The two
 * pictures fill a pixel array row by row instead and hand it to BuildImage. Colours pass through
 * one RGB555 packer, which also clamps the brightened ones.
 */
#include "tools/battle_writers/battle_hud_pictures.h"

#include <algorithm>
#include <cstdlib>

#include "tools/battle_writers/battle_sheets.h"
#include "tools/resource_writers/image_writer.h"

namespace qrvtools {

namespace {

// Digits of three by five cells: bit row * 3 + column.
constexpr std::uint16_t kHudDigitCells[10] = {0x7B6F, 0x749A, 0x73E7, 0x79E7, 0x49ED,
                                              0x79CF, 0x7BCF, 0x4927, 0x7BEF, 0x79EF};

// Clamps first, then keeps the top five bits of each part, so a sum such as 240 + 56 stays at full
// blue instead of spilling into green. White comes out as 0x7FFF.
std::uint16_t HudRgb(int r, int g, int b) {
  const auto c = [](int v) { return std::clamp(v, 0, 255) >> 3; };
  return static_cast<std::uint16_t>(c(r) << 10 | c(g) << 5 | c(b));
}

// True when pixel (x, y) of a chip belongs to the number 0..10 in its middle: one digit at
// twice the size, two digits plain.
bool HudNumberCell(int number, int x, int y) {
  // The range test comes before the shift: column 3 would otherwise read the first bit of the next
  // row.
  const auto cell = [](int digit, int column, int row) {
    return column >= 0 && column < 3 && row >= 0 && row < 5 &&
           (kHudDigitCells[digit] >> (row * 3 + column) & 1) != 0;
  };
  // The digit covers x 5..10 and y 3..12. The lower bounds are needed because division rounds
  // towards zero: at x = 4, (4 - 5) / 2 is 0 and would draw column 0 once more.
  if (number < 10) {
    return x >= 5 && y >= 3 && cell(number, (x - 5) / 2, (y - 3) / 2);
  }
  if (y < 5) return false;
  return (x >= 4 && x < 7 && cell(number / 10, x - 4, y - 5)) ||
         (x >= 8 && cell(number % 10, x - 8, y - 5));
}

// Each pixel of a chip set once from `colourOf` (its colour, or nothing for a hidden pixel).
template <typename ColourOf>
void PaintHudChip(ChipFields& chip, ColourOf colourOf) {
  for (int y = 0; y < 16; ++y) {
    chip.masks[static_cast<std::size_t>(y)] = 0;
    chip.flags[static_cast<std::size_t>(y)] = 0;
    for (int x = 0; x < 16; ++x) {
      const std::int32_t colour = colourOf(x, y);
      const auto row = static_cast<std::size_t>(y);
      const auto column = static_cast<std::size_t>(x);
      chip.pixels[row][column] = static_cast<std::uint16_t>(std::max(colour, 0));
      chip.alphas[row][column] = colour < 0 ? 0 : 255;
      // The leftmost pixel is the top bit and a set bit hides: x = 3 gives 0x1000.
      if (colour < 0) chip.masks[row] |= static_cast<std::uint16_t>(0x8000 >> x);
    }
  }
}

}  // namespace

void DrawHudIcons(std::vector<ChipFields>& chips) {
  const std::size_t needed = kHudCommandIconChip + kHudCommandIcons;
  if (chips.size() < needed) chips.resize(needed);
  // Held as int32 so that the lambdas' colour returns have the same type as their -1.
  const std::int32_t outline = HudRgb(16, 16, 24);
  const std::int32_t white = HudRgb(255, 255, 255);
  for (int n = 0; n < kHudStatusIcons; ++n) {
    const std::int32_t fill = HudRgb(96 + 15 * n, 200 - 12 * n, 80 + 16 * (n % 5));
    PaintHudChip(chips[static_cast<std::size_t>(kHudStatusIconChip + n)], [&](int x, int y) {
      // Squared distance from the chip's centre (7.5, 7.5) in half pixels, which keeps it whole.
      // In row 7, x = 0 gives 226 and is hidden, x = 1 gives 170 and is outline, x = 2 gives 122
      // and is inside.
      const int d = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15);
      if (d > 15 * 15) return -1;
      if (d >= 13 * 13) return outline;
      return HudNumberCell(n, x, y) ? white : fill;
    });
  }
  const std::int32_t plate = HudRgb(232, 192, 72);
  for (int k = 0; k < kHudCommandIcons; ++k) {
    PaintHudChip(chips[static_cast<std::size_t>(kHudCommandIconChip + k)], [&](int x, int y) {
      if (x < 1 || y < 1 || x > 14 || y > 14) return -1;
      const bool edge = x == 1 || y == 1 || x == 14 || y == 14;
      return edge || HudNumberCell(k, x, y) ? outline : plate;
    });
  }
}

std::vector<std::uint8_t> HudSheetChips(int count) {
  std::vector<ChipFields> chips(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t n = 0; n < chips.size(); ++n) {
    for (auto& row : chips[n].pixels) row.fill(FixtureChipColour(static_cast<int>(n)));
    for (auto& row : chips[n].alphas) row.fill(255);
  }
  // Must follow the fill, which would paint over the icons. It also grows a short sheet, so even a
  // count of 0 gives 138 chips.
  DrawHudIcons(chips);
  return BuildChips(chips);
}

std::vector<std::uint8_t> HudGaugePicture() {
  ImageResource image;
  image.width = kGaugePictureWidth;
  image.height = kGaugePictureHeight;
  image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 0);
  const auto bar = [&](int top, int rows, int frame, int r, int g, int b) {
    for (int y = top; y < top + rows; ++y) {
      for (int x = 0; x < 32; ++x) {
        // A dark rim, a lighter top line and a glint that walks with the frame.
        const bool rim = x == 0 || x == 31 || y == top + rows - 1;
        // The glint lights two blocks of four columns: frame 1 lights x 4..7 and 20..23. Frame -1
        // matches no block, so those bars have none.
        const int lift = (y == top ? 56 : 0) + ((x / 4) % 4 == frame ? 48 : 0);
        image.pixels[static_cast<std::size_t>(y * image.width + x)] =
            rim ? HudRgb(r / 3, g / 3, b / 3) : HudRgb(r + lift, g + lift, b + lift);
      }
    }
  };
  bar(0, 4, -1, 64, 208, 80);
  bar(16, 4, -1, 224, 56, 40);
  bar(32, 4, -1, 48, 48, 64);
  for (int frame = 0; frame < 4; ++frame) {
    bar(48 + 16 * frame, 5, frame, 56, 120, 240);
    bar(112 + 16 * frame, 5, frame, 128, 128, 136);
    bar(176 + 16 * frame, 5, frame, 184, 88, 232);
  }
  return BuildImage(image);
}

std::vector<std::uint8_t> HudRowPicture() {
  ImageResource image;
  image.width = kHudPictureWidth;
  image.height = kHudPictureHeight;
  image.pixels.assign(static_cast<std::size_t>(image.width * image.height), HudRgb(8, 8, 16));
  constexpr int kLeft = 532;
  constexpr int kTop = 16;
  constexpr int kBand = 53;
  for (int y = kTop; y < image.height; ++y) {
    // The 464 rows below y 16 make bands 0..8; the last one stops at the picture's edge after 40
    // rows.
    const int band = (y - kTop) / kBand;
    const int inY = (y - kTop) % kBand;
    for (int x = kLeft; x < image.width; ++x) {
      const int inX = x - kLeft;
      const bool frame = inX == 0 || inY == 0 || inX == 107 || inY == kBand - 1;
      const bool bevel = inX == 1 || inY == 1;
      // The AT gauge's digit well (x + 63 .. x + 75 of the gauge at row y - 7), alike in every
      // band, so the gauge alone may be redrawn over any look of its row.
      const bool well = inX >= 63 && inX < 75 && inY >= 35 && inY < 47;
      // Later tests win where areas overlap, so the well has to come last and its colour must not
      // depend on the band.
      std::uint16_t colour = HudRgb(24 + 14 * band, 32 + 14 * band, 96 + 16 * band);
      if (frame) colour = HudRgb(200, 208, 240);
      if (bevel) colour = HudRgb(96 + 14 * band, 104 + 14 * band, 176);
      if (well) colour = HudRgb(12, 16, 40);
      image.pixels[static_cast<std::size_t>(y * image.width + x)] = colour;
    }
  }
  return BuildImage(image);
}

}  // namespace qrvtools
