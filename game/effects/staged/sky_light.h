#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/chip_set.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/fixed_pool.h"
#include "game/effects/base/scene_effect.h"

class SortedTileMap;
struct MapChip;

// A spark flying from a lit point, in view pixels.
struct SkySpark {
  float x;
  float y;
  float vx;
  float vy;
  std::uint32_t birth;  // game clock
};

// A point in view pixels.
struct SkyPoint {
  double x;
  double y;
};

// One beam: its top edge joins the two lit points, its bottom edge is them pushed out.
struct SkyBeam {
  SkyPoint topLeft;
  SkyPoint topRight;
  SkyPoint bottomLeft;
  SkyPoint bottomRight;
};

// Scene-effect type 26: a scripted sequence on a sorted tile map. Message 276 moves it on:
// step 1 darkens the view and then the map's chips, step 3 lets beams fall on groups of points
// that change with time, with sparks and a glow over a block of cells, and ends in white
// (step 4). Message 277 reports the step.
class SkyLightEffect final : public SceneEffect {
 public:
  static constexpr int kSparks = 128;
  static constexpr int kGroups = 6;
  static constexpr int kMaxBeams = 61;
  static constexpr std::int32_t kPaletteImage = 0x6041;
  static constexpr std::int32_t kGlowChips = 0x603F;
  static constexpr std::int32_t kBeamGrid = 0x6040;
  static constexpr std::int32_t kSparkChips = 0x6044;
  // Every cell of every group's glow picture: the last is group 5's cell (13, 13).
  static constexpr std::size_t kBeamGridEntries = 160 * (1 + 80 * 2) + 640 * 13 + 5 * 13 + 1;
  // Clock units into step 3.
  static constexpr std::uint32_t kBeamStart = 46'080;
  static constexpr std::uint32_t kBeamGrowth = 23'040;
  static constexpr std::uint32_t kWhiteStart = 66'560;
  static constexpr std::uint32_t kSparkLife = 5'119;

  explicit SkyLightEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawAfterMap() override;
  void DrawLast() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // ---- The steps, on a given clock (GameState Time) ----
  // Clears the beams and runs the current step; the map's nodes only when there is a map.
  void RunStep(SortedTileMap* map, std::uint32_t now);
  // DrawAfterMap's work on `map` (null: another kind of map, the steps only).
  void DrawOnMap(SortedTileMap* map, std::uint32_t now);
  // DrawLast's work on the device: the beams, then the white quad.
  void DrawDevice();
  // The device lists of the current beams and white level (BeamList, WhiteList).
  void BuildDeviceLists();
  // Moves the sparks one frame and returns the old ones to the pool.
  void MoveSparks(std::uint32_t now);
  // Two sparks at each point of group g (the pool may drop some).
  void SpawnSparks(std::int32_t group, std::uint32_t now);
  // One spark at view point (x, y) of the point lists; false when the pool is full.
  bool SpawnSpark(double x, double y, std::uint32_t now);

  // The group of step 3 at t clock units into it.
  static std::int32_t GroupAt(std::uint32_t t);
  // Where the beam of point (x, y) (view pixels, already moved) points: (x, y) lifted onto a
  // sphere of radius 100 about (256, 90), normalised; far points keep a real direction.
  static void BeamDirection(double x, double y, double out[3]);
  // Beam k of group g between points of the group's list (view pixels, unmoved).
  static void BeamPair(std::int32_t group, std::int32_t k, SkyPoint& a, SkyPoint& b);
  static std::int32_t BeamCountOf(std::int32_t group);
  static std::int32_t PointCountOf(std::int32_t group);
  static SkyPoint PointOf(std::int32_t group, std::int32_t i);
  // The white level 0..31 at t clock units into step 3 (held at 31).
  static std::int32_t WhiteAt(std::uint32_t t);
  // The beam grid entry read into `grid` (kBeamGridEntries) with its capacity: what the entry
  // lacks reads as 0, what it has beyond is ignored.
  static void ReadBeamGrid(std::span<const std::uint8_t> entry, std::uint16_t* grid);
  // f (row, column, record) for each glow cell of group g whose entry names one of the first
  // `records` glow records; the others draw nothing.
  template <class F>
  static void ForEachGlowCell(const std::uint16_t* grid, std::int32_t records, std::int32_t group,
                              F&& f) {
    const std::size_t start =
        std::size_t{160} * static_cast<std::size_t>(group % 2 + 80 * (group / 2));
    for (int row = 0; row < 14; ++row) {
      for (int column = 0; column < 14; ++column) {
        const std::uint16_t entry = grid[start + 640 * std::size_t(row) + 5 * std::size_t(column)];
        if (entry != 0 && entry < records) f(row, column, entry);
      }
    }
  }

