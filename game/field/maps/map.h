#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/sync_rects.h"

class MapCoverSource;

inline constexpr int kMapColumns = 128;
inline constexpr int kMapRows = 100;

// One cell of the 128 x 100 grid, in memory.
struct MapCell {
  std::uint16_t height;     // ground height in levels
  std::uint16_t levelMask;  // bit i: solid at level height + i (0..13); bit 15: blocked
  std::uint16_t lower;      // 0..1023 a map chip, 1024 + n composite n
  std::uint16_t upper;      // 0xFFFF none
  std::uint16_t extra;
  std::uint16_t x;
  std::uint16_t y;
  std::uint16_t textureOffset;
  std::uint8_t upperLevel;
  std::uint8_t animSlot;
  std::uint8_t cellFlags;
};
// Cell copies move whole cells.
static_assert(sizeof(MapCell) == 20);

// The map object of the current scene, as far as the game object drives it: animation, colour
// changes, caches, the frame draw and the camera. The map classes implement the operations;
// maps live in the arena and are never deleted.
class Map {
 public:
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  // Buffers and lists of the map class; the base part's reset comes with the map classes.
  virtual void Init();
  // Light banks of the scene effects, after every effect's Prepare.
  virtual void PrepareLights() = 0;
  virtual void PremultiplyAlpha() = 0;
  // The chips to the screen format, after PremultiplyAlpha.
  virtual void ConvertPixels() = 0;
  virtual void AnimateChips() = 0;
  // rgb: 0x00RRGGBB, components 0..31.
  virtual void Tint(std::uint32_t rgb) = 0;
  virtual void ScaleColours(std::int32_t red, std::int32_t green, std::int32_t blue) = 0;
  virtual void ResetCaches() = 0;
  virtual void PrepareFrame() = 0;
  virtual void Refresh() = 0;
  // Draws the actors whose Status masked with statusMask equals statusValue.
  virtual void DrawFrame(std::int32_t statusValue, std::int32_t statusMask) = 0;
  virtual void DrawFrameZoomed(std::int32_t statusValue, std::int32_t statusMask) = 0;
  // The scroll position that centres (x, y) in the view.
  virtual POINT CentreOn(std::int32_t x, std::int32_t y) = 0;
  virtual void UpdateScroll() = 0;

  // ---- What actors ask of the map ----
  // x in 0..127, y in 0..99: the caller clamps or wraps.
  virtual const MapCell& CellAt(std::int32_t x, std::int32_t y) const = 0;
  // Height queries; they clamp the cell into the cell bounds themselves.
  virtual std::int32_t ProbeHeight(std::int32_t x, std::int32_t y, std::int32_t z) const = 0;
  virtual std::int32_t GetPassMask(std::int32_t x, std::int32_t y, std::int32_t z) const = 0;
  // Cover masks and images for sprites drawn over the map; null when the map has none.
  virtual MapCoverSource* CoverSource() { return nullptr; }

  // Reads the map, chip and composite files of the scene header and takes the scroll bounds from
  // the entry record (26 bytes). Until the map classes exist it reads nothing.
  void Load(const std::uint8_t* sceneHeader, const std::uint8_t* entry);

  void SetScroll(std::int32_t x, std::int32_t y) {
    scrollX = x;
    scrollY = y;
  }

  // Set before ResetCaches after a scene load: the next frame draws everything.
  std::uint8_t redrawAll = 0;
  SurfaceHandle* backSurface = nullptr;
  SurfaceHandle* viewSurface = nullptr;
  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;
  // Cell bounds of the scrollable area, inclusive.
  std::int32_t minCellX = 0;
  std::int32_t minCellY = 0;
  std::int32_t maxCellX = kMapColumns - 1;
  std::int32_t maxCellY = kMapRows - 1;

 protected:
  Map() = default;
  ~Map() = default;
};

// The screen position of map point (x, y) at the scroll position.
inline POINT MapToScreen(std::int32_t x, std::int32_t y, std::int32_t scrollX,
                         std::int32_t scrollY) {
  return POINT{ViewRect.left + x - scrollX, ViewRect.top + y - scrollY};
}
