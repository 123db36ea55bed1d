/*
 * Paints the sample's battle graphics in code and packs them, with the enemy and spirit records,
 * into archive entries keyed by file id. Shapes go onto a BattleCanvas that is cut into 16 x 16
 * chips, and pattern tables say which chip fills which cell. For enemy units, UnitSheet has a
 * callback draw each pattern, and PoseOfPattern turns the pattern number into the pose that the
 * drawing code reads. SampleBattleEntries gathers the results under the same ids that the records
 * name. The motion library is instead assembled from a source text on disk.
 */
#include "tools/sample_data/sample_battle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/battle_writers/battle_hud_pictures.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/fx_texture_pages.h"
#include "tools/battle_writers/motion_library.h"
#include "tools/battle_writers/ring_sheet.h"
#include "tools/data_tables/table_writers.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/window_resources/letter_art.h"

namespace qrvtools {
namespace {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// An RGBA drawing surface whose sides are multiples of 16, cut into chips left to right and
// top to bottom.
class BattleCanvas {
 public:
  BattleCanvas(int width, int height) {
    image_.width = width;
    image_.height = height;
    image_.depth = 4;
    // Zero samples mean alpha 0, so whatever no shape touches stays transparent.
    image_.samples.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
                          0);
  }

  void Put(int x, int y, Rgba c) {
    // The shift comes before the bounds test, so a lowered figure is clipped at the canvas bottom:
    // with 24 rows on a 48-row canvas, a pixel at y 30 lands on 54 and is dropped.
    y += lowered_;
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    std::uint8_t* p =
        &image_.samples[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.width) +
                         static_cast<std::size_t>(x)) *
                        4];
    // Pixels are replaced, alpha included, and never blended. Call order therefore decides what is
    // in front, and overlapping translucent shapes of one colour do not grow denser.
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
  }
  void Rect(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) Put(i, j, c);
    }
  }
  // The ellipse with centre (cx, cy) and radii (rx, ry), filled.
  void Ellipse(double cx, double cy, double rx, double ry, Rgba c) {
    // Both radii are divisors below, so an empty ellipse is turned away here.
    if (rx <= 0 || ry <= 0) return;
    // The box reaches one pixel past the radii on each side because the casts truncate; the test
    // inside picks the real pixels.
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y) {
      for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
        // Measuring from the pixel's centre keeps shapes symmetrical: with cx 16 and rx 14,
        // columns 2 to 29 pass on the middle row, 14 on each side.
        const double dx = (x + 0.5 - cx) / rx;
        const double dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) Put(x, y, c);
      }
    }
  }
  // The ring between radii r - width and r.
  void Ring(double cx, double cy, double rx, double ry, double width, Rgba c) {
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y) {
      for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
        const double dx = (x + 0.5 - cx) / rx;
        const double dy = (y + 0.5 - cy) / ry;
        // Distance is a fraction of the radius, 1.0 being the outer rim. The band is `width`
        // pixels thick sideways but scales with ry / rx vertically: rx 4, ry 3 and width 1.6 keep
        // d from 0.6 to 1.0, which is 1.6 pixels across and 1.2 down. Both radii must be above
        // zero.
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d <= 1.0 && d >= 1.0 - width / rx) Put(x, y, c);
      }
    }
  }
  void Line(double x0, double y0, double x1, double y1, int thickness, Rgba c) {
    // One step per pixel of the longer axis leaves no gaps, and the added 1 keeps the divisor
    // below from being zero when both ends coincide.
    const int steps = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int s = 0; s <= steps; ++s) {
      const double t = static_cast<double>(s) / steps;
      const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
      const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
      // The integer halving centres odd thicknesses, so 3 covers x - 1 to x + 1, while 2 covers x
      // - 1 and x.
      Rect(x - thickness / 2, y - thickness / 2, thickness, thickness, c);
    }
  }
  // Everything drawn from now on goes `rows` lower; what falls below the bottom is cut off.
  void Lower(int rows) { lowered_ = rows; }

  std::vector<ChipFields> Chips() const { return ChipsFromSheet(image_); }

 private:
  NetpbmImage image_;
  int lowered_ = 0;
};

// The facing codes 0 left, 2 up, 4 right, 6 down as a horizontal lean: -1, 0, +1, 0.
int FacingX(int facing) { return facing == 0 ? -1 : facing == 4 ? 1 : 0; }

