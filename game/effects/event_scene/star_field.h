#pragma once

#include <cstdint>

#include "game/effects/base/fixed_pool.h"

// The star field of the event scene's camera flight. Stars live in the camera's frame: x and y
// across the view, z along the flight; a star lies (z - height) in front of a camera at
// `height` when that is negative, and is seen at 80 / (z - height) times its x and y from the
// view centre (272, 176).
struct Star {
  float x;
  float y;
  float z;
};

inline constexpr std::int32_t kStarCapacity = 1024;
inline constexpr std::int32_t kStarCentreX = 272;
inline constexpr std::int32_t kStarCentreY = 176;

class StarField {
 public:
  // How far in front of the camera a star projected at (px, py) may lie.
  static float FarBound(float px, float py);
  // The streaks' length at track time t: 20 until t = 220, growing to 400 at t = 250.
  static float StreakLength(float t);

  void Clear() { pool_.Clear(); }
  // `count` stars scattered through the view's cone in front of a camera at `height`; fewer
  // when the pool fills.
  void Seed(std::int32_t count, float height);
  // `count` stars born on the edge of the view rectangle, flying in from behind the picture.
  void AddAdvancing(std::int32_t count, float height);
  // `count` stars born at the far bound in one of the view's four quadrants.
  void AddStreaks(std::int32_t count, float height);

  // Plots every star as a white pixel inside the view rectangle, freeing those that left the
  // cone. Nothing is plotted when the back surface cannot be locked.
  void DrawAdvancing(float height);
  // Draws every star as a line fading toward its tail (use3D), or as a single white pixel;
  // stars outside the view are freed.
  void DrawStreaks(float height, float t, bool use3D);

  std::int32_t LiveCount() const { return pool_.LiveCount(); }
  const FixedPool<Star, kStarCapacity>& Pool() const { return pool_; }
  FixedPool<Star, kStarCapacity>& Pool() { return pool_; }

 private:
  FixedPool<Star, kStarCapacity> pool_;
};
