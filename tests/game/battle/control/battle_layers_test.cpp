// The battle's overlay table, its marker layer and the three draw hooks, on a battle record
// in the arena and the recording screen, and the layer pass inside a running battle.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/pool/pool_motions.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/recording_screen.h"
#include "tools/battle_writers/battle_archive_set.h"
#include "tools/battle_writers/battle_records.h"

namespace {

constexpr int kLayerTestPatterns = 8;

// A small prim whose one triangle names its own number, so a recorded list tells it apart.
struct LayerTestPrim : FxPrim {
  explicit LayerTestPrim(std::uint16_t number, std::uint8_t flag) {
    Init();
    SetVertices(vertices, 3);
    indices[0] = indices[1] = 0;
    indices[2] = number;
    SetIndices(indices, 3);
    registeredFlag = flag;
    visible = 1;
  }
  // The list points into the prim itself.
  LayerTestPrim(const LayerTestPrim&) = delete;
  LayerTestPrim& operator=(const LayerTestPrim&) = delete;
  D3DTLVERTEX vertices[3];
  std::uint16_t indices[3];
};

class BattleLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTable_ = ScreenTable;
    savedBack_ = ScreenHandles.back;
    ScreenTable = recorder_.Table();
    ScreenHandles.back = reinterpret_cast<SurfaceHandle*>(&backStandIn_);
    recorder_.SetLockResult(LockInfo{nullptr, 640, 480, 640, pixels_.data()});
    recorder_.AddBase("chips", chips_, sizeof(chips_));
    // Pattern k is chip k in all sixteen cells.
    for (int k = 0; k < kLayerTestPatterns; ++k) {
      for (std::uint16_t& cell : patterns_[k].cells) cell = static_cast<std::uint16_t>(k);
    }
    savedView_ = ViewRect;
    ViewRect = RECT{16, 16, 528, 336};
    mark_ = ArenaAlloc(0);
    sheet_ = ArenaNew<ChipSet>();
    sheet_->Attach(chips_, patterns_, kLayerTestPatterns, kLayerTestPatterns);
    battle_ = ArenaNew<Battle>();
    battle_->layerSheet = sheet_;
    // A battle's set-up gives the markers their words; here they start unlisted.
    for (BattleActor& marker : battle_->markers) marker.actor.Status = 0;
  }
  void TearDown() override {
    CurrentBattle = nullptr;
    ArenaRelease(mark_);
    ScreenTable = savedTable_;
    ScreenHandles.back = savedBack_;
    ViewRect = savedView_;
  }

  // Lists marker k with a depth key, a pattern and a position relative to the view.
  Actor& ListMarker(int k, std::int32_t z, std::int32_t priority, std::int32_t x = 200,
                    std::int32_t y = 150) {
    Actor& actor = battle_->markers[k].actor;
    actor.Status = 0x2000;
    actor.DispPosX = x;
    actor.DispPosY = y;
    actor.DispPosZ = z;
    actor.Priority = priority;
    actor.PtnNo = k;
    actor.Blend = 0;
    actor.Color = 0;
    return actor;
  }

  // The chips the marker layer drew, in drawing order, one entry per pattern drawn.
  std::vector<int> DrawnPatterns() const {
    std::vector<int> drawn;
    for (const qrvtest::RecordedCall& call : recorder_.CallsStartingWith("DrawChip")) {
      const int chip = static_cast<int>(call.args[3].value / sizeof(SpriteChip));
      if (drawn.empty() || drawn.back() != chip) drawn.push_back(chip);
    }
    return drawn;
  }
  // The numbers of the prims drawn, in order, with the entry each went through.
  std::vector<std::string> DrawnPrims() const {
    std::vector<std::string> drawn;
    for (const qrvtest::RecordedList& list : recorder_.Lists()) {
      drawn.push_back(list.entry + " " + std::to_string(list.indices[2]));
    }
    return drawn;
  }
  // Entry names in call order, repeats of one name folded.
  std::vector<std::string> Trace() const {
    std::vector<std::string> names;
    for (const qrvtest::RecordedCall& call : recorder_.Calls()) {
      if (names.empty() || names.back() != call.name) names.push_back(call.name);
    }
    return names;
  }

  qrvtest::RecordingScreen recorder_;
  ScreenDriver savedTable_{};
  SurfaceHandle* savedBack_ = nullptr;
  RECT savedView_{};
  int backStandIn_ = 0;
  std::vector<std::uint16_t> pixels_ = std::vector<std::uint16_t>(640 * 480);
  SpriteChip chips_[kLayerTestPatterns] = {};
  ChipPattern patterns_[kLayerTestPatterns] = {};
  ChipSet* sheet_ = nullptr;
  Battle* battle_ = nullptr;
  void* mark_ = nullptr;
};

