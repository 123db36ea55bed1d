#pragma once

// A game object in field mode over the sample archives whose scene is a base map on flat
// ground (height 1: actors stand at level 2), for what the map asks of the game: the clock,
// the actors, the movement rule and the effect list.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/core/base/arena.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/field/maps/map_fixture.h"

namespace maptest {

class MapGameTest : public ::testing::Test {
 protected:
  MapGameTest() : map_(std::make_unique<BaseMap>()) {
    game_.SetMode(kModeField);
    FillFlat(*map_, 1);
    game_.scene = map_.get();
    game_.actorCount = 0;
    game_.state->ActorCount = 0;
    game_.state->Time = 0;
  }

  Actor& Add(std::uint16_t x, std::uint16_t y, std::uint16_t z, std::uint16_t status = 0,
             std::uint16_t pattern = 0) {
    const ActorDescriptor descriptor{x, y, z, pattern, 0, status, 0, 0};
    const std::int32_t index = game_.AddActor(descriptor, false);
    return game_.state->Actor[index - 1];
  }

  // Blocks the cells of the rectangle.
  void Wall(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    for (std::int32_t r = y; r < y + height; ++r) {
      for (std::int32_t c = x; c < x + width; ++c) map_->Cell(c, r).levelMask |= kBlockedCellBit;
    }
  }

  worldtest::WorldGlobals globals_;
  std::unique_ptr<BaseMap> map_;
  Game game_;
};

}  // namespace maptest
