#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/scene_kind.h"
#include "game/core/graphics/sync_rects.h"

class MapCoverSource;
struct TriggerArea;
class SortedTileMap;
struct Actor;

inline constexpr int kMapColumns = 128;
inline constexpr int kMapRows = 100;
inline constexpr int kMapCellCount = kMapColumns * kMapRows;
inline constexpr int kMaxAnimatedChips = 255;
inline constexpr int kMapEffectSlots = 256;
inline constexpr std::uint16_t kNoUpperChip = 0xFFFF;
inline constexpr std::uint16_t kBlockedCellBit = 0x8000;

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

// A lower chip cycling through frames; `current` is what the cells marked with it show.
struct AnimatedChip {
  std::int32_t first;
  std::int32_t current;
  std::int32_t lastFrame;
  std::int32_t step;
  std::int32_t hold;
  std::int32_t period;
};

// Kind n >= 1: scene effect n - 1 with the parameters; kind 0: a block of animated composites.
struct MapEffectEntry {
  std::int32_t kind;
  std::int32_t params[16];
};
static_assert(sizeof(MapEffectEntry) == 68);

// Counters of the last path search, for tests and the benchmark.
struct PathSearchStats {
  std::uint32_t expanded = 0;
  std::uint32_t pushed = 0;
  std::uint32_t dropped = 0;
};

// The map object of the current scene: the cell grid, scroll and timed scroll, animated chips,
// the map's effect table, height queries and cell copies. The map classes draw; maps live in
// the arena and are never deleted.
class Map {
 public:
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  // ---- Virtual operations ----
  virtual void Init();
  virtual void LoadMap(std::int32_t mapFileId);
  virtual void LoadFiles(const std::uint8_t* sceneHeader, const std::uint8_t* entry);
  virtual void LoadChips(std::int32_t chipFileId, std::int32_t compositeFileId);
  // Light banks of the scene effects, after every effect's Prepare.
  virtual void PrepareLights() = 0;
  virtual void PremultiplyAlpha() = 0;
  // The chips to the screen format, after PremultiplyAlpha.
  virtual void ConvertPixels() = 0;
  // Once a frame: every animated chip's current frame from the game clock.
  virtual void AnimateChips();
  // rgb: 0x00RRGGBB, components 0..31.
  virtual void Tint(std::uint32_t rgb) = 0;
  virtual void ScaleColours(std::int32_t red, std::int32_t green, std::int32_t blue) = 0;
  virtual void ResetCaches() = 0;
  virtual void PrepareFrame() = 0;
  virtual void Refresh() = 0;
  // Draws the actors whose Status masked with statusMask equals statusValue.
  virtual void DrawFrame(std::int32_t statusValue, std::int32_t statusMask) = 0;
  virtual void DrawFrameZoomed(std::int32_t statusValue, std::int32_t statusMask) = 0;
  virtual void Redraw() {}
  // The scroll position that centres (x, y) in the view.
  virtual POINT CentreOn(std::int32_t x, std::int32_t y);
  virtual void UpdateScroll();
  // The layer slots of the scene effects; a map class without layers ignores them.
  virtual void ResetLayers() {}
  virtual void SetFillTone(std::int32_t, std::int32_t) {}
  virtual void SetLayerSource(std::int32_t, const void*) {}
  virtual void SetLayerParams(std::int32_t, std::int32_t) {}
  // Pixels and alpha of chip i; null outside the chips the map holds.
  virtual const std::uint16_t* ChipPixels(std::int32_t) const { return nullptr; }
  virtual const std::uint8_t* ChipAlpha(std::int32_t) const { return nullptr; }
  // The scene loader's first view: the actor's cell near the view's top-left third.
  virtual void ScrollToActorCell(const Actor& actor);
  // A second map drawn under this one; only the sorted tile maps have one.
  virtual Map* CreateLinkedMap() { return nullptr; }
  virtual Map* LinkedMap() { return nullptr; }

  // ---- What actors ask of the map ----
  // x in 0..127, y in 0..99: the caller clamps or wraps.
  virtual const MapCell& CellAt(std::int32_t x, std::int32_t y) const;
  // Height queries; they clamp the cell into the cell bounds and the grid themselves.
  virtual std::int32_t ProbeHeight(std::int32_t x, std::int32_t y, std::int32_t z) const;
  virtual std::int32_t GetPassMask(std::int32_t x, std::int32_t y, std::int32_t z) const;
  // Cover masks and images for sprites drawn over the map; null when the map has none.
  virtual MapCoverSource* CoverSource() { return nullptr; }

  // ---- Loading and scroll ----
  // Reads the scene's files (LoadFiles) and takes the scroll bounds from the 26-byte entry.
  void Load(const std::uint8_t* sceneHeader, const std::uint8_t* entry);
  void SetScrollBounds(std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom);
  void ClampScroll(std::int32_t& x, std::int32_t& y) const;
  void SetScroll(std::int32_t x, std::int32_t y) {
    scrollX = x;
    scrollY = y;
  }
  // A timed scroll to (x, y) at `speed` frames per 16 pixels.
  void ScrollTo(std::int32_t x, std::int32_t y, std::int32_t speed);
  bool IsScrolling() const { return duration != 0; }
  POINT ScreenToMap(std::int32_t x, std::int32_t y) const {
    return POINT{scrollX + x - ViewRect.left, scrollY + y - ViewRect.top};
  }