// How a unit's pose is drawn: the idle frames, the entrance, the collapse and the strike.
struct UnitPose {
  // Down is what remains for patterns that choose no facing: the collapse and the spare pattern
  // 12.
  int facing = 6;
  int frame = 0;     // idle frame 0 or 1
  int sunk = 0;      // entrance: rows of the unit still below the ground
  int collapse = 0;  // 1 sinking, 2 down, 3 lying
  int strike = 0;    // 1 winding up, 2 the blow
};

// The tests run in ascending order, each branch relying on the earlier ones to have taken the
// lower numbers: 0 to 7 idle, 8 to 12 entrance and spare, 13 to 15 collapse, 16 and up strike.
UnitPose PoseOfPattern(int pattern, int height) {
  UnitPose pose;
  if (pattern < kUnitEntrancePattern) {
    // Bit 0 is the frame and the two bits above it are already the facing code: pattern 5 gives
    // facing 4, frame 1.
    pose.facing = pattern & 6;
    pose.frame = pattern & 1;
  } else if (pattern < kUnitCollapsePattern) {
    // The entrance shows the unit half risen out of the ground; the spare pattern 12 is the
    // idle pose.
    const int step = pattern - kUnitEntrancePattern;
    if (step < 4) {
      // The entrance has one pattern per facing, so the step is doubled to get the code: pattern
      // 10 is step 2, facing 4. The sinking is half the unit's height in pixels, 24 rows for a
      // height of 3 chips.
      pose.facing = step * 2;
      pose.sunk = height * 16 / 2;
    }
  } else if (pattern < kUnitStrikePattern) {
    pose.collapse = pattern - kUnitCollapsePattern + 1;
  } else {
    const int n = pattern - kUnitStrikePattern;
    // Strike patterns come in pairs per facing: pattern 19 gives n = 3, which is facing 2 and
    // strike 2, the blow.
    pose.facing = n & 6;
    pose.strike = (n & 1) + 1;
  }
  return pose;
}

// Body parts are mostly drawn twice, first in this colour about a pixel larger and then in their
// own, which leaves a dark rim because the second shape overwrites the first.
constexpr Rgba kOutline = {24, 20, 28, 255};

// The walker: a hooded figure on two legs, 32 x 48 pixels, in a teal cloak (the archer wears
// a red one).
struct WalkerCloak {
  Rgba cloak;
  Rgba cloakDark;
};
constexpr WalkerCloak kWalkerCloak = {{40, 128, 112, 255}, {24, 84, 76, 255}};
constexpr WalkerCloak kArcherCloak = {{168, 48, 40, 255}, {104, 28, 28, 255}};

// Draws back to front: legs, cloak, hood, face, arm. The coordinates assume a canvas of 32 x 48
// pixels.
void DrawCloaked(BattleCanvas& c, const UnitPose& pose, const WalkerCloak& colours) {
  const Rgba cloak = colours.cloak;
  const Rgba cloakDark = colours.cloakDark;
  const Rgba face = {236, 208, 160, 255};
  const Rgba eye = {255, 240, 96, 255};
  const int lean = FacingX(pose.facing);
  c.Lower(pose.sunk);
  // The lying figure is a shape of its own, so none of the standing parts may be drawn after it.
  if (pose.collapse == 3) {
    c.Ellipse(16, 41, 15, 6, kOutline);
    c.Ellipse(16, 41, 14, 5, cloak);
    c.Ellipse(25, 40, 5, 4, face);
    return;
  }
  // Each collapse step moves the body 6 pixels down; the second idle frame moves it 1, which gives
  // the breathing bob.
  const int drop = pose.collapse * 6 + pose.frame;
  // Legs, apart on the second idle frame.
  const int spread = pose.frame == 1 ? 2 : 0;
  // The legs go as soon as the collapse begins, as the body sinks into the place where they stood.
  if (pose.collapse == 0) {
    c.Rect(10 - spread, 36, 4, 11, kOutline);
    c.Rect(18 + spread, 36, 4, 11, kOutline);
    c.Rect(11 - spread, 36, 2, 10, cloakDark);
    c.Rect(19 + spread, 36, 2, 10, cloakDark);
  }
  // The cloak, the hood and the face.
  c.Ellipse(16 + lean, 28 + drop, 11, 12 - pose.collapse * 2, kOutline);
  // The cloak flattens while it sinks, so it stays on the canvas: at collapse 2 the outline's
  // centre is 40 and its radius 8, ending exactly at the bottom, 48.
  c.Ellipse(16 + lean, 28 + drop, 10, 11 - pose.collapse * 2, cloak);
  // Hood and face shift further than the cloak, which makes the figure look turned: facing right,
  // their centres are at x 17 for the cloak, 18 for the hood and 19 for the face.
  c.Ellipse(16 + lean * 2, 13 + drop, 8, 8, kOutline);
  c.Ellipse(16 + lean * 2, 13 + drop, 7, 7, cloakDark);
  // Facing 2 shows the back of the hood, so the face and eyes are left out.
  if (pose.facing != 2) {
    c.Ellipse(16 + lean * 3, 14 + drop, 5, 5, face);
    if (lean == 0) {
      c.Rect(13, 13 + drop, 2, 2, eye);
      c.Rect(18, 13 + drop, 2, 2, eye);
    } else {
      c.Rect(16 + lean * 5, 13 + drop, 2, 2, eye);
    }
  }
  // The arm: raised to wind up, thrust out in the blow.
  if (pose.strike == 1) {
    c.Line(16 + lean * 6, 26, 16 + lean * 10, 6, 3, kOutline);
    c.Line(16 + lean * 6, 26, 16 + lean * 10, 7, 1, face);
  } else if (pose.strike == 2) {
    // For side facings this is the horizontal direction; for up and down it is the vertical one,
    // so the arm ends at y 12 or y 40.
    const int dir = lean == 0 ? (pose.facing == 2 ? -1 : 1) : lean;
    if (lean != 0) {
      // Facing right, the tip is at x 31 and the 3-pixel outline would reach 32; Put drops that
      // last column.
      c.Line(16, 26, 16 + dir * 15, 24, 3, kOutline);
      c.Line(16, 26, 16 + dir * 15, 24, 1, face);
    } else {
      c.Line(22, 26, 24, 26 + dir * 14, 3, kOutline);
      c.Line(22, 26, 24, 26 + dir * 14, 1, face);
    }
  }
}

