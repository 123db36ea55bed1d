#pragma once

// Which inner loop the constant-alpha sprite-chip blends take. Builds for x86-64 have a
// hand-written SSE2 loop beside the portable one and use it; tests switch to the portable
// loop to check that both give the same pixels.

namespace screen {

// True on builds with the SSE2 loop, unless a test asked for the portable one.
bool UseSse2ChipBlend();
void UsePortableChipBlendForTests(bool portable);

}  // namespace screen
