#pragma once

#include <cstdint>

// How the next camp menu opens, set by the game object's window update and read by the menu.
// Bit n of the mask enables the root entry n (-1 all; 16 for a page opened directly); the
// start page is 0, 1 or 3, or -1 for the root.
extern std::int32_t CampMenuEntryMask;
extern std::int32_t CampMenuStartPage;