// Gives DrawCloaked the two-argument form that the `draw` pointer in SampleBattleEntries requires.
void DrawWalker(BattleCanvas& c, const UnitPose& pose) { DrawCloaked(c, pose, kWalkerCloak); }

// The beast: a four-legged animal with a tail, 48 x 48 pixels.
void DrawBeast(BattleCanvas& c, const UnitPose& pose) {
  const Rgba fur = {168, 84, 48, 255};
  const Rgba furDark = {112, 52, 32, 255};
  const Rgba belly = {224, 176, 120, 255};
  const Rgba eye = {255, 255, 255, 255};
  const Rgba horn = {232, 224, 200, 255};
  const int lean = FacingX(pose.facing);
  c.Lower(pose.sunk);
  if (pose.collapse == 3) {
    c.Ellipse(24, 40, 21, 7, kOutline);
    c.Ellipse(24, 40, 20, 6, fur);
    c.Ellipse(40, 39, 6, 5, furDark);
    return;
  }
  // Works as in DrawCloaked, with 5 pixels per collapse step for the lower body.
  const int drop = pose.collapse * 5 + pose.frame;
  const int head = lean == 0 ? 0 : lean;
  // Legs, the front pair stepping on the second idle frame.
  if (pose.collapse == 0) {
    const int step = pose.frame == 1 ? 2 : 0;
    for (const int x : {10, 16, 30, 36}) {
      const int shift = x > 24 ? step : 0;
      c.Rect(x - 1 + shift, 34, 5, 13, kOutline);
      c.Rect(x + shift, 34, 3, 12, furDark);
    }
  }
  // Tail, body and belly.
  c.Line(24 - head * 18, 26 + drop, 24 - head * 23, 15 + drop, 3, furDark);
  c.Ellipse(24, 28 + drop, 18, 10 - pose.collapse, kOutline);
  c.Ellipse(24, 28 + drop, 17, 9 - pose.collapse, fur);
  c.Ellipse(24, 32 + drop, 11, 4, belly);
  // The head with its horns, lowered in the blow.
  const int headX = 24 + head * 15;
  // Winding up lifts the head to row 14, which puts the horn tips at 14 - 13 = 1, just inside the
  // top. A higher head would lose them.
  const int headY = (pose.strike == 2 ? 24 : pose.strike == 1 ? 14 : 18) + drop;
  c.Ellipse(headX, headY, 9, 8, kOutline);
  c.Ellipse(headX, headY, 8, 7, fur);
  c.Line(headX - 5, headY - 6, headX - 8, headY - 13, 2, horn);
  c.Line(headX + 5, headY - 6, headX + 8, headY - 13, 2, horn);
  if (pose.facing != 2) {
    if (lean == 0) {
      c.Rect(headX - 4, headY - 1, 2, 2, eye);
      c.Rect(headX + 3, headY - 1, 2, 2, eye);
    } else {
      c.Rect(headX + lean * 4, headY - 1, 2, 2, eye);
    }
  }
}

