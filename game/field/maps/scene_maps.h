#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"

class Map;

// The map object of a scene kind, made in the arena: 0 layered chips, 1 and 3 sorted tiles
// (actors drawn at the offset), 2 sprite overlay. A kind without a map class answers null.
Map* NewSceneMap(std::int32_t kind, POINT actorOffset);

using SceneMapFactory = Map* (*)(std::int32_t kind, POINT actorOffset);
// Tests make their own maps; null puts the game's back.
void SetSceneMapFactoryForTests(SceneMapFactory factory);
