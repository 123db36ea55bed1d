#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Map files, map chip files and composite files as the archives hold them, for tests, fuzz
// seeds and the sample data.

namespace qrvtools {

inline constexpr int kMapWriterColumns = 128;
inline constexpr int kMapWriterRows = 100;
inline constexpr std::size_t kMapFileBytes = 145'416;
inline constexpr std::size_t kMapChipBytes = 772;
inline constexpr std::size_t kCompositeBytes = 30;

// Flag bits of a file cell.
inline constexpr std::uint8_t kCellBlocked = 0x01;
inline constexpr std::uint8_t kCellLowerComposite = 0x02;
inline constexpr std::uint8_t kCellUpperComposite = 0x04;
inline constexpr std::uint8_t kCellIgnoreExtra = 0x08;

struct MapFileCellFields {
  std::uint8_t height = 0;
  std::uint8_t upperLevel = 0;
  std::uint8_t flags = 0;
  std::uint16_t lower = 0;
  std::uint16_t upper = 0xFFFF;
  std::uint16_t extra = 0xFFFF;
};

struct MapEffectFields {
  std::int32_t kind = 0;
  std::array<std::int32_t, 16> params{};
};

struct MapFileSpec {
  std::array<std::uint8_t, 4> header{};
  std::vector<MapFileCellFields> cells =
      std::vector<MapFileCellFields>(kMapWriterColumns * kMapWriterRows);
  std::vector<MapEffectFields> effects;  // up to 256
  // The count the file states; may differ from effects.size() so that tests can write a bad one.
  std::int32_t effectCount = 0;

  MapFileCellFields& Cell(int x, int y) { return cells[y * kMapWriterColumns + x]; }
  // Every cell of the rectangle set to `cell`.
  void FillRect(int x, int y, int width, int height, const MapFileCellFields& cell);
  // A kind-0 entry: a block of animated composites, first offset, columns, rows, frames,
  // period and hold.
  void AddAnimatedBlock(std::int32_t first, std::int32_t columns, std::int32_t rows,
                        std::int32_t frames, std::int32_t period, std::int32_t hold);
};

// Always exactly 145,416 bytes.
std::vector<std::uint8_t> BuildMapFile(const MapFileSpec& spec);

struct MapChipFields {
  std::uint32_t flags = 0;
  std::array<std::uint16_t, 256> pixels{};  // rows top first, RGB555 with bit 15 settable
  std::array<std::uint8_t, 256> alpha{};

  // Every pixel `colour` with alpha `a`.
  static MapChipFields Solid(std::uint16_t colour, std::uint8_t a = 255, std::uint32_t flags = 0);
};

std::vector<std::uint8_t> BuildMapChipFile(std::span<const MapChipFields> chips);

struct CompositeFields {
  std::array<std::uint16_t, 14> chips{};  // levels 0 (bottom) to 13; 0 or 0xFFFF empty
  std::uint16_t levelMask = 0;
};

std::vector<std::uint8_t> BuildCompositeFile(std::span<const CompositeFields> composites);

}  // namespace qrvtools
