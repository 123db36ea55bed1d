/*
 * Serialises map, chip and composite records into the byte layouts of their files. Each builder
 * allocates the whole output filled with zeros and then stores fields at computed offsets through
 * Put16 and Put32, so bytes that no field covers stay 0. The MapFileSpec methods only edit the
 * description in memory; BuildMapFile checks its list sizes before it writes.
 */
#include "tools/map_writers/map_writer.h"

#include <algorithm>
#include <stdexcept>

namespace qrvtools {

namespace {

// Stores the low byte first, 0x1234 as 34 12. It overwrites in place, so `out` must already reach
// past at + 1.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

void MapFileSpec::FillRect(int x, int y, int width, int height, const MapFileCellFields& cell) {
  // Clips the rectangle to the map: x = -2 with width 5 fills columns 0 to 2.
  for (int r = std::max(y, 0); r < std::min(y + height, kMapWriterRows); ++r) {
    for (int c = std::max(x, 0); c < std::min(x + width, kMapWriterColumns); ++c) Cell(c, r) = cell;
  }
}

void MapFileSpec::AddAnimatedBlock(std::int32_t first, std::int32_t columns, std::int32_t rows,
                                   std::int32_t frames, std::int32_t period, std::int32_t hold) {
  MapEffectFields entry;
  entry.kind = 0;
  entry.params[0] = first;
  entry.params[1] = columns;
  entry.params[2] = rows;
  entry.params[3] = frames;
  entry.params[4] = period;
  entry.params[5] = hold;
  effects.push_back(entry);
  // Replaces a count set by hand earlier, so a deliberately different one has to be set after the
  // last block is added.
  effectCount = static_cast<std::int32_t>(effects.size());
}

std::vector<std::uint8_t> BuildMapFile(const MapFileSpec& spec) {
  if (spec.cells.size() != static_cast<std::size_t>(kMapWriterColumns * kMapWriterRows)) {
    throw std::invalid_argument("a map has 12800 cells");
  }
  if (spec.effects.size() > 256) throw std::invalid_argument("a map has at most 256 effects");
  std::vector<std::uint8_t> out(kMapFileBytes, 0);
  std::copy(spec.header.begin(), spec.header.end(), out.begin());
  for (std::size_t i = 0; i < spec.cells.size(); ++i) {
    const MapFileCellFields& cell = spec.cells[i];
    // Cells follow the 4-byte header, 10 bytes each, row by row: cell (1, 2) is index 257 and
    // starts at 2574. Byte 3 of each cell is left 0.
    const std::size_t at = 4 + i * 10;
    out[at] = cell.height;
    out[at + 1] = cell.upperLevel;
    out[at + 2] = cell.flags;
    Put16(out, at + 4, cell.lower);
    Put16(out, at + 6, cell.upper);
    Put16(out, at + 8, cell.extra);
  }
  // 0x1F404 is 4 + 12,800 x 10, just past the cells. The entries start 4 bytes later, and 256 of
  // 68 bytes end exactly at kMapFileBytes.
  Put32(out, 0x1F404, spec.effectCount);
  for (std::size_t e = 0; e < spec.effects.size(); ++e) {
    const std::size_t at = 0x1F408 + e * 68;
    Put32(out, at, spec.effects[e].kind);
    for (int k = 0; k < 16; ++k) Put32(out, at + 4 + 4 * k, spec.effects[e].params[k]);
  }
  return out;
}

MapChipFields MapChipFields::Solid(std::uint16_t colour, std::uint8_t a, std::uint32_t flags) {
  MapChipFields chip;
  chip.flags = flags;
  chip.pixels.fill(colour);
  chip.alpha.fill(a);
  return chip;
}

std::vector<std::uint8_t> BuildMapChipFile(std::span<const MapChipFields> chips) {
  std::vector<std::uint8_t> out(chips.size() * kMapChipBytes, 0);
  for (std::size_t i = 0; i < chips.size(); ++i) {
    const std::size_t at = i * kMapChipBytes;
    Put32(out, at, static_cast<std::int32_t>(chips[i].flags));
    // The flags take 4 bytes and the pixels 512, which puts the alpha at 516 and the end of the
    // record at 772.
    for (int p = 0; p < 256; ++p) Put16(out, at + 4 + 2 * p, chips[i].pixels[p]);
    std::copy(chips[i].alpha.begin(), chips[i].alpha.end(), out.begin() + at + 516);
  }
  return out;
}

std::vector<std::uint8_t> BuildCompositeFile(std::span<const CompositeFields> composites) {
  std::vector<std::uint8_t> out(composites.size() * kCompositeBytes, 0);
  for (std::size_t i = 0; i < composites.size(); ++i) {
    const std::size_t at = i * kCompositeBytes;
    for (int k = 0; k < 14; ++k) Put16(out, at + 2 * k, composites[i].chips[k]);
    Put16(out, at + 28, composites[i].levelMask);
  }
  return out;
}

}  // namespace qrvtools
