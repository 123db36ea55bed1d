#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/contracts/screen_records.h"
#include "game/core/base/file_id.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"
#include "game/field/maps/map_file.h"

class Bitmap;

// A map chip or composite in the form the screen driver's map-chip routines draw. Scene effects
// read these records in place, so the layout is fixed.
struct DriverMapChip {
  std::uint32_t flags;
  std::uint32_t type;       // draw variant 0, 1, 2, 5, 6, 7 or 8
  std::uint16_t coverChip;  // 0xFFFF none
  std::uint16_t coverLayer;
  std::uint16_t pixels[256];
  std::uint8_t levels[256];
  std::uint8_t alpha[256];  // 0..32, or the layer code once built
};
static_assert(sizeof(DriverMapChip) == 1036);
static_assert(offsetof(DriverMapChip, coverChip) == 8);
static_assert(offsetof(DriverMapChip, coverLayer) == 10);
static_assert(offsetof(DriverMapChip, pixels) == 12);
static_assert(offsetof(DriverMapChip, levels) == 524);
static_assert(offsetof(DriverMapChip, alpha) == 780);

// The cell shown in one ring slot, from its lower chip on.
struct RingCell {
  std::uint16_t lower;
  std::uint16_t upper;
  std::uint16_t extra;
  std::uint16_t x;
  std::uint16_t y;
  std::uint16_t textureOffset;
  std::uint8_t upperLevel;
  std::uint8_t animSlot;
  std::uint8_t cellFlags;
  std::uint8_t unused;
};
static_assert(sizeof(RingCell) == 16);

inline constexpr int kRingColumns = 33;
inline constexpr int kRingRows = 21;
inline constexpr int kMapChipRecords = 1024;
inline constexpr int kLightBanks = 32;
inline constexpr std::uint16_t kNoCoverChip = 0xFFFF;

// The map of scene kind 0: every chip becomes a driver chip with a level plane and a layer
// code at load; tiles are drawn into the view surface used as a ring of 33 x 21 tiles, only
// where the view moved or something changes, and the ring is copied to the back buffer. The
// map also answers the cover masks and images of the sprites drawn over it.
class LayeredChipMap final : public Map, public MapCoverSource {
 public:
  LayeredChipMap();
  // Back to the map base; the blocks stay in the arena like the map itself.
  ~LayeredChipMap() = default;

  // ---- Loading ----
  void LoadFiles(const std::uint8_t* sceneHeader, const std::uint8_t* entry) override;
  // The byte-level load shared by the archive path, the tests and the fuzz target: chips (the
  // first 1,024 records; missing ones zero), composites and the map file (145,416 bytes).
  void AttachFiles(std::span<const std::uint8_t> chipFile,
                   std::span<const std::uint8_t> compositeFile,
                   std::span<const std::uint8_t> mapFile);

  // ---- Map slots ----
  void PrepareLights() override;
  void PremultiplyAlpha() override;
  void ConvertPixels() override;
  void Tint(std::uint32_t rgb) override;
  void ScaleColours(std::int32_t red, std::int32_t green, std::int32_t blue) override;
  void ResetCaches() override;
  void PrepareFrame() override;
  void Refresh() override;
  void DrawFrame(std::int32_t statusValue, std::int32_t statusMask) override;
  void DrawFrameZoomed(std::int32_t statusValue, std::int32_t statusMask) override;
  void Redraw() override;
  void ResetLayers() override;
  void SetFillTone(std::int32_t ignored, std::int32_t level) override;
  void SetLayerSource(std::int32_t bank, const void* texture) override;
  void SetLayerParams(std::int32_t level, std::int32_t height) override;
  const std::uint16_t* ChipPixels(std::int32_t i) const override;
  const std::uint8_t* ChipAlpha(std::int32_t i) const override;
  MapCoverSource* CoverSource() override { return this; }

  // ---- Cover products ----
  void DrawCover(std::uint16_t* rows, std::int32_t cellX, std::int32_t y, std::int32_t z) override;
  void DrawCoverStrip(std::uint16_t* rows, std::int32_t cellX, std::int32_t y, std::int32_t z,
                      std::int32_t step) override;
  void DrawCoverSmall(std::uint16_t* rows, std::int32_t cellX, std::int32_t y,
                      std::int32_t z) override;
  void DrawCoverUpper(std::uint16_t* rows, std::int32_t cellX, std::int32_t y) override;
  bool NeedsCover(std::int32_t cellX, std::int32_t y, std::int32_t z) override;
  bool NeedsCoverSmall(std::int32_t cellX, std::int32_t y, std::int32_t z) override;
  void BuildCoverMask(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x, std::int32_t y,
                      std::int32_t z) override;
  void DrawChipRow(std::uint16_t* colours, std::uint8_t* weights, std::int32_t x, std::int32_t y,
                   std::int32_t z) override;

