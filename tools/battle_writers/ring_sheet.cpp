#include "tools/battle_writers/ring_sheet.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {
namespace {

constexpr std::uint16_t kInk = 0x0000;
constexpr std::uint16_t kPaper = 0x7FFF;
constexpr std::uint16_t kRim = 0x2108;
constexpr std::uint16_t kCursorGreen = 0x03E0;
constexpr std::uint16_t kRingCyan = 0x03FF;
constexpr std::uint16_t kRingGold = 0x7EE0;

// The icons' disc colours, RGB555: attack red, three craft blues and purples, items green,
// tactic orange, move teal, recall pink.
constexpr std::uint16_t kIconColours[kRingIconCount] = {0x5C63, 0x1D7F, 0x4C1F, 0x6C1B,
                                                        0x1EE3, 0x7E40, 0x02B5, 0x7D96};

// A 32 x 32 picture with alpha, drawn in and cut into chips.
struct RingCanvas {
  static constexpr int kSide = 32;
  std::array<std::array<std::uint16_t, kSide>, kSide> pixels{};
  std::array<std::array<std::uint8_t, kSide>, kSide> alphas{};

  void Plot(int x, int y, std::uint16_t colour) {
    if (x < 0 || x >= kSide || y < 0 || y >= kSide) return;
    pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
    alphas[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 255;
  }
  void Rect(int x0, int y0, int x1, int y1, std::uint16_t colour) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) Plot(x, y, colour);
    }
  }
  // A line two pixels thick.
  void Line(int x0, int y0, int x1, int y1, std::uint16_t colour) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      const int x = steps == 0 ? x0 : x0 + (x1 - x0) * i / steps;
      const int y = steps == 0 ? y0 : y0 + (y1 - y0) * i / steps;
      Rect(x, y, x + 1, y + 1, colour);
    }
  }
  void Disc(int cx, int cy, int r, std::uint16_t colour) {
    for (int y = cy - r; y <= cy + r; ++y) {
      for (int x = cx - r; x <= cx + r; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Plot(x, y, colour);
      }
    }
  }
  void Circle(int cx, int cy, int r, std::uint16_t colour) {
    for (int y = cy - r - 1; y <= cy + r + 1; ++y) {
      for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r * r && d >= (r - 2) * (r - 2)) Plot(x, y, colour);
      }
    }
  }
};

// The sign of icon p over its disc, inside a 32 x 32 box.
void DrawSign(RingCanvas& c, int p) {
  switch (p) {
    case 0:  // a sword
      c.Line(9, 22, 22, 9, kPaper);
      c.Line(8, 16, 15, 23, kPaper);
      c.Rect(6, 24, 8, 26, kPaper);
      break;
    case 1:  // a star
      c.Line(16, 7, 16, 25, kPaper);
      c.Line(7, 16, 25, 16, kPaper);
      c.Line(10, 10, 22, 22, kPaper);
      c.Line(10, 22, 22, 10, kPaper);
      break;
    case 2:  // a diamond
      c.Line(16, 7, 25, 16, kPaper);
      c.Line(25, 16, 16, 25, kPaper);
      c.Line(16, 25, 7, 16, kPaper);
      c.Line(7, 16, 16, 7, kPaper);
      break;
    case 3:  // a triangle
      c.Line(16, 7, 25, 24, kPaper);
      c.Line(25, 24, 7, 24, kPaper);
      c.Line(7, 24, 16, 7, kPaper);
      break;
    case 4:  // a flask
      c.Rect(14, 7, 17, 13, kPaper);
      c.Disc(16, 19, 6, kPaper);
      c.Rect(13, 6, 18, 7, kInk);
      break;
    case 5:  // a flag
      c.Rect(9, 7, 10, 25, kPaper);
      c.Rect(11, 8, 22, 15, kPaper);
      break;
    case 6:  // an arrow to the right
      c.Rect(7, 14, 20, 17, kPaper);
      c.Line(18, 9, 24, 15, kPaper);
      c.Line(18, 22, 24, 16, kPaper);
      break;
    default:  // a ring with a gap: back to its master
      c.Circle(16, 16, 8, kPaper);
      c.Rect(15, 6, 22, 10, kIconColours[7]);
      c.Line(20, 6, 23, 9, kPaper);
      break;
  }
}