// The spirit: a pale flame that sways between two frames, 32 x 48 pixels.
void DrawSpirit(BattleCanvas& c, int frame) {
  const Rgba glow = {176, 216, 255, 150};
  const Rgba core = {236, 248, 255, 220};
  // The sway grows with height: the base stays still, the middle moves by 1 pixel and the tip by
  // 2.
  const int sway = frame == 0 ? -2 : 2;
  c.Ellipse(16, 34, 11, 11, glow);
  c.Ellipse(16 + sway / 2, 24, 8, 12, glow);
  c.Ellipse(16 + sway, 12, 4, 8, glow);
  // The core replaces the glow beneath it instead of mixing with it, so it must come after the
  // glow.
  c.Ellipse(16, 32, 6, 7, core);
  c.Rect(13, 30, 2, 2, kOutline);
  c.Rect(18, 30, 2, 2, kOutline);
}

// A unit sheet: 24 patterns of width x height chips in the bottom-left cells, the chips of
// each pattern drawn by `draw` and stored one pattern after the other.
template <typename Draw>
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> UnitSheet(int width, int height,
                                                                          Draw draw) {
  std::vector<ChipFields> chips;
  std::vector<PatternCells> patterns(kUnitSheetPatterns);
  for (int k = 0; k < kUnitSheetPatterns; ++k) {
    // A fresh canvas per pattern keeps pixels and the lowering of one pose out of the next.
    BattleCanvas canvas(width * 16, height * 16);
    draw(canvas, k);
    // Chip numbers continue across patterns. At 2 x 3 chips pattern 4 starts at chip 24, and a 3 x
    // 3 sheet ends with 216 chips.
    const auto first = static_cast<std::uint16_t>(chips.size());
    for (const ChipFields& chip : canvas.Chips()) chips.push_back(chip);
    PatternCells& cells = patterns[static_cast<std::size_t>(k)];
    cells.fill(kNoChip);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        // The grid is four cells wide, and the unit stands on its bottom row, so width and height
        // may not exceed 4. For 3 x 3 chips, row 1 and column 2 go to cell (4 - 3 + 1) * 4 + 2 =
        // 10 with chip first + 5. This relies on Chips() returning the chips row by row.
        cells[static_cast<std::size_t>((4 - height + row) * 4 + column)] =
            static_cast<std::uint16_t>(first + row * width + column);
      }
    }
  }
  return {BuildChips(chips), BuildPatterns(patterns)};
}

// The spirit's sheet holds at most 80 chips: two frames shared by all 24 patterns.
std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> SpiritSheet() {
  std::vector<ChipFields> chips;
  for (int frame = 0; frame < 2; ++frame) {
    BattleCanvas canvas(32, 48);
    DrawSpirit(canvas, frame);
    for (const ChipFields& chip : canvas.Chips()) chips.push_back(chip);
  }
  std::vector<PatternCells> patterns(kUnitSheetPatterns);
  for (int k = 0; k < kUnitSheetPatterns; ++k) {
    PatternCells& cells = patterns[static_cast<std::size_t>(k)];
    cells.fill(kNoChip);
    for (int n = 0; n < 6; ++n) {
      // Places six chips, two wide and three high, in the bottom-left cells, with odd patterns
      // taking the second frame: for k = 5 and n = 3, cell 9 gets chip 6 + 3 = 9.
      cells[static_cast<std::size_t>(4 + (n / 2) * 4 + n % 2)] =
          static_cast<std::uint16_t>((k & 1) * 6 + n);
    }
  }
  return {BuildChips(chips), BuildPatterns(patterns)};
}

// Chip n of a 256-chip sheet sits at (16 (n mod 16), 16 (n / 16)) of a 256 x 256 canvas.
int ChipLeft(int n) { return (n % 16) * 16; }
int ChipTop(int n) { return (n / 16) * 16; }

