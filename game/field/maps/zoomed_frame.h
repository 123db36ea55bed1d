#pragma once

#include <functional>

class Game;

// The frame under the picture view of the layered chip map and the sprite-overlay map: the
// picture in place of the map between the effect passes, then the map kind's own actor passes
// (`drawActors`, not called without a game object), then the last effect pass.
void DrawZoomedFrame(const std::function<void(Game&)>& drawActors);
