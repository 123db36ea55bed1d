#pragma once

#include <atomic>

// Set by the window thread to end the game thread at its next yield point or archive retry
// pause; cleared at the start of a pass and only set during it.
inline std::atomic<bool> QuitRequested{false};
