/*
 * Draws the source chips once in Prepare, then rebuilds the warped copy from the game clock before
 * each map draw. Without the overlay flag the map is given that picture once, in Prepare; with it,
 * the picture is added as a layer after each map draw.
 */
#include "game/effects/tiles/chip_warp_effect.h"

#include "game/core/world/game.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/sorted_tile_map.h"

ChipWarpEffect::ChipWarpEffect(const SceneEffectParams& params, std::uint8_t overlay)
    : key_(params.value[0]),
      waves_(ChipWarp::TileWaves(params)),
      block_(params.value[9]),
      overlay_(overlay) {}

void ChipWarpEffect::Prepare() {
  Game* game = Game::Instance();
  if (ready_ || game == nullptr || game->scene == nullptr) return;
  if (!warp_.Allocate()) return;
  // Outside the sorted map of kind 1 the key doubles as a darkening of the source chips.
  const std::int32_t fade = key_ != 0 && game->sceneKind != 1 ? key_ : 0;
  warp_.Build(*game->scene, block_, fade);
  if (overlay_ == 0) game->scene->SetLayerSource(key_, warp_.Warped());
  ready_.Set();
  // Must follow ready_.Set(), since DrawBeforeMap returns early otherwise.
  DrawBeforeMap();
}

void ChipWarpEffect::DrawBeforeMap() {
  const Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  warp_.Warp(waves_, game->frameCounterB, ox_, oy_);
}

void ChipWarpEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!ready_ || overlay_ == 0 || game == nullptr || game->pictureView != nullptr) return;
  SortedTileMap* tiles = SortedTiles(*game);
  if (tiles == nullptr) return;
  tiles->AddOverlayLayer(warp_.Warped());
}

bool ChipWarpEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id == kOffsetMessage) {
    ox_ = data.word[0];
    oy_ = data.word[1];
  }
  // True even for the offset message, so the broadcast goes on to further effects.
  return true;
}
