#pragma once

// Window resources for tests, fuzz seeds and the sample data: the frame chip set.

#include <cstdint>
#include <vector>

#include "game/core/base/file_id.h"

namespace qrvtools {

// SYSTEM entry 51.
inline constexpr FileId kWindowFrameChipFile = 0x1033;

// The RGB555 colour of column `column` of frame chip `chip`: every chip of every style shows
// its own colour, and each column another shade, so a masked column shows in an image.
std::uint16_t FrameChipColour(int chip, int column);

// Four styles of eight chips each (corners, edges), opaque.
std::vector<std::uint8_t> WindowFrameChips();

// The system sounds 0x7000 (decide) .. 0x700D (pick), as SE.dat ids.
inline constexpr FileId kFirstSystemSound = 0x7000;
inline constexpr FileId kLastSystemSound = 0x700D;
// A short silent mono sound entry.
std::vector<std::uint8_t> SilentSystemSound();

}  // namespace qrvtools
