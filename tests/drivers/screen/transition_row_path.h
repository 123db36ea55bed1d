#pragma once

#include "drivers/screen/shared/blend_path.h"

// Builds with SSE2 rows for the cross-fades, the blur and the warped chip run a test's checks
// through them and through the portable rows: while one of these lives, the routines take the
// portable rows when asked to.
class TransitionRowPath {
 public:
  explicit TransitionRowPath(bool portable) { screen::UsePortableTransitionRowsForTests(portable); }
  ~TransitionRowPath() { screen::UsePortableTransitionRowsForTests(false); }
  TransitionRowPath(const TransitionRowPath&) = delete;
  TransitionRowPath& operator=(const TransitionRowPath&) = delete;
};
