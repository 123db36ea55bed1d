#pragma once

#include <cstdint>

// Frame pacing of the windowed builds, shared by both layouts. frameTime counts 1/256 of a
// 1/60 s frame; rateDiv is the frame divisor 1, 2 or 4.

namespace screen {

// How long Flip sleeps when `elapsed` ms passed since the last frame: the rest of the frame's
// budget, or, when the frame is late, up to the next multiple of the frame period counted from
// the last frame. Always shorter than one period when late, also for elapsed times of days
// (the products are formed in 64 bits).
std::uint32_t PacingSleepMs(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv);

// True when `elapsed` ms between two shown frames stayed below one frame period plus the
// frame's budget.
bool FrameKeptTime(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv);

}  // namespace screen
