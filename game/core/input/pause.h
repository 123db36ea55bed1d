#pragma once

#include <cstdint>

// The window thread's pause of the game, one bit per reason (kPauseInactive ...): the first
// reason takes SharedLock (waiting for the game thread's next yield) and gives up the input
// devices; the last one cleared gets them back and leaves SharedLock.
void PauseGame(std::uint32_t reason);
void ResumeGame(std::uint32_t reason);
