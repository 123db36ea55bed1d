#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/kept_chips.h"
#include "game/effects/base/scene_effect.h"

class ChipSet;

// One rain streak's place: x -512..1279, y 0..639 (screen pixels before the fall).
struct RainStreak {
  std::int32_t x;
  std::int32_t y;
};

// One flagged map cell that glints: its map pixel and its phase in the glint cycle.
struct RainGlint {
  std::int32_t x;
  std::int32_t y;
  std::int32_t phase;
};

// Scene effect 14: 400 slanted rain streaks over the whole screen, drawn last, and short glint
// animations on every map cell flagged as water, drawn after the map's base layer. Mode p0 = 0
// is the rain scene; any other mode does nothing. Message 278 switches it off and on, message 2
// recolours it.
class ScatterPointsEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kSwitchMessage = 278;
  static constexpr std::int32_t kStreaks = 400;
  static constexpr std::int32_t kChipFile = 0x600E;
  static constexpr std::uint8_t kGlintCell = 0x40;
  // Each cell glints this many frames in every kGlintCycle, with chips 3..9.
  static constexpr std::int32_t kGlintFrames = 14;
  static constexpr std::int32_t kGlintCycle = 120;

  explicit ScatterPointsEffect(const SceneEffectParams& params);

  void Start() override;
  void Prepare() override;
  void DrawAfterMap() override;
  void DrawLast() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The 800 line ends of the streaks at game clock `clock`.
  void BuildStreaks(D3DTLVERTEX* out, std::uint32_t clock) const;
  // The streaks' line colour 0x00RRGGBB for the channel factors (0..32 each).
  std::uint32_t LineColour() const;

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Mode() const { return mode_; }
  bool Enabled() const { return enabled_ != 0; }
  const RainStreak* Streaks() const { return streaks_; }
  const RainGlint* Glints() const { return glints_; }
  std::int32_t GlintCount() const { return glintCount_; }
  std::int32_t Red() const { return red_; }
  std::int32_t Green() const { return green_; }
  std::int32_t Blue() const { return blue_; }
  ChipSet* Chips() const { return chips_; }

 private:
  void RebuildChips();

  std::int32_t mode_;
  std::uint8_t enabled_ = 1;
  RainStreak* streaks_ = nullptr;
  RainGlint* glints_ = nullptr;
  std::int32_t glintCount_ = 0;
  std::int32_t red_ = 32;
  std::int32_t green_ = 32;
  std::int32_t blue_ = 32;
  ChipSet* chips_ = nullptr;
  // The chips as loaded: each colour message rebuilds the drawn chips from them.
  KeptChips kept_;
  bool prepared_ = false;
  EffectReady ready_;
};
