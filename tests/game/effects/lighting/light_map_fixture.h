#pragma once

// A field game on a sorted tile map with a light map in its effect list, the screen table
// recording every call, and helpers that read the light nodes of the visible tiles and the mesh
// the device path hands over.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/effects/lighting/light_map.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/recording_screen.h"

namespace lighttest {

// Darkness colour 0x102030, ambient 200, all four factors 256 (1.0).
inline SceneEffectParams Params(std::int32_t ambient = 200, std::int32_t leaderIntensity = 256,
                                std::int32_t leaderRadius = 256, std::int32_t actorIntensity = 256,
                                std::int32_t actorRadius = 256) {
  SceneEffectParams params{};
  params.value[0] = 0x10;
  params.value[1] = 0x20;
  params.value[2] = 0x30;
  params.value[3] = ambient;
  params.value[4] = leaderIntensity;
  params.value[5] = leaderRadius;
  params.value[6] = actorIntensity;
  params.value[7] = actorRadius;
  // Not read.
  for (int i = 8; i < 16; ++i) params.value[i] = 0x7FFFFFFF;
  return params;
}

// One light node as the map holds it.
struct LightNode {
  std::uint16_t depth;
  std::array<std::uint8_t, 4> corners;
};

class LightMapTest : public maptest::MapGameTest {
 protected:
  LightMapTest() {
    tiles_ = ArenaNew<SortedTileMap>(0, 0);
    tiles_->Init();
    tiles_->SetScrollBounds(0, 0, 2048, 1600);
    tiles_->lists->Reset();
    game_.scene = tiles_;
    game_.sceneKind = 1;
    Settings.EnableDirect3D = false;
    ScreenTable = screen_.Table();
  }
  // The game goes after the recorder and still calls the screen.
  ~LightMapTest() override { ScreenTable = previousTable_; }

  LightMap& AddLightMap(const SceneEffectParams& params = Params(), bool prepare = true) {
    auto* light = ArenaNew<LightMap>(params);
    game_.effects[game_.effectCount++] = light;
    if (prepare) light->Prepare();
    return *light;
  }

  // The leader at view point (256, 160) of a view scrolled to the origin: the grid's x is
  // DispPosX + 16.
  Actor& AddLeader(std::int32_t radius = 64, std::int32_t intensity = 56) {
    Actor& leader = Add(10, 10, 2);
    leader.DispPosX = 240;
    leader.DispPosY = 160;
    leader.SpotRadius = radius;
    leader.SpotIntensity = intensity;
    return leader;
  }

  Actor& AddLitActor(std::int32_t x, std::int32_t y, std::int32_t radius, std::int32_t intensity) {
    Actor& actor = Add(12, 12, 2);
    actor.DispPosX = x;
    actor.DispPosY = y;
    actor.SpotRadius = radius;
    actor.SpotIntensity = intensity;
    return actor;
  }

  // The light nodes of visible tile (column, row) of the window, in list order.
  std::vector<LightNode> NodesAt(std::int32_t column, std::int32_t row) const {
    const POINT origin = tiles_->ScrollCellOrigin();
    const TileListHead& head =
        tiles_->lists->heads[(origin.y + row) % kTileRows][(origin.x + column) % kTileColumns];
    std::vector<LightNode> nodes;
    for (std::uint16_t i = head.first; i != kNoNode; i = tiles_->lists->nodes[i].next) {
      const TileNode& node = tiles_->lists->nodes[i];
      if (node.op != 6) continue;
      nodes.push_back({node.depth, {node.Byte(0), node.Byte(1), node.Byte(2), node.Byte(3)}});
    }
    return nodes;
  }

  std::vector<qrvtest::RecordedList> DrawnLists() const {
    std::vector<qrvtest::RecordedList> lists;
    for (const qrvtest::RecordedList& list : screen_.Lists()) {
      if (list.entry == "DrawPrimitives") lists.push_back(list);
    }
    return lists;
  }

  ScreenDriver previousTable_ = ScreenTable;
  qrvtest::RecordingScreen screen_;
  SortedTileMap* tiles_ = nullptr;
};

}  // namespace lighttest
