#pragma once

// Which inner loops the blends take. Builds for x86-64 have hand-written SIMD loops beside the
// portable ones and use them; tests switch to narrower loops to check that all give the same
// pixels.

namespace screen {

// The constant-alpha sprite-chip blends: true on builds with the SSE2 loop, unless a test asked
// for the portable one.
bool UseSse2ChipBlend();
void UsePortableChipBlendForTests(bool portable);

// The loops of the transitions' rows (the cross-fade of two images, the blur and the warped
// chip), narrowest first.
enum class RowLoops { kPortable, kSse2, kAvx2 };

// The widest the build and the processor have: AVX2 where the processor has it (x86-64 builds),
// else SSE2 (x86-64 builds), else the portable loops; never wider than a test's limit. The warped
// chip has no AVX2 rows and takes its SSE2 ones for either.
RowLoops TransitionRowLoops();
void LimitTransitionRowLoopsForTests(RowLoops widest);

}  // namespace screen
