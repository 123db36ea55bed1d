#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

class Bitmap;

inline constexpr std::int32_t kViewWidth = 512;
inline constexpr std::int32_t kViewHeight = 320;

// One step of the transition engine, in view pixels: the band where A and B blend with the
// corner weights (top-left, top-right, bottom-left, bottom-right; 0 shows A, 256 B) and the
// part of B revealed plainly.
struct TransitionStep {
  RECT band;
  RECT reveal;
  std::int32_t weights[4];
  bool blur;
};

// Draws the step into the back buffer at the view's origin. Works on clipped copies; with blur
// on, picture A is blurred in place inside the band, so the blur builds up from step to step.
void ComposeTransitionStep(const TransitionStep& step, Bitmap& a, const Bitmap& b);

// The band clipped to the view with its weights moved along each edge; false when nothing is
// left of it.
bool ClipTransitionBand(RECT& band, std::int32_t weights[4]);
