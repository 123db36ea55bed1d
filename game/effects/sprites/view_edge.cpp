/*
 * Turns one random number into a place on a ring around the view by cutting 0..1663 into runs of
 * 512, 320, 512 and 320 steps for the top, left, bottom and right, one step per pixel.
 */
#include "game/effects/sprites/view_edge.h"

#include "game/effects/base/effect_random.h"

ViewEdgePlace RandomViewEdgePlace(std::int32_t sx, std::int32_t sy) {
  const std::int32_t e = EffectRandom(1664);
  ViewEdgePlace place;
  if (e < 512) {
    place.x = std::int64_t{sx} + 72 + e;
    place.y = std::int64_t{sy} - 48;
    place.heading = 160 + EffectRandom(64);
  } else if (e < 832) {
    place.x = std::int64_t{sx} - 72;
    place.y = std::int64_t{sy} - 464 + e;
    place.heading = 96 + EffectRandom(64);
  } else if (e < 1344) {
    place.x = std::int64_t{sx} - 760 + e;
    place.y = std::int64_t{sy} + 368;
    place.heading = 32 + EffectRandom(64);
  } else {
    place.x = std::int64_t{sx} + 584;
    place.y = std::int64_t{sy} - 1296 + e;
    place.heading = EffectRandom(64) - 32;
  }
  // The right side's -32..-1 wraps to 224..255.
  place.heading &= 255;
  return place;
}
