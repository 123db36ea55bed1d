/*
 * Builds chip and composite records for the map writers from a colour and a few flags, starting
 * from MapChipFields::Solid and then changing alpha or pixels where a chip is not uniform.
 */
#include "tools/map_writers/layered_chips.h"

#include <algorithm>

namespace qrvtools {

MapChipFields OpaqueChip(std::uint16_t colour, std::uint32_t flags) {
  return MapChipFields::Solid(colour, 255, flags);
}

MapChipFields LightChip(std::uint16_t colour, std::uint8_t alpha, std::uint32_t flags) {
  return MapChipFields::Solid(colour, alpha, flags);
}

MapChipFields FadingChip(std::uint16_t colour, std::uint32_t flags) {
  MapChipFields chip = MapChipFields::Solid(colour, 0, flags);
  // Column times 17 spreads 16 columns over 0..255: column 8 gets 136, column 15 gets 255.
  for (int p = 0; p < 256; ++p) chip.alpha[p] = static_cast<std::uint8_t>((p % 16) * 17);
  return chip;
}

MapChipFields WallChip(std::uint16_t colour) {
  return MapChipFields::Solid(colour, 255, kChipCover | kChipHigh);
}

MapChipFields HoleChip(std::uint16_t colour) {
  MapChipFields chip = MapChipFields::Solid(colour, 255, kChipTextured);
  for (int p = 0; p < 256; ++p) {
    if (p % 16 < 8) chip.pixels[p] = static_cast<std::uint16_t>(colour | 0x8000);
  }
  return chip;
}

CompositeFields Composite(std::initializer_list<std::uint16_t> layers, std::uint16_t levelMask) {
  CompositeFields composite;
  // Layers past the fourteenth are dropped; a shorter list leaves the later entries as
  // constructed.
  std::copy_n(layers.begin(), std::min<std::size_t>(layers.size(), 14), composite.chips.begin());
  composite.levelMask = levelMask;
  return composite;
}

}  // namespace qrvtools
