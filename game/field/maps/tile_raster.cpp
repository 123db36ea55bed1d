// Lines and filled triangles cut into 16 x 16 spans and inserted into the tile lists.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

// An end of a line after clipping: x and y relative to the view, with the depth and colour index
// found at the same point of the line.
struct ClippedEnd {
  std::int64_t x;
  std::int64_t y;
  std::int64_t depth;
  std::int64_t index;
};

// a + (b - a) * t, t in 16.16, to the nearest.
std::int64_t Lerp(std::int64_t a, std::int64_t b, std::int64_t t) {
  const std::int64_t d = (b - a) * t;
  // Negative products are rounded by magnitude, so both directions behave alike: halfway from 0 to
  // 3 gives 2, and halfway from 0 to -3 gives -2. A bare shift would round the second one to -1.
  return a + (d >= 0 ? (d + 0x8000) >> 16 : -((-d + 0x8000) >> 16));
}

}  // namespace

// Clips the line to the view, then walks it one pixel at a time along its longer axis. Each tile
// entered gets a LineRecord holding the walk's state at that pixel, so a tile's piece can be drawn
// without the pieces before it.
void SortedTileMap::DrawLine(const TileVertex& a, const TileVertex& b, std::uint8_t op,
                             const std::uint16_t* table) {
  // View-relative coordinates in 64 bits: effects pass values far outside the view.
  const std::int64_t ax = std::int64_t{a.x} - scrollX;
  const std::int64_t ay = std::int64_t{a.y} - scrollY;
  const std::int64_t bx = std::int64_t{b.x} - scrollX;
  const std::int64_t by = std::int64_t{b.y} - scrollY;
  const auto outcode = [](std::int64_t x, std::int64_t y) {
    return (x < 0 ? 1 : 0) | (y < 0 ? 2 : 0) | (x >= 512 ? 4 : 0) | (y >= 320 ? 8 : 0);
  };
  // Both ends beyond the same side means no pixel can show. Lines that merely pass a corner get
  // through here and are rejected by the clip.
  if ((outcode(ax, ay) & outcode(bx, by)) != 0) return;
  // Parametric clip to x 0..511, y 0..319.
  std::int64_t t0 = 0;
  std::int64_t t1 = 65536;
  const std::int64_t dx = bx - ax;
  const std::int64_t dy = by - ay;
  // Narrows t0..t1 against one side. A negative p enters the view, a positive one leaves it, and
  // zero runs parallel to the side. From x = -100 to 100 the left side gives p = -200 and q =
  // -100, so t is 32768, halfway, where x is 0.
  const auto clip = [&](std::int64_t p, std::int64_t q) {
    if (p == 0) return q >= 0;
    // Entering bounds round down and leaving ones up; the ends are clamped into the view.
    const std::int64_t num = q << 16;
    const bool exact = num % p == 0;
    const std::int64_t quotient = num / p;
    const bool negative = (num < 0) != (p < 0);
    const std::int64_t t = exact ? quotient
                                 : (p < 0 ? (negative ? quotient - 1 : quotient)
                                          : (negative ? quotient : quotient + 1));
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!clip(-dx, ax) || !clip(dx, 511 - ax) || !clip(-dy, ay) || !clip(dy, 319 - ay)) return;
  const auto end = [&](std::int64_t t) {
    return ClippedEnd{std::clamp<std::int64_t>(Lerp(ax, bx, t), 0, 511),
                      std::clamp<std::int64_t>(Lerp(ay, by, t), 0, 319), Lerp(a.depth, b.depth, t),
                      Lerp(a.colourIndex, b.colourIndex, t)};
  };
  ClippedEnd p = end(t0);
  ClippedEnd q = end(t1);
  const bool yMajor = std::llabs(q.y - p.y) >= std::llabs(q.x - p.x);
  // x-major lines run from the left end, y-major ones from the top end.
  if ((yMajor && q.y < p.y) || (!yMajor && q.x < p.x)) std::swap(p, q);
  const std::int64_t major = yMajor ? q.y - p.y : q.x - p.x;
  const std::int64_t minor = yMajor ? q.x - p.x : q.y - p.y;
  // A line cut down to a single pixel draws nothing, which also keeps the divisions below from
  // dividing by zero.
  if (major == 0) return;
  // Slope in 1/32768 of a pixel per step: 1 across for 2 along gives 0x4000. An exact diagonal
  // would give 0x8000 and is held at 0x7FFF.
  const auto errorStep =
      static_cast<std::int32_t>(std::clamp<std::int64_t>((minor << 15) / major, -0x7FFF, 0x7FFF));
  const auto indexStep = static_cast<std::uint16_t>((q.index - p.index) / major);
  std::int64_t x = p.x;
  std::int64_t y = p.y;
  // Starts at half a pixel so that the minor axis moves at the rounded position.
  std::int32_t error = 0x4000;
  auto index = static_cast<std::uint16_t>(p.index);
  LineRecord* record = nullptr;
  std::int64_t tileX = INT64_MIN;
  std::int64_t tileY = INT64_MIN;
  for (std::int64_t i = 0; i <= major; ++i) {
    const std::int64_t mx = x + scrollX;
    const std::int64_t my = y + scrollY;
    if ((mx >> 4) != tileX || (my >> 4) != tileY || record == nullptr) {
      tileX = mx >> 4;
      tileY = my >> 4;
      record = static_cast<LineRecord*>(TakeScratch(sizeof(LineRecord)));
      if (record == nullptr) return;
      *record = LineRecord{static_cast<std::uint8_t>(Mod(my, 16) * 16 + Mod(mx, 16)),
                           static_cast<std::uint8_t>(yMajor ? 0x80 : 0),
                           static_cast<std::uint16_t>(error),
                           errorStep,
                           index,
                           indexStep,
                           indexStep,
                           0,
                           table};
      TileListHead* head =
          CellListAt(static_cast<std::int32_t>(tileX), static_cast<std::int32_t>(tileY));
      // A tile without a list still gets a record, so the walk below can go on counting; it just
      // has no node pointing to it.
      if (head != nullptr) {
        // The whole tile piece uses the depth at its first pixel.
        const std::uint16_t depth = TileDepthKey(Lerp(p.depth, q.depth, (i << 16) / major));
        const std::uint16_t n = AddNode(TileNode::Pixels(op, depth, record));
        PutChain(*head, n, n, true);
      }
    }
    // The count grows after the record has been handed to the node. It ends at 16 or less, because
    // the longer axis advances one pixel per step.
    ++record->count;
    index = static_cast<std::uint16_t>(index + indexStep);
    error += errorStep;
    // Leaving 0..0x7FFF on either side moves the minor axis by one pixel, and the mask then brings
    // the error back into range. An error of -0x4000 steps by -1 and continues at 0x4000.
    const std::int64_t step = error > 0x7FFF ? 1 : (error < 0 ? -1 : 0);
    error &= 0x7FFF;
    if (yMajor) {
      ++y;
      x += step;
    } else {
      ++x;
      y += step;
    }
  }
}

