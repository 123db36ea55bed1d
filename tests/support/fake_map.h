#pragma once

// A map for tests of what the game asks of the scene's map: a cell grid, cell bounds and height
// answers the test sets, and a cover source that records its calls and returns scripted masks,
// answers and images. The frame operations do nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"

namespace qrvtest {

class FakeCoverSource final : public MapCoverSource {
 public:
  FakeCoverSource();

  void DrawCover(std::uint16_t* rows, std::int32_t cellX, std::int32_t y, std::int32_t z) override;
  void DrawCoverStrip(std::uint16_t* rows, std::int32_t cellX, std::int32_t y, std::int32_t z,
                      std::int32_t step) override;
  void DrawCoverSmall(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                      std::int32_t z) override;
  bool NeedsCover(std::int32_t cellX, std::int32_t y, std::int32_t z) override;
  bool NeedsCoverSmall(std::int32_t cellX, std::int32_t y, std::int32_t z) override;
  void BuildCoverMask(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x, std::int32_t y,
                      std::int32_t z) override;
  void DrawChipRow(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x, std::int32_t y,
                   std::int32_t z) override;

  // "Name a,b,c" per call, in order.
  std::vector<std::string> calls;
  // What the mask operations write: every word of a pattern, strip and chip mask.
  std::uint16_t coverWord = 0;
  std::uint16_t stripWord = 0;
  std::uint16_t smallWord = 0;
  bool needsCover = false;
  bool needsCoverSmall = false;
  // What the image operations write into every pixel and weight.
  std::uint16_t imageColour = 0;
  std::uint8_t imageWeight = 0;
};

class FakeMap final : public Map {
 public:
  FakeMap();

  void PrepareLights() override {}
  void PremultiplyAlpha() override {}
  void ConvertPixels() override {}
  void AnimateChips() override {}
  void Tint(std::uint32_t) override {}
  void ScaleColours(std::int32_t, std::int32_t, std::int32_t) override {}
  void ResetCaches() override { ++resetCaches; }
  void PrepareFrame() override {}
  void Refresh() override {}
  void DrawFrame(std::int32_t value, std::int32_t mask) override {
    if (onDrawFrame) onDrawFrame(value, mask);
  }
  void DrawFrameZoomed(std::int32_t, std::int32_t) override {}
  POINT CentreOn(std::int32_t x, std::int32_t y) override { return POINT{x - 240, y - 160}; }
  void UpdateScroll() override {}

  const MapCell& CellAt(std::int32_t x, std::int32_t y) const override;
  std::int32_t ProbeHeight(std::int32_t x, std::int32_t y, std::int32_t z) const override;
  std::int32_t GetPassMask(std::int32_t x, std::int32_t y, std::int32_t z) const override;
  MapCoverSource* CoverSource() override { return cover; }
  // "LoadMap f" and "LoadChips c,k" go to `calls`.
  void LoadMap(std::int32_t mapFileId) override;
  void LoadChips(std::int32_t chipFileId, std::int32_t compositeFileId) override;
  // The linked map: CreateLinkedMap answers linkAnswer and shows it from then on.
  Map* CreateLinkedMap() override {
    ++linkCreations;
    linked = linkAnswer;
    return linked;
  }
  Map* LinkedMap() override { return linked; }

  // The cell the game reads at (x, y), x in 0..127, y in 0..99.
  MapCell& Cell(std::int32_t x, std::int32_t y);
  void FillCells(const MapCell& cell);

  // Answers of the height queries; 0 without one.
  std::function<std::int32_t(std::int32_t, std::int32_t, std::int32_t)> probeHeight;
  std::function<std::int32_t(std::int32_t, std::int32_t, std::int32_t)> passMask;
  std::function<void(std::int32_t, std::int32_t)> onDrawFrame;
  // Null: the map has no cover.
  MapCoverSource* cover = nullptr;

  std::int32_t resetCaches = 0;
  std::int32_t linkCreations = 0;
  Map* linkAnswer = nullptr;
  Map* linked = nullptr;

  // "CellAt x,y", "ProbeHeight x,y,z" and "GetPassMask x,y,z" per call, in order.
  mutable std::vector<std::string> calls;

 private:
  std::vector<MapCell> cells_;
};

}  // namespace qrvtest
