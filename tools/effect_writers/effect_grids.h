#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The scene effects' raw data entries, written as the effects read them (little-endian). The
// glow cells' chip records (772 bytes each, no count) are the map writer's BuildMapChipFile.

namespace qrvtools {

// u16 entries, 640 a row; `entries` is padded with zeros to whole rows.
inline constexpr std::size_t kWordGridRowEntries = 640;
std::vector<std::uint8_t> BuildWordGrid(std::span<const std::uint16_t> entries);

// Where the sky light's beam grid holds the entry of cell (column, row), 0..13 each, of beam
// group 0..5: the groups' 14 x 14 pictures sit side by side in pairs, 5 words a cell.
constexpr std::size_t SkyBeamEntryIndex(int group, int column, int row) {
  return std::size_t{160} * static_cast<std::size_t>(group % 2 + 80 * (group / 2)) +
         kWordGridRowEntries * static_cast<std::size_t>(row) + 5 * static_cast<std::size_t>(column);
}
// Enough entries for every cell of every group.
inline constexpr std::size_t kSkyBeamEntries = SkyBeamEntryIndex(5, 13, 13) + 1;

// Rows of 64 colour bytes (the metaball glow block has 16).
inline constexpr std::size_t kGlowRowBytes = 64;
using GlowRow = std::array<std::uint8_t, kGlowRowBytes>;
std::vector<std::uint8_t> BuildGlowRows(std::span<const GlowRow> rows);

// One entry of the weather palette: the palette the effect builds has this layout too.
struct WeatherPaletteEntry {
  std::uint16_t colour = 0;
  std::uint8_t alpha = 0;
  std::uint8_t spare = 0;
};
inline constexpr std::size_t kWeatherPaletteEntries = 512;

// The weather mask: a mask image whose plane is followed by its palette data (4 bytes an
// entry). Throws std::invalid_argument when the plane does not match the size.
std::vector<std::uint8_t> BuildWeatherMask(std::int32_t width, std::int32_t height,
                                           std::span<const std::uint8_t> plane,
                                           std::span<const WeatherPaletteEntry> palette);

}  // namespace qrvtools
