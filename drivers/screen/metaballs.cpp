// DrawMetaballs: soft balls whose bumps add up where they overlap, quantised to 32 levels and
// painted from a palette. The area is walked in bands of lines with the same active balls, and
// only the columns under them are cleared, accumulated and written.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "drivers/screen/build_config.h"
#include "drivers/screen/metaball_runs.h"
#include "drivers/screen/screen_core.h"

namespace screen {
namespace {

using metaballs::Bottom;
using metaballs::kLineWidth;
using metaballs::kMaxRuns;
using metaballs::RightEdge;
using metaballs::Run;

constexpr std::uint32_t kPhaseSpan = 0x1000000;

// The line buffers belong to one call, so calls never share state.
struct Walk {
  explicit Walk(const MetaballParams& params) : p(params) {}

  MetaballParams p;
  std::int16_t accumulator[kLineWidth] = {};
  Run runs[kMaxRuns];
  int runCount = 0;
};

// Stable insertion sorts: the records are few and mostly in order from the last frame.
void SortBySortKey(MetaballBall** balls, int count) {
  for (int i = 1; i < count; ++i) {
    MetaballBall* ball = balls[i];
    int j = i;
    for (; j > 0 && balls[j - 1]->sortKey > ball->sortKey; --j) balls[j] = balls[j - 1];
    balls[j] = ball;
  }
}

void SortByX(MetaballBall** balls, int count) {
  for (int i = 1; i < count; ++i) {
    MetaballBall* ball = balls[i];
    int j = i;
    for (; j > 0 && balls[j - 1]->x > ball->x; --j) balls[j] = balls[j - 1];
    balls[j] = ball;
  }
}

// Brings the active balls and the run list up to line `line`; returns the first line after it
// where they change.
int Prepare(Walk& walk, int line) {
  MetaballParams& p = walk.p;
  MetaballBall** active = p.active;
  int nextChange = 32767;
  int kept = 0;
  for (int i = 0; i < p.activeCount; ++i) {
    const int bottom = Bottom(*active[i]);
    if (bottom > line) {
      active[kept++] = active[i];
      nextChange = std::min(nextChange, bottom);
    }
  }
  for (; p.nextBall < p.count && p.balls[p.nextBall]->y <= line; ++p.nextBall) {
    MetaballBall& ball = *p.balls[p.nextBall];
    const int bottom = Bottom(ball);
    if (bottom <= line || p.area->left >= RightEdge(ball) || ball.x >= p.area->right ||
        ball.intensity == 0) {
      continue;
    }
    ball.step = kPhaseSpan / static_cast<std::uint32_t>(ball.size);
    ball.phase = static_cast<std::uint32_t>(line - ball.y) * ball.step + ball.step / 2;
    nextChange = std::min(nextChange, bottom);
    active[kept++] = &ball;
  }
  if (p.nextBall < p.count) nextChange = std::min(nextChange, int{p.balls[p.nextBall]->y});
  SortByX(active, kept);
  walk.runCount = metaballs::BuildRuns(active, kept, p.area->right, walk.runs);
  p.activeCount = kept;
  return nextChange;
}

void DrawLine(Walk& walk, int line) {
  const MetaballParams& p = walk.p;
  std::int16_t* accumulator = walk.accumulator;
  for (int r = 0; r < walk.runCount; ++r) {
    for (int c = walk.runs[r].start; c < walk.runs[r].end; ++c) accumulator[c] = 0;
  }
  const int left = p.area->left;
  const int right = p.area->right;
  for (int i = 0; i < p.activeCount; ++i) {
    MetaballBall& ball = *p.active[i];
    const std::uint32_t v = ball.phase >> 16;
    assert(v <= 255);
    const std::uint32_t half = ball.step / 2;
    const std::uint32_t s = p.spans[2 * v];
    const std::uint32_t e = p.spans[2 * v + 1];
    int x0 = static_cast<int>(((s << 16) + half) / ball.step) + ball.x;
    int x1 = static_cast<int>(((e << 16) + half) / ball.step) + ball.x;
    if (x0 < x1) {
      const int hstep = static_cast<int>(kPhaseSpan) / (x1 - x0);
      std::int64_t start = -(hstep >> 1);
      if (x0 < left) {
        // Only overflows 32 bits when the span ends left of the area and draws nothing.
        start += std::int64_t{left - x0} * hstep;
        x0 = left;
      }
      if (x1 > right) x1 = right;
      int h = static_cast<std::int32_t>(start);
      const int w = static_cast<std::int16_t>((p.profile[v] * ball.intensity + 64) >> 7);
      for (int c = x0; c < x1; ++c) {
        h += hstep;
        accumulator[c] =
            static_cast<std::int16_t>(accumulator[c] + ((p.profile[h >> 16] * w + 8) >> 4));
      }
    }
    ball.phase += ball.step;
  }
  std::uint16_t* row = p.dst->bits + static_cast<std::ptrdiff_t>(line) * p.dst->pitch;
  for (int r = 0; r < walk.runCount; ++r) {
    for (int c = walk.runs[r].start; c < walk.runs[r].end; ++c) {
      const int k = std::clamp((accumulator[c] + 16) >> 5, 0, 31);
      if (p.paletteMask[k] != 0) row[c] = p.palette[k];
    }
  }
}

}  // namespace

template <class Layout>
void DrawMetaballs(MetaballParams params) {
  if (params.count < 1) return;
  assert(params.area->left >= 0 && params.area->right <= kLineWidth);
  params.nextBall = 0;
  params.activeCount = 0;
  for (int i = 0; i < params.count; ++i) {
    MetaballBall& ball = *params.balls[i];
    assert(ball.size >= 1);
    // Wrapping 32-bit arithmetic: a top of -32768 with a negative x wraps instead of overflowing.
    ball.sortKey = static_cast<std::int32_t>(static_cast<std::uint32_t>(ball.y) * 65536u +
                                             static_cast<std::uint32_t>(ball.x));
  }
  SortBySortKey(params.balls, params.count);

  Walk walk{params};
  const MetaballParams& p = walk.p;
  int line = p.area->top;
  while (line < p.area->bottom) {
    if (p.nextBall >= p.count && p.activeCount <= 0) break;
    const int nextChange = std::min(Prepare(walk, line), int{p.area->bottom});
    if (p.activeCount > 0) {
      for (int l = line; l < nextChange; ++l) DrawLine(walk, l);
    }
    line = nextChange;
  }
}

QRV_SCREEN_INSTANTIATE(DrawMetaballs)

}  // namespace screen
