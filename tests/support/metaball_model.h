#pragma once

#include <vector>

#include "drivers/contracts/screen_records.h"

// A reference model of DrawMetaballs that walks the area one line at a time and works out every
// pixel on its own: no bands, no run list, each ball's bump in closed form. It shares no code
// with the library.

namespace pixel_model {

// What a call leaves behind besides the pixels.
struct MetaballOutcome {
  // The balls array before the call, and each of those balls' 20-byte prefix after it.
  std::vector<MetaballBall*> before;
  std::vector<MetaballBall> records;
  // The balls array after the call.
  std::vector<MetaballBall*> balls;
  // The entries of the active array the call fills last (the balls active on its last line).
  std::vector<MetaballBall*> active;
};

// Draws into params.dst and returns the side effects the call must have; the ball records and
// the balls and active arrays are only read.
MetaballOutcome DrawMetaballs(const MetaballParams& params);

}  // namespace pixel_model
