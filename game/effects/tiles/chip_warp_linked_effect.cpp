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
  partner_ = WarpPairing::Ask(*this, kPairingMessage, key_, asking_);
  warp_.Build(*game->scene, block_, 0);
  if (partner_ != nullptr) {
    blend_ = static_cast<std::uint16_t*>(ArenaAlloc(ChipWarp::kPictureBytes));
    std::fill_n(blend_, ChipWarp::kPixels, std::uint16_t{0});
    game->scene->SetLayerSource(key_, blend_);
  } else {
    game->scene->SetLayerSource(key_, warp_.Warped());
  }
  ready_.Set();
  DrawBeforeMap();
}

void ChipWarpLinkedEffect::DrawBeforeMap() {
  const Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  const std::uint32_t clock = game->frameCounterB;
  warp_.Warp(waves_, clock);
  if (partner_ == nullptr) return;
  const std::int32_t angle = WarpCrossFade::Angle(clock, period_);
  if (game->sceneKind == 0) {
    WarpCrossFade::Alpha(blend_, warp_.Warped(), partner_, WarpCrossFade::AlphaLevel(angle));
  } else {
    WarpCrossFade::Channels(blend_, warp_.Warped(), partner_, WarpCrossFade::LinkedWeight(angle));
  }
}

bool ChipWarpLinkedEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kPairingMessage) return true;
  return !WarpPairing::Answer(*this, data, key_, warp_.Warped(), asking_);
}
