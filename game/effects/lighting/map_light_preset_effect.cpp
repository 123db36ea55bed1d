#include "game/effects/lighting/map_light_preset_effect.h"

#include "game/core/world/game.h"
#include "game/field/maps/map.h"

MapLightPresetEffect::MapLightPresetEffect(const SceneEffectParams& params) {
  for (int i = 0; i < kPresets; ++i) {
    presets_[i].level = params.value[3 * i];
    // Wraps in 32 bits like the word it stands for; any parameters are safe.
    presets_[i].line =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(params.value[3 * i + 1]) * 16u +
                                  static_cast<std::uint32_t>(params.value[3 * i + 2]));
  }
}

void MapLightPresetEffect::Apply(std::int32_t index) const {
  if (index < 0 || index >= kPresets) return;
  Game* game = Game::Instance();
  if (game == nullptr || game->scene == nullptr) return;
  // Each map class routes the pair to its own light or fog setting.
  game->scene->SetLayerParams(presets_[index].level, presets_[index].line);
}

void MapLightPresetEffect::Start() { Apply(0); }

bool MapLightPresetEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kPresetMessage) return true;
  Apply(data.word[0]);
  return false;
}
