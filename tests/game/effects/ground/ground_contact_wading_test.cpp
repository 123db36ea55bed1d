// The ground contact effect: its parameters, tracking, the channel messages, and mode 0 (the
// water ring of wading actors on a layered map).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/world/game.h"
#include "game/effects/ground/ground_contact_effect.h"
#include "game/field/maps/map.h"
#include "tests/game/effects/ground/ground_contact_fixture.h"
#include "tests/support/effect_bench.h"
#include "tools/effect_writers/ground_chips.h"

namespace groundtest::wading {
namespace {

using qrvtest::EffectBench;

// Water line 32: parameter 1 is 1.
constexpr std::int32_t kLevel = 32;
const SceneEffectParams kWading = Params({0, 1});

std::uint16_t ScreenColour(std::uint16_t rgb555) {
  ScreenTable.ConvertPixel(ScreenHandles.screen, &rgb555, 1);
  return rgb555;
}

std::uint16_t PixelAt(EffectBench& bench, std::int32_t x, std::int32_t y) {
  return bench.BackPixels(RECT{x, y, x + 1, y + 1}).at(0);
}

std::vector<std::int32_t> TrackedActors(const GroundContactEffect& effect) {
  std::vector<std::int32_t> actors;
  for (int i = 0; i < effect.TrackedCount(); ++i) actors.push_back(effect.TrackedAt(i).actor);
  return actors;
}

TEST(GroundContactEffect, NeighboursSeeEveryPassInEachMode) {
  // The layered map has no pass after its actors.
  std::vector<std::string> expected;
  for (const std::string& line : qrvtest::ExpectedNeighbourPasses()) {
    if (line.find("DrawAfterActors") == std::string::npos) expected.push_back(line);
  }
  for (const std::int32_t mode : {0, 1, 2, 3}) {
    auto bench = MakeBench();
    PlaceActor(*bench, 128, 128, 16);
    EXPECT_EQ(qrvtest::NeighbourPasses(*bench, 13, Params({mode, 1})), expected) << "mode " << mode;
  }
}

TEST(GroundContactEffect, ParametersBecomeItsFields) {
  const struct {
    SceneEffectParams params;
    std::int32_t level;
    std::uint16_t tint;
    std::int32_t tintAlpha;
  } cases[] = {
      {Params({0, 1}), 32, 0, 0},
      {Params({0, -1}), 0, 0, 0},
      {Params({1, 5}), 5, 0, 0},
      {Params({2, 7, 0, 255, 128, 8, 255}), 7, 31 << 10 | 16 << 5 | 1, 31},
      // Channels beyond 0..255 stay in their own field; the strength wraps at 64.
      {Params({2, 0, 0, 300, -4, 0, 65 * 8}), 0, 31 << 10, 1},
      {Params({2, 0, 0, 0, 0, 0, -8}), 0, 0, 63},
  };
  for (const auto& c : cases) {
    GroundContactEffect effect(c.params);
    EXPECT_EQ(effect.Level(), c.level) << c.params.value[0] << " " << c.params.value[1];
    EXPECT_EQ(effect.Tint(), c.tint);
    EXPECT_EQ(effect.TintAlpha(), c.tintAlpha);
  }
}

TEST(GroundContactEffect, StartTracksTheLeaderAndMessagesTrackMoreActors) {
  auto bench = MakeBench();
  for (int i = 0; i < 3; ++i) PlaceActor(*bench, 128 + 32 * i, 128, 16);
  GroundContactEffect* effect = AddGround(*bench, kWading);
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->Ready());
  ASSERT_EQ(effect->TrackedCount(), 1);
  EXPECT_EQ(effect->TrackedAt(0).actor, 0);
  EXPECT_EQ(effect->TrackedAt(0).value, 0);

