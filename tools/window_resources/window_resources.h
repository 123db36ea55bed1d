#pragma once

// Window resources for tests, fuzz seeds and the sample data: the frame chip set.

#include <cstdint>
#include <functional>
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

// The status panel's pictures (SYSTEM entries): card backgrounds (upper 80 rows the normal
// look, lower 80 the highlighted one), message background, gauge parts and digits, money
// background, menu buttons (three states below each other).
inline constexpr FileId kPanelCardPicture = 0x1001;
inline constexpr FileId kPanelGaugePicture = 0x1002;
inline constexpr FileId kPanelMoneyPicture = 0x1003;
inline constexpr FileId kPanelMessagePicture = 0x1027;
inline constexpr FileId kPanelButtonPicture = 0x1031;

// The RGB555 colour of pixel (x, y) of panel picture `file`: flat areas, a distinct shade for
// every gauge part, digit and button state, and a one-pixel border of its own, so that a part
// drawn from the wrong place shows.
std::uint16_t PanelPictureColour(FileId file, std::int32_t x, std::int32_t y);
// The picture's entry (no alpha plane); empty for a file that is not a panel picture.
std::vector<std::uint8_t> PanelPicture(FileId file);
// The image resource of a width x height picture whose pixel (x, y) has colour colourOf (x, y)
// (RGB555), with no alpha plane.
std::vector<std::uint8_t> PictureFromColours(
    std::int32_t width, std::int32_t height,
    const std::function<std::uint16_t(std::int32_t x, std::int32_t y)>& colourOf);
// Every panel picture by its file id.
std::vector<FileId> PanelPictureFiles();

// The system sounds 0x7000 (decide) .. 0x700D (pick), as SE.dat ids.
inline constexpr FileId kFirstSystemSound = 0x7000;
inline constexpr FileId kLastSystemSound = 0x700D;
// The heal sound the camp menu's magic and item pages play.
inline constexpr FileId kHealSound = 0x7020;
// A short silent mono sound entry.
std::vector<std::uint8_t> SilentSystemSound();

}  // namespace qrvtools
