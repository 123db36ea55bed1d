#pragma once

// The weather effect on the effect bench: its two data entries written by the effect writers,
// a bench of any scene kind holding them, and the effect added and prepared as a scene load
// does.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/world/game.h"
#include "game/effects/tiles/weather.h"
#include "tests/support/effect_bench.h"
#include "tools/effect_writers/effect_grids.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_maps.h"

namespace weathertest {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMaskIndex = 0x38;
constexpr std::uint32_t kPaletteIndex = 0x39;
constexpr int kPaletteRows = 64;

// A 64 x 64 mask whose bytes climb along the rows and columns (table indexes up to 252).
inline Bytes MaskEntry() {
  std::vector<std::uint8_t> plane(64 * 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) plane[y * 64 + x] = static_cast<std::uint8_t>((x + 2 * y) % 127);
  }
  std::vector<qrvtools::WeatherPaletteEntry> unused(qrvtools::kWeatherPaletteEntries);
  return qrvtools::BuildWeatherMask(64, 64, plane, unused);
}

// Pixel (i, row) says its row in red and its entry in green and blue; the alpha plane differs
// from row to row, so a weight taken from the swept row would show.
inline std::uint16_t PalettePixel(int i, int row) {
  return static_cast<std::uint16_t>((row & 31) << 10 | (i & 0x3FF));
}
inline std::uint8_t PaletteAlpha(int i, int row) {
  return static_cast<std::uint8_t>((i + 7 * row) % 33);
}
inline Bytes PaletteEntry(int width = 512, int height = kPaletteRows, bool alpha = true) {
  qrvtools::ImageResource image;
  image.width = width;
  image.height = height;
  for (int row = 0; row < height; ++row) {
    for (int i = 0; i < width; ++i) {
      image.pixels.push_back(PalettePixel(i, row));
      if (alpha) image.alpha.push_back(PaletteAlpha(i, row));
    }
  }
  return qrvtools::BuildImage(image);
}

// The sample map under water: the water chip is not opaque, so every tile keeps a depth floor
// of 0 and takes the weather's nodes above the water base.
inline qrvtools::MapFileSpec WaterMap() {
  qrvtools::MapFileSpec spec = qrvtools::SampleMapSpec();
  qrvtools::MapFileCellFields water;
  water.lower = 5;
  spec.FillRect(0, 0, qrvtools::kMapWriterColumns, qrvtools::kMapWriterRows, water);
  return spec;
}

inline qrvtest::EffectBenchOptions Options(std::int32_t kind = 1, bool rgb565 = true,
                                           std::uint32_t seed = 1) {
  qrvtest::EffectBenchOptions options;
  options.sceneKind = kind;
  options.rgb565 = rgb565;
  options.seed = seed;
  if (kind != 0) options.mapSpec = WaterMap();
  options.effectEntries[kMaskIndex] = MaskEntry();
  options.effectEntries[kPaletteIndex] = PaletteEntry();
  return options;
}

inline std::unique_ptr<qrvtest::EffectBench> MakeBench(std::int32_t kind = 1, bool rgb565 = true,
                                                       std::uint32_t seed = 1) {
  return std::make_unique<qrvtest::EffectBench>(Options(kind, rgb565, seed));
}

// Added through the factory, then started and prepared.
inline WeatherEffect* AddWeather(qrvtest::EffectBench& bench) {
  auto* effect = static_cast<WeatherEffect*>(bench.AddEffect(23));
  if (effect != nullptr) bench.StartAndPrepare();
  return effect;
}

}  // namespace weathertest