// A letter or digit of the project's alphabet, outlined, with its top-left corner at (x, y).
void DrawLetter(BattleCanvas& c, int x, int y, char code, Rgba colour) {
  const std::array<std::uint8_t, kArtRows> rows = ArtRows(code);
  // The outline needs a full pass of its own. In a single pass, the 3 x 3 block of a later pixel
  // would paint over neighbours already coloured.
  for (int pass = 0; pass < 2; ++pass) {
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 5; ++column) {
        // Bit 0x10 is the leftmost of the five columns.
        if ((rows[static_cast<std::size_t>(row)] & (0x10 >> column)) == 0) continue;
        if (pass == 0) {
          c.Rect(x + column - 1, y + row - 1, 3, 3, kOutline);
        } else {
          c.Put(x + column, y + row, colour);
        }
      }
    }
  }
}

std::vector<std::uint8_t> HudChips() {
  BattleCanvas c(256, 256);
  // Debris: two grey-brown stones, each in two turns.
  const Rgba stone = {150, 130, 104, 255};
  for (int n = 0; n < 4; ++n) {
    // Adding 8 moves from the chip's corner to its middle, here and in the drawings below.
    const int x = ChipLeft(kHudDebrisChip + n) + 8;
    const int y = ChipTop(kHudDebrisChip + n) + 8;
    const double size = n < 2 ? 3.0 : 2.0;
    if (n % 2 == 0) {
      c.Ellipse(x, y, size + 1, size, stone);
    } else {
      c.Ellipse(x, y, size, size + 1, stone);
    }
  }
  // Shards: two sets of 32 chips (from 32 hot sparks, from 64 pale ones), each a streak in 16
  // directions over half a turn, then the same 16 shorter and dimmer for the shard's later
  // look.
  for (int n = 0; n < kHudShardChips; ++n) {
    const int chip = kHudShardChip + n;
    const bool pale = n >= 32;
    const bool aged = (n / 16) % 2 == 1;
    // Half a turn is enough because a streak through the centre looks the same turned by 180
    // degrees. For example, n = 20 is hot, aged and at 45 degrees; n = 40 is pale, fresh and
    // upright.
    const double angle = (n % 16) * 3.14159265358979 / 16.0;
    const double half = aged ? 3.0 : 5.0;
    // The fade is taken off channels of 200 and 232, leaving 128 and 160, so the narrowing casts
    // never see a negative value.
    const int fade = aged ? 72 : 0;
    const Rgba colour = pale ? Rgba{static_cast<std::uint8_t>(200 - fade),
                                    static_cast<std::uint8_t>(232 - fade), 255, 255}
                             : Rgba{255, static_cast<std::uint8_t>(200 - fade), 64, 255};
    const double cx = ChipLeft(chip) + 8;
    const double cy = ChipTop(chip) + 8;
    const double dx = std::cos(angle) * half;
    // Canvas rows count downwards, so the sine is negated to make the angle turn anticlockwise.
    const double dy = -std::sin(angle) * half;
    c.Line(cx - dx, cy - dy, cx + dx, cy + dy, 1, colour);
    // The bright centre goes on after the streak, which would otherwise overwrite it.
    if (!aged) c.Put(static_cast<int>(cx), static_cast<int>(cy), Rgba{255, 255, 232, 255});
  }
  // The digits in their five colours.
  const Rgba digitColours[5] = {{255, 255, 255, 255},
                                {255, 128, 96, 255},
                                {128, 255, 144, 255},
                                {144, 200, 255, 255},
                                {216, 160, 255, 255}};
  for (int set = 0; set < 5; ++set) {
    for (int d = 0; d < 10; ++d) {
      // The base plus the digit is the chip number: 7 in the first set is chip 151, at x 112 and y
      // 144.
      const int chip = kHudDigitBases[set] + d;
      // The offset of 1 leaves room for the outline, which starts one pixel left of the letter;
      // letter and outline together fill columns 0 to 6 of the chip.
      DrawLetter(c, ChipLeft(chip) + 1, ChipTop(chip) + 5, static_cast<char>('0' + d),
                 digitColours[set]);
    }
  }
  const Rgba letters = {224, 224, 232, 255};
  const char miss[] = "MISS";
  // The count stops before the terminating zero of the array.
  for (int n = 0; n < 4; ++n) {
    DrawLetter(c, ChipLeft(kHudMissChip + n) + 1, ChipTop(kHudMissChip + n) + 5, miss[n], letters);
  }
  const char drain[] = "MP-";
  for (int n = 0; n < 3; ++n) {
    DrawLetter(c, ChipLeft(kHudDrainLabelChip + n) + 1, ChipTop(kHudDrainLabelChip + n) + 5,
               drain[n], digitColours[4]);
  }
  std::vector<ChipFields> chips = c.Chips();
  // The icons are drawn into the cut chips, not onto the canvas, so this must come after Chips()
  // and before BuildChips.
  DrawHudIcons(chips);
  return BuildChips(chips);
}

