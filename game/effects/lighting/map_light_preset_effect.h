#pragma once

#include <cstdint>

#include "game/effects/base/scene_effect.h"

// Scene effect 9: four settings of the map's light (the layered map's light level and height,
// the sorted map's depth fog) that a script chooses with message 266; the first is applied at
// Start.
class MapLightPresetEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kPresetMessage = 266;
  static constexpr int kPresets = 4;

  struct Preset {
    std::int32_t level;
    std::int32_t line;
  };

  // Preset i: level p(3i), line p(3i + 1) x 16 + p(3i + 2).
  explicit MapLightPresetEffect(const SceneEffectParams& params);

  void Start() override;
  // 266 applies preset word 0 and stops the broadcast; an index outside the four applies
  // nothing.
  bool Message(std::int32_t id, EffectMessageData& data) override;

  const Preset& PresetAt(int i) const { return presets_[i]; }

 private:
  void Apply(std::int32_t index) const;

  Preset presets_[kPresets] = {};
};
