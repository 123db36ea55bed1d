/*
 * Defines the lock and flags of a pass, flags starting clear.
 */
#include "game/core/state/pass_state.h"

host::TicketLock SharedLock;
std::uint32_t PauseReasons = 0;
std::atomic<bool> RepaintRequested{false};
bool Desktop16Bit = false;
bool ReturnToTitle = false;
