#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/map_writers/map_writer.h"

namespace qrvtools {

// The map fuzz targets' input holds only what varies in a map set; the targets expand it into
// whole map, chip and composite files. Counts are little-endian; bytes past the end read as 0.
//   u8  options            bit 0: the map file one byte short; bit 1: 64 bytes past its end
//   u8  chip records       the chip file's record count (see MapFuzzRecords)
//   u8  n, n chips         each a u32 flags word and 16 (u16 pixel, u8 alpha) pairs, one for
//                          each 4x4 block of the 16x16 chip, rows first; they repeat to fill
//                          the records (zero records when none are given)
//   u8  composite records  up to 255 as they are (each merges 14 chips: the costliest
//                          records), and u8 n, n raw 30-byte composites that repeat likewise
//   u8 columns, u8 rows    a patch of raw 10-byte file cells, tiled over the 128x100 cells
//   i32 effect count       as the file states it
//   u8  n, n entries       raw 68-byte effect entries; the rest of the 256 are zero
// then the operation bytes the target reads as it likes.
inline constexpr std::uint8_t kMapFuzzShortMap = 1;
inline constexpr std::uint8_t kMapFuzzLongMap = 2;

// A chip record count byte: up to 247 records as they are, 248..255 for 1,020..1,027, around
// the 1,024 chip records a map has. Every record costs each input time, so most inputs have few.
std::uint16_t MapFuzzRecords(std::uint8_t code);
// The byte for `records`; throws for a count no byte stands for.
std::uint8_t MapFuzzRecordCode(std::uint16_t records);

// A chip of 4x4 blocks of one pixel and alpha each.
struct MapFuzzChip {
  std::uint32_t flags = 0;
  std::array<std::uint16_t, 16> pixels{};
  std::array<std::uint8_t, 16> alpha{};

  // The top-left pixel of each block of `chip`.
  static MapFuzzChip Blocks(const MapChipFields& chip);
  MapChipFields Expand() const;
};

struct MapFuzzSpec {
  std::uint8_t options = 0;
  std::uint16_t chipRecords = 0;
  std::vector<MapFuzzChip> chips;  // up to 255 of each list
  std::uint16_t compositeRecords = 0;
  std::vector<CompositeFields> composites;
  std::uint8_t columns = 0;
  std::uint8_t rows = 0;
  std::vector<MapFileCellFields> cells;  // columns x rows, rows first
  std::int32_t effectCount = 0;
  std::vector<MapEffectFields> effects;
  std::vector<std::uint8_t> operations;
};

std::vector<std::uint8_t> BuildMapFuzzInput(const MapFuzzSpec& spec);
// The spec an input holds.
MapFuzzSpec ParseMapFuzzInput(std::span<const std::uint8_t> data);

// The whole files of a map set and the operation bytes.
struct MapFuzzFiles {
  std::vector<std::uint8_t> map;
  std::vector<std::uint8_t> chips;
  std::vector<std::uint8_t> composites;
  std::vector<std::uint8_t> operations;
};
MapFuzzFiles ExpandMapFuzzInput(std::span<const std::uint8_t> data);
// The same into `files`, whose storage is reused: nothing of an earlier input is left.
void ExpandMapFuzzInput(std::span<const std::uint8_t> data, MapFuzzFiles& files);

}  // namespace qrvtools
