#pragma once

#include <cstdint>

#include "game/field/maps/sorted_tile_map.h"

// The map of scene kind 2: the map layer composed per tile like kind 1, the actors, overlays and
// marks drawn over the copied map as ordinary sprites by the driver's chip routines. For that
// the game's chip sets are brought into the drawing format after a scene load.
class SpriteOverlayMap final : public SortedTileMap {
 public:
  SpriteOverlayMap() : SortedTileMap(0, 0) {}

  void PremultiplyAlpha() override;
  void ConvertPixels() override;
  void DrawFrame(std::int32_t statusValue, std::int32_t statusMask) override;
  void DrawFrameZoomed(std::int32_t statusValue, std::int32_t statusMask) override;

  // How many of the game's actor chips are prepared.
  std::int32_t characterChipCount = 2048;
  // Handed to Game::DrawActorsFiltered.
  std::int32_t drawActorsFlag = 1;
};
