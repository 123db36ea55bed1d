#pragma once

// Which inner loops the blends take. Builds for x86-64 have hand-written SSE2 loops beside the
// portable ones and use them; tests switch to the portable loops to check that both give the
// same pixels.

namespace screen {

// The constant-alpha sprite-chip blends: true on builds with the SSE2 loop, unless a test asked
// for the portable one.
bool UseSse2ChipBlend();
void UsePortableChipBlendForTests(bool portable);

// The same for the transitions' rows: the cross-fade of two images, the blur and the warped
// chip.
bool UseSse2TransitionRows();
void UsePortableTransitionRowsForTests(bool portable);

}  // namespace screen