// ---- Filled triangles ---------------------------------------------------------------------------

std::int32_t SortedTileMap::SpanBandStart(const TileSpanRow* rows) const {
  // Finds the leftmost visible pixel of a band of 16 rows, or INT32_MAX if none is visible.
  // FillTriangle works out the colour value at this x, and AddSpanBand takes that value as
  // belonging to its own first pixel, so both must clip to the window in the same way.
  const std::int64_t windowLeft = std::int64_t{FloorDiv16(scrollX)} * 16;
  const std::int64_t windowRight = windowLeft + 16 * kTileColumns;
  std::int64_t start = INT64_MAX;
  for (int r = 0; r < 16; ++r) {
    const std::int64_t left = std::max<std::int64_t>(rows[r].left, windowLeft);
    const std::int64_t right = std::min<std::int64_t>(rows[r].right, windowRight);
    if (left < right) start = std::min(start, left);
  }
  return start == INT64_MAX ? INT32_MAX : static_cast<std::int32_t>(start);
}

// Cuts 16 rows of spans, right end excluded, into tiles. Op 24 nodes carry a colour gradient;
// otherwise op 23 nodes use the flat colour. For op 24, gradient->value must be the value at the
// band's leftmost visible pixel on its top row.
void SortedTileMap::AddSpanBand(const TileSpanRow* rows, std::uint8_t op, std::int32_t band,
                                std::int32_t depth, std::uint16_t colour,
                                const GradientRecord* gradient) {
  const std::int64_t windowLeft = std::int64_t{FloorDiv16(scrollX)} * 16;
  const std::int64_t windowRight = windowLeft + 16 * kTileColumns;
  std::int64_t first = INT64_MAX;
  std::int64_t last = INT64_MIN;
  for (int r = 0; r < 16; ++r) {
    const std::int64_t left = std::max<std::int64_t>(rows[r].left, windowLeft);
    const std::int64_t right = std::min<std::int64_t>(rows[r].right, windowRight);
    if (left >= right) continue;
    first = std::min(first, left);
    last = std::max(last, right);
  }
  if (first >= last) return;
  if (op == 24 && (gradient == nullptr || gradient->table == nullptr)) return;
  for (std::int64_t tileX = first >> 4; tileX <= (last - 1) >> 4; ++tileX) {
    TileListHead* head =
        CellListAt(static_cast<std::int32_t>(tileX), static_cast<std::int32_t>(band));
    if (head == nullptr) continue;
    std::uint8_t bytes[16];
    bool any = false;
    for (int r = 0; r < 16; ++r) {
      const std::int64_t start = std::max<std::int64_t>(rows[r].left, tileX * 16) - tileX * 16;
      const std::int64_t end = std::min<std::int64_t>(rows[r].right, tileX * 16 + 16) - tileX * 16;
      if (start >= end) {
        bytes[r] = 0;
      } else if (start == 0 && end == 16) {
        // A full row is stored as 16 because its length does not fit in four bits. Other rows hold
        // the start in the upper four bits and the length in the lower four, so pixels 3 to 9 give
        // 0x37. The value 16 cannot clash, as it would mean length 0.
        bytes[r] = 16;
      } else {
        bytes[r] = static_cast<std::uint8_t>(start << 4 | (end - start));
      }
      any = any || bytes[r] != 0;
    }
    // Slanted spans may miss a tile lying between first and last; such a tile takes no scratch
    // memory and no node.
    if (!any) continue;
    const std::size_t size = 16 + (op == 24 ? sizeof(GradientRecord) : 0);
    auto* spans = static_cast<std::uint8_t*>(TakeScratch(size));
    if (spans == nullptr) return;
    std::memcpy(spans, bytes, sizeof bytes);
    TileNode node = TileNode::Spans(23, TileDepthKey(depth), spans, colour);
    if (op == 24) {
      // The tile's own record: the value at its column 0.
      auto* record = reinterpret_cast<GradientRecord*>(spans + 16);
      *record = *gradient;
      // Moves the value from the band's first pixel to the tile's left edge. If first is 37, tile
      // 2 starts at 32 and the value goes back five steps. The sum wraps at 16 bits, which lets
      // steps stored as unsigned act as negative ones.
      record->value =
          static_cast<std::uint16_t>(gradient->value + (tileX * 16 - first) * gradient->stepX);
      node = TileNode::Gradient(24, TileDepthKey(depth), spans, record);
    }
    const std::uint16_t n = AddNode(node);
    PutChain(*head, n, n, true);
  }
}