RingCanvas IconCanvas(int p) {
  RingCanvas c;
  c.Disc(16, 16, 15, kRim);
  c.Disc(16, 16, 13, kIconColours[p]);
  DrawSign(c, p);
  return c;
}

// The icon squeezed to `width` columns about its middle (a coin seen turning).
RingCanvas Squeezed(const RingCanvas& icon, int width) {
  RingCanvas c;
  const int left = (RingCanvas::kSide - width) / 2;
  for (int x = 0; x < width; ++x) {
    const int from = width <= 1 ? RingCanvas::kSide / 2 : x * (RingCanvas::kSide - 1) / (width - 1);
    for (int y = 0; y < RingCanvas::kSide; ++y) {
      const auto sy = static_cast<std::size_t>(y);
      const auto sx = static_cast<std::size_t>(from);
      if (icon.alphas[sy][sx] != 0) c.Plot(left + x, y, icon.pixels[sy][sx]);
    }
  }
  return c;
}

// The 32 x 16 label: a tag of the icon's colour with its sign at half size.
RingCanvas LabelCanvas(int p) {
  const RingCanvas icon = IconCanvas(p);
  RingCanvas c;
  c.Rect(0, 0, 31, 15, kRim);
  c.Rect(1, 1, 30, 14, kIconColours[p]);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const auto sy = static_cast<std::size_t>(y * 2);
      const auto sx = static_cast<std::size_t>(x * 2);
      if (icon.pixels[sy][sx] == kPaper && icon.alphas[sy][sx] != 0) c.Plot(8 + x, y, kPaper);
    }
  }
  return c;
}

// The cursor's bracket `inset` pixels in from a 16 x 16 box, and its arrow `drop` pixels down.
RingCanvas Bracket(int inset) {
  RingCanvas c;
  const int lo = inset;
  const int hi = 15 - inset;
  for (int i = 0; i < 5; ++i) {
    for (const int y : {lo, hi}) {
      c.Plot(lo + i, y, kCursorGreen);
      c.Plot(hi - i, y, kCursorGreen);
    }
    for (const int x : {lo, hi}) {
      c.Plot(x, lo + i, kCursorGreen);
      c.Plot(x, hi - i, kCursorGreen);
    }
  }
  return c;
}

RingCanvas Arrow(int drop) {
  RingCanvas c;
  for (int row = 0; row < 6; ++row) {
    for (int x = 2 + row; x <= 13 - row; ++x) c.Plot(x, 6 + drop + row, kCursorGreen);
  }
  c.Rect(6, drop, 9, 5 + drop, kCursorGreen);
  return c;
}

// The selection ring under a unit: a flat ellipse 32 x 12 of dashes turning with `phase`.
RingCanvas SelectionRing(int phase, std::uint16_t colour) {
  RingCanvas c;
  constexpr double kTurn = 6.283185307179586;
  for (int i = 0; i < 48; ++i) {
    if (((i + phase * 3) / 4) % 2 != 0) continue;
    const double t = i * kTurn / 48.0;
    const int x = 16 + static_cast<int>(std::lround(14.0 * std::cos(t)));
    const int y = 8 + static_cast<int>(std::lround(5.0 * std::sin(t)));
    c.Rect(x, y, x + 1, y, colour);
  }
  return c;
}

// Cuts a canvas into chips: `columns` x `rows` chips of 16 from its top-left corner.
void CutChips(const RingCanvas& c, int columns, int rows, std::vector<ChipFields>& chips) {
  for (int cy = 0; cy < rows; ++cy) {
    for (int cx = 0; cx < columns; ++cx) {
      ChipFields chip;
      chip.masks.fill(0xFFFF);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const auto sy = static_cast<std::size_t>(cy * 16 + y);
          const auto sx = static_cast<std::size_t>(cx * 16 + x);
          if (c.alphas[sy][sx] == 0) continue;
          chip.pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c.pixels[sy][sx];
          chip.alphas[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 255;
          chip.masks[static_cast<std::size_t>(y)] =
              static_cast<std::uint16_t>(chip.masks[static_cast<std::size_t>(y)] & ~(0x8000u >> x));
        }
      }
      chips.push_back(chip);
    }
  }
}

