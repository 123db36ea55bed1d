#include "game/effects/tiles/chip_replace_effect.h"

#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/world/game.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/tile_list.h"

namespace {

// The cell flag bit of mask index 0..2; another index marks no cell.
std::uint32_t CellMaskOf(std::int32_t index) {
  return index >= 0 && index <= 2 ? 0x20u << index : 0u;
}

}  // namespace

ChipReplaceEffect::ChipReplaceEffect(const SceneEffectParams& params)
    : waves_(ChipWarp::TileWaves(params)),
      block_(params.value[9]),
      // The swing divides by the period; a map or script giving none gets the shortest.
      period_(std::max(params.value[10], 1)),
      mask_(CellMaskOf(params.value[0])),
      depthKey_(static_cast<std::uint16_t>(static_cast<std::uint32_t>(params.value[11]) * 16)) {}

void ChipReplaceEffect::Prepare() {
  Game* game = Game::Instance();
  if (ready_ || game == nullptr || game->scene == nullptr) return;
  // Room for the blend picture too, so that a pairing is never made that cannot be shown.
  if (ArenaFreeBytes() < 3 * ChipWarp::kPictureBytes + 32 || !warp_.Allocate()) return;
  pair_.Pair(*this, kChipPairingMessage, static_cast<std::int32_t>(mask_));
  warp_.Build(*game->scene, block_, 0);
  ready_.Set();
  DrawBeforeMap();
}

void ChipReplaceEffect::DrawBeforeMap() {
  const Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  const std::uint32_t clock = game->frameCounterB;
  warp_.Warp(waves_, clock);
  pair_.Fade(warp_.Warped(), clock, period_, game->sceneKind, &WarpCrossFade::ReplaceWeight);
}

void ChipReplaceEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!ready_ || follower_ != 0 || game == nullptr || game->sceneKind == 0 ||
      game->pictureView != nullptr) {
    return;
  }
  SortedTileMap* tiles = SortedTiles(*game);
  if (tiles == nullptr || tiles->lists == nullptr) return;
  LayFlaggedTiles(*tiles, pair_.Partner() != nullptr ? pair_.Blend() : warp_.Warped());
}

void ChipReplaceEffect::LayFlaggedTiles(SortedTileMap& tiles, const std::uint16_t* picture) {
  const std::int32_t left = FloorDiv16(tiles.scrollX);
  const std::int32_t top = FloorDiv16(tiles.scrollY);
  for (std::int32_t i = 0; i < kTileRows; ++i) {
    for (std::int32_t j = 0; j < kTileColumns; ++j) {
      const MapCell& cell = tiles.Cell(Mod(left + j, kMapColumns), Mod(top + i, kMapRows));
      if ((cell.cellFlags & mask_) == 0) continue;
      TileListHead& head = tiles.lists->heads[Mod(top + i, kTileRows)][Mod(left + j, kTileColumns)];
      if (depthKey_ == 0 ? head.floor != 0 : head.floor > depthKey_) continue;
      // A full pool takes no more nodes this frame.
      if (tiles.lists->count >= kTileNodeCount) return;
      // The picture holds sixteen chips; the offset picks the cell's.
      const std::uint16_t* pixels =
          picture + std::min<std::uint32_t>(cell.textureOffset, 15 * ChipWarp::kChipSize * 16);
      const std::uint16_t n = tiles.AddNode(TileNode::Pixels(20, depthKey_, pixels));
      if (n == kNoNode) return;
      if (depthKey_ == 0) {
        tiles.Node(n).next = head.first;
        head.first = n;
        head.signature = kMixedSignature;
      } else {
        tiles.InsertNode(head, n, n, false);
      }
    }
  }
}

bool ChipReplaceEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kChipPairingMessage) return true;
  if (!pair_.Answer(*this, data, static_cast<std::int32_t>(mask_), warp_.Warped())) {
    return true;
  }
  follower_ = 1;
  return false;
}
