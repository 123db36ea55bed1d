// The ground contact effect (type 13) in its three modes, placed by a map's effect lines and by
// AddEffect in scenes the scene writer made, with its messages from scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/state/actor.h"
#include "game/core/world/actor_links.h"
#include "game/effects/ground/ground_contact_effect.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using GroundContactScript = EffectScriptScene;

ScriptSceneOptions LayeredGround() {
  ScriptSceneOptions options;
  options.sceneKind = 0;
  return options;
}

// The drawn chips of the effect's set, byte for byte.
std::vector<std::uint8_t> GroundChipBytes(const GroundContactEffect& ground) {
  const ChipSet& chips = ground.Chips();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(chips.chipCount) * kChipSize);
  if (!bytes.empty()) std::memcpy(bytes.data(), chips.chips, bytes.size());
  return bytes;
}

// Two more actors beside the leader: actor 1 at (22, 12), actor 2 at (30, 20) with Status 1.
const std::string kGroundActors =
    ".actor 22, 12, 0, 2, 0, 0, 0, 0\n.actor 30, 20, 0, 2, 0, 1, 0, 0\n";

// The leader wades at cell (20, 12) in water whose line is (0 + 1) x 16; the cells about it
// let the map's upper layer show what lies under it (attribute bit 0x10).
const std::string kOpenWater = "rect 14 8 14 12 3#0x10\n";
constexpr RECT kAroundTheLeader{200, 110, 330, 260};

TEST_F(GroundContactScript, WadingFromTheMapDrawsRingsForTrackedActorsAndScriptsTrackMore) {
  Enter(PlainMap(kOpenWater), kGroundActors + "init: StartMapEffects\n Return\n", {},
        LayeredGround());
  bench().RunFrames(4);
  const std::vector<std::uint16_t> dry = bench().BackPixels(kAroundTheLeader);

  Enter(PlainMap(kOpenWater + EffectLine(13, {0, 0})),
        kGroundActors +
            "init: StartMapEffects\n Return\n"
            "track: SendEffectMessage 267, 1, 1, 0, 0\n Return\n"
            "again: SetWork 2, [1 =]\n SendEffectMessageWork 267, 2, 3, 3, 3\n Return\n"
            "bad: SendEffectMessage 267, -1, 1, 0, 0\n SendEffectMessage 267, 4, 1, 0, 0\n"
            " SendEffectMessage 267, 1000, 1, 0, 0\n Return\n",
        {"track", "again", "bad"}, LayeredGround());
  auto* ground = Find<GroundContactEffect>();
  ASSERT_NE(ground, nullptr);
  ASSERT_TRUE(ground->Ready());
  EXPECT_EQ(ground->Mode(), GroundContactEffect::kWadingMode);
  EXPECT_EQ(ground->Level(), 16);
  // The leader is tracked from Start with pattern base 0.
  ASSERT_EQ(ground->TrackedCount(), 1);
  EXPECT_EQ(ground->TrackedAt(0).actor, 0);
  EXPECT_EQ(ground->TrackedAt(0).value, 0);
  bench().RunFrames(4);
  EXPECT_NE(bench().BackPixels(kAroundTheLeader), dry);
  EXPECT_TRUE(ground->Mask().Intact());

  // 267 passes on: the result register keeps word 0.
  EXPECT_EQ(RunScript(0), 1);
  ASSERT_EQ(ground->TrackedCount(), 2);
  EXPECT_EQ(ground->TrackedAt(1).actor, 1);
  EXPECT_EQ(ground->TrackedAt(1).value, 8);
  // A second message for the same actor changes its pattern base (Work 3 is 0).
  EXPECT_EQ(RunScript(1), 1);
  ASSERT_EQ(ground->TrackedCount(), 2);
  EXPECT_EQ(ground->TrackedAt(1).value, 0);
  // Actors the scene does not have are not tracked.
  EXPECT_EQ(RunScript(2), 1000);
  EXPECT_EQ(ground->TrackedCount(), 2);
  bench().RunFrames(4);
  EXPECT_TRUE(ground->Mask().Intact());
}

