#pragma once

#include <cstdint>

// Frame pacing, shared by both layouts: the timer's (the windowed builds, and the full-screen
// ones with frame sync off) and the display refresh's (full screen with frame sync on). frameTime
// counts 1/256 of a 1/60 s frame; rateDiv is the frame divisor 1, 2 or 4.

namespace screen {

// How long Flip sleeps when `elapsed` ms passed since the last frame: the rest of the frame's
// budget, or, when the frame is late, up to the next multiple of the frame period counted from
// the last frame. Always shorter than one period when late, also for elapsed times of days
// (the products are formed in 64 bits).
std::uint32_t PacingSleepMs(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv);

// True when `elapsed` ms between two shown frames stayed below one frame period plus the
// frame's budget.
bool FrameKeptTime(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv);

// With frame sync: how long Flip sleeps before a flip when `elapsed` ms passed since the last
// one. A frame covering n = frameTime / (256 / rateDiv) refreshes waits until half a refresh
// before its last one; a one-refresh frame waits only for the flip. refreshMs 0 (not measured)
// counts as 16, a divisor of 0 as 1 and one above 256 as 256.
std::uint32_t FlipSleepMs(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv,
                          std::uint32_t refreshMs);

// With frame sync: true when `elapsed` ms stayed below the frame's n = frameTime / 256 (at
// least 1) refreshes plus half a refresh.
bool FlipKeptTime(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t refreshMs);

// The refresh period the pacing uses: the measured one when it is plausible (4..50 ms), else
// the display mode's period when that is, else 16. A present that does not wait for the display
// measures 0, which would count every frame as late.
std::uint32_t AcceptedRefreshMs(std::uint32_t measuredMs, std::uint32_t refreshHz);

}  // namespace screen
