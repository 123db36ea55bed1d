// The factory's type table: which types make an object, and the test seam.
#include "game/effects/factory/effect_factory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "game/core/base/arena.h"
#include "game/effects/event_scene/event_scene_3d.h"
#include "game/effects/geometry/jointed_arm.h"
#include "game/effects/geometry/mesh_ripple.h"
#include "game/effects/geometry/wave_texture.h"
#include "game/effects/ground/chip_strip_effect.h"
#include "game/effects/ground/ground_contact_effect.h"
#include "game/effects/ground/leader_overlay_effect.h"
#include "game/effects/lighting/chip_light_effect.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/lighting/map_light_preset_effect.h"
#include "game/effects/sprites/actor_chip_anim_effect.h"
#include "game/effects/sprites/gradient_sprite_effect.h"
#include "game/effects/sprites/marker_lines_effect.h"
#include "game/effects/sprites/sprite_chain_effect.h"
#include "game/effects/sprites/sprite_list_effect.h"
#include "game/effects/sprites/wandering_light_effect.h"
#include "game/effects/staged/metaball.h"
#include "game/effects/staged/sky_light.h"
#include "game/effects/tiles/chip_replace_effect.h"
#include "game/effects/tiles/chip_warp_effect.h"
#include "game/effects/tiles/chip_warp_linked_effect.h"
#include "game/effects/tiles/cloud_layer.h"
#include "game/effects/tiles/tile_animation.h"
#include "game/effects/tiles/timed_shade_effect.h"
#include "game/effects/tiles/wave_layer_effect.h"
#include "game/effects/tiles/weather.h"
#include "game/effects/water/circle_ripple_effect.h"
#include "game/effects/water/grid_wave_effect.h"
#include "game/effects/weather/colour_table_effect.h"
#include "game/effects/weather/falling_particle_effect.h"
#include "game/effects/weather/lightning_effect.h"
#include "game/effects/weather/scatter_points_effect.h"

namespace {

// The types whose classes this set of effects builds; every other row waits for later effects.
class EffectFactoryTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so ArenaInit runs before every body and no test
  // depends on what an earlier one left in the arena.
  EffectFactoryTest() { ArenaInit(); }
  // The test factory is process-wide state. Clearing it in the destructor covers tests that stop
  // early at an ASSERT too; otherwise the hook would still be set when the next test calls
  // CreateSceneEffect.
  ~EffectFactoryTest() override { SetSceneEffectFactoryForTests(nullptr); }
};

// The values are the two neighbours of the valid range 0 to 32 and the two ends of int32. A check
// of one bound only would let either the negative or the large ones through.
TEST_F(EffectFactoryTest, TypesOutsideTheTableMakeNothingAndTakeNoArena) {
  void* const bottom = ArenaBottom();
  // The minimum is written as a subtraction because 2147483648 does not fit an int: its negation
  // would have a wider type, and the braced list needs one common type.
  for (const std::int32_t type : {-1, 33, -2147483647 - 1, 2147483647}) {
    EXPECT_EQ(CreateSceneEffect(type, SceneEffectParams{}), nullptr) << type;
  }
  // The mark is compared once after all four calls, so an allocation made before the type was
  // rejected shows up here even though the result was null.
  EXPECT_EQ(ArenaBottom(), bottom);
}

