#pragma once

#include <cstdint>

#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"

class Map;

// Scene effect 7: every map cell of the scroll area that shows one chip is a pulsing light of
// the light map (lanterns, glowing crystals). The cells are found once at Start.
class ChipLightEffect final : public SceneEffect {
 public:
  struct LightPoint {
    std::int32_t x;  // map pixels: the cell's centre
    std::int32_t y;
  };

  // p0 non-zero: the chip is p1 of the upper bank (1024 + p1), else p1; p2 the strength
  // (negative darkens), p3 the radius, p4 the pulse's amplitude and p5 its period in frames.
  explicit ChipLightEffect(const SceneEffectParams& params);

  void Start() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The light strength at game clock `now`: a saw from -pulse to +pulse over the period, made
  // positive and added to the base.
  std::int32_t Strength(std::uint32_t now) const;

  // Every light near the view whose top-left map pixel is (originX, originY) at clock `now`.
  template <class AddLight>
  void ForEachLight(std::int32_t originX, std::int32_t originY, std::uint32_t now,
                    AddLight&& add) const {
    if (!ready_ || count_ == 0) return;
    const std::int32_t strength = Strength(now);
    const std::int64_t reachX = std::int64_t{radius_} * 3 / 2 + 256;
    const std::int64_t reachY = std::int64_t{radius_} + 160;
    for (std::int32_t i = 0; i < count_; ++i) {
      const std::int64_t x = std::int64_t{points_[i].x} - originX;
      const std::int64_t y = std::int64_t{points_[i].y} - originY;
      if (Abs64(x - 256) < reachX && Abs64(y - 160) < reachY) {
        add(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), strength, radius_);
      }
    }
  }

  bool Ready() const { return ready_.IsReady(); }
  std::int64_t Chip() const { return chip_; }
  std::int32_t Period() const { return period_; }
  std::int32_t Count() const { return count_; }
  const LightPoint* Points() const { return points_; }

 private:
  static std::int64_t Abs64(std::int64_t v) { return v < 0 ? -v : v; }
  // The matching cells of the map's scroll area in row, then column order.
  std::int32_t Scan(const Map& map, LightPoint* out) const;

  std::int64_t chip_;
  std::int64_t base_;
  std::int32_t radius_;
  std::int64_t pulse_;
  std::int32_t period_;  // frames, at least 1
  LightPoint* points_ = nullptr;
  std::int32_t count_ = 0;
  EffectReady ready_;
};
