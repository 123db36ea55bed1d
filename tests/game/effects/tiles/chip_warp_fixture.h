#pragma once

// The distorted map-chip tiles on the effect bench: a map whose chips give every pixel of a
// 64 x 64 source its own value, so that a warp that picks a wrong row or column shows; the
// parameter blocks of the four types; and the row table worked out a second way.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/tiles/chip_warp.h"
#include "game/field/maps/map.h"
#include "tests/support/effect_bench.h"
#include "tests/support/quiet_map.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_maps.h"

namespace chipwarptest {

// Pixel (x, y) of chip n: the chip in the high byte, the place in the low byte.
inline std::uint16_t WarpChipPixel(std::int32_t chip, std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>((chip & 0x7F) << 8 | y << 4 | x);
}

// A map of `count` chips of WarpChipPixel whose block `block` of cell rows 80..83 shows chips
// first .. first + 15, row by row.
class WarpChipMap final : public qrvtest::QuietMap {
 public:
  explicit WarpChipMap(std::int32_t count = 40) : chips_(static_cast<std::size_t>(count) * 256) {
    for (std::size_t i = 0; i < chips_.size(); ++i) {
      const auto n = static_cast<std::int32_t>(i / 256);
      const auto p = static_cast<std::int32_t>(i % 256);
      chips_[i] = WarpChipPixel(n, p % 16, p / 16);
    }
  }
  const std::uint16_t* ChipPixels(std::int32_t i) const override {
    return i >= 0 && static_cast<std::size_t>(i) * 256 < chips_.size() ? &chips_[i * 256u]
                                                                       : nullptr;
  }
  void FillBlock(std::int32_t block, std::int32_t first) {
    for (std::int32_t r = 0; r < 4; ++r) {
      for (std::int32_t c = 0; c < 4; ++c) {
        Cell(ChipWarp::SourceColumn(block, c), 80 + r).lower =
            static_cast<std::uint16_t>(first + 4 * r + c);
      }
    }
  }

 private:
  std::vector<std::uint16_t> chips_;
};

// Source pixel (x, y) of a block filled from chip `first`.
inline std::uint16_t WarpSourcePixel(std::int32_t first, std::int32_t x, std::int32_t y) {
  return WarpChipPixel(first + 4 * (y / 16) + x / 16, x % 16, y % 16);
}

// Pixel (x, y) of the 64 x 64 picture stored as 16 chips in row-major chip order.
inline std::uint16_t WarpChipAt(const std::uint16_t* chips, std::int32_t x, std::int32_t y) {
  return chips[(4 * (y / 16) + x / 16) * 256 + (y % 16) * 16 + x % 16];
}

// The row table from the wave rules in 64-bit arithmetic with floor shifts, valid while no sum
// leaves 32 bits.
inline ChipWarp::RowTable WarpTableModel(const WarpWaves& w, std::int64_t t, std::int64_t ox,
                                         std::int64_t oy) {
  const auto sine = [](std::int64_t k) { return std::int64_t{SineTable[((k % 256) + 256) % 256]}; };
  const std::int64_t s1 = (w.columnPhaseSpeed * t - oy + 32768) >> 16;
  const std::int64_t s2 = (w.rowPhaseSpeed * t - oy + 32768) >> 16;
  ChipWarp::RowTable table{};
  for (std::int64_t i = 0; i < 64; ++i) {
    const std::int64_t x = (w.columnAmplitude * sine(4 * w.columnFrequency * (i + s1)) +
                            w.columnDrift * t - ox + 32768) >>
                           16;
    const std::int64_t y =
        (w.rowAmplitude * sine(4 * w.rowFrequency * (i + s2)) + w.rowDrift * t - oy + 32768) >> 16;
    table[i].columnOffset = static_cast<std::int32_t>(((x % 64) + 64) % 64);
    table[i].sourceRow = static_cast<std::int32_t>((((i + y) % 64) + 64) % 64);
  }
  return table;
}

// Parameters P0.. in order, the rest 0.
inline SceneEffectParams WarpParams(std::initializer_list<std::int32_t> values) {
  SceneEffectParams params{};
  int i = 0;
  for (const std::int32_t v : values) params.value[i++] = v;
  return params;
}

// Every bench of these tests is made from here; the waves read the sine table the program builds
// at start.
inline qrvtest::EffectBenchOptions WarpOptions(std::int32_t kind, bool rgb565 = true) {
  BuildSineTable();
  qrvtest::EffectBenchOptions options;
  options.sceneKind = kind;
  options.rgb565 = rgb565;
  return options;
}

inline qrvtest::EffectBenchOptions WarpCustomOptions(Map* map, std::int32_t kind,
                                                     bool rgb565 = true) {
  qrvtest::EffectBenchOptions options = WarpOptions(kind, rgb565);
  options.customMap = map;
  return options;
}

// Columns 0..9 of the view are water (no depth), columns 24..32 raised ground of height 3 (depth
// 48), the rest ground of height 1 (depth 16). Cells whose (x + y) mod 4 is 1 carry flag 0x40,
// 2 flag 0x20, 3 both; cells with x + y = 0 mod 4 none.
inline constexpr std::int32_t kWarpWaterColumns = 10;
inline constexpr std::int32_t kWarpHighColumn = 24;
inline std::uint8_t WarpCellFlags(std::int32_t x, std::int32_t y) {
  static constexpr std::uint8_t kFlags[4] = {0x00, 0x40, 0x20, 0x60};
  return kFlags[(x + y) % 4];
}
inline qrvtools::MapFileSpec WarpTileSpec() {
  qrvtools::MapFileSpec spec = qrvtools::SampleMapSpec();
  qrvtools::MapFileCellFields ground;
  ground.height = 1;
  ground.lower = 1;
  spec.FillRect(0, 0, qrvtools::kMapWriterColumns, qrvtools::kMapWriterRows, ground);
  qrvtools::MapFileCellFields water;
  water.lower = 5;
  spec.FillRect(0, 0, kWarpWaterColumns, qrvtools::kMapWriterRows, water);
  qrvtools::MapFileCellFields high = ground;
  high.height = 3;
  spec.FillRect(kWarpHighColumn, 0, qrvtools::kMapWriterColumns - kWarpHighColumn,
                qrvtools::kMapWriterRows, high);
  for (int y = 0; y < qrvtools::kMapWriterRows; ++y) {
    for (int x = 0; x < qrvtools::kMapWriterColumns; ++x) {
      spec.Cell(x, y).flags =
          static_cast<std::uint8_t>(spec.Cell(x, y).flags | WarpCellFlags(x, y));
    }
  }
  return spec;
}

inline qrvtest::EffectBenchOptions WarpTileOptions(std::int32_t kind = 1, bool rgb565 = true) {
  qrvtest::EffectBenchOptions options = WarpOptions(kind, rgb565);
  if (kind != 0) options.mapSpec = WarpTileSpec();
  return options;
}

// The pixel pointer of an op-20 node.
inline const void* WarpNodeSource(const qrvtest::BenchNode& node) {
  const void* p = nullptr;
  std::memcpy(&p, node.operand.data() + 8, sizeof p);
  return p;
}

// The chip of the 16-chip picture that map cell (x, y) shows.
inline const std::uint16_t* WarpCellChip(const std::uint16_t* picture, std::int32_t x,
                                         std::int32_t y) {
  return picture + ((y % 4) * 4 + x % 4) * 256;
}

}  // namespace chipwarptest
