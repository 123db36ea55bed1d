// Effects 4 and 28 pairing on the effect bench: who pairs with whom, that a script's words never
// pair, the cross-fade at its extremes and in between in both scene-kind forms, and periods that
// would divide by zero.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/core/world/game.h"
#include "game/effects/tiles/chip_replace_effect.h"
#include "game/effects/tiles/chip_warp_linked_effect.h"
#include "game/field/maps/sorted_tile_map.h"
#include "tests/game/effects/tiles/chip_warp_fixture.h"
#include "tests/support/effect_bench.h"
#include "tests/support/pixel_model.h"

namespace chipwarptest {
namespace {

using qrvtest::EffectBench;

// The pairing parts of types 4 and 28 behind one face.
struct PairedView {
  SceneEffect* effect = nullptr;
  const std::uint16_t* (*partner)(SceneEffect*) = nullptr;
  std::uint16_t* (*warped)(SceneEffect*) = nullptr;
  std::uint16_t* (*blend)(SceneEffect*) = nullptr;
  const std::uint16_t* Partner() const { return partner(effect); }
  std::uint16_t* Warped() const { return warped(effect); }
  std::uint16_t* Blend() const { return blend(effect); }
};

PairedView AddPaired(EffectBench& bench, std::int32_t type, const SceneEffectParams& params) {
  PairedView view;
  view.effect = bench.AddEffect(type, params);
  EXPECT_NE(view.effect, nullptr);
  if (type == 4) {
    view.partner = [](SceneEffect* e) { return static_cast<ChipWarpLinkedEffect*>(e)->Partner(); };
    view.warped = [](SceneEffect* e) { return static_cast<ChipWarpLinkedEffect*>(e)->Warped(); };
    view.blend = [](SceneEffect* e) { return static_cast<ChipWarpLinkedEffect*>(e)->Blend(); };
  } else {
    view.partner = [](SceneEffect* e) { return static_cast<ChipReplaceEffect*>(e)->Partner(); };
    view.warped = [](SceneEffect* e) { return static_cast<ChipReplaceEffect*>(e)->Warped(); };
    view.blend = [](SceneEffect* e) { return static_cast<ChipReplaceEffect*>(e)->Blend(); };
  }
  return view;
}

TEST(WarpPairing, BothTypesPassEverySlotOnToTheirNeighbours) {
  for (const std::int32_t type : {4, 28}) {
    SCOPED_TRACE(type);
    EffectBench bench(WarpTileOptions());
    // Prepare asks along the list for a partner; nobody answers, so both neighbours see it.
    std::vector<std::string> expected = qrvtest::ExpectedNeighbourPasses();
    const std::string id = std::to_string(type == 4 ? 7 : 12);
    const auto prepare = std::find(expected.begin(), expected.end(), "before Prepare");
    expected.insert(prepare + 1, {"before Message " + id, "after Message " + id});
    EXPECT_EQ(qrvtest::NeighbourPasses(bench, type), expected);
  }
}

// Keys: type 4 pairs by P0, type 28 by the cell mask P0 picks.
TEST(WarpPairing, TheFirstOfAKeyPlaysAloneAndLaterOnesPairWithIt) {
  for (const std::int32_t type : {4, 28}) {
    SCOPED_TRACE(type);
    EffectBench bench(WarpTileOptions());
    const PairedView first = AddPaired(bench, type, WarpParams({1}));
    const PairedView other = AddPaired(bench, type, WarpParams({2}));
    const PairedView second = AddPaired(bench, type, WarpParams({1}));
    const PairedView third = AddPaired(bench, type, WarpParams({1}));
    bench.StartAndPrepare();
    EXPECT_EQ(first.Partner(), nullptr);
    EXPECT_EQ(first.Blend(), nullptr);
    EXPECT_EQ(other.Partner(), nullptr);
    EXPECT_EQ(second.Partner(), first.Warped());
    EXPECT_EQ(third.Partner(), first.Warped());
    EXPECT_NE(second.Blend(), nullptr);
    EXPECT_NE(second.Blend(), third.Blend());
    if (type == 28) {
      EXPECT_EQ(static_cast<ChipReplaceEffect*>(first.effect)->Follower(), 1);
      EXPECT_EQ(static_cast<ChipReplaceEffect*>(other.effect)->Follower(), 0);
      EXPECT_EQ(static_cast<ChipReplaceEffect*>(second.effect)->Follower(), 0);
      EXPECT_EQ(static_cast<ChipReplaceEffect*>(first.effect)->CellMask(), 0x40u);
    }
  }
}

TEST(WarpPairing, TheTwoClassesNeverPairWithEachOther) {
  EffectBench bench(WarpTileOptions());
  const PairedView linked = AddPaired(bench, 4, WarpParams({0x40}));
  const PairedView replace = AddPaired(bench, 28, WarpParams({1}));
  const PairedView linked2 = AddPaired(bench, 4, WarpParams({0x40}));
  bench.StartAndPrepare();
  EXPECT_EQ(replace.Partner(), nullptr);
  EXPECT_EQ(linked2.Partner(), linked.Warped());
}

// A script's 7 or 12 carries only words: it passes every effect unanswered, pairs nothing, and
// the broadcast returns true.
TEST(WarpPairing, AScriptsPairingMessagesChangeNothing) {
  for (const std::int32_t type : {4, 28}) {
    SCOPED_TRACE(type);
    EffectBench bench(WarpTileOptions());
    const PairedView first = AddPaired(bench, type, WarpParams({0}));
    const PairedView second = AddPaired(bench, type, WarpParams({1}));
    qrvtest::MessageSpy& spy = bench.AddMessageSpy();
    bench.StartAndPrepare();
    spy.log.clear();
    for (const std::int32_t id : {7, 12}) {
      std::int32_t word0 = -1;
      EXPECT_TRUE(bench.SendMessage(id, 123, type == 4 ? 0 : 0x20, 456, 0, &word0)) << id;
      EXPECT_EQ(word0, 123);
    }
    const std::string words = " 123 " + std::to_string(type == 4 ? 0 : 0x20) + " 456 0";
    EXPECT_EQ(spy.log, (std::vector<std::string>{"7" + words, "12" + words}));
    EXPECT_EQ(first.Partner(), nullptr);
    EXPECT_EQ(second.Partner(), nullptr);
    if (type == 28) {
      EXPECT_EQ(static_cast<ChipReplaceEffect*>(first.effect)->Follower(), 0);
    }
  }
}

// Two effects over different blocks of the map of unique pixels; the second pairs with the first.
struct BlendPair {
  PairedView own;
  PairedView partner;
};

BlendPair AddBlendPair(EffectBench& bench, std::int32_t type) {
  BlendPair pair;
  pair.partner = AddPaired(bench, type, WarpParams({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}));
  pair.own = AddPaired(bench, type, WarpParams({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4}));
  bench.StartAndPrepare();
  EXPECT_EQ(pair.own.Partner(), pair.partner.Warped());
  return pair;
}

std::vector<std::uint16_t> Pixels(const std::uint16_t* p) {
  return std::vector<std::uint16_t>(p, p + ChipWarp::kPixels);
}

// The blend after a frame at T = frame x 256 with the period of 4 frames: frame 1 is angle 64
// (sine +1), frame 3 angle 192 (sine -1), frame 2 angle 128 (sine 0).
void DrawAt(EffectBench& bench, const BlendPair& pair, std::uint32_t frame) {
  bench.SetClock(frame * 256, frame * 256, frame * 256);
  pair.partner.effect->DrawBeforeMap();
  pair.own.effect->DrawBeforeMap();
}

TEST(WarpPairing, SceneKindZeroFadesThroughTheScreensAlphaBlend) {
  BuildSineTable();
  EXPECT_EQ(WarpCrossFade::Angle(256, 4), 64);
  EXPECT_EQ(WarpCrossFade::Angle(3 * 256, 4), 192);
  EXPECT_EQ(WarpCrossFade::AlphaLevel(64), 32);
  EXPECT_EQ(WarpCrossFade::AlphaLevel(192), 0);
  EXPECT_EQ(WarpCrossFade::AlphaLevel(128), 16);
  for (const bool rgb565 : {true, false}) {
    for (const std::int32_t type : {4, 28}) {
      SCOPED_TRACE(::testing::Message() << (rgb565 ? "565 " : "555 ") << type);
      const pixel_model::Layout layout =
          rgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555;
      WarpChipMap map;
      map.FillBlock(0, 1);
      map.FillBlock(1, 20);
      EffectBench bench(WarpCustomOptions(&map, 0, rgb565));
      const BlendPair pair = AddBlendPair(bench, type);
      // Frames 1, 3 and 2: levels 32 (the partner), 0 (the own picture) and 16.
      for (const auto& [frame, level] : {std::pair{1u, 32}, std::pair{3u, 0}, std::pair{2u, 16}}) {
        DrawAt(bench, pair, frame);
        for (int i = 0; i < ChipWarp::kPixels; ++i) {
          const std::uint16_t expected = static_cast<std::uint16_t>(
              pixel_model::ScalePixel(layout, pair.own.Warped()[i], 32 - level) +
              pixel_model::ScalePixel(layout, pair.partner.Warped()[i], level));
          ASSERT_EQ(pair.own.Blend()[i], expected) << frame << " " << i;
        }
      }
      if (!rgb565) {
        // In RGB555 the screen's level 32 copies a pixel whole.
        DrawAt(bench, pair, 1);
        EXPECT_EQ(Pixels(pair.own.Blend()), Pixels(pair.partner.Warped()));
      }
    }
  }
}

// Per channel, partner + (own - partner) x w / 256 rounded toward zero; bit 15 from the own.
std::uint16_t ChannelModel(std::uint16_t own, std::uint16_t partner, int w) {
  int out = own & 0x8000;
  for (const int shift : {10, 5, 0}) {
    const int o = (own >> shift) & 31;
    const int p = (partner >> shift) & 31;
    const int d = (o - p) * w;
    out |= (p + (d < 0 ? -(-d / 256) : d / 256)) << shift;
  }
  return static_cast<std::uint16_t>(out);
}

TEST(WarpPairing, OtherSceneKindsBlendEachChannelByTheWeight) {
  BuildSineTable();
  EXPECT_EQ(WarpCrossFade::LinkedWeight(64), 256);
  EXPECT_EQ(WarpCrossFade::LinkedWeight(192), 0);
  EXPECT_EQ(WarpCrossFade::LinkedWeight(128), 128);
  EXPECT_EQ(WarpCrossFade::ReplaceWeight(64), 256);
  EXPECT_EQ(WarpCrossFade::ReplaceWeight(192), 0);
  // (0 + 256) x 128 >> 16 is 0.5 rounded down.
  EXPECT_EQ(WarpCrossFade::ReplaceWeight(128), 128);
  EXPECT_EQ(WarpCrossFade::ReplaceWeight(32), 128 + ((SineTable[32] + 256) * 128 >> 16));
  EXPECT_EQ(ChannelModel(0x7C00, 0x001F, 128), 15 << 10 | 16);
  EXPECT_EQ(ChannelModel(0x001F, 0x7C00, 128), 16 << 10 | 15);
  EXPECT_EQ(WarpCrossFade::ChannelPixel(0xFC00, 0x001F, 128), 0x8000 | 15 << 10 | 16);
  for (const std::int32_t kind : {1, 2, 3}) {
    for (const std::int32_t type : {4, 28}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " type " << type);
      WarpChipMap map;
      map.FillBlock(0, 1);
      map.FillBlock(1, 20);
      EffectBench bench(WarpCustomOptions(&map, kind));
      const BlendPair pair = AddBlendPair(bench, type);
      DrawAt(bench, pair, 1);
      EXPECT_EQ(Pixels(pair.own.Blend()), Pixels(pair.own.Warped()));
      for (const std::uint32_t frame : {2u, 3u, 5u, 1234u}) {
        DrawAt(bench, pair, frame);
        const std::int32_t angle = WarpCrossFade::Angle(frame * 256, 4);
        const int w =
            type == 4 ? WarpCrossFade::LinkedWeight(angle) : WarpCrossFade::ReplaceWeight(angle);
        for (int i = 0; i < ChipWarp::kPixels; ++i) {
          ASSERT_EQ(pair.own.Blend()[i],
                    ChannelModel(pair.own.Warped()[i], pair.partner.Warped()[i], w))
              << frame << " " << i;
        }
      }
      // Angle 192: w = 0 shows the partner.
      DrawAt(bench, pair, 3);
      EXPECT_EQ(Pixels(pair.own.Blend()), Pixels(pair.partner.Warped()));
    }
  }
}

TEST(WarpPairing, TheMapGetsTheBlendOnlyWhenPaired) {
  EffectBench bench(WarpTileOptions());
  const PairedView first = AddPaired(bench, 4, WarpParams({0}));
  const PairedView second = AddPaired(bench, 4, WarpParams({0}));
  bench.StartAndPrepare();
  // Key 0 replaces the base texture: the last one prepared is the pair's blend.
  EXPECT_EQ(bench.sorted()->waterBase, second.Blend());
  (void)first;
}

// Zero, negative and extreme periods, depth keys and mask indexes run 120 frames without a
// division by zero or an overflow (UBSan), paired and alone, in both map classes.
TEST(WarpPairing, ZeroAndNegativeParametersAreGuarded) {
  const std::vector<std::int32_t> values = {0, -1, -5, INT_MIN, INT_MAX};
  for (const std::int32_t kind : {0, 1}) {
    for (const std::int32_t type : {4, 28}) {
      for (const std::int32_t v : values) {
        SCOPED_TRACE(::testing::Message() << "kind " << kind << " type " << type << " v " << v);
        EffectBench bench(WarpTileOptions(kind));
        SceneEffectParams params{};
        for (std::int32_t& p : params.value) p = v;
        const PairedView a = AddPaired(bench, type, params);
        const PairedView b = AddPaired(bench, type, params);
        bench.StartAndPrepare();
        bench.RunFrames(120);
        EXPECT_EQ(b.Partner(), a.Warped());
        if (type == 4) {
          EXPECT_EQ(static_cast<ChipWarpLinkedEffect*>(a.effect)->Period(), v < 1 ? 1 : v);
        } else {
          EXPECT_EQ(static_cast<ChipReplaceEffect*>(a.effect)->Period(), v < 1 ? 1 : v);
        }
      }
    }
  }
}

}  // namespace
}  // namespace chipwarptest