// Fills a triangle with colours from a table. It turns each band of 16 pixel rows into spans and
// passes them to AddSpanBand. Vertex positions come in 1/256 pixel, while DrawLine takes whole
// pixels; the depth is the average of the corners and holds for the whole triangle.
void SortedTileMap::FillTriangle(const TileVertex& a, const TileVertex& b, const TileVertex& c,
                                 const std::uint32_t* table, bool twoSided) {
  // Whole pixels, in 64 bits: effects pass coordinates far outside the view.
  struct Point {
    std::int64_t x;
    std::int64_t y;
    std::int64_t index;
  };
  Point p[3] = {{a.x >> 8, a.y >> 8, a.colourIndex},
                {b.x >> 8, b.y >> 8, b.colourIndex},
                {c.x >> 8, c.y >> 8, c.colourIndex}};
  // Twice the signed area, positive for corners running clockwise on screen with y downwards:
  // (0,0), (10,0), (10,10) gives 100. Triangles facing the other way are dropped unless twoSided,
  // which swaps two corners. Empty ones always go, so det below cannot be zero.
  const auto area = [&p] {
    return (p[2].y - p[1].y) * (p[1].x - p[0].x) - (p[2].x - p[1].x) * (p[1].y - p[0].y);
  };
  if (area() < 1) {
    if (!twoSided) return;
    std::swap(p[1], p[2]);
    if (area() < 1) return;
  }
  if (table == nullptr) return;
  // The colour index as a plane over the pixels, per-pixel steps in 8.8.
  const double dx1 = static_cast<double>(p[1].x - p[0].x);
  const double dy1 = static_cast<double>(p[1].y - p[0].y);
  const double dx2 = static_cast<double>(p[2].x - p[0].x);
  const double dy2 = static_cast<double>(p[2].y - p[0].y);
  const double di1 = static_cast<double>(p[1].index - p[0].index);
  const double di2 = static_cast<double>(p[2].index - p[0].index);
  const double det = dx1 * dy2 - dx2 * dy1;
  const double gx = (di1 * dy2 - di2 * dy1) / det;
  const double gy = (di2 * dx1 - di1 * dx2) / det;
  const auto stepOf = [](double g) {
    // The detour through a signed integer matters: converting a negative double straight to an
    // unsigned type is undefined, while the integer wraps, so -1 becomes 0xFFFF.
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(std::clamp(g, -65536.0, 65536.0)));
  };
  // Sorting must wait until the facing test is done, since it changes the corner order. The steps
  // gx and gy stay valid, and each index moves along with its point.
  std::sort(p, p + 3, [](const Point& l, const Point& r) { return l.y < r.y; });
  const std::int64_t top = p[0].y;
  const std::int64_t bottom = p[2].y;
  const std::int64_t windowTop = std::int64_t{FloorDiv16(scrollY)} * 16;
  const std::int64_t firstBand = std::max(top >> 4, windowTop >> 4);
  // At most kTileRows bands remain, which is what the row buffer below has room for.
  const std::int64_t lastBand = std::min(bottom >> 4, (windowTop >> 4) + kTileRows - 1);
  if (firstBand > lastBand) return;
  // x of an edge on row y, walked in 16.16 from half a step in, rounded by one half.
  const auto edgeX = [](const Point& from, const Point& to, std::int64_t y) {
    // Gives x at the middle of the pixel row. From (0,0) to (10,4) the step is 2.5, so row 1 gives
    // 3.75, rounded to 4.
    const std::int64_t step = ((to.x - from.x) * 65536) / (to.y - from.y);
    return (from.x * 65536 + step / 2 + 0x8000 + (y - from.y) * step) >> 16;
  };
  TempBlock block(sizeof(TileSpanRow) * 16 * kTileRows);
  auto* rows = static_cast<TileSpanRow*>(block.Get());
  const std::int64_t depth = (std::int64_t{a.depth} + b.depth + c.depth) / 3;
  const auto clampX = [](std::int64_t x) {
    // Saturates instead of truncating, so that an edge far outside cannot wrap round into the
    // window.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
  };
  for (std::int64_t band = firstBand; band <= lastBand; ++band) {
    TileSpanRow* bandRows = rows + (band - firstBand) * 16;
    for (int r = 0; r < 16; ++r) {
      const std::int64_t y = band * 16 + r;
      bandRows[r] = TileSpanRow{0, 0};
      // The bottom row is left out, so triangles stacked on a shared horizontal edge do not both
      // fill it. Rows outside keep 0, 0, which counts as empty.
      if (y < top || y >= bottom) continue;
      const std::int64_t longX = edgeX(p[0], p[2], y);
      // The half chosen here has some height whenever it is used: y lies at or below its upper end
      // and above its lower end. A flat top or bottom edge therefore does not reach the division
      // in edgeX.
      const std::int64_t shortX = y < p[1].y ? edgeX(p[0], p[1], y) : edgeX(p[1], p[2], y);
      bandRows[r] = TileSpanRow{clampX(std::min(longX, shortX)), clampX(std::max(longX, shortX))};
    }
    const std::int32_t start = SpanBandStart(bandRows);
    if (start == INT32_MAX) continue;
    // The colour plane evaluated at the band's first visible pixel on its top row, measured from
    // the topmost corner.
    const double value = static_cast<double>(p[0].index) +
                         gx * static_cast<double>(start - p[0].x) +
                         gy * static_cast<double>(band * 16 - p[0].y);
    const GradientRecord gradient{static_cast<std::uint16_t>(static_cast<std::int64_t>(
                                      std::fmod(std::round(value), 65536.0))),
                                  stepOf(gx), stepOf(gy), table};
    AddSpanBand(bandRows, 24, static_cast<std::int32_t>(band), static_cast<std::int32_t>(depth), 0,
                &gradient);
  }
}