TEST_F(BattleLayersTest, OutsideABattleTheHooksDrawNothing) {
  LayerTestPrim prim(1, 0);
  battle_->RegisterOverlay(&prim);
  ListMarker(0, 1, 1);
  CurrentBattle = nullptr;
  DrawBattleOverlays();
  DrawBattleLayers();
  DrawBattlePanels();
  EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(BattleLayersTest, OverlayTableKeepsOneEntryPerPrimAndNeverDrawsAThirtyFirst) {
  std::deque<LayerTestPrim> prims;
  for (std::uint16_t i = 0; i < 31; ++i) prims.emplace_back(i, 0);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(battle_->RegisterOverlay(&prims[i]), i);
  EXPECT_EQ(battle_->RegisterOverlay(&prims[7]), 7);
  EXPECT_EQ(battle_->RegisterOverlay(&prims[30]), 30);
  DrawBattleOverlays();
  ASSERT_EQ(recorder_.Lists().size(), 30u);
  for (const qrvtest::RecordedList& list : recorder_.Lists()) EXPECT_NE(list.indices[2], 30);

  battle_->UnregisterOverlay(&prims[3]);
  EXPECT_EQ(battle_->overlays[3], nullptr);
  EXPECT_EQ(battle_->RegisterOverlay(&prims[30]), 3);
  battle_->ClearOverlays();
  for (FxPrim* entry : battle_->overlays) EXPECT_EQ(entry, nullptr);
}

TEST_F(BattleLayersTest, EachPrimIsDrawnInThePassItsFlagNamesInTableOrder) {
  LayerTestPrim map1(1, 0);
  LayerTestPrim layer2(2, 1);
  LayerTestPrim map3(3, 0);
  LayerTestPrim layer4(4, 1);
  for (FxPrim* prim : {static_cast<FxPrim*>(&layer4), static_cast<FxPrim*>(&map1),
                       static_cast<FxPrim*>(&layer2), static_cast<FxPrim*>(&map3)}) {
    battle_->RegisterOverlay(prim);
  }
  DrawBattleOverlays();
  EXPECT_EQ(DrawnPrims(), (std::vector<std::string>{"DrawPrimitives 1", "DrawPrimitives 3"}));
  recorder_.Clear();
  DrawBattleLayers();
  EXPECT_EQ(DrawnPrims(), (std::vector<std::string>{"DrawPrimitives 4", "DrawPrimitives 2"}));
  recorder_.Clear();
  DrawBattlePanels();
  EXPECT_EQ(DrawnPrims(), (std::vector<std::string>{"DrawPrimitives 4", "DrawPrimitives 2"}));
}

TEST_F(BattleLayersTest, TheLayerPassDrawsItsPrimsBeforeTheMarkers) {
  LayerTestPrim layer(1, 1);
  battle_->RegisterOverlay(&layer);
  ListMarker(0, 1, 1);
  DrawBattleLayers();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"DrawPrimitives", "Lock", "DrawChip", "Unlock"}));
  // The panel pass has no marker layer.
  recorder_.Clear();
  DrawBattlePanels();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"DrawPrimitives"}));
}

