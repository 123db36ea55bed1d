/*
 * Makes the map object for a scene kind in the arena, or through a factory a test has set.
 */
#include "game/field/maps/scene_maps.h"

#include "game/core/base/arena.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/sprite_overlay_map.h"

namespace {

SceneMapFactory testMapFactory = nullptr;

}  // namespace

void SetSceneMapFactoryForTests(SceneMapFactory factory) { testMapFactory = factory; }

Map* NewSceneMap(std::int32_t kind, POINT actorOffset) {
  if (kind < 0 || kind > 3) return nullptr;
  // Comes after the range check, so a test factory sees kinds 0 to 3 only and need not refuse
  // others.
  if (testMapFactory != nullptr) return testMapFactory(kind, actorOffset);
  if (kind == 1 || kind == 3) return ArenaNew<SortedTileMap>(actorOffset.x, actorOffset.y);
  if (kind == 2) return ArenaNew<SpriteOverlayMap>();
  return ArenaNew<LayeredChipMap>();
}