  // ---- Layered-map services of the scene effects and the battle ----
  // Only a 256 x 256 bitmap with an alpha plane is taken; anything else clears the overlay.
  void SetOverlay(Bitmap* bitmap) override;
  DriverMapChip* DriverChips() override { return driverChips; }
  std::int32_t DriverChipCount() const override { return driverChipCount; }
  void SetTransparentCopy(bool on) override { transparentCopy = on ? 1 : 0; }
  bool TransparentCopy() const override { return transparentCopy != 0; }

  // ---- Building ----
  void BuildDriverChips(std::span<const std::uint8_t> chipFile, const MapChipTable& composites);
  void ClassifyChips(std::uint32_t mask, int plain, int uniform, int varied);
  void BuildCodeStreams(std::uint32_t banks, std::uint32_t kinds);
  // The lower driver chip a cell shows now: its animation's frame, else its lower chip.
  std::int32_t ShownChip(const RingCell& cell) const;
  std::int32_t ShownChip(const MapCell& cell) const;

  // ---- Drawing ----
  void DrawDriverChip(LockInfo* dst, std::int32_t x, std::int32_t y, const RingCell& cell,
                      bool useBack2);
  void DrawTile(LockInfo* dst, std::int32_t x, std::int32_t y, const RingCell& cell, bool useBack2);
  void DrawChangingTiles(LockInfo* view);
  // Cell (cx, cy) (scroll cells, not wrapped) copied into its ring slot and drawn there.
  void PutRingTile(LockInfo* view, std::int32_t cx, std::int32_t cy);
  void RedrawRing();
  RingCell& RingSlot(std::int32_t cx, std::int32_t cy);

  // ---- Cover helpers ----
  void FillCoverRows(std::uint16_t* rows, const MapCell& cell, std::int32_t rowOffset,
                     std::int32_t zRel, std::int32_t count, std::int32_t step) const;
  void CoverImageTile(std::uint16_t* colours, std::uint8_t* weights, const MapCell& cell,
                      std::int32_t rowOffset, std::int32_t zRel, std::int32_t count) const;
  void CopyCoverRows(std::uint16_t* colours, std::uint8_t* weights, const std::uint16_t* pixels,
                     const std::uint8_t* alpha, const std::uint8_t* levels, std::int32_t rowOffset,
                     std::int32_t r, std::int32_t count, std::int32_t uniformWeight) const;

  std::uint8_t transparentCopy = 0;
  std::int32_t drawnX = 0;
  std::int32_t drawnY = 0;
  std::int32_t driverChipCount = 0;
  DriverMapChip* driverChips = nullptr;
  // One plane of 256 alphas (0..32) per driver chip, kept when layer codes replace them.
  std::uint8_t* alphaPlanes = nullptr;
  RingCell ringCells[kRingRows][kRingColumns] = {};
  std::uint32_t lightBankMask = 0;
  std::uint32_t encodedKinds = 0;
  std::int32_t lightHeight = 0;
  std::uint16_t* lights[kLightBanks] = {};
  std::uint8_t lightLevels[256] = {};
  std::uint8_t zeroLevels[256] = {};
  // Scratch targets A and B and the 16 x 16 temporary of highlighted tiles.
  std::uint16_t* scratch = nullptr;
  // 64 x 64 black: light layer 0 until an effect sets one.
  std::uint16_t* defaultLight = nullptr;
  LockInfo overlayInfo{};
  Bitmap* overlay = nullptr;

 private:
  void ExpandCells(std::span<const std::uint8_t> mapFile, const MapChipTable& table, FileId id);
  LockInfo Scratch(int n) const;
  void PutHighlighted(LockInfo* view, std::int32_t x, std::int32_t y, const RingCell& cell,
                      std::uint32_t colour, std::uint32_t level);
  template <typename Rule>
  void ChangePixels(Rule rule);

  // Whether the driver chips are in the screen format.
  bool converted_ = false;
  std::int32_t compositeCount_ = 0;
};