// Orb (column, row) of the effect sheet: row r one colour, column c radius 3 + 13 c / 7, a bright
// core fading out to the rim.
std::vector<std::uint8_t> EffectOrbChips() {
  constexpr Rgba kOrbColours[8] = {{255, 160, 64, 255},  {255, 96, 48, 255},  {255, 240, 128, 255},
                                   {120, 224, 255, 255}, {96, 128, 255, 255}, {176, 255, 144, 255},
                                   {232, 128, 255, 255}, {255, 255, 255, 255}};
  BattleCanvas c(256, 256);
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      // The radius runs from 3 to 16, and 16 is half of the 32-pixel cell, so the largest orb just
      // fits.
      const double radius = 3.0 + 13.0 * column / 7.0;
      const double cx = column * 32 + 16;
      const double cy = row * 32 + 16;
      for (int y = row * 32; y < row * 32 + 32; ++y) {
        for (int x = column * 32; x < column * 32 + 32; ++x) {
          const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
          // Pixels outside the orb keep the canvas's transparent zero.
          if (d > 1.0) continue;
          const Rgba base = kOrbColours[row];
          // White at the core, the colour further out, the rim half transparent.
          const double white = std::max(0.0, 1.0 - 2.0 * d);
          const auto mix = [white](int channel) {
            return static_cast<std::uint8_t>(channel + (255 - channel) * white);
          };
          // Alpha is full up to d = 0.7 and then falls in a straight line to 95 at the rim; at d =
          // 0.85 it is about 175.
          c.Put(x, y,
                {mix(base.r), mix(base.g), mix(base.b),
                 static_cast<std::uint8_t>(d < 0.7 ? 255 : 255 - (d - 0.7) / 0.3 * 160)});
        }
      }
    }
  }
  return BuildChips(c.Chips());
}

std::vector<std::uint8_t> EffectOrbPatterns() {
  std::vector<PatternCells> patterns(kSampleEffectPatterns);
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    // The 192 patterns run through the 64 orbs three times. Pattern 73 is orb 9, in row 1 and
    // column 1; a row of orbs spans two chip rows, so its first chip is 32 + 2 = 34 and the others
    // are 35, 50 and 51.
    const int orb = static_cast<int>(k % 64);
    // Chips run 16 to a row: the orb's top-left chip, then its three others.
    const int chip = (orb / 8) * 32 + (orb % 8) * 2;
    PatternCells& cells = patterns[k];
    cells.fill(kNoChip);
    // Cells 8, 9, 12 and 13 are the bottom-left 2 x 2 block of the grid, matching the corner where
    // the unit sheets stand.
    cells[8] = static_cast<std::uint16_t>(chip);
    cells[9] = static_cast<std::uint16_t>(chip + 1);
    cells[12] = static_cast<std::uint16_t>(chip + 16);
    cells[13] = static_cast<std::uint16_t>(chip + 17);
  }
  return BuildPatterns(patterns);
}

