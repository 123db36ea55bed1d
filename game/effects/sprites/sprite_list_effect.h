#pragma once

#include <cstdint>

#include "game/core/world/actor_links.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

class ChipSet;

// Scene effect 2: every map cell of the scroll area whose second or third chip field shows a
// chosen chip becomes an emitter of a looping sprite that rises, sways and fades (steam, smoke,
// bubbles). The sprites are one overlay array of the game, one entry per emitter.
//
// Parameters: p0 first chip, p1 chip span over a life, p2 period in frames, p3 spread of the
// period in percent, p4 top height and p5 rise in cells, p6 sway amplitude, p7 frames per sway
// turn in 256ths, p8 fade-in and p9 fade-out in percent of a life, p10 the marking chip.
class SpriteListEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kChipFile = 0x6004;
  // A life in 16.16.
  static constexpr std::int64_t kLife = 65'536;

  struct Emitter {
    std::int32_t x;
    std::int32_t y;
    std::int32_t height;
    std::int32_t period;  // frames, at least 1
    std::int32_t phase;
  };

  explicit SpriteListEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawBeforeMap() override;

  // The overlay entry of `emitter` at game clock `clock` (flags, position, level, chip, fade).
  void UpdateEntry(const Emitter& emitter, std::uint32_t clock, OverlaySprite& entry) const;

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t EmitterCount() const { return count_; }
  const Emitter& EmitterAt(std::int32_t i) const { return emitters_[i]; }
  OverlaySprite* Overlays() const { return overlays_; }
  ChipSet* Chips() const { return chips_; }
  std::int32_t Period() const { return period_; }
  std::int32_t PeriodSpread() const { return periodSpread_; }
  std::int32_t SwayRate() const { return swayRate_; }

 private:
  bool Marks(std::uint16_t field) const { return field == chipId_; }

  std::int32_t patternBase_;
  std::int64_t patternSpan_;
  std::int32_t period_;
  // 0: every emitter keeps the whole period.
  std::int32_t periodSpread_;
  std::int64_t topHeight_;
  std::int64_t rise_;
  std::int64_t swayAmplitude_;
  // 0: no sway.
  std::int32_t swayRate_;
  std::int64_t fadeInEnd_;
  std::int64_t fadeOutStart_;
  std::int32_t chipId_;
  ChipSet* chips_ = nullptr;
  Emitter* emitters_ = nullptr;
  OverlaySprite* overlays_ = nullptr;
  std::int32_t count_ = 0;
  EffectReady ready_;
};
