/*
 * Turns raw map, chip and composite file bytes into what the maps work on. The chip and composite
 * tables only point into their buffers, so those bytes must outlive the table, while the map file
 * is decoded field by field into the map's cells and effect entries. Composites have to be
 * attached before ExpandMapFile runs, because it checks composite indices against compositeCount
 * and reads their level masks.
 */
#include "game/field/maps/map_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/core/data/resource_read.h"
#include "game/field/maps/map.h"

namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::int32_t I32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Textures repeat every four cells both ways, 256 pixels a tile: cell (5, 2) gives (2 * 4 + 1) *
// 256 = 2304.
std::uint16_t TextureOffset(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(((y % 4) * 4 + (x % 4)) * 256);
}

}  // namespace

MapFileCell ReadMapFileCell(const std::uint8_t* bytes) {
  return MapFileCell{bytes[0], bytes[1], bytes[2], U16(bytes + 4), U16(bytes + 6), U16(bytes + 8)};
}

void AttachMapChips(MapChipTable& table, std::uint8_t* bytes, std::size_t size) {
  table.chips = reinterpret_cast<MapChip*>(bytes);
  // The cap keeps chip indices within a u16 and leaves 0xFFFF free to mean no chip.
  table.chipCount = static_cast<std::int32_t>(std::min<std::size_t>(size / sizeof(MapChip), 65535));
  if (table.chipCount == 0) table.chips = nullptr;
}

void AttachComposites(MapChipTable& table, std::uint8_t* bytes, std::size_t size) {
  table.composites = reinterpret_cast<CompositeChip*>(bytes);
  table.compositeCount =
      static_cast<std::int32_t>(std::min<std::size_t>(size / sizeof(CompositeChip), 65535));
  if (table.compositeCount == 0) table.composites = nullptr;
}

void ExpandMapFile(Map& map, const std::uint8_t* bytes, std::size_t size, const MapChipTable& table,
                   FileId id) {
  if (size < kMapFileSize) {
    RefuseResource(id, "map file size " + std::to_string(size) + ", expected at least " +
                           std::to_string(kMapFileSize));
  }
  for (std::int32_t i = 0; i < kMapCellCount; ++i) {
    const MapFileCell in = ReadMapFileCell(bytes + kMapFileCellsOffset + i * kMapFileCellSize);
    const std::int32_t x = i % kMapColumns;
    const std::int32_t y = i / kMapColumns;
    MapCell& out = map.cells[i];
    out.height = in.height;
    // In an expanded cell 1024 + n names composite n, so a raw value that high cannot stay.
    out.lower = in.lower >= 1024 ? 0 : in.lower;
    out.levelMask = 1;
    if ((in.flags & 0x02) != 0) {
      // A composite outside the table stands as plain chip 0.
      if (out.lower < table.compositeCount) {
        out.levelMask = table.composites[out.lower].levelMask;
        out.lower = static_cast<std::uint16_t>(out.lower + 1024);
      } else {
        out.lower = 0;
      }
    }
    // Has to follow the composite branch, which overwrites levelMask and would lose the bit.
    if ((in.flags & 0x01) != 0) out.levelMask |= kBlockedCellBit;
    out.upper = in.upper;
    out.upperLevel = 0;
    if (in.upper != kNoUpperChip) {
      if ((in.flags & 0x04) != 0) {
        out.upper = in.upper < table.compositeCount ? static_cast<std::uint16_t>(1024 + in.upper)
                                                    : kNoUpperChip;
      }
      // A composite refused above leaves the level at 0.
      if (out.upper != kNoUpperChip) out.upperLevel = in.upperLevel;
    }
    out.extra = ((in.flags & 0x08) != 0 || in.extra == 0xFFFF) ? 0 : in.extra;
    out.animSlot = 0xFF;
    // The low four bits start clear: in the map they hold run-time flags, not the file's composite
    // bits.
    out.cellFlags = in.flags & 0xF0;
    out.x = static_cast<std::uint16_t>(x);
    out.y = static_cast<std::uint16_t>(y);
    out.textureOffset = TextureOffset(x, y);
  }
  // The count is clamped, but the entries of all slots are read whatever it says.
  map.mapEffectCount = std::clamp(I32(bytes + kMapFileEffectCountOffset), 0, kMapEffectSlots);
  for (std::int32_t e = 0; e < kMapEffectSlots; ++e) {
    const std::uint8_t* p = bytes + kMapFileEffectsOffset + e * kMapEffectEntrySize;
    map.mapEffects[e].kind = I32(p);
    for (int k = 0; k < 16; ++k) map.mapEffects[e].params[k] = I32(p + 4 + 4 * k);
  }
}
