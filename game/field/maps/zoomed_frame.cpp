/*
 * Draws one frame with the picture view in the map's place; without a game object only the battle
 * overlays are drawn.
 */
#include "game/field/maps/zoomed_frame.h"

#include "game/battle/control/battle.h"
#include "game/core/world/game.h"

void DrawZoomedFrame(const std::function<void(Game&)>& drawActors) {
  Game* game = Game::Instance();
  if (game == nullptr) {
    DrawBattleOverlays();
    return;
  }
  game->DrawEffectsBeforeMap();
  game->DrawPictureView();
  game->DrawEffectsAfterMap();
  game->SortDrawList();
  DrawBattleOverlays();
  drawActors(*game);
  game->DrawEffectsLast();
}
