#include "game/field/maps/scene_maps.h"

#include "game/core/base/arena.h"
#include "game/field/maps/map.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/sprite_overlay_map.h"

namespace {

SceneMapFactory testFactory = nullptr;

// Stands in for the layered chip map until it exists: a scene loads and runs
// its scripts on it, but no map, chip or effect is read or drawn.
class StandInMap final : public Map {
 public:
  void PrepareLights() override {}
  void PremultiplyAlpha() override {}
  void ConvertPixels() override {}
  void AnimateChips() override {}
  void Tint(std::uint32_t) override {}
  void ScaleColours(std::int32_t, std::int32_t, std::int32_t) override {}
  void ResetCaches() override {}
  void PrepareFrame() override {}
  void Refresh() override {}
  void DrawFrame(std::int32_t, std::int32_t) override {}
  void DrawFrameZoomed(std::int32_t, std::int32_t) override {}
  POINT CentreOn(std::int32_t, std::int32_t) override { return POINT{scrollX, scrollY}; }
  void UpdateScroll() override {}
  // Flat open ground: no height, nothing solid.
  const MapCell& CellAt(std::int32_t, std::int32_t) const override { return emptyCell_; }
  std::int32_t ProbeHeight(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }
  std::int32_t GetPassMask(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }

 private:
  MapCell emptyCell_{0, 0, 0, 0xFFFF, 0, 0, 0, 0, 0, 0, 0};
};

}  // namespace

void SetSceneMapFactoryForTests(SceneMapFactory factory) { testFactory = factory; }

Map* NewSceneMap(std::int32_t kind, POINT actorOffset) {
  if (kind < 0 || kind > 3) return nullptr;
  if (testFactory != nullptr) return testFactory(kind, actorOffset);
  if (kind == 1 || kind == 3) return ArenaNew<SortedTileMap>(actorOffset.x, actorOffset.y);
  if (kind == 2) return ArenaNew<SpriteOverlayMap>();
  // Kind 0 becomes a layered chip map once that class exists.
  return ArenaNew<StandInMap>();
}
