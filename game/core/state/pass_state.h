#pragma once

#include <atomic>
#include <cstdint>

#include "host/ticket_lock.h"

// What the window thread and the game thread share during a pass.

// Held by the game thread all the time except at its yield point; the window thread takes it
// only to pause the game. First come, first served.
extern host::TicketLock SharedLock;

// Why the window thread holds SharedLock; non-zero exactly while it does. Window thread only.
inline constexpr std::uint32_t kPauseInactive = 1;
inline constexpr std::uint32_t kPauseSystemCommand = 2;
inline constexpr std::uint32_t kPauseRepaint = 4;
inline constexpr std::uint32_t kPauseCapture = 8;
extern std::uint32_t PauseReasons;

// Set after a repaint; read and cleared by the game's surface check.
extern std::atomic<bool> RepaintRequested;
// The desktop runs at 16 bits per pixel; measured at the start of every pass.
extern bool Desktop16Bit;
// Ends the game thread's frame loop and brings the title back. Game thread.
extern bool ReturnToTitle;