  EXPECT_TRUE(bench->SendMessage(267, 2, 1));
  ASSERT_EQ(effect->TrackedCount(), 2);
  EXPECT_EQ(effect->TrackedAt(1).actor, 2);
  EXPECT_EQ(effect->TrackedAt(1).value, 8);
  // Sent again, the actor keeps its place and takes the new base.
  EXPECT_TRUE(bench->SendMessage(267, 2, 0));
  EXPECT_TRUE(bench->SendMessage(267, 0, 1));
  EXPECT_EQ(TrackedActors(*effect), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(effect->TrackedAt(0).value, 8);
  EXPECT_EQ(effect->TrackedAt(1).value, 0);
}

TEST(GroundContactEffect, ASeventeenthTrackedActorIsIgnored) {
  auto bench = MakeBench();
  for (int i = 0; i < 20; ++i) PlaceActor(*bench, 16 * i, 128, 16);
  GroundContactEffect* effect = AddGround(*bench, kWading);
  ASSERT_NE(effect, nullptr);
  for (int i = 1; i < 20; ++i) EXPECT_TRUE(bench->SendMessage(267, i, 0));
  ASSERT_EQ(effect->TrackedCount(), GroundContactEffect::kMaxTracked);
  EXPECT_EQ(effect->TrackedAt(15).actor, 15);
}

TEST(GroundContactEffect, ActorNumbersThatNameNoActorTrackNothing) {
  for (const std::int32_t mode : {0, 1}) {
    for (const std::int32_t index : {-1, 4, 1000, -2147483647 - 1}) {
      auto bench = MakeBench();
      for (int i = 0; i < 4; ++i) PlaceActor(*bench, 128 + 16 * i, 128, 16);
      GroundContactEffect* effect = AddGround(*bench, Params({mode, 1}));
      ASSERT_NE(effect, nullptr);
      std::int32_t word0 = 0;
      EXPECT_TRUE(bench->SendMessage(267, index, 1, 0, 0, &word0)) << mode << " " << index;
      EXPECT_EQ(word0, index);
      EXPECT_EQ(TrackedActors(*effect), (std::vector<std::int32_t>{0}));
    }
  }
}

TEST(GroundContactEffect, TrackedActorsGoneFromTheTableAreSkipped) {
  for (const std::int32_t mode : {0, 1}) {
    auto bench = MakeBench();
    for (int i = 0; i < 4; ++i) PlaceActor(*bench, 128 + 16 * i, 128, 16);
    GroundContactEffect* effect = AddGround(*bench, Params({mode, 1}));
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(bench->SendMessage(267, 3, 0));
    bench->game().actorCount = 2;
    bench->RunFrames(3);
    EXPECT_EQ(effect->TrackedCount(), 2);
  }
}

TEST(GroundContactEffect, WadingNeedsALayeredMapAndItsStart) {
  // On a sorted tile map mode 0 loads nothing and never draws.
  {
    auto bench = MakeBench(1);
    GroundContactEffect* effect = AddGround(*bench, kWading);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->Ready());
    EXPECT_EQ(effect->Chips().chips, nullptr);
    bench->RunFrames(2);
  }
  // Added by a script after the map's effects started: no data, nothing drawn.
  {
    auto bench = MakeBench();
    PlaceActor(*bench, 128, 128, 16);
    auto* effect = static_cast<GroundContactEffect*>(bench->AddEffect(13, kWading));
    ASSERT_NE(effect, nullptr);
    bench->PrepareEffects();
    bench->RunFrames(2);
    EXPECT_FALSE(effect->Ready());
    EXPECT_EQ(RingPixels(*bench), 0);
  }
}

// An actor whose ring is drawn: the ring's opaque colours appear in the view.
TEST(GroundContactEffect, HiddenDeepAndFarActorsShowNoRing) {
  const struct {
    const char* what;
    std::int32_t status;
    std::int32_t z;
    bool drawn;
  } cases[] = {
      {"standing in the water", 0, 16, true},
      {"hidden leader", 0x02, 16, false},
      {"hidden", 0x80, 16, false},
      {"other status bits", 0x41, 16, true},
      {"48 below the line", 0, kLevel - 48, false},
      {"47 below the line", 0, kLevel - 47, true},
      {"above the line", 0, kLevel + 40, true},
  };
  for (const auto& c : cases) {
    auto bench = MakeBench(0, true, true);
    PlaceActor(*bench, 160, 128, c.z, c.status);
    ASSERT_NE(AddGround(*bench, kWading), nullptr);
    bench->RunFrames(1);
    EXPECT_EQ(RingPixels(*bench) > 0, c.drawn) << c.what;
  }
}

// The ring is drawn while its anchor lies inside the view widened by 48 pixels left and below
// and 16 right and above; at each limit one line of the pattern still shows.
TEST(GroundContactEffect, TheRingIsDrawnInsideTheWidenedViewOnly) {
  constexpr std::int32_t kScroll = 320;
  const struct {
    std::int32_t sx;
    std::int32_t sy;
    bool drawn;
  } cases[] = {
      {16 - 47, 160, true}, {16 - 48, 160, false}, {528 + 15, 160, true}, {528 + 16, 160, false},
      {200, 16 - 15, true}, {200, 16 - 16, false}, {200, 336 + 47, true}, {200, 336 + 48, false},
  };
  for (const auto& c : cases) {
    qrvtest::EffectBenchOptions options = Options(0, true, true);
    options.scrollX = kScroll;
    options.scrollY = kScroll;
    EffectBench bench(options);
    // Standing on the water line, so that no row is covered.
    const std::int32_t x = c.sx - 16 + kScroll;
    const std::int32_t y = c.sy - 16 + kScroll - 62;
    PlaceActor(bench, x, y, kLevel);
    ASSERT_NE(AddGround(bench, kWading), nullptr);
    bench.RunFrames(1);
    EXPECT_EQ(RingPixels(bench) > 0, c.drawn) << c.sx << ", " << c.sy;
  }
}

TEST(GroundContactEffect, RowsAboveTheWaterLineAreCoveredFromThePatternTop) {
  for (const std::int32_t depth : {0, 20, 47}) {
    auto bench = MakeBench(0, true, true);
    PlaceActor(*bench, 160, 128, kLevel - depth);
    ASSERT_NE(AddGround(*bench, kWading), nullptr);
    bench->RunFrames(1);
    const POINT anchor = RingAnchor(160, 128, kLevel - depth, kLevel);
    const RECT pattern{anchor.x - 16, anchor.y - 48, anchor.x + 48, anchor.y + 16};
    EXPECT_EQ(
        RingPixels(*bench, RECT{pattern.left, pattern.top, pattern.right, pattern.top + depth}), 0)
        << depth;
    // Pattern row `depth` shows (chip row 4 of the top row is opaque in every chip).
    const std::int32_t shown = depth == 0 ? 4 : depth;
    EXPECT_EQ(RingPixels(*bench, RECT{pattern.left, pattern.top + shown, pattern.right,
                                      pattern.top + shown + 1}),
              64)
        << depth;
  }
}

TEST(GroundContactEffect, MarkedCellsUnderTheRingHideTheirColumnsBelowTheLine) {
  auto bench = MakeBench(0, true, true);
  // The actor at map x 160 (cell 10): mask word 2 is cell 11, on the ring's cell row.
  const std::int32_t z = kLevel - 10;
  PlaceActor(*bench, 160, 128, z);
  const POINT anchor = RingAnchor(160, 128, z, kLevel);
  const std::int32_t mapRow = (anchor.y - 16) / 16;
  bench->map().Cell(11, mapRow).cellFlags |= GroundContactEffect::kMarkedCell;
  ASSERT_NE(AddGround(*bench, kWading), nullptr);
  bench->RunFrames(1);
  const std::int32_t top = anchor.y - 48;
  // Columns of cell 11 (screen x 192 .. 207) are hidden in every row; cell 10's show below
  // the covered rows.
  EXPECT_EQ(RingPixels(*bench, RECT{192, top, 208, top + 64}), 0);
  EXPECT_EQ(RingPixels(*bench, RECT{176, top + 10, 192, top + 11}), 16);
  EXPECT_EQ(RingPixels(*bench, RECT{176, top + 9, 192, top + 10}), 0);
}

TEST(GroundContactEffect, ThePatternIsTheTrackedBasePlusTheDrawnDirection) {
  const struct {
    std::int32_t base;
    std::int32_t dispPattern;
    std::int32_t pattern;
  } cases[] = {{0, 3, 3}, {1, 11, 11}, {1, -5, 11}, {0, 8, 0}};
  for (const auto& c : cases) {
    auto bench = MakeBench(0, true, true);
    Actor& actor = PlaceActor(*bench, 160, 128, kLevel);
    actor.DispPtnNo = c.dispPattern;
    ASSERT_NE(AddGround(*bench, kWading), nullptr);
    ASSERT_TRUE(bench->SendMessage(267, 0, c.base));
    bench->RunFrames(1);
    const POINT anchor = RingAnchor(160, 128, kLevel, kLevel);
    // Visual row 1, column 0 of pattern p shows ring chip (p + 4) mod 16.
    const std::uint16_t expected =
        ScreenColour(qrvtools::GroundRingColour(qrvtools::GroundPatternChip(c.pattern, 1, 0)));
    EXPECT_EQ(PixelAt(*bench, anchor.x - 16 + 5, anchor.y - 48 + 16 + 5), expected)
        << c.base << " " << c.dispPattern;
  }
}

TEST(GroundContactEffect, ALockThatFailsDrawsNoRing) {
  auto bench = MakeBench(0, true, true);
  PlaceActor(*bench, 160, 128, 16);
  ASSERT_NE(AddGround(*bench, kWading), nullptr);
  bench->FailLocksOf(ScreenHandles.back);
  bench->RunFrames(2);
  bench->FailLocksOf(nullptr);
  EXPECT_EQ(RingPixels(*bench), 0);
}

// The mask the ring is drawn through holds the 64 rows the cover routine writes and the
// pattern reads; its guards show that nothing wrote past it, at every sub-cell offset and at
// depths around the water line and the ground.
TEST(GroundContactEffect, TheRingMaskHoldsEveryRowTheMapWrites) {
  auto bench = MakeBench();
  Actor& actor = PlaceActor(*bench, 96, 96, 16);
  bench->map().Cell(6, 9).upper = 4;
  bench->map().Cell(7, 10).cellFlags |= GroundContactEffect::kMarkedCell;
  GroundContactEffect* effect = AddGround(*bench, kWading);
  ASSERT_NE(effect, nullptr);
  for (std::int32_t offset = 0; offset < 16; ++offset) {
    for (const std::int32_t z : {kLevel - 47, kLevel - 20, 0, 16, kLevel, kLevel + 16, 200}) {
      actor.DispPosX = 96 + offset;
      actor.DispPosY = 96 + offset;
      actor.DispPosZ = z;
      bench->RunFrames(1);
      ASSERT_TRUE(effect->Mask().Intact()) << offset << " " << z;
    }
  }
}

// Channel factors are absolute: each message builds the drawn chips again from the loaded
// ones, so factors of 32 after any others give the prepared chips back bit for bit.
TEST(GroundContactEffect, ChannelMessagesDoNotCompound) {
  for (const bool rgb565 : {true, false}) {
    auto bench = MakeBench(0, rgb565);
    GroundContactEffect* effect = AddGround(*bench, kWading);
    ASSERT_NE(effect, nullptr);
    const ChipSet& chips = effect->Chips();
    ASSERT_EQ(chips.chipCapacity, qrvtools::kGroundRingChips + qrvtools::kGroundPrintChips);
    const std::vector<SpriteChip> prepared(chips.chips, chips.chips + chips.chipCapacity);

    const auto halved = [&] {
      for (int k = 0; k < chips.chipCapacity; ++k) {
        for (int r = 0; r < 16; ++r) {
          if ((prepared[k].rows[r].flag & 0x8000) != 0) continue;
          std::uint16_t now[16];
          std::uint16_t before[16];
          std::memcpy(now, chips.chips[k].rows[r].pixels, sizeof now);
          std::memcpy(before, prepared[k].rows[r].pixels, sizeof before);
          ScreenTable.RestorePixel(ScreenHandles.screen, now, 16);
          ScreenTable.RestorePixel(ScreenHandles.screen, before, 16);
          for (int p = 0; p < 16; ++p) {
            const auto half = static_cast<std::uint16_t>((before[p] >> 1) & 0x3DEF);
            if (now[p] != half) return false;
          }
        }
      }
      return true;
    };
    EXPECT_TRUE(bench->SendMessage(2, 16, 16, 16));
    EXPECT_TRUE(halved()) << rgb565;
    // A translucent row is premultiplied after the factors: alpha 128 scales to 16 of 32.
    std::uint16_t top = chips.chips[1].rows[0].pixels[0];
    ScreenTable.RestorePixel(ScreenHandles.screen, &top, 1);
    const std::uint16_t source = qrvtools::GroundRingColour(1);
    std::uint16_t expected = 0;
    for (const int shift : {10, 5, 0}) {
      expected = static_cast<std::uint16_t>(expected | ((((source >> shift) & 31) >> 1) * 16 >> 5)
                                                           << shift);
    }
    EXPECT_EQ(top, expected) << rgb565;
    EXPECT_TRUE(bench->SendMessage(2, 16, 16, 16));
    EXPECT_TRUE(halved()) << "a second message darkened the chips again";
    EXPECT_TRUE(bench->SendMessage(2, 32, 32, 32));
    EXPECT_EQ(std::memcmp(chips.chips, prepared.data(), prepared.size() * sizeof(SpriteChip)), 0)
        << rgb565;
  }
}

TEST(GroundContactEffect, FactorsSentBeforePrepareAreAppliedByIt) {
  auto bench = MakeBench();
  auto* effect = static_cast<GroundContactEffect*>(bench->AddEffect(13, kWading));
  ASSERT_NE(effect, nullptr);
  bench->StartEffects();
  EXPECT_TRUE(bench->SendMessage(2, 0, 0, 0));
  bench->PrepareEffects();
  // Every opaque pixel is black.
  std::uint16_t pixel = effect->Chips().chips[0].rows[5].pixels[3];
  ScreenTable.RestorePixel(ScreenHandles.screen, &pixel, 1);
  EXPECT_EQ(pixel, 0);
}

bool UpdatingGolden() {
  const char* update = std::getenv("QRV_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// One actor wading into the pond from its shore: the top of the ring under the water line,
// the shore cell's columns and the pond's edge cut away; cropped around the ring.
TEST(GroundContactEffect, OneWadingActorMatchesTheGolden) {
  for (const bool rgb565 : {true, false}) {
    auto bench = MakeBench(0, rgb565);
    const std::int32_t x = 16 * kPondLeft + 5;
    const std::int32_t y = 16 * (kPondTop + 2);
    const std::int32_t z = kLevel - 12;
    Actor& actor = PlaceActor(*bench, x, y, z);
    actor.DispPtnNo = 2;
    const POINT anchor = RingAnchor(x, y, z, kLevel);
    bench->map().Cell(kPondLeft + 1, (anchor.y - 16) / 16).cellFlags |=
        GroundContactEffect::kMarkedCell;
    ASSERT_NE(AddGround(*bench, kWading), nullptr);
    bench->RunFrames(1);
    const RECT crop{anchor.x - 32, anchor.y - 56, anchor.x + 56, anchor.y + 24};
    const std::vector<std::uint16_t> pixels = bench->BackPixels(crop);
    const int width = crop.right - crop.left;
    const RECT area{0, 0, width, crop.bottom - crop.top};
    const std::string name = std::string("ground-wading-") + (rgb565 ? "565" : "555");
    const std::filesystem::path golden =
        std::filesystem::path(QRV_GOLDEN_DIR) / "effects" / (name + ".sum");
    if (UpdatingGolden()) {
      std::ofstream(golden) << std::hex << qrvtest::Fnv1a64(pixels.data(), width, area) << "\n";
      continue;
    }
    std::uint64_t expected = 0;
    std::ifstream in(golden);
    ASSERT_TRUE(in >> std::hex >> expected) << golden << " (QRV_UPDATE_GOLDEN=1 writes it)";
    EXPECT_TRUE(qrvtest::ChecksumMatches(name, expected, pixels.data(), width, area, rgb565));
    EXPECT_GT(RingPixels(*bench, crop), 0);
  }
}

}  // namespace
}  // namespace groundtest::wading