// Where each picture's chips start: the sheet in the order LayerSheetChips writes it.
constexpr int kIconFrames = 5;  // the rest and the four turn frames
constexpr int kIconChips = 4;   // 2 x 2
constexpr int kFirstIconChip = 0;
constexpr int kFirstLabelChip = kFirstIconChip + kRingIconCount * kIconFrames * kIconChips;
constexpr int kLabelChips = 2;  // 2 x 1
constexpr int kFirstCursorChip = kFirstLabelChip + kRingIconCount * kLabelChips;
constexpr int kCursorFrames = 5;
constexpr int kFirstRingChip = kFirstCursorChip + 2 * kCursorFrames;
constexpr int kRingFrames = 8;  // four selecting, four commanding
constexpr int kRingChips = 2;   // 2 x 1
constexpr int kTurnWidths[kIconFrames] = {32, 32, 22, 12, 4};

// Pattern cells: row-major 4 x 4 from the top-left, the picture standing on the bottom row
// from the second column (a pattern is drawn 16 pixels left of the marker's x, so that its
// second column starts at x).
PatternCells Cells(int firstChip, int columns, int rows) {
  PatternCells cells;
  cells.fill(kNoChip);
  for (int r = 0; r < rows; ++r) {
    for (int col = 0; col < columns; ++col) {
      cells[static_cast<std::size_t>((4 - rows + r) * 4 + 1 + col)] =
          static_cast<std::uint16_t>(firstChip + r * columns + col);
    }
  }
  return cells;
}

}  // namespace

std::vector<std::uint8_t> LayerSheetChips() {
  std::vector<ChipFields> chips;
  for (int p = 0; p < kRingIconCount; ++p) {
    const RingCanvas icon = IconCanvas(p);
    for (int f = 0; f < kIconFrames; ++f) CutChips(Squeezed(icon, kTurnWidths[f]), 2, 2, chips);
  }
  for (int p = 0; p < kRingIconCount; ++p) CutChips(LabelCanvas(p), 2, 1, chips);
  static constexpr int kInsets[kCursorFrames] = {0, 1, 2, 1, 0};
  static constexpr int kDrops[kCursorFrames] = {0, 1, 2, 3, 2};
  for (const int inset : kInsets) CutChips(Bracket(inset), 1, 1, chips);
  for (const int drop : kDrops) CutChips(Arrow(drop), 1, 1, chips);
  for (int f = 0; f < kRingFrames; ++f) {
    CutChips(SelectionRing(f % 4, f < 4 ? kRingCyan : kRingGold), 2, 1, chips);
  }
  return BuildChips(chips);
}

std::vector<std::uint8_t> LayerSheetPatterns() {
  std::vector<PatternCells> patterns(kLayerSheetPatterns);
  for (PatternCells& cells : patterns) cells.fill(kNoChip);
  for (int p = 0; p < kRingIconCount; ++p) {
    const int first = kFirstIconChip + p * kIconFrames * kIconChips;
    patterns[static_cast<std::size_t>(kRingRestPattern + p)] = Cells(first, 2, 2);
    for (int f = 1; f < kIconFrames; ++f) {
      patterns[static_cast<std::size_t>(kRingTurnPattern + 8 * (f - 1) + p)] =
          Cells(first + f * kIconChips, 2, 2);
    }
    patterns[static_cast<std::size_t>(kRingLabelPattern + p)] =
        Cells(kFirstLabelChip + p * kLabelChips, 2, 1);
  }
  for (int f = 0; f < kCursorFrames; ++f) {
    patterns[static_cast<std::size_t>(f)] = Cells(kFirstCursorChip + f, 1, 1);
    patterns[static_cast<std::size_t>(24 + f)] = Cells(kFirstCursorChip + kCursorFrames + f, 1, 1);
  }
  for (int f = 0; f < kRingFrames; ++f) {
    patterns[static_cast<std::size_t>(kSelectingRingPattern + f)] =
        Cells(kFirstRingChip + f * kRingChips, 2, 1);
  }
  return BuildPatterns(patterns);
}

}  // namespace qrvtools
