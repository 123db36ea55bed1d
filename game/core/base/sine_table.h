#pragma once

#include <array>
#include <cstdint>

// sin(2π·i/256) in 16.16 fixed point; angles run 0..255 for a full turn and the cosine of a is
// entry (a + 64) mod 256. Filled once at start by BuildSineTable.
extern std::array<std::int32_t, 256> SineTable;

void BuildSineTable();
