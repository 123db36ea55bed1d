#include "game/effects/factory/effect_factory.h"

#include <new>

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

SceneEffectFactory testEffectFactory = nullptr;

using EffectMaker = SceneEffect* (*)(const SceneEffectParams& params);

// Constructors only copy parameters; loading waits for Start or Prepare. A request the arena
// cannot hold makes nothing rather than taking the arena's fatal path.
template <typename T>
SceneEffect* Make(const SceneEffectParams& params) {
  static_assert(alignof(T) <= 8, "arena blocks are aligned to 8 bytes only");
  if (ArenaFreeBytes() < sizeof(T) + 8) return nullptr;
  return new (ArenaAlloc(sizeof(T))) T(params);
}

// One row per type. A class not built yet answers null, so a map entry or script naming it adds
// nothing; a placeholder in the list would change what broadcasts return.
constexpr EffectMaker kMakers[kSceneEffectTypes] = {
    // clang-format off
    &Make<ChipStripEffect>,  // 0 ChipStripEffect
    &Make<ChipWarpEffect>,  // 1 ChipWarpEffect (flag 0)
    &Make<SpriteListEffect>,  // 2 SpriteListEffect
    &Make<ActorChipAnimEffect>,  // 3 ActorChipAnimEffect
    &Make<ChipWarpLinkedEffect>,  // 4 ChipWarpLinkedEffect
    &Make<LightningEffect>,  // 5 LightningEffect
    &Make<LightMap>,  // 6 LightMap
    &Make<ChipLightEffect>,  // 7 ChipLightEffect
    &Make<WaveTextureEffect>,  // 8 WaveTextureEffect
    &Make<MapLightPresetEffect>,  // 9 MapLightPresetEffect
    &Make<MetaballEffect>,  // 10 MetaballEffect
    &Make<GridWaveEffect>,  // 11 GridWaveEffect
    &Make<WaveLayerEffect>,  // 12 WaveLayerEffect
    &Make<GroundContactEffect>,  // 13 GroundContactEffect
    &Make<ScatterPointsEffect>,  // 14 ScatterPointsEffect
    &Make<TileAnimationEffect>,  // 15 TileAnimationEffect
    &Make<MarkerLinesEffect>,  // 16 MarkerLinesEffect
    &Make<MeshRippleEffect>,  // 17 MeshRippleEffect
    &Make<JointedArmEffect>,  // 18 JointedArmEffect
    &Make<ColourTableEffect>,  // 19 ColourTableEffect
    &Make<CloudLayerEffect>,  // 20 CloudLayerEffect
    &Make<WanderingLightEffect>,  // 21 WanderingLightEffect
    &Make<GradientSpriteEffect>,  // 22 GradientSpriteEffect
    &Make<WeatherEffect>,  // 23 WeatherEffect
    &Make<ChipWarpOverlayEffect>,  // 24 ChipWarpEffect (flag 1)
    &Make<FallingParticleEffect>,  // 25 FallingParticleEffect
    &Make<SkyLightEffect>,  // 26 SkyLightEffect
    &Make<SpriteChainEffect>,  // 27 SpriteChainEffect
    &Make<ChipReplaceEffect>,  // 28 ChipReplaceEffect
    &Make<CircleRippleEffect>,  // 29 CircleRippleEffect
    &Make<TimedShadeEffect>,  // 30 TimedShadeEffect
    &Make<LeaderOverlayEffect>,  // 31 LeaderOverlayEffect
    &Make<EventScene3D>,  // 32 EventScene3D
    // clang-format on
};

}  // namespace

void SetSceneEffectFactoryForTests(SceneEffectFactory factory) { testEffectFactory = factory; }

SceneEffect* CreateSceneEffect(std::int32_t type, const SceneEffectParams& params) {
  if (type < 0 || type >= kSceneEffectTypes) return nullptr;
  if (testEffectFactory != nullptr) return testEffectFactory(type, params);
  const EffectMaker make = kMakers[type];
  return make != nullptr ? make(params) : nullptr;
}
