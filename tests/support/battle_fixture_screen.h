#pragma once

// The battle fixture's screen: the in-process routines of one layout, kept apart from the
// fixture's game-side code because the screen's own record type is only seen here.

#include <cstdint>

namespace qrvtest {

// Binds the screen table to one layout's in-process routines and opens the screen with its
// front, back and texture surfaces in ScreenHandles. Every present calls `onPresent` first and
// then presents without handing the frame to a window. False when the screen did not open.
bool OpenBattleScreen(bool rgb565, void (*onPresent)(), bool device3D = false);
// Frees the surfaces and the screen and puts the recording table back.
void CloseBattleScreen();
// A pixel of the back buffer; 0 outside it.
std::uint16_t BattleBackPixel(int x, int y);
// The CRC-32 of the back buffer's visible pixels, row by row (the frame about to be presented
// when called from a present); 0 without a screen.
std::uint32_t BattleBackFrameSum();

}  // namespace qrvtest
