#pragma once

#include <cstdint>

// The character standing in party slot `slot`, or -1 when the slot is outside 0..3, empty, or
// names no character 0..13 (a damaged save can hold any byte there).
std::int32_t PartySlotCharacter(std::int32_t slot);

// The party's member count, 0 without a game state.
std::int32_t PartyMemberCount();

// `member` clamped into 0..count - 1 (0 for an empty party).
std::int32_t ClampMember(std::int32_t member);