std::vector<std::uint8_t> MarkerChips() {
  BattleCanvas c(256, 256);
  const Rgba ring = {255, 232, 96, 255};
  const Rgba shadow = {0, 0, 0, 96};
  for (int n = 0; n < 5; ++n) {
    const int big = kMarkerLargeRingChip + n;
    // The radii grow from 4 x 3 to 8 x 5 over the five frames; at 8 the ring spans the whole chip
    // width, so a larger step would spill into the next chip.
    c.Ring(ChipLeft(big) + 8, ChipTop(big) + 10, 4 + n, 2 + n / 2.0 + 1, 1.6, ring);
    const int small = kMarkerSmallRingChip + n;
    c.Ring(ChipLeft(small) + 8, ChipTop(small) + 11, 2 + n * 0.8, 1.5 + n * 0.4, 1.4, ring);
  }
  // Shadows: the halves of a flat ellipse under the unit's feet.
  for (const int left : {kMarkerWideShadowChip, kMarkerShadowChip}) {
    // Both ellipses centre on the edge shared by the two chips, x 192 for chips 11 and 12, so each
    // chip holds one half. They cover the same pixels, and since Put replaces, the alpha stays 96.
    // The pair must be neighbours in one row of the sheet.
    c.Ellipse(ChipLeft(left) + 16, ChipTop(left) + 12, 15, 4, shadow);
    c.Ellipse(ChipLeft(left + 1), ChipTop(left + 1) + 12, 15, 4, shadow);
  }
  // The entrance: a burst that opens and fades.
  for (int n = 0; n < 4; ++n) {
    const int chip = kMarkerEntranceChip + n;
    // Alpha goes 255, 205, 155, 105 while the ring's radius opens from 2 to 8, the edge of the
    // chip.
    const auto alpha = static_cast<std::uint8_t>(255 - n * 50);
    c.Ring(ChipLeft(chip) + 8, ChipTop(chip) + 8, 2 + n * 2, 2 + n * 2, 1.5,
           Rgba{255, 255, 255, alpha});
    c.Ellipse(ChipLeft(chip) + 8, ChipTop(chip) + 8, 1.5, 1.5, Rgba{255, 240, 160, alpha});
  }
  // The AT-stop flash: an orange star whose eight rays grow frame by frame.
  for (int n = 0; n < 7; ++n) {
    const int chip = kMarkerFlashChip + n;
    const double cx = ChipLeft(chip) + 8;
    const double cy = ChipTop(chip) + 8;
    // The reach grows from 1 to 7 pixels; from the centre at 8, the longest ray ends on column 15,
    // the last of the chip.
    const double reach = 1 + n;
    for (int ray = 0; ray < 8; ++ray) {
      const double angle = ray * 3.14159265358979 / 4;
      c.Line(cx, cy, cx + reach * std::cos(angle), cy + reach * std::sin(angle), 1,
             Rgba{255, 160, 32, 255});
    }
    // Drawn last so that the pale core covers the point where the rays meet.
    c.Ellipse(cx, cy, 1.5, 1.5, Rgba{255, 248, 200, 255});
  }
  return BuildChips(c.Chips());
}

ArchiveEntry Packed(std::vector<std::uint8_t> bytes) {
  return ArchiveEntry::Packed(std::move(bytes));
}

}  // namespace

EnemyKindSpec SampleWalker() {
  EnemyKindSpec walker;
  walker.level = 1;
  walker.maxHp = walker.hp = 300;
  walker.exp = 40;
  walker.spoils = 20;
  walker.stats = {60, 40, 30, 30, 40, 90, 10, 100, 100};
  walker.unitKind = 1;
  walker.aiType = 2;
  walker.attackStyle = 112;
  // These ids are also the keys under which SampleBattleEntries stores the sheets, so record and
  // sheet cannot drift apart.
  walker.chipFile = static_cast<std::uint16_t>(kSampleWalkerChipFile);
  walker.patternFile = static_cast<std::uint16_t>(kSampleWalkerPatternFile);
  walker.actions = {{static_cast<std::uint16_t>(kSampleStrikeMagic), 100, 0}};
  walker.name = "Walker";
  // Measured in chips. UnitSheet sizes its canvas from these values, so they must agree with the
  // 32 x 48 pixels DrawCloaked draws for; a smaller size would clip the figure.
  walker.sheetWidth = 2;
  walker.sheetHeight = 3;
  return walker;
}

EnemyKindSpec SampleBeast() {
  EnemyKindSpec beast;
  beast.level = 1;
  beast.maxHp = beast.hp = 900;
  beast.exp = 120;
  beast.spoils = 60;
  beast.stats = {120, 80, 40, 50, 55, 95, 15, 100, 100};
  beast.affinities = {100, 100, 150, 80};
  beast.unitKind = 1;
  beast.aiType = 2;
  beast.attackStyle = 113;
  beast.chipFile = static_cast<std::uint16_t>(kSampleBeastChipFile);
  beast.patternFile = static_cast<std::uint16_t>(kSampleBeastPatternFile);
  beast.actions = {{static_cast<std::uint16_t>(kSampleStrikeMagic), 100, 0}};
  beast.name = "Beast";
  // DrawBeast needs this 48 x 48 pixel canvas.
  beast.sheetWidth = 3;
  beast.sheetHeight = 3;
  return beast;
}

SpiritSpec SampleSpirit() {
  SpiritSpec spirit;
  spirit.level = 0;
  spirit.maxHp = spirit.hp = 120;
  spirit.stats = {80, 60, 80, 60, 60, 90, 20, 100, 100};
  spirit.aiType = 2;
  // SampleBattleEntries stores SpiritSheet's result under these two ids. The sheet's size is fixed
  // in SpiritSheet, not set here.
  spirit.chipFile = static_cast<std::uint16_t>(kSampleSpiritChipFile);
  spirit.patternFile = static_cast<std::uint16_t>(kSampleSpiritPatternFile);
  spirit.actions = {{static_cast<std::uint16_t>(kSampleStrikeMagic), 100, 0}};
  spirit.name = "Wisp";
  return spirit;
}

