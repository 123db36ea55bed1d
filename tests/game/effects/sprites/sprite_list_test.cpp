#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/effects/sprites/sprite_list_effect.h"
#include "game/field/maps/map.h"
#include "host/random.h"
#include "tests/support/effect_bench.h"
#include "tests/support/pixel_model.h"
#include "tools/resource_writers/chip_writer.h"

namespace spritelisttest {
namespace {

using qrvtest::EffectBench;
using Emitter = SpriteListEffect::Emitter;

constexpr std::uint16_t kSteamChip = 1000;
// Chip k of the steam sheet is opaque and filled with this RGB555 colour.
std::uint16_t SteamColour(int k) { return static_cast<std::uint16_t>(0x0421 * (k + 3)); }

std::vector<std::uint8_t> SteamChips() {
  std::vector<qrvtools::ChipFields> chips(8);
  for (int k = 0; k < 8; ++k) {
    for (auto& row : chips[k].pixels) row.fill(SteamColour(k));
    for (auto& row : chips[k].alphas) row.fill(255);
  }
  return qrvtools::BuildChips(chips);
}

std::unique_ptr<EffectBench> MakeSteamBench(bool rgb565 = true, std::int32_t kind = 1) {
  qrvtest::EffectBenchOptions options;
  options.rgb565 = rgb565;
  options.sceneKind = kind;
  options.effectEntries[SpriteListEffect::kChipFile & 0xFFF] = SteamChips();
  auto bench = std::make_unique<EffectBench>(std::move(options));
  BuildSineTable();
  // No cell of the sample map shows the marking chip until a test puts it there.
  for (MapCell& cell : bench->map().cells) {
    if (cell.upper == kSteamChip) cell.upper = 0xFFFF;
    if (cell.extra == kSteamChip) cell.extra = 0xFFFF;
  }
  return bench;
}

// Chips 2.., four chips a life, a period of 64 frames without spread, 3 cells high, rising 2
// cells, a sway of 256 at 64 steps a frame, a quarter of the life fading in and out.
SceneEffectParams SteamParams() {
  SceneEffectParams params{};
  const std::int32_t values[] = {2, 4, 64, 0, 3, 2, 256, 4, 25, 25, kSteamChip};
  for (int i = 0; i < 11; ++i) params.value[i] = values[i];
  return params;
}

SpriteListEffect* AddSteam(EffectBench& bench, const SceneEffectParams& params = SteamParams()) {
  auto* effect = static_cast<SpriteListEffect*>(bench.AddEffect(2, params));
  if (effect != nullptr) bench.StartAndPrepare();
  return effect;
}

TEST(SpriteListEffect, ItsNeighboursSeeEveryPassInOrder) {
  auto bench = MakeSteamBench();
  EXPECT_EQ(qrvtest::NeighbourPasses(*bench, 2, SteamParams()), qrvtest::ExpectedNeighbourPasses());
}

TEST(SpriteListEffect, EmittersComeFromTheSecondAndThirdChipFieldsRowByRow) {
  auto bench = MakeSteamBench();
  Map& map = bench->map();
  map.Cell(9, 4).extra = kSteamChip;
  map.Cell(3, 4).upper = kSteamChip;
  map.Cell(7, 2).upper = kSteamChip;
  map.Cell(7, 2).extra = kSteamChip;  // both fields: still one emitter
  SceneEffectParams params = SteamParams();
  params.value[3] = 50;  // spread 32 frames
  // Per emitter: the period's spread, then the phase.
  SpriteListEffect* effect = nullptr;
  {
    host::ScopedRandomScript script({45, 1234, 7, 99, 31, 32'767});
    effect = AddSteam(*bench, params);
  }
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->Ready());
  ASSERT_EQ(effect->EmitterCount(), 3);
  struct Expected {
    std::int32_t x, y, period, phase;
  } const expected[] = {
      {112, 32 + 32, 64 - 13, 1234}, {48, 64 + 32, 64 - 7, 99}, {144, 64 + 32, 64 - 31, 32'767}};
  for (int i = 0; i < 3; ++i) {
    const Emitter& emitter = effect->EmitterAt(i);
    EXPECT_EQ(emitter.x, expected[i].x) << i;
    EXPECT_EQ(emitter.y, expected[i].y) << i;
    EXPECT_EQ(emitter.height, 48 - 32) << i;
    EXPECT_EQ(emitter.period, expected[i].period) << i;
    EXPECT_EQ(emitter.phase, expected[i].phase) << i;
  }
  // A matching second field is cleared; the third stays.
  EXPECT_EQ(map.Cell(3, 4).upper, 0xFFFF);
  EXPECT_EQ(map.Cell(7, 2).upper, 0xFFFF);
  EXPECT_EQ(map.Cell(7, 2).extra, kSteamChip);
  EXPECT_EQ(map.Cell(9, 4).extra, kSteamChip);
  // One overlay array of one entry an emitter, cleared and bound to the chips.
  const Game& game = bench->game();
  EXPECT_EQ(game.overlayLists1[0], effect->Overlays());
  EXPECT_EQ(game.overlayCounts1[0], 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(effect->Overlays()[i].flags, 0u) << i;
    EXPECT_EQ(effect->Overlays()[i].chipSet, effect->Chips()) << i;
  }
  EXPECT_EQ(effect->Chips()->chipCount, 8);
}

TEST(SpriteListEffect, WithoutAMarkedCellAnEmptyArrayIsRegisteredAndNothingIsDrawn) {
  const RECT view{16, 16, 528, 336};
  std::uint64_t plain = 0;
  {
    auto bench = MakeSteamBench();
    bench->StartAndPrepare();
    bench->RunFrames(3);
    plain = bench->BackChecksum(view);
  }
  auto bench = MakeSteamBench();
  SpriteListEffect* effect = AddSteam(*bench);
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->Ready());
  EXPECT_EQ(effect->EmitterCount(), 0);
  EXPECT_NE(bench->game().overlayLists1[0], nullptr);
  EXPECT_EQ(bench->game().overlayLists1[0], effect->Overlays());
  EXPECT_EQ(bench->game().overlayCounts1[0], 0);
  bench->RunFrames(3);
  EXPECT_EQ(bench->BackChecksum(view), plain);
}

// One emitter at cell (10, 12): x 160, y 192 + 32, height 16, period 64.
TEST(SpriteListEffect, EntriesRiseSwayAndFadeOverALife) {
  auto bench = MakeSteamBench();
  SpriteListEffect* effect = static_cast<SpriteListEffect*>(bench->AddEffect(2, SteamParams()));
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(SineTable[64], 65'536);
  const Emitter emitter{160, 224, 16, 64, 0};
  struct Case {
    std::uint32_t n;  // frames of the clock
    std::int32_t x, y, z, chip, alpha;
  } const cases[] = {
      {0, 160, 224, 16, 2, 32},         // born: fully faded, no sway (angle 0)
      {1, 160 + 4, 224, 16, 2, 30},     // angle 64: the sway's crest, f / 256 to the right
      {3, 160 - 12, 223, 17, 2, 26},    // angle 192: to the left
      {8, 160, 220, 20, 2, 16},         // half-way through the fade-in
      {16, 160, 216, 24, 3, 0},         // the fade-in's end
      {32, 160, 208, 32, 4, 0},         // the middle of the life: shown whole
      {56, 160, 196, 44, 5, 16},        // half-way through the fade-out
      {63, 160 - 252, 193, 47, 5, 30},  // angle 192 again, nearly a whole life out
      {64, 160, 224, 16, 2, 32},        // the next life
  };
  for (const Case& c : cases) {
    OverlaySprite entry{};
    effect->UpdateEntry(emitter, c.n * 256 + 255, entry);
    SCOPED_TRACE(c.n);
    EXPECT_EQ(entry.flags, OverlaySprite::kMapRelative | OverlaySprite::kCovered);
    EXPECT_EQ(entry.x, c.x);
    EXPECT_EQ(entry.y, c.y);
    EXPECT_EQ(entry.z, c.z);
    EXPECT_EQ(entry.chip, c.chip);
    EXPECT_EQ(entry.alpha, c.alpha);
  }
}

TEST(SpriteListEffect, TheHeightNeverFallsBelowTheGround) {
  auto bench = MakeSteamBench();
  SpriteListEffect* effect = static_cast<SpriteListEffect*>(bench->AddEffect(2, SteamParams()));
  ASSERT_NE(effect, nullptr);
  // Starting 100 below the ground: 0 until the rise has lifted it above.
  const Emitter emitter{0, 0, -100, 64, 0};
  OverlaySprite entry{};
  effect->UpdateEntry(emitter, 0, entry);
  EXPECT_EQ(entry.z, 0);
  effect->UpdateEntry(emitter, 63 * 256, entry);
  EXPECT_EQ(entry.z, 0);
}

TEST(SpriteListEffect, EachFrameUpdatesTheRegisteredEntriesFromTheGameClock) {
  auto bench = MakeSteamBench();
  bench->map().Cell(10, 12).upper = kSteamChip;
  SpriteListEffect* effect = nullptr;
  {
    host::ScopedRandomScript script({0, 10});  // phase 10
    effect = AddSteam(*bench);
  }
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->EmitterCount(), 1);
  bench->SetClock(21 * 256, 0, 0);
  bench->RunFrames(1);  // clock 22 frames + phase 10: the middle of the life
  const OverlaySprite& entry = effect->Overlays()[0];
  EXPECT_EQ(entry.x, 160);
  EXPECT_EQ(entry.y, 192 + 32 - 16);
  EXPECT_EQ(entry.z, 32);
  EXPECT_EQ(entry.chip, 4);
  EXPECT_EQ(entry.alpha, 0);
}

// The sprite as the game draws the overlay (on the sprite-overlay map): chip 4 of the prepared
// sheet at the emitter's screen position, in both screen layouts.
TEST(SpriteListEffect, TheGameDrawsTheEntryWithThePreparedChip) {
  for (const bool rgb565 : {true, false}) {
    SCOPED_TRACE(rgb565 ? "565" : "555");
    auto bench = MakeSteamBench(rgb565, 2);
    bench->map().Cell(10, 12).upper = kSteamChip;
    SceneEffectParams params = SteamParams();
    params.value[6] = 0;  // no sway
    SpriteListEffect* effect = nullptr;
    {
      host::ScopedRandomScript script({0, 10});
      effect = AddSteam(*bench, params);
    }
    ASSERT_NE(effect, nullptr);
    bench->SetClock(21 * 256, 0, 0);
    bench->RunFrames(1);
    // Map (160, 208) at scroll (0, 0) is screen (176, 224).
    const std::vector<std::uint16_t> pixels = bench->BackPixels(RECT{176, 224, 192, 240});
    const std::uint16_t expected = pixel_model::FromRgb555(
        rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555, SteamColour(4));
    ASSERT_EQ(pixels.size(), 256u);
    for (const std::uint16_t pixel : pixels) ASSERT_EQ(pixel, expected);
  }
}

// Parameters a script's AddEffect gives (zeros) or a map may hold: no division by zero, every
// emitter keeps a period of at least one frame, and no sway rate means no sway.
TEST(SpriteListEffect, ZeroAndNegativeParametersNeitherCrashNorStall) {
  struct Case {
    const char* what;
    int index;
    std::int32_t value;
  } const cases[] = {
      {"period 0", 2, 0},
      {"negative period", 2, -20},
      {"spread 0", 3, 0},
      {"spread below a frame", 3, 1},
      {"negative spread", 3, -50},
      {"sway period 0", 7, 0},
      {"negative sway period", 7, -3},
      {"fade-in 0", 8, 0},
      {"fade-out 0", 9, 0},
      {"fade-in past the life", 8, 250},
      {"fade-out past the life", 9, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bench = MakeSteamBench();
    for (int x = 0; x < 6; ++x) bench->map().Cell(x, 3).upper = kSteamChip;
    SceneEffectParams params = SteamParams();
    params.value[c.index] = c.value;
    SpriteListEffect* effect = AddSteam(*bench, params);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->EmitterCount(), 6);
    EXPECT_GE(effect->PeriodSpread(), 0);
    for (int i = 0; i < 6; ++i) EXPECT_GE(effect->EmitterAt(i).period, 1);
    for (int frame = 0; frame < 120; ++frame) {
      bench->RunFrames(1);
      for (int i = 0; i < 6; ++i) {
        const OverlaySprite& entry = effect->Overlays()[i];
        ASSERT_GE(entry.alpha, 0);
        ASSERT_LE(entry.alpha, 32);
        if (c.index == 7 && c.value == 0) {
          ASSERT_EQ(entry.x, effect->EmitterAt(i).x);
        }
      }
    }
  }
}

TEST(SpriteListEffect, SixteenZerosMarkTheCellsOfChipZero) {
  auto bench = MakeSteamBench();
  Map& map = bench->map();
  for (MapCell& cell : map.cells) {
    if (cell.upper == 0) cell.upper = 0xFFFF;
    if (cell.extra == 0) cell.extra = 0xFFFF;
  }
  map.Cell(20, 20).extra = 0;
  SpriteListEffect* effect = AddSteam(*bench, SceneEffectParams{});
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->EmitterCount(), 1);
  EXPECT_EQ(effect->EmitterAt(0).period, 1);
  EXPECT_EQ(effect->SwayRate(), 0);
  bench->RunFrames(120);
  EXPECT_EQ(effect->Overlays()[0].x, 320);
}

TEST(SpriteListEffect, WithoutPrepareNothingIsRegisteredOrUpdated) {
  auto bench = MakeSteamBench();
  bench->map().Cell(1, 1).upper = kSteamChip;
  auto* effect = static_cast<SpriteListEffect*>(bench->AddEffect(2, SteamParams()));
  ASSERT_NE(effect, nullptr);
  bench->RunFrames(2);
  EXPECT_FALSE(effect->Ready());
  EXPECT_EQ(bench->game().overlayLists1[0], nullptr);
  EXPECT_EQ(bench->map().Cell(1, 1).upper, kSteamChip);
}

TEST(SpriteListEffect, ScrollBoundsBeyondTheGridScanOnlyTheGrid) {
  auto bench = MakeSteamBench();
  Map& map = bench->map();
  map.minCellX = -5;
  map.minCellY = -5;
  map.maxCellX = 4095;
  map.maxCellY = 4095;
  bench->map().Cell(127, 99).extra = kSteamChip;
  bench->map().Cell(0, 0).upper = kSteamChip;
  SpriteListEffect* effect = AddSteam(*bench);
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->EmitterCount(), 2);
  EXPECT_EQ(effect->EmitterAt(0).x, 0);
  EXPECT_EQ(effect->EmitterAt(1).x, 127 * 16);
  bench->RunFrames(2);
}

}  // namespace
}  // namespace spritelisttest
