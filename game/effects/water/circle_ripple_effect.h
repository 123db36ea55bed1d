#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/chip_set.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/support/node_pool16.h"

// Scene effect 29: every 16 frames a ripple is born at a random point of the view and spreads
// for 128 frames as a flat elliptical ring in which the picture below is shifted two pixels
// down and to the right, like light bent by a wave. Three fixed sprite patterns show on demand.
// Draws in the last pass, on any kind of map.
class CircleRippleEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kShowMessage = 283;
  static constexpr std::int32_t kChips = 192;
  static constexpr std::int32_t kPatterns = 16;
  // Three chip files, each read into its own range of 64 chips, and one pattern file.
  static constexpr std::int32_t kChipFiles[3] = {0x0034, 0x003E, 0x003F};
  static constexpr std::int32_t kChipRange = 64;
  static constexpr std::int32_t kPatternFile = 0x0046;
  // A birth whenever frame counter B is a multiple of this; a ripple lives this long.
  static constexpr std::uint32_t kBirthPeriod = 4096;
  static constexpr std::uint32_t kLifetime = 0x8000;
  static constexpr std::int32_t kMaxRadius = 32;
  // The ring's pixels land this far down and to the right.
  static constexpr std::int32_t kShift = 2;

  // The horizontal extent of an ellipse in one row of a 256 x 256 box.
  struct Span {
    std::int32_t left;
    std::int32_t right;
  };
  // Node words: birth (frame counter B), x, y (screen pixels).
  enum RippleWord { kBirth = 0, kX = 1, kY = 2 };

  // Reads no parameters.
  explicit CircleRippleEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawLast() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The ellipse of rows squeezed by `f` (rows outside it are {0, 0}), rounded to the nearest.
  static void BuildTable(double f, Span table[256]);

  bool Ready() const { return ready_.IsReady(); }
  bool Showing() const { return show_ != 0; }
  const Span& OuterRow(std::int32_t i) const { return outer_[i]; }
  const Span& InnerRow(std::int32_t i) const { return inner_[i]; }
  NodePool16& Ripples() { return ripples_; }
  const ChipSet& Chips() const { return chipSet_; }

 private:
  void BirthRipple(std::uint32_t counterB);
  void DrawRipple(SurfaceHandle* scratch, std::int32_t x, std::int32_t y, std::int32_t c);
  void DrawPatterns();

  std::uint8_t show_ = 0;
  ChipSet chipSet_;
  SpriteChip chips_[kChips] = {};
  ChipPattern patterns_[kPatterns] = {};
  Span outer_[256] = {};
  Span inner_[256] = {};
  NodePool16 ripples_;
  EffectReady ready_;
};
