// The map-kind guards of the effects' base: here because the base room cannot see the game
// object or the map classes.
#include "game/effects/base/map_guards.h"

#include "game/core/world/game.h"
#include "game/field/maps/map.h"

SortedTileMap* SortedTiles(Game& game) {
  return game.scene != nullptr ? game.scene->AsSortedTileMap() : nullptr;
}

MapCoverSource* LayeredCover(Game& game) {
  if (game.scene == nullptr || game.sceneKind != 0) return nullptr;
  return game.scene->CoverSource();
}