// Every type of the table makes an object of its own class in the arena.
TEST_F(EffectFactoryTest, EveryTypeMakesItsClass) {
  // Rows may stand in any order, since the loop below checks coverage. A new type needs a row
  // here, or the size check fails.
  const struct {
    std::int32_t type;
    // The lambdas capture nothing and so convert to plain function pointers. dynamic_cast also
    // accepts a class derived from the one named.
    bool (*is)(SceneEffect*);
  } cases[] = {
      {0, [](SceneEffect* e) { return dynamic_cast<ChipStripEffect*>(e) != nullptr; }},
      {2, [](SceneEffect* e) { return dynamic_cast<SpriteListEffect*>(e) != nullptr; }},
      {3, [](SceneEffect* e) { return dynamic_cast<ActorChipAnimEffect*>(e) != nullptr; }},
      {6, [](SceneEffect* e) { return dynamic_cast<LightMap*>(e) != nullptr; }},
      {7, [](SceneEffect* e) { return dynamic_cast<ChipLightEffect*>(e) != nullptr; }},
      {8, [](SceneEffect* e) { return dynamic_cast<WaveTextureEffect*>(e) != nullptr; }},
      {9, [](SceneEffect* e) { return dynamic_cast<MapLightPresetEffect*>(e) != nullptr; }},
      {10, [](SceneEffect* e) { return dynamic_cast<MetaballEffect*>(e) != nullptr; }},
      {11, [](SceneEffect* e) { return dynamic_cast<GridWaveEffect*>(e) != nullptr; }},
      {13, [](SceneEffect* e) { return dynamic_cast<GroundContactEffect*>(e) != nullptr; }},
      {15, [](SceneEffect* e) { return dynamic_cast<TileAnimationEffect*>(e) != nullptr; }},
      {16, [](SceneEffect* e) { return dynamic_cast<MarkerLinesEffect*>(e) != nullptr; }},
      {17, [](SceneEffect* e) { return dynamic_cast<MeshRippleEffect*>(e) != nullptr; }},
      {18, [](SceneEffect* e) { return dynamic_cast<JointedArmEffect*>(e) != nullptr; }},
      {20, [](SceneEffect* e) { return dynamic_cast<CloudLayerEffect*>(e) != nullptr; }},
      {21, [](SceneEffect* e) { return dynamic_cast<WanderingLightEffect*>(e) != nullptr; }},
      {23, [](SceneEffect* e) { return dynamic_cast<WeatherEffect*>(e) != nullptr; }},
      {26, [](SceneEffect* e) { return dynamic_cast<SkyLightEffect*>(e) != nullptr; }},
      {31, [](SceneEffect* e) { return dynamic_cast<LeaderOverlayEffect*>(e) != nullptr; }},
      {27, [](SceneEffect* e) { return dynamic_cast<SpriteChainEffect*>(e) != nullptr; }},
      {19, [](SceneEffect* e) { return dynamic_cast<ColourTableEffect*>(e) != nullptr; }},
      {30, [](SceneEffect* e) { return dynamic_cast<TimedShadeEffect*>(e) != nullptr; }},
      {22, [](SceneEffect* e) { return dynamic_cast<GradientSpriteEffect*>(e) != nullptr; }},
      {25, [](SceneEffect* e) { return dynamic_cast<FallingParticleEffect*>(e) != nullptr; }},
      {32, [](SceneEffect* e) { return dynamic_cast<EventScene3D*>(e) != nullptr; }},
      {5, [](SceneEffect* e) { return dynamic_cast<LightningEffect*>(e) != nullptr; }},
      {14, [](SceneEffect* e) { return dynamic_cast<ScatterPointsEffect*>(e) != nullptr; }},
      {1,
       [](SceneEffect* e) {
         // Types 1 and 24 share this class, so the cast alone cannot tell them apart; Overlay()
         // must be 0 for type 1 and 1 for type 24.
         auto* warp = dynamic_cast<ChipWarpEffect*>(e);
         return warp != nullptr && warp->Overlay() == 0;
       }},
      {24,
       [](SceneEffect* e) {
         auto* warp = dynamic_cast<ChipWarpEffect*>(e);
         return warp != nullptr && warp->Overlay() == 1;
       }},
      {4, [](SceneEffect* e) { return dynamic_cast<ChipWarpLinkedEffect*>(e) != nullptr; }},
      {28, [](SceneEffect* e) { return dynamic_cast<ChipReplaceEffect*>(e) != nullptr; }},
      {12, [](SceneEffect* e) { return dynamic_cast<WaveLayerEffect*>(e) != nullptr; }},
      {29, [](SceneEffect* e) { return dynamic_cast<CircleRippleEffect*>(e) != nullptr; }},
  };
  // With as many rows as types, each in range and none repeated, every type has exactly one row.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kSceneEffectTypes));
  std::vector<bool> seen(kSceneEffectTypes, false);
  for (const auto& c : cases) {
    // The range test comes first so that the short circuit keeps a bad type from indexing seen.
    ASSERT_TRUE(c.type >= 0 && c.type < kSceneEffectTypes && !seen[c.type]) << c.type;
    seen[c.type] = true;
  }
  for (const auto& c : cases) {
    // The mark is taken anew for each row: against a single mark from before the loop, the first
    // object would make all later checks pass.
    void* const bottom = ArenaBottom();
    SceneEffect* const effect = CreateSceneEffect(c.type, SceneEffectParams{});
    // A null result ends the test here, while the two checks below only record a failure and let
    // the remaining rows run.
    ASSERT_NE(effect, nullptr) << c.type;
    EXPECT_TRUE(c.is(effect)) << c.type;
    EXPECT_NE(ArenaBottom(), bottom) << c.type;
  }
}

// Returns null, just what the caller expects for a rejected type, so the recorded failure is the
// only sign that the call got this far. ADD_FAILURE is used because the fatal FAIL() cannot stand
// in a function that returns a value.
SceneEffect* Unreachable(std::int32_t, const SceneEffectParams&) {
  ADD_FAILURE() << "the test factory was asked for a type outside the table";
  return nullptr;
}

TEST_F(EffectFactoryTest, TheTestFactoryIsAskedOnlyForTypesInTheTable) {
  // Must precede the calls below; the fixture's destructor takes the hook out again.
  SetSceneEffectFactoryForTests(&Unreachable);
  EXPECT_EQ(CreateSceneEffect(-1, SceneEffectParams{}), nullptr);
  EXPECT_EQ(CreateSceneEffect(33, SceneEffectParams{}), nullptr);
}

}  // namespace
