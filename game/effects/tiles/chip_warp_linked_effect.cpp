#include "game/effects/tiles/chip_warp_linked_effect.h"

#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

ChipWarpLinkedEffect::ChipWarpLinkedEffect(const SceneEffectParams& params)
    : key_(params.value[0]),
      waves_(ChipWarp::TileWaves(params)),
      block_(params.value[9]),
      // The swing divides by the period; a map or script giving none gets the shortest.
      period_(std::max(params.value[10], 1)) {}

void ChipWarpLinkedEffect::Prepare() {
  Game* game = Game::Instance();
  if (ready_ || game == nullptr || game->scene == nullptr) return;
  // Room for the blend picture too, so that a pairing is never made that cannot be shown.
  if (ArenaFreeBytes() < 3 * ChipWarp::kPictureBytes + 32 || !warp_.Allocate()) return;
  pair_.Pair(*this, kPairingMessage, key_);
  warp_.Build(*game->scene, block_, 0);
  game->scene->SetLayerSource(key_, pair_.Partner() != nullptr ? pair_.Blend() : warp_.Warped());
  ready_.Set();
  DrawBeforeMap();
}

void ChipWarpLinkedEffect::DrawBeforeMap() {
  const Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  const std::uint32_t clock = game->frameCounterB;
  warp_.Warp(waves_, clock);
  pair_.Fade(warp_.Warped(), clock, period_, game->sceneKind, &WarpCrossFade::LinkedWeight);
}

bool ChipWarpLinkedEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kPairingMessage) return true;
  return !pair_.Answer(*this, data, key_, warp_.Warped());
}
