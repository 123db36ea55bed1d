/*
 * Drifts a few sprites along chained quadratic curves and puts them into the sorted map's lists;
 * the same positions answer the light map's request. Prepare loads the chips, scatters the
 * wanderers over the view and sets the ready flag last; without a sorted map it returns early and
 * the effect stays idle. On each DrawAfterMap, Move first brings the wanderers to the clock and
 * Draw then puts their sprites. Both work on the same wanderer records, so Message reports the
 * places of the latest Move.
 */
#include "game/effects/sprites/wandering_light_effect.h"

#include "game/core/base/rounding.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"
#include "game/effects/base/map_guards.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/sprites/view_edge.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

// Where the wanderer is kept; outside it is placed again from an edge.
bool InKeepRange(const WanderingLightEffect::Wanderer& w, std::int32_t sx, std::int32_t sy) {
  // The bounds stop one pixel short of the lines RandomViewEdgePlace uses: x -72 and 584 and y -48
  // and 368 all fail the test, which is why a fresh edge placement needs the entering flag.
  const std::int64_t x = std::int64_t{w.x} - sx;
  const std::int64_t y = std::int64_t{w.y} - sy;
  return x >= -71 && x <= 583 && y >= -47 && y <= 367;
}

// The step `length` pixels backward along `heading` from p.
WanderingLightEffect::Point StepBack(WanderingLightEffect::Point p, std::int32_t heading,
                                     std::int32_t length) {
  const float cosine = static_cast<float>(CosineAt(heading)) / 65536.0f;
  const float sine = static_cast<float>(SineAt(heading)) / 65536.0f;
  return WanderingLightEffect::Point{p.x - static_cast<float>(length) * cosine,
                                     p.y - static_cast<float>(length) * sine};
}

}  // namespace

WanderingLightEffect::WanderingLightEffect(const SceneEffectParams& params) { (void)params; }

void WanderingLightEffect::Prepare() {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  const SortedTileMap* map = SortedTiles(*game);
  if (map == nullptr) return;
  // Put only into the sorted map's tile lists, which compose the file's RGB555 on every kind.
  chips_.Load(kChipFile, kPatternFile, false);
  const std::uint32_t now = Clock(*game);
  for (Wanderer& w : wanderers_) PlaceInside(w, map->scrollX, map->scrollY, now);
  ready_.Set();
}

void WanderingLightEffect::PlaceInside(Wanderer& w, std::int32_t sx, std::int32_t sy,
                                       std::uint32_t now) {
  w.x = static_cast<std::int32_t>(std::int64_t{sx} + EffectRandom(512));
  w.y = static_cast<std::int32_t>(std::int64_t{sy} + EffectRandom(320));
  w.heading = EffectRandom(256) & 255;
  w.length = 48 + EffectRandom(48);
  w.entering = false;
  NewSegment(w, now);
}

void WanderingLightEffect::PlaceFromEdge(Wanderer& w, std::int32_t sx, std::int32_t sy,
                                         std::uint32_t now) {
  const ViewEdgePlace place = RandomViewEdgePlace(sx, sy);
  w.x = static_cast<std::int32_t>(place.x);
  w.y = static_cast<std::int32_t>(place.y);
  w.heading = place.heading;
  w.length = 48 + EffectRandom(48);
  w.entering = true;
  ++edgePlacements_;
  NewSegment(w, now);
}

void WanderingLightEffect::NewSegment(Wanderer& w, std::uint32_t now) {
  // p1 lies along the old heading and p2 along the turned one, and the heading and length of that
  // last leg are kept for the next curve. Its first leg thus repeats this curve's last, so
  // direction and speed carry over without a kink.
  w.p0 = Point{static_cast<float>(w.x), static_cast<float>(w.y)};
  w.p1 = StepBack(w.p0, w.heading, w.length);
  w.heading = (w.heading + EffectRandom(65) - 32) & 255;
  w.length = 48 + EffectRandom(48);
  w.p2 = StepBack(w.p1, w.heading, w.length);
  w.segmentStart = now;
}

void WanderingLightEffect::Position(const Wanderer& w, std::uint32_t t, std::int32_t& x,
                                    std::int32_t& y) {
  // These are the weights of a quadratic Bezier curve and add up to 1. At t = 15,360, u is 0.5 and
  // the weights are 0.25, 0.5 and 0.25, so p1 bends the path without lying on it.
  const float u = static_cast<float>(t) / static_cast<float>(kSegmentTime);
  const float v = 1.0f - u;
  const float a = v * v;
  const float b = 2.0f * u * v;
  const float c = u * u;
  x = RoundHalfAwayToI32(static_cast<double>(a * w.p0.x + b * w.p1.x + c * w.p2.x));
  y = RoundHalfAwayToI32(static_cast<double>(a * w.p0.y + b * w.p1.y + c * w.p2.y));
}

void WanderingLightEffect::Move(std::int32_t sx, std::int32_t sy, std::uint32_t now) {
  for (Wanderer& w : wanderers_) {
    // The unsigned difference stays right when the clock wraps. A finished curve is followed by
    // one that starts at the last stored x and y, and the time run past its end is dropped.
    std::uint32_t t = now - w.segmentStart;
    if (t >= kSegmentTime) {
      NewSegment(w, now);
      t = 0;
      // A wanderer that never came in within a whole curve is kept to the view's rule again.
      w.entering = false;
    }
    Position(w, t, w.x, w.y);
    const bool inside = InKeepRange(w, sx, sy);
    if (inside) {
      w.entering = false;
    } else if (!w.entering) {
      PlaceFromEdge(w, sx, sy, now);
    }
  }
}

std::uint16_t WanderingLightEffect::SpriteChip() const {
  if (chips_.patterns == nullptr || chips_.patternCapacity < 1) return kEmptyCell;
  return chips_.patterns[0].cells[0];
}

void WanderingLightEffect::Draw(SortedTileMap& map) const {
  const std::uint16_t chip = SpriteChip();
  if (chip == kEmptyCell) return;
  for (const Wanderer& w : wanderers_) {
    map.PutSprite(w.x, w.y, kDepth, 0, 0, 0, &chips_, chip);
  }
}

void WanderingLightEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  SortedTileMap* map = SortedTiles(*game);
  if (map == nullptr) return;
  Move(map->scrollX, map->scrollY, Clock(*game));
  Draw(*map);
}

bool WanderingLightEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kLightMapMessage || !ready_) return true;
  AddRequestedLights(data, [this](std::int32_t originX, std::int32_t originY, auto&& add) {
    ForEachLight(originX, originY, add);
  });
  return true;
}
