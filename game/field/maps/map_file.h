#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "game/core/base/file_id.h"

class Map;

// The map file: a 4-byte header nobody reads, 12,800 cells of 10 bytes, the used effect count
// and 256 effect entries of 68 bytes.
inline constexpr std::size_t kMapFileCellsOffset = 0x4;
inline constexpr std::size_t kMapFileCellSize = 10;
inline constexpr std::size_t kMapFileEffectCountOffset = 0x1F404;
inline constexpr std::size_t kMapFileEffectsOffset = 0x1F408;
inline constexpr std::size_t kMapEffectEntrySize = 68;
inline constexpr std::size_t kMapFileSize = 145'416;
static_assert(kMapFileEffectsOffset + 256 * kMapEffectEntrySize == kMapFileSize);

// One cell of the map file.
struct MapFileCell {
  std::uint8_t height;
  std::uint8_t upperLevel;
  // bit 0 blocked, 1 lower composite, 2 upper composite, 3 ignore extra, 4..7 cell flags
  std::uint8_t flags;
  std::uint16_t lower;
  std::uint16_t upper;
  std::uint16_t extra;
};

// A map chip as the chip file holds it and the maps use it in place.
struct MapChip {
  std::uint32_t flags;
  std::uint16_t pixels[256];  // RGB555, bit 15 kept through every colour operation
  std::uint8_t alpha[256];
};
static_assert(sizeof(MapChip) == 772);
static_assert(offsetof(MapChip, pixels) == 4);
static_assert(offsetof(MapChip, alpha) == 516);

// A column of up to 14 map chips (level 0 at the bottom; 0 or 0xFFFF empty) and its solid mask.
struct CompositeChip {
  std::uint16_t chips[14];
  std::uint16_t levelMask;
};
static_assert(sizeof(CompositeChip) == 30);

// The chip records are used where they were read.
static_assert(std::endian::native == std::endian::little);

MapFileCell ReadMapFileCell(const std::uint8_t* bytes);

// Chips and composites of a map, as attached from their files.
struct MapChipTable {
  MapChip* chips = nullptr;
  std::int32_t chipCount = 0;
  CompositeChip* composites = nullptr;
  std::int32_t compositeCount = 0;
};

// The chip file's records in place (size / 772; a remainder is ignored).
void AttachMapChips(MapChipTable& table, std::uint8_t* bytes, std::size_t size);
// The composite file's records in place (size / 30).
void AttachComposites(MapChipTable& table, std::uint8_t* bytes, std::size_t size);

// Expands the first 145,416 bytes of a map file into the map's cells, effect count and entries.
// A shorter file is refused on the data-error path under `id`.
void ExpandMapFile(Map& map, const std::uint8_t* bytes, std::size_t size, const MapChipTable& table,
                   FileId id);
