#pragma once

// Maps for programs that need a scene's map but none of its pictures: tests, benchmarks and
// fuzz targets. Header-only, so the fuzz targets can use it without the test library.

#include <cstdint>

#include "game/field/maps/map.h"

namespace qrvtest {

// A map whose frame operations do nothing; everything else is the base's.
class QuietMap : public Map {
 public:
  void PrepareLights() override {}
  void PremultiplyAlpha() override {}
  void ConvertPixels() override {}
  void Tint(std::uint32_t) override {}
  void ScaleColours(std::int32_t, std::int32_t, std::int32_t) override {}
  void ResetCaches() override {}
  void PrepareFrame() override {}
  void Refresh() override {}
  void DrawFrame(std::int32_t, std::int32_t) override {}
  void DrawFrameZoomed(std::int32_t, std::int32_t) override {}
};

// Flat ground at level 1 under every cell with nothing in the way; the chips stand still and
// the view centres on the point asked for without scrolling.
class FlatMap : public QuietMap {
 public:
  FlatMap() {
    cell.height = 1;
    cell.levelMask = 1;
  }
  void AnimateChips() override {}
  POINT CentreOn(std::int32_t x, std::int32_t y) override { return POINT{x - 240, y - 160}; }
  void UpdateScroll() override {}
  const MapCell& CellAt(std::int32_t, std::int32_t) const override { return cell; }
  std::int32_t ProbeHeight(std::int32_t, std::int32_t, std::int32_t) const override { return 1; }
  std::int32_t GetPassMask(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }

  // The one cell every position reads.
  MapCell cell{};
};

}  // namespace qrvtest
