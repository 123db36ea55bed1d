#pragma once

#include <array>
#include <cstdint>

#include "drivers/contracts/screen_records.h"

class Map;

// The row-shift waves of a warped chip picture: a 64 x 64 picture of 4 x 4 map chips whose rows
// are shifted sideways and whose source rows are picked by two sine waves that drift with the
// clock. The distorted tiles (types 1, 4, 24, 28) and the wavy background layer (type 12) share
// this.
struct WarpWaves {
  std::int32_t columnDrift = 0;  // columns per 65536 clock units
  std::int32_t rowDrift = 0;
  std::int32_t columnAmplitude = 0;  // pixels
  std::int32_t rowAmplitude = 0;
  std::int32_t columnFrequency = 0;
  std::int32_t rowFrequency = 0;
  std::int32_t columnPhaseSpeed = 0;
  std::int32_t rowPhaseSpeed = 0;
};

// A source picture and its warped copy, both in the arena, with the operations that build them.
// The source is a plain 64 x 64 raster (pitch 64); the warped picture is sixteen 16 x 16 chips in
// row-major chip order (chip k covers columns 16 (k mod 4) and rows 16 (k / 4)), which is the
// form the maps read their animated base texture and light banks in.
class ChipWarp {
 public:
  static constexpr int kSize = 64;
  static constexpr int kChips = 16;
  static constexpr int kChipSize = 16;
  static constexpr int kPixels = kSize * kSize;
  static constexpr int kPictureBytes = kPixels * 2;
  // The map rows the source chips come from: 80..83.
  static constexpr std::int32_t kSourceRow = 80;

  using RowTable = std::array<RasterRow, kSize>;

  // Row i's column shift and source row at clock T. ox and oy move the waves: ox the columns,
  // oy the rows and both phases. Clock products wrap in 32 bits.
  static RowTable BuildRowTable(const WarpWaves& waves, std::uint32_t clock, std::int32_t ox = 0,
                                std::int32_t oy = 0);

  // The map cell of source chip (row r, column c) of block `block`: column (4 block + c) mod 128,
  // row (80 + r) mod 100.
  static std::int32_t SourceColumn(std::int32_t block, std::int32_t c);
  static std::int32_t SourceRow(std::int32_t r);

  // Draws the lower chips of the block's 4 x 4 cells into `source` (a 64 x 64 raster). With a
  // fade level 1..32 they are darkened toward black by level / 32. A chip the map does not hold
  // is black.
  static void BuildSource(std::uint16_t* source, const Map& map, std::int32_t block,
                          std::int32_t fadeLevel = 0);

  // Warped chip k (0..15) of `source` through the row table.
  static void WarpChip(MapChipPixels* out, const std::uint16_t* source, std::int32_t k,
                       const RowTable& table);
  // All sixteen chips into `warped` (4096 pixels).
  static void WarpAll(std::uint16_t* warped, const std::uint16_t* source, const RowTable& table);

  // Takes the two pictures from the arena; false (and nothing taken) when it cannot hold them.
  bool Allocate();
  bool Allocated() const { return warped_ != nullptr; }
  void Build(const Map& map, std::int32_t block, std::int32_t fadeLevel) {
    BuildSource(source_, map, block, fadeLevel);
  }
  // Rebuilds the warped picture for clock T.
  void Warp(const WarpWaves& waves, std::uint32_t clock, std::int32_t ox = 0, std::int32_t oy = 0);

  std::uint16_t* Source() const { return source_; }
  std::uint16_t* Warped() const { return warped_; }

 private:
  std::uint16_t* source_ = nullptr;
  std::uint16_t* warped_ = nullptr;
};
