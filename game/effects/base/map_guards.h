#pragma once

class Game;
class MapCoverSource;
class SortedTileMap;

// The map services an effect needs, or null when the current map is of another kind; every pass
// that needs one returns at once without it. The bodies live with the factory, which may see
// the game object and the map classes.

// The current map's tile services when it is a sorted tile map.
SortedTileMap* SortedTiles(Game& game);

// The layered chip map's cover source when the scene kind is 0.
MapCoverSource* LayeredCover(Game& game);
