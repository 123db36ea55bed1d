#pragma once

#include "drivers/screen/shared/blend_path.h"

// Builds with SIMD rows for the cross-fades, the blur and the warped chip run a test's checks
// through each kind and through the portable rows: while one of these lives, the routines take
// no wider rows than it names (on a processor without AVX2 its AVX2 limit gives the SSE2 rows).
class TransitionRowPath {
 public:
  explicit TransitionRowPath(screen::RowLoops widest) {
    screen::LimitTransitionRowLoopsForTests(widest);
  }
  ~TransitionRowPath() { screen::LimitTransitionRowLoopsForTests(screen::RowLoops::kAvx2); }
  TransitionRowPath(const TransitionRowPath&) = delete;
  TransitionRowPath& operator=(const TransitionRowPath&) = delete;
};

inline constexpr screen::RowLoops kEveryRowLoop[] = {
    screen::RowLoops::kAvx2, screen::RowLoops::kSse2, screen::RowLoops::kPortable};

inline const char* RowLoopName(screen::RowLoops loops) {
  switch (loops) {
    case screen::RowLoops::kAvx2:
      return "AVX2 rows";
    case screen::RowLoops::kSse2:
      return "SSE2 rows";
    case screen::RowLoops::kPortable:
      return "portable rows";
  }
  return "?";
}
