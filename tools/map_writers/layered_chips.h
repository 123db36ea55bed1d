#pragma once

#include <cstdint>
#include <initializer_list>

#include "tools/map_writers/map_writer.h"

// Chips of the layered chip map stated by what they are: the flag bits that make a chip
// translucent, textured, light-mapped, covering, high or sloped.

namespace qrvtools {

inline constexpr std::uint32_t kChipSloped = 0x001;    // level 15 - row
inline constexpr std::uint32_t kChipLight = 0x002;     // translucent over the light layers
inline constexpr std::uint32_t kChipFlat = 0x004;      // translucent, one colour
inline constexpr std::uint32_t kChipLevelAll = 0x008;  // a composite layer sets every level
inline constexpr std::uint32_t kChipLightMapped = 0x010;
inline constexpr std::uint32_t kChipTextured = 0x020;  // over chip `extra`; holes by bit 15
inline constexpr std::uint32_t kChipBackTextured = 0x040;
inline constexpr std::uint32_t kChipCover = 0x080;       // its levels hide sprites
inline constexpr std::uint32_t kChipLevelAlpha = 0x100;  // a layer sets the levels it shows
inline constexpr std::uint32_t kChipHigh = 0x200;        // levels 244 and up

// Every pixel `colour`, alpha 255.
MapChipFields OpaqueChip(std::uint16_t colour, std::uint32_t flags = 0);
// A translucent chip of one alpha (0..255) over the light layers (or flags given).
MapChipFields LightChip(std::uint16_t colour, std::uint8_t alpha, std::uint32_t flags = kChipLight);
// Alpha rising from 0 at the left column to 255 at the right: an alpha that varies.
MapChipFields FadingChip(std::uint16_t colour, std::uint32_t flags);
// A wall that hides sprites: opaque, cover flag, high levels.
MapChipFields WallChip(std::uint16_t colour);
// A textured chip whose left half is cut out (pixels with bit 15).
MapChipFields HoleChip(std::uint16_t colour);
// A composite of layers from the bottom; 0 marks an empty layer.
CompositeFields Composite(std::initializer_list<std::uint16_t> layers, std::uint16_t levelMask);

}  // namespace qrvtools
