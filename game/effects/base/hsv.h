#pragma once

#include <cstdint>

// Six-sector HSV to x555: hue h mod 256, s and v clamped to 0..256; each channel (0..65536)
// is rounded to 5 bits as (x * 31 + 0x8000) >> 16 and packed red 10..14, green 5..9, blue 0..4.
std::uint16_t HsvToRgb555(std::int32_t h, std::int32_t s, std::int32_t v);