// Entries are assigned by id, so two items sharing an id would leave only the later one.
std::map<FileId, ArchiveEntry> SampleBattleEntries() {
  std::map<FileId, ArchiveEntry> entries;
  entries[kBattleHudChipFile] = Packed(HudChips());
  entries[kBattleSheetPatternFile] = Packed(SingleChipPatterns(kHudSheetChips, kHudSheetChips));
  entries[kBattleMarkerChipFile] = Packed(MarkerChips());
  entries[kBattleLayerChipFile] = Packed(LayerSheetChips());
  entries[kBattleLayerPatternFile] = Packed(LayerSheetPatterns());
  entries[kBattleGaugePictureFile] = Packed(HudGaugePicture());
  entries[kBattleHudPictureFile] = Packed(HudRowPicture());
  for (int page = 0; page < 2; ++page)
    entries[kBattleTexturePageFiles[page]] = Packed(EffectTexturePagePicture(page));
  entries[kSpiritRecordFile] = Packed(WriteSpiritRecord(SampleSpirit()));
  entries[static_cast<FileId>(kSampleEffectChipFile)] = Packed(EffectOrbChips());
  entries[static_cast<FileId>(kSampleEffectPatternFile)] = Packed(EffectOrbPatterns());

  // Ties each kind's record id to its data and its drawing function; another kind with a sheet of
  // its own can be added as a row here.
  const struct {
    FileId record;
    EnemyKindSpec kind;
    void (*draw)(BattleCanvas&, const UnitPose&);
  } kinds[] = {{kSampleWalkerKindFile, SampleWalker(), DrawWalker},
               {kSampleBeastKindFile, SampleBeast(), DrawBeast}};
  for (const auto& kind : kinds) {
    const int height = kind.kind.sheetHeight;
    // The lambda holds references to `kind` and `height`, which is sound because UnitSheet calls
    // it only before returning.
    auto [chips, patterns] = UnitSheet(kind.kind.sheetWidth, height, [&](BattleCanvas& c, int k) {
      kind.draw(c, PoseOfPattern(k, height));
    });
    entries[kind.record] = Packed(WriteEnemyKindRecord(kind.kind));
    entries[kind.kind.chipFile] = Packed(std::move(chips));
    entries[kind.kind.patternFile] = Packed(std::move(patterns));
  }
  auto [spiritChips, spiritPatterns] = SpiritSheet();
  entries[kSampleSpiritChipFile] = Packed(std::move(spiritChips));
  entries[kSampleSpiritPatternFile] = Packed(std::move(spiritPatterns));
  return entries;
}

std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> SampleArcherSheet() {
  // The size comes from the walker because both figures are drawn by DrawCloaked and differ only
  // in colour. The result is the built chip and pattern bytes, not yet packed as entries.
  const EnemyKindSpec walker = SampleWalker();
  const int height = walker.sheetHeight;
  return UnitSheet(walker.sheetWidth, height, [&](BattleCanvas& c, int k) {
    DrawCloaked(c, PoseOfPattern(k, height), kArcherCloak);
  });
}

void AddSampleBattleEntries(std::map<FileId, ArchiveEntry>& entries) {
  // The temporary map lives until the loop ends, so its entries can be moved out. An id already in
  // `entries` is replaced; other ids are left alone.
  for (auto& [id, entry] : SampleBattleEntries()) entries[id] = std::move(entry);
}

void AddSampleMotionEntries(std::map<FileId, ArchiveEntry>& entries,
                            const std::filesystem::path& sourceFolder) {
  const std::filesystem::path path = sourceFolder / "battle" / "motions.qs";
  // Binary mode keeps the bytes as they are on disk, without newline conversion on any platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  // Assembly finishes before the map is touched, so a source that cannot be read or assembled
  // throws and leaves `entries` unchanged.
  MotionLibrary library = AssembleMotionLibrary(text.str(), path.string());
  // The order matters: postures go to the first companion file and motions to the second.
  entries[kMotionCompanionFiles[0]] = Packed(std::move(library.postures));
  entries[kMotionCompanionFiles[1]] = Packed(std::move(library.motions));
}

}  // namespace qrvtools
