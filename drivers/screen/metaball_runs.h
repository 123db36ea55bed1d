#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "drivers/contracts/screen_records.h"

// The parts of DrawMetaballs that do not depend on the pixel layout, kept here so that tests
// can check the run list on its own.

namespace screen::metaballs {

// One accumulator value per target column; a line has at most half as many runs, because runs
// are at least one column wide and one column apart.
inline constexpr int kLineWidth = 640;
inline constexpr int kMaxRuns = kLineWidth / 2;

// Columns [start, end) of one line that lie under an active ball.
struct Run {
  std::int32_t start;
  std::int32_t end;
};

// Edges are 16-bit sums, as the record's fields are: a ball past 32767 wraps and is never
// active.
inline int RightEdge(const MetaballBall& ball) {
  return static_cast<std::int16_t>(ball.x + ball.size);
}
inline int Bottom(const MetaballBall& ball) {
  return static_cast<std::int16_t>(ball.y + ball.size);
}

// The run list of a line: the active balls (ordered by x) merged where their columns touch or
// overlap. The first run starts at column 0 at the least and the last ends at the area's right
// edge at the most; earlier runs end left of it, since every active ball starts left of it.
// Returns the number of runs.
inline int BuildRuns(MetaballBall* const* active, int activeCount, int areaRight, Run* runs) {
  if (activeCount <= 0) return 0;
  int count = 0;
  int start = std::max(0, int{active[0]->x});
  int end = RightEdge(*active[0]);
  for (int i = 1; i < activeCount; ++i) {
    const MetaballBall& ball = *active[i];
    if (ball.x > end) {
      assert(count < kMaxRuns);
      runs[count++] = {start, end};
      start = ball.x;
      end = RightEdge(ball);
    } else {
      end = std::max(end, RightEdge(ball));
    }
  }
  assert(count < kMaxRuns);
  runs[count++] = {start, std::min(end, areaRight)};
  return count;
}

}  // namespace screen::metaballs
