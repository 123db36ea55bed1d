#pragma once

#include <cstdint>

// The level scaling shared by the party, the menus and the battle. Levels run 0..50.

// The value of a stat at `level`: the parabola through `base` at level 1 and `max` at level 40
// whose slope at level 1 is (max - base) * factor, then a straight rise of 1.25 % of
// (max - base) per level. Rounded half away from zero and kept as a 16-bit value.
std::uint16_t StatCurve(int base, int max, double factor, int level);

// The same curve without the 16-bit wrap, for bases and maxima beyond 16 bits (enemies scaled
// from large record values): the rounded value, which may exceed 65535 or be negative. Values
// past the 32-bit range stop at its ends.
std::int32_t StatCurveWide(int base, int max, double factor, int level);

// The experience threshold of `level` from the current tables: 0 below level 0, 0xFFFF from
// level 50 on.
int GetLevelExp(int level);
