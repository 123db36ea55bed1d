#pragma once

// Shared set-up of the map tests: a map that answers from the base's own cells, maps and chip
// files written with the map writers, and a game object (for the clock, the actors and the
// movement rule) over the sample archives.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/field/maps/map.h"
#include "game/field/maps/map_file.h"
#include "tools/map_writers/map_writer.h"

namespace maptest {

// The base map with drawing that does nothing; counts its cache resets.
class BaseMap final : public Map {
 public:
  void PrepareLights() override {}
  void PremultiplyAlpha() override {}
  void ConvertPixels() override {}
  void Tint(std::uint32_t) override {}
  void ScaleColours(std::int32_t, std::int32_t, std::int32_t) override {}
  void ResetCaches() override { ++resets; }
  void PrepareFrame() override {}
  void Refresh() override {}
  void DrawFrame(std::int32_t, std::int32_t) override {}
  void DrawFrameZoomed(std::int32_t, std::int32_t) override {}

  int resets = 0;
};

// The base map's cells from a file written by the map writer, with its chips and composites.
struct LoadedFiles {
  std::vector<std::uint8_t> chipBytes;
  std::vector<std::uint8_t> compositeBytes;
  MapChipTable table;
};

inline std::unique_ptr<BaseMap> ExpandedMap(const qrvtools::MapFileSpec& spec,
                                            std::int32_t compositeCount, LoadedFiles& files) {
  std::vector<qrvtools::CompositeFields> composites(static_cast<std::size_t>(compositeCount));
  for (std::size_t i = 0; i < composites.size(); ++i) {
    composites[i].levelMask = static_cast<std::uint16_t>(i + 5);
  }
  if (compositeCount > 2) composites[2].levelMask = 0x0007;
  files.compositeBytes = qrvtools::BuildCompositeFile(composites);
  AttachComposites(files.table, files.compositeBytes.data(), files.compositeBytes.size());
  auto map = std::make_unique<BaseMap>();
  const std::vector<std::uint8_t> bytes = qrvtools::BuildMapFile(spec);
  ExpandMapFile(*map, bytes.data(), bytes.size(), files.table, 0x3001);
  return map;
}

// Every cell plain chip 1 at `height`, solid at the ground level only, and its own place.
inline void FillFlat(Map& map, std::uint16_t height) {
  for (std::int32_t y = 0; y < kMapRows; ++y) {
    for (std::int32_t x = 0; x < kMapColumns; ++x) {
      map.Cell(x, y) = MapCell{height,
                               1,
                               1,
                               kNoUpperChip,
                               0,
                               static_cast<std::uint16_t>(x),
                               static_cast<std::uint16_t>(y),
                               0,
                               0,
                               0xFF,
                               0};
    }
  }
  map.SetScrollBounds(0, 0, kMapColumns * 16, kMapRows * 16);
}

}  // namespace maptest