TEST_F(BattleLayersTest, MarkersAreDrawnByDepthKeyWithTheLaterOfEqualKeysFirst) {
  ListMarker(0, 2, 5);
  ListMarker(1, 1, 9);
  ListMarker(2, 2, 5);
  ListMarker(3, 1, 9);
  // Hidden, and not listed: neither drawn nor marked.
  Actor& hidden = ListMarker(4, 0, 0);
  hidden.Status |= 0x80 | 0x2;
  Actor& unlisted = battle_->markers[5].actor;
  unlisted.Status = 0x2;
  battle_->DrawMarkerLayer();
  EXPECT_EQ(DrawnPatterns(), (std::vector<int>{3, 1, 2, 0}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(battle_->markers[k].actor.Status, 0x2002);
  EXPECT_EQ(hidden.Status, 0x2080);
  EXPECT_EQ(unlisted.Status, 0);
}

TEST_F(BattleLayersTest, AFailedLockDrawsNothing) {
  ListMarker(0, 1, 1);
  recorder_.FailLock(true);
  battle_->DrawMarkerLayer();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"Lock"}));
  EXPECT_EQ(battle_->markers[0].actor.Status, 0x2002);
}

TEST_F(BattleLayersTest, AMarkerIsDrawnWhenACornerOfItsBoxLiesInTheView) {
  struct Case {
    std::int32_t x;
    std::int32_t y;
    bool drawn;
  };
  // (x, y) relative to the scroll; the view is 16 <= px < 528, 16 <= py < 336.
  // At (-20, 0) only the bottom right corner (x + 64, y + 32) lies inside.
  for (const Case& c : {Case{-49, 150, false}, Case{-40, 150, true}, Case{-20, 0, true},
                        Case{200, 150, true}, Case{527, 150, true}, Case{528, 150, false},
                        Case{200, -33, false}, Case{200, 367, true}, Case{200, 368, false}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    recorder_.Clear();
    ListMarker(0, 1, 1, c.x, c.y);
    battle_->DrawMarkerLayer();
    EXPECT_EQ(!DrawnPatterns().empty(), c.drawn);
  }
}

TEST_F(BattleLayersTest, AColouredMarkerHasItsColourConvertedOnce) {
  ListMarker(0, 1, 1).Color = 0x7C00;
  ListMarker(1, 1, 2);
  battle_->DrawMarkerLayer();
  EXPECT_EQ(recorder_.CallsStartingWith("ConvertPixel").size(), 1u);
  EXPECT_EQ(DrawnPatterns(), (std::vector<int>{0, 1}));
}

// What the layer pass drew inside a running battle: entry names, and for chip draws the sheet
// the chip came from, repeats folded.
std::vector<std::string> layerOrderTrace;
bool layerOrderTaken = false;

void TraceLayerPassOnce(void*) {
  if (layerOrderTaken) return;
  layerOrderTaken = true;
  Battle& battle = *CurrentBattle;
  // A number in the battle's pool, one layer prim and one listed marker over the view.
  ASSERT_NE(battle.EffectPool(), nullptr);
  battle.EffectPool()->Spawn(DamageDigits, 0, 0.0f, 0.0f, 0, 144, 123);
  for (int frame = 0; frame < 4; ++frame) battle.TickPools();
  LayerTestPrim prim(1, 1);
  battle.RegisterOverlay(&prim);
  const Map* map = Game::Instance()->scene;
  Actor& marker = battle.markers[0].actor;
  const Actor saved = marker;
  marker.Status = 0x2000;
  marker.DispPosX = map->scrollX + 200;
  marker.DispPosY = map->scrollY + 150;
  marker.PtnNo = 0;
  marker.Blend = 0;
  marker.Color = 0;

  std::vector<std::uint16_t> pixels(640 * 480);
  {
    qrvtest::RecordingScreen recorder;
    const ScreenDriver table = ScreenTable;
    ScreenTable = recorder.Table();
    recorder.SetLockResult(LockInfo{nullptr, 640, 480, 640, pixels.data()});
    for (const auto& [name, sheet] :
         {std::pair{"hud", battle.hudSheet}, std::pair{"layer", battle.layerSheet}}) {
      recorder.AddBase(name, sheet->chips,
                       static_cast<std::size_t>(sheet->chipCapacity) * sizeof(SpriteChip));
    }
    DrawBattleLayers();
    ScreenTable = table;
    for (const qrvtest::RecordedCall& call : recorder.Calls()) {
      const std::string name =
          call.name.starts_with("DrawChip") ? "chip " + call.args[3].base : call.name;
      if (layerOrderTrace.empty() || layerOrderTrace.back() != name) {
        layerOrderTrace.push_back(name);
      }
    }
  }
  battle.UnregisterOverlay(&prim);
  marker = saved;
}

TEST(BattleLayerPassTest, PrimsThenPoolsThenMarkersInARunningBattle) {
  qrvtest::BattleFixture fixture;
  fixture.Load();
  layerOrderTrace.clear();
  layerOrderTaken = false;
  BattleTesting.onTurnFrame = TraceLayerPassOnce;
  EXPECT_EQ(fixture.Run().result, 1);
  BattleTesting = BattleTestHooks{};
  // The member's HP gauge first (its AT gauge shows nothing yet), then the prim (the software
  // path: the fixture's screen has no device), the pool and the marker layer.
  EXPECT_EQ(layerOrderTrace,
            (std::vector<std::string>{"Lock", "DrawBitmap", "Unlock", "DrawPrimitivesEmu", "Lock",
                                      "chip hud", "Unlock", "Lock", "chip layer", "Unlock"}));
}

// The gauges the layer pass draws (one DrawBitmap each) with the member's and the enemy's HP
// gauges shown, then with the member fallen, then with the enemy absent too.
std::vector<std::size_t> gaugeDraws;

std::size_t CountGaugeDraws() {
  std::vector<std::uint16_t> pixels(640 * 480);
  qrvtest::RecordingScreen recorder;
  const ScreenDriver table = ScreenTable;
  ScreenTable = recorder.Table();
  recorder.SetLockResult(LockInfo{nullptr, 640, 480, 640, pixels.data()});
  CurrentBattle->DrawGauges();
  ScreenTable = table;
  return recorder.CallsStartingWith("DrawBitmap").size();
}

void CountGaugesOnce(void*) {
  if (!gaugeDraws.empty()) return;
  Battle& battle = *CurrentBattle;
  BattleUnit* standing = nullptr;
  for (int slot = 8; slot < kBattleSlots && standing == nullptr; ++slot) {
    BattleUnit* unit = battle.units[slot];
    if (unit != nullptr && unit->gauge != nullptr && (unit->flags & kUnitAbsent) == 0) {
      standing = unit;
    }
  }
  if (standing == nullptr || battle.units[0] == nullptr) return;
  BattleUnit& member = *battle.units[0];
  BattleUnit& enemy = *standing;
  member.gauge->visible = 1;
  enemy.gauge->visible = 1;
  gaugeDraws.push_back(CountGaugeDraws());
  const std::uint32_t memberFlags = member.flags;
  const std::uint32_t enemyFlags = enemy.flags;
  member.flags |= kUnitFallen;
  gaugeDraws.push_back(CountGaugeDraws());
  enemy.flags |= kUnitAbsent;
  gaugeDraws.push_back(CountGaugeDraws());
  member.flags = memberFlags;
  enemy.flags = enemyFlags;
}

TEST(BattleLayerPassTest, FallenAndAbsentUnitsDrawNoGauges) {
  qrvtest::BattleFixture fixture;
  fixture.archives().AddEnemyKind(qrvtools::kFixtureEnemyKindFile, qrvtools::FixtureEnemy());
  qrvtools::BattleSpec battle = qrvtools::EmptyBattle(8, 6, 1);
  qrvtools::SetEnemyKind(battle, 0, static_cast<std::uint16_t>(qrvtools::kFixtureEnemyKindFile), 1);
  qrvtools::SetPlacement(battle, 0, {30, 16, 2, 4, 0});
  fixture.archives().SetBattles({battle});
  fixture.Load();
  gaugeDraws.clear();
  // The turn loop ends with a retreat once the gauges are counted.
  BattleTesting.maxTurnFrames = 2;
  BattleTesting.onTurnFrame = CountGaugesOnce;
  fixture.Run();
  BattleTesting = BattleTestHooks{};
  ASSERT_EQ(gaugeDraws.size(), 3u);
  // Each of the two units draws its HP gauge and its AT gauge (both are waiting).
  EXPECT_EQ(gaugeDraws, (std::vector<std::size_t>{4, 2, 0}));
}

}  // namespace