  // ---- State, read by tests ----
  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Step() const { return step_; }
  std::int32_t LastShape() const { return lastShape_; }
  std::int32_t WhiteLevel() const { return whiteLevel_; }
  std::uint32_t StepStart() const { return stepStart_; }
  std::int32_t BeamCount() const { return beamCount_; }
  const SkyBeam& Beam(int i) const { return beams_[i]; }
  const std::uint32_t* Palette() const { return palette_; }
  std::int32_t GlowRecords() const { return glowCount_; }
  std::uint16_t BeamEntry(std::size_t i) const { return beamData_[i]; }
  FixedPool<SkySpark, kSparks>& Sparks() { return sparks_; }
  const ChipSet& SparkChips() const { return sparkChips_; }
  // The device lists BuildDeviceLists made.
  const PrimitiveList& BeamList() const { return beamList_; }
  const PrimitiveList& WhiteList() const { return whiteList_; }

 private:
  void Darken(SortedTileMap* map, std::uint32_t now);
  void Beams(SortedTileMap* map, std::uint32_t now);
  void BuildBeams(std::int32_t group, std::uint32_t t);
  void Whiten(SortedTileMap* map, std::int32_t w);
  void Glow(SortedTileMap& map, std::int32_t group);
  void FillBeams(SortedTileMap& map) const;
  void DrawSparks(SortedTileMap& map, std::uint32_t now);
  // Screen x and y of view point p.
  float ScreenX(double x) const;
  float ScreenY(double y) const;
  std::uint32_t DeviceColour(std::int32_t index) const;

  EffectReady ready_;
  std::int32_t step_ = 0;
  std::int32_t lastShape_ = -1;
  std::int32_t whiteLevel_ = 0;
  std::uint32_t stepStart_ = 0;
  // Pixels of the view's scroll inside its first tile, for the device path.
  std::int32_t subTileX_ = 0;
  std::int32_t subTileY_ = 0;
  std::uint32_t palette_[256] = {};  // RGB555 colour, index in the high half (the weight)
  const MapChip* glowData_ = nullptr;
  std::int32_t glowCount_ = 0;
  std::uint16_t beamData_[kBeamGridEntries] = {};
  std::int32_t beamCount_ = 0;
  SkyBeam beams_[kMaxBeams] = {};
  FixedPool<SkySpark, kSparks> sparks_;
  ChipSet sparkChips_;
  // Six vertices and four triangles a beam: top, three quarters down, bottom.
  D3DTLVERTEX beamVertices_[kMaxBeams * 6] = {};
  std::uint16_t beamIndices_[kMaxBeams * 12] = {};
  D3DTLVERTEX whiteVertices_[4] = {};
  std::uint16_t whiteIndices_[6] = {0, 1, 2, 1, 3, 2};
  PrimitiveList beamList_{0, 2, 1, -1, 0, 0, 5, 6, beamVertices_, beamIndices_};
  PrimitiveList whiteList_{0, 1, 1, -1, 4, 6, 5, 6, whiteVertices_, whiteIndices_};
};
