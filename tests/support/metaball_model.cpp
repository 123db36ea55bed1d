/*
 * Computes the pixels and side effects expected of one metaball drawing call. Balls are keyed and
 * sorted once; each line then drops finished balls, admits new ones, adds up their bumps per
 * column and looks the sums up in the palette. Changes to a ball go to its copy in `records`,
 * which is indexed like `before`.
 */
#include "tests/support/metaball_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pixel_model {
namespace {

constexpr int kColumns = 640;

// Coordinate sums of a ball wrap at 16 bits.
int Wrap16(int value) {
  // 40000 becomes 40000 - 65536 = -25536.
  value &= 0xFFFF;
  return value >= 0x8000 ? value - 0x10000 : value;
}

std::int32_t Wrap32(std::int64_t value) {
  const std::uint64_t low = static_cast<std::uint64_t>(value) & 0xFFFFFFFFu;
  return low >= 0x80000000u
             ? static_cast<std::int32_t>(static_cast<std::int64_t>(low) - 0x100000000)
             : static_cast<std::int32_t>(low);
}

int Bottom(const MetaballBall& b) { return Wrap16(b.y + b.size); }
int Right(const MetaballBall& b) { return Wrap16(b.x + b.size); }

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "metaball model: %s\n", what);
    std::abort();
  }
}

}  // namespace

MetaballOutcome DrawMetaballs(const MetaballParams& params) {
  MetaballOutcome out;
  const int count = params.count;
  if (count < 1) return out;
  out.before.assign(params.balls, params.balls + count);
  for (MetaballBall* ball : out.before) out.records.push_back(*ball);
  std::vector<MetaballBall>& rec = out.records;

  // Orders by y, then x: y 1 with x 32767 gives 98303, below the 131071 of y 2 with x -1. At y
  // -32768 a negative x wraps to a large positive key.
  for (MetaballBall& b : rec) b.sortKey = Wrap32(std::int64_t{b.y} * 65536 + b.x);
  // Places in `before`, in the order the call leaves the balls array.
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return rec[a].sortKey < rec[b].sortKey; });
  for (int i : order) out.balls.push_back(out.before[i]);

  const RECT& area = *params.area;
  std::vector<int> active;
  int next = 0;
  for (int line = area.top; line < area.bottom; ++line) {
    std::vector<int> now;
    for (int i : active) {
      if (Bottom(rec[i]) > line) now.push_back(i);
    }
    // next only moves forward, so a ball turned down here is not looked at again. The test also
    // keeps size 0 away from the division: its bottom equals y, which is not past the line.
    for (; next < count && rec[order[next]].y <= line; ++next) {
      MetaballBall& b = rec[order[next]];
      if (Bottom(b) > line && area.left < Right(b) && b.x < area.right && b.intensity != 0) {
        // Steps are 16.16 fixed point over a 256-entry table. Size 64 gives a step of 4.0 and a
        // start of 2.0, so its lines read entries 2, 6 and so on up to 254.
        b.step = 0x1000000u / static_cast<std::uint32_t>(b.size);
        b.phase = static_cast<std::uint32_t>(line - b.y) * b.step + b.step / 2;
        now.push_back(order[next]);
      }
    }
    std::stable_sort(now.begin(), now.end(), [&](int a, int b) { return rec[a].x < rec[b].x; });
    active = now;
    if (active.empty()) continue;

    std::int16_t sum[kColumns] = {};
    bool under[kColumns] = {};
    for (int i : active) {
      MetaballBall& b = rec[i];
      // Marks the ball's whole box, not just its span, and does not cut it at area.left; marked
      // columns without a sum take level 0.
      for (int c = std::max(0, int{b.x}); c < std::min(Right(b), int{area.right}); ++c) {
        under[c] = true;
      }
      const std::uint32_t phase = static_cast<std::uint32_t>(line - b.y) * b.step + b.step / 2;
      const std::uint32_t v = phase >> 16;
      Require(v <= 255, "vertical step outside the tables");
      const std::uint32_t s = params.spans[2 * v];
      const std::uint32_t e = params.spans[2 * v + 1];
      const int x0 = static_cast<int>((s * 65536u + b.step / 2) / b.step) + b.x;
      const int x1 = static_cast<int>((e * 65536u + b.step / 2) / b.step) + b.x;
      if (x0 < x1) {
        const int hstep = 0x1000000 / (x1 - x0);
        const int w = Wrap16((params.profile[v] * b.intensity + 64) >> 7);
        for (int c = std::max(x0, int{area.left}); c < std::min(x1, int{area.right}); ++c) {
          // Worked out from c, so clipping at the left does not shift the bump. A 32-pixel span
          // steps by 8.0 and reads entries 4 to 252.
          const std::int64_t h = -(hstep >> 1) + std::int64_t{c - x0 + 1} * hstep;
          Require(h >= 0 && (h >> 16) <= 255, "horizontal step outside the tables");
          // Adds up with 16-bit wrap, not saturation. Two factors of 128 give 16392 >> 4 = 1024,
          // which becomes level 32 and is clamped to 31.
          sum[c] =
              static_cast<std::int16_t>(Wrap16(sum[c] + ((params.profile[h >> 16] * w + 8) >> 4)));
        }
      }
      // The phase the next line would start from: one advance per line drawn.
      b.phase = phase + b.step;
    }
    std::uint16_t* row = params.dst->bits + static_cast<std::ptrdiff_t>(line) * params.dst->pitch;
    for (int c = 0; c < kColumns; ++c) {
      if (!under[c]) continue;
      const int level = std::clamp((sum[c] + 16) >> 5, 0, 31);
      if (params.paletteMask[level] != 0) row[c] = params.palette[level];
    }
  }
  for (int i : active) out.active.push_back(out.before[i]);
  return out;
}

}  // namespace pixel_model