TEST_F(GroundContactScript, ChannelFactorsFromAScriptNeverCompound) {
  Enter(PlainMap(EffectLine(13, {0, 0})),
        "init: StartMapEffects\n Return\n"
        "half: SendEffectMessage 2, 16, 16, 16, 0\n SendEffectMessage 2, 16, 16, 16, 0\n Return\n"
        "whole: SendEffectMessage 2, 32, 32, 32, 0\n Return\n",
        {"half", "whole"}, LayeredGround());
  auto* ground = Find<GroundContactEffect>();
  ASSERT_NE(ground, nullptr);
  const std::vector<std::uint8_t> prepared = GroundChipBytes(*ground);
  ASSERT_FALSE(prepared.empty());
  EXPECT_EQ(RunScript(0), 16);
  const std::vector<std::uint8_t> half = GroundChipBytes(*ground);
  EXPECT_NE(half, prepared);
  bench().RunFrames(2);
  EXPECT_EQ(RunScript(1), 32);
  EXPECT_EQ(GroundChipBytes(*ground), prepared);
}

TEST_F(GroundContactScript, PrintsFromTheMapFollowTheLeaderOverMarkedCells) {
  // Footprint chips from 64 of the water file: one per walking direction.
  Enter(PlainMap("rect 10 5 30 20 1#0x20\n" + EffectLine(13, {1, 0, 64})),
        "init: StartMapEffects\n Return\n");
  auto* ground = Find<GroundContactEffect>();
  ASSERT_NE(ground, nullptr);
  ASSERT_TRUE(ground->Ready());
  EXPECT_EQ(ground->Mode(), GroundContactEffect::kPrintMode);
  ASSERT_EQ(ground->TrackedCount(), 1);
  bench().RunFrames(1);
  EXPECT_EQ(ground->PrintCount(), 0);

  Actor& leader = state().Actor[0];
  for (int step = 1; step <= 4; ++step) {
    leader.DispPosX += 4;
    bench().RunFrames(1);
  }
  ASSERT_EQ(ground->PrintCount(), 4);
  bool registered = false;
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    if (game().overlayLists1[slot] == ground->Overlay()) {
      registered = true;
      EXPECT_EQ(game().overlayCounts1[slot], 4);
    }
  }
  EXPECT_TRUE(registered);
  for (int i = 0; i < 4; ++i) {
    const OverlaySprite& sprite = ground->Overlay()[i];
    EXPECT_EQ(sprite.flags, 6u) << i;
    EXPECT_EQ(sprite.chip, 64 + ground->PrintAt(i).direction) << i;
    EXPECT_EQ(sprite.chipSet, &ground->Chips()) << i;
  }
  // A second later they are gone.
  bench().RunFrames(60);
  EXPECT_EQ(ground->PrintCount(), 0);
}

TEST_F(GroundContactScript, ZoneTintFromTheMapColoursActorsInTheZone) {
  // Actor 2 (Status 1) stands on cells marked 0x40; the zone's height is 0; the tint is
  // RGB (255, 128, 0) / 8 at strength (200 >> 3) mod 64 = 25.
  Enter(PlainMap("rect 30 20 2 1 1#0x40\n" + EffectLine(13, {2, 0, 0, 255, 128, 0, 200, 0, 0})),
        kGroundActors + "init: StartMapEffects\n Return\n");
  auto* ground = Find<GroundContactEffect>();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->Mode(), GroundContactEffect::kTintMode);
  EXPECT_EQ(ground->Tint(), (31 << 10) | (16 << 5));
  EXPECT_EQ(ground->TintAlpha(), 25);
  bench().RunFrames(2);
  const Actor& inZone = state().Actor[2];
  EXPECT_EQ(inZone.Color, (25 << 16) | ((31 << 10) | (16 << 5)));
  // The leader and actor 1 (Status 0) are left alone.
  EXPECT_EQ(state().Actor[1].Color >> 16, 0);
}

TEST_F(GroundContactScript, AddedWithZeroParametersItWadesOnLayeredMapsOnly) {
  Enter(PlainMap(""),
        "init: AddEffect 13\n StartMapEffects\n Return\n"
        "track: SendEffectMessage 267, 0, 2, 0, 0\n Return\n",
        {"track"}, LayeredGround());
  ASSERT_EQ(effectCount(), 1);
  auto* ground = dynamic_cast<GroundContactEffect*>(effect(0));
  ASSERT_NE(ground, nullptr);
  EXPECT_TRUE(ground->Ready());
  EXPECT_EQ(ground->Mode(), GroundContactEffect::kWadingMode);
  EXPECT_EQ(RunScript(0), 0);
  EXPECT_EQ(ground->TrackedAt(0).value, 16);
  bench().RunFrames(120);
  EXPECT_TRUE(ground->Mask().Intact());

  // On a sorted tile map the wading mode draws nothing and nothing breaks.
  Enter(PlainMap(""), "init: AddEffect 13\n StartMapEffects\n Return\n");
  ASSERT_EQ(effectCount(), 1);
  bench().RunFrames(120);
}

}  // namespace
}  // namespace effectscripts
