#pragma once

#include <cstdint>
#include <vector>

#include "tools/resource_writers/chip_writer.h"

// The battle HUD's pictures, drawn by the project: the floating gauges' picture, the enemy
// rows' background and the status and command icons of the HUD sheet.
namespace qrvtools {

// HUD sheet chips of the status icons (icon n at 112 + n, n = 0..10) and of the command icons
// (kind k at 128 + k, k = 0..9).
inline constexpr int kHudStatusIconChip = 112;
inline constexpr int kHudStatusIcons = 11;
inline constexpr int kHudCommandIconChip = 128;
inline constexpr int kHudCommandIcons = 10;

// Draws the icons into chips 112..122 and 128..137 (the vector is grown to 138 chips when
// shorter): a round badge with the status number, a square plate with the command number.
void DrawHudIcons(std::vector<ChipFields>& chips);

// The fixture's HUD sheet: SolidChips(count) with the icons drawn over their chips.
std::vector<std::uint8_t> HudSheetChips(int count);

// The gauges' picture, 64 x 256: the full HP bar (green) at y 0, the damage bar (red) at 16,
// the empty bar at 32, each 32 x 4; the AT fills (32 x 5) at 48 (blue), 112 (grey, AT
// stopped) and 176 (violet, chanting), four frames 16 rows apart with a glint that walks.
std::vector<std::uint8_t> HudGaugePicture();

// The enemy rows' background, 640 x 480: bands of 53 rows from y 16 at x 532..639, each a
// framed plate whose colour brightens band by band (a highlighted row is drawn from a band
// further down), with the same dark well at the AT gauge's digits in every band.
std::vector<std::uint8_t> HudRowPicture();

}  // namespace qrvtools