  // ---- Animated chips and the map's effects ----
  void AddAnimatedChip(std::int32_t chip, std::int32_t frames, std::int32_t step,
                       std::int32_t period, std::int32_t hold);
  void ClearAnimatedChips() { animCount = 0; }
  // The frame entry `anim` shows at game time t (frames).
  static std::int32_t AnimationFrame(const AnimatedChip& anim, std::uint32_t t);
  void CreateMapEffects();

  // ---- Cells ----
  std::int32_t GetTopHeight(std::int32_t x, std::int32_t y) const;
  static bool IsEmptyCell(const MapCell& cell) {
    return cell.height == 0 && (cell.lower < 1024 || cell.levelMask == 0);
  }
  void ClearCellFlags(std::uint8_t mask);
  void CopyCells(std::int32_t srcX, std::int32_t srcY, std::int32_t dstX, std::int32_t dstY,
                 std::int32_t width, std::int32_t height, std::int32_t whole);
  void CopyCellStrip(std::int32_t srcX, std::int32_t srcY, std::int32_t dstX, std::int32_t dstY,
                     std::int32_t width, std::int32_t height, std::int32_t whole);
  static bool InTriggerArea(const TriggerArea& area, std::int32_t x, std::int32_t y,
                            std::int32_t z);
  MapCell& Cell(std::int32_t x, std::int32_t y) { return cells[y * kMapColumns + x]; }
  const MapCell& Cell(std::int32_t x, std::int32_t y) const { return cells[y * kMapColumns + x]; }
  // The cell (x, y) clamped into the cell bounds, then into the grid.
  const MapCell& ClampedCell(std::int32_t x, std::int32_t y) const;

  // ---- Path search ----
  // The first step (0, 2, 4, 6) of a shortest walk, or -1.
  std::int32_t PathToCell(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dir,
                          std::int32_t goalX, std::int32_t goalY, std::int32_t goalZ);
  std::int32_t PathToActor(std::int32_t from, std::int32_t to);
  std::int32_t PathIndex(std::int32_t x, std::int32_t y, std::int32_t z) const;

  // The tile services of the sorted maps; null for any other map class.
  SortedTileMap* AsSortedTileMap() { return classTag_ == kSortedTiles ? sortedTiles_ : nullptr; }

  // Set before ResetCaches after a scene load: the next frame draws everything.
  std::uint8_t redrawAll = 0;
  SurfaceHandle* backSurface = nullptr;
  SurfaceHandle* viewSurface = nullptr;
  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;
  // Timed scroll; duration 0: none running.
  std::int32_t fromX = 0;
  std::int32_t fromY = 0;
  std::int32_t toX = 0;
  std::int32_t toY = 0;
  std::uint32_t startClock = 0;
  std::uint32_t duration = 0;
  MapCell cells[kMapCellCount] = {};
  std::int32_t minScrollX = 0;
  std::int32_t minScrollY = 0;
  std::int32_t maxScrollX = 0;
  std::int32_t maxScrollY = 0;
  // Cell bounds of the scrollable area, inclusive.
  std::int32_t minCellX = 0;
  std::int32_t minCellY = 0;
  std::int32_t maxCellX = kMapColumns - 1;
  std::int32_t maxCellY = kMapRows - 1;
  std::int32_t animCount = 0;
  AnimatedChip anims[kMaxAnimatedChips] = {};
  std::uint16_t highlightColour = 0x63F8;
  std::uint16_t highlightScreen = 0;
  std::int32_t highlightLevel = 0;
  std::int32_t mapEffectCount = 0;
  MapEffectEntry mapEffects[kMapEffectSlots] = {};
  std::int32_t pathOriginX = 0;
  std::int32_t pathOriginY = 0;
  std::int32_t pathOriginZ = 0;
  PathSearchStats pathStats;

 protected:
  Map() = default;
  ~Map() = default;

  // Set by the sorted maps' constructors.
  void SetSortedTiles(SortedTileMap* self) {
    classTag_ = kSortedTiles;
    sortedTiles_ = self;
  }

 private:
  // AddAnimatedChip in two halves, so that a block of chips marks the cells in one pass: the
  // slot without its cells, and the cells of slots first .. animCount - 1.
  void AppendAnimatedChip(std::int32_t chip, std::int32_t frames, std::int32_t step,
                          std::int32_t period, std::int32_t hold);
  void MarkAnimatedCells(std::int32_t first);

  enum ClassTag : std::uint8_t { kOther, kSortedTiles };

  struct PathWork;
  void MarkActorsInPath(PathWork& work);
  std::int32_t PathToActorSearch(const Actor& start, const Actor& target, std::int32_t startX,
                                 std::int32_t startY, std::int32_t startZ);

  ClassTag classTag_ = kOther;
  SortedTileMap* sortedTiles_ = nullptr;
};

// The screen position of map point (x, y) at the scroll position. The sums wrap at 32 bits:
// a point billions of pixels away (an effect's position from a script) lands somewhere the
// callers' view checks drop, instead of overflowing.
inline POINT MapToScreen(std::int32_t x, std::int32_t y, std::int32_t scrollX,
                         std::int32_t scrollY) {
  const auto wrap = [](std::int32_t origin, std::int32_t at, std::int32_t scroll) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(origin) +
                                     static_cast<std::uint32_t>(at) -
                                     static_cast<std::uint32_t>(scroll));
  };
  return POINT{wrap(ViewRect.left, x, scrollX), wrap(ViewRect.top, y, scrollY)};
}
