#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

// A pulsing outline around `rect` (screen coordinates), starting two pixels outside it: five
// nested rings in colour 0xRRGGBB, brightest in the middle, whose alphas follow the game's
// first animation clock through a cycle of 64 frames.
void DrawHighlightRect(const RECT* rect, std::uint32_t colour);
