/*
 * Flies a fixed set of wisps over a sorted tile map; one that comes near the leader bursts into
 * glowing arcs and starts again at the view's edge. Prepare loads the chips, scatters the wisps
 * and builds the colour table, and nothing is drawn until it has succeeded. Each DrawAfterMap then
 * runs Frame, which moves and draws the wisps, and after them the trail nodes and arcs they left
 * in two pools, both aged by the game clock. Light map requests are answered from the same state.
 */
#include "game/effects/sprites/gradient_sprite_effect.h"

#include <algorithm>

#include "game/core/base/rounding.h"
#include "game/core/data/settings.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"
#include "game/effects/base/map_guards.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/sprites/view_edge.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

constexpr std::int32_t kOne = 65'536;
// Headings are kept to one turn (256 steps in 16.16), so adding turns never overflows.
constexpr std::int32_t kTurnMask = (256 << 16) - 1;

// Map pixels in 16.16, wrapping as the 32-bit words they are.
std::int32_t ToFixed(std::int64_t pixels) {
  // Shifting as unsigned keeps negative pixels well defined: -72 becomes 0xFFB80000, and an
  // arithmetic shift right by 16 gives -72 back. That round trip holds for -32768 to 32767.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(pixels) << 16);
}

// Speed is 2.0 in 16.16 plus a random part. The turn is shifted by half a heading step so that a
// wisp can curve either way.
void NewPace(GradientSpriteEffect::Wisp& w) {
  w.speed = 2 * kOne + EffectRandom(65'537);
  w.turn = EffectRandom(65'537) - 32'768;
}

// Inside the band around the view where a wisp is kept, measured in 16.16 so that a wisp just
// placed on an edge line counts as inside once it has moved inward at all, however slowly.
bool InKeepRange(const GradientSpriteEffect::Wisp& w, std::int32_t sx, std::int32_t sy) {
  // For sx = 100 a wisp is kept while its x lies strictly between 28 and 684. The scroll is
  // widened first, as its product with kOne may not fit 32 bits.
  const std::int64_t x = std::int64_t{w.x} - std::int64_t{sx} * kOne;
  const std::int64_t y = std::int64_t{w.y} - std::int64_t{sy} * kOne;
  return x > -72LL * kOne && x < 584LL * kOne && y > -48LL * kOne && y < 368LL * kOne;
}

const Actor* Leader(const Game& game) {
  if (game.actors == nullptr || actor_math::LoopCount(game.actorCount) < 1) return nullptr;
  return game.actors[0];
}

struct Sample {
  double x;
  double y;
};

// Positions get 8 fraction bits, so 10.5 becomes 2688. The brightness is limited before it is
// narrowed to 16 bits, where an excess would wrap round to dark.
TileVertex ArcVertex(double x, double y, double brightness) {
  TileVertex v{};
  v.x = RoundHalfAwayToI32(x * 256.0);
  v.y = RoundHalfAwayToI32(y * 256.0);
  v.depth = GradientSpriteEffect::kArcDepth;
  v.colourIndex = static_cast<std::uint16_t>(std::clamp(RoundHalfAwayToI32(brightness), 0, 65'535));
  return v;
}

}  // namespace

GradientSpriteEffect::GradientSpriteEffect(const SceneEffectParams& params) { (void)params; }

// Blends from a tint to white in 5-bit channels, with a weight of 17 x i in the upper half. For i
// = 0, k is 0 and the channels are 22, 31, 31 with weight 0; for i = 15, k is 32, the tint is gone
// and grey gives 31, 31, 31 with weight 255.
void GradientSpriteEffect::BuildGradient(std::uint32_t (&out)[kGradientEntries]) {
  for (std::int32_t i = 0; i < kGradientEntries; ++i) {
    const std::int32_t k = 32 * i / 15;
    const std::int32_t grey = (31 * k) >> 5;
    const std::int32_t red = ((0xD800 - 704 * k) & 0x7C00) >> 10;
    const std::int32_t green = ((0xFFE0 - 31 * k) & 0x03E0) >> 5;
    const std::int32_t blue = ((32 - k) * 31) >> 5;
    const auto colour =
        static_cast<std::uint32_t>((red + grey) << 10 | (green + grey) << 5 | (blue + grey));
    out[i] = colour | static_cast<std::uint32_t>(17 * i) << 16;
  }
}

void GradientSpriteEffect::Prepare() {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  // Without a sorted map the effect never becomes ready, so the drawing and message paths do
  // nothing.
  const SortedTileMap* map = SortedTiles(*game);
  if (map == nullptr) return;
  chips_.LoadAuto(kChipFile, kPatternFile, true);
  for (Wisp& w : wisps_) PlaceAnywhere(w, map->scrollX, map->scrollY);
  std::uint32_t gradient[kGradientEntries];
  BuildGradient(gradient);
  std::copy(std::begin(gradient), std::end(gradient), colourTable_);
  // Indices past the gradient repeat its last colour up to 127, and those from 128 on take the
  // first.
  std::fill(colourTable_ + kGradientEntries, colourTable_ + 128, gradient[kGradientEntries - 1]);
  std::fill(colourTable_ + 128, std::end(colourTable_), gradient[0]);
  ready_.Set();
}

// The spans match the band of InKeepRange: -72 + 656 = 584 and -48 + 416 = 368.
void GradientSpriteEffect::PlaceAnywhere(Wisp& w, std::int32_t sx, std::int32_t sy) {
  w.x = ToFixed(std::int64_t{sx} - 72 + EffectRandom(656));
  w.y = ToFixed(std::int64_t{sy} - 48 + EffectRandom(416));
  w.heading = ToFixed(EffectRandom(256)) & kTurnMask;
  NewPace(w);
}

// The wisp's slot is reused with a new position, heading and pace, so nothing is allocated or
// freed when one leaves the view.
void GradientSpriteEffect::PlaceAtEdge(Wisp& w, std::int32_t sx, std::int32_t sy) {
  const ViewEdgePlace place = RandomViewEdgePlace(sx, sy);
  w.x = ToFixed(place.x);
  w.y = ToFixed(place.y);
  w.heading = ToFixed(place.heading);
  NewPace(w);
  ++edgePlacements_;
}

void GradientSpriteEffect::Move(Wisp& w, std::int32_t divisor, std::uint32_t now) {
  // Keeps a divisor of 0 or less from reaching the divisions below.
  const std::int64_t v = std::max(divisor, 1);
  const std::int32_t step = w.heading >> 16;
  // The cosine is cut to 8 fraction bits and the last shift returns the product to 16.16. Speed
  // 2.0 with cosine 1.0 and divisor 2 gives 131072 x 256 / 2 >> 8 = 65536, one pixel.
  const std::int64_t dx = ((std::int64_t{w.speed} * (CosineAt(step) >> 8)) / v) >> 8;
  const std::int64_t dy = ((std::int64_t{w.speed} * (SineAt(step) >> 8)) / v) >> 8;
  w.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.x) - static_cast<std::uint32_t>(dx));
  w.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.y) - static_cast<std::uint32_t>(dy));
  w.heading = (w.heading + w.turn / static_cast<std::int32_t>(v)) & kTurnMask;
  w.speed -= 1024;
  if (w.speed < kSlowestSpeed) {
    w.speed = 2 * kOne + EffectRandom(65'537);
    // 0x100000 is 16 of the 256 heading steps: a random 0 turns the wisp by -16, 4096 by nothing,
    // 8192 by +16. The mask brings a negative sum back into one turn.
    w.heading = (w.heading + EffectRandom(8193) * 256 - 0x100000) & kTurnMask;
    w.turn = EffectRandom(65'537) - 32'768;
  }
  // A node is left only when the clock is an exact multiple of 1024, and is skipped if the pool
  // has none to give.
  if (now % 1024 == 0) {
    if (TrailNode* node = trails_.Take()) *node = TrailNode{w.x >> 16, w.y >> 16, now};
  }
}

void GradientSpriteEffect::AddArcs(std::int32_t x, std::int32_t y, std::uint32_t now) {
  const Point w{static_cast<float>(x), static_cast<float>(y)};
  for (int i = 0; i < kArcsATouch; ++i) {
    Arc* arc = arcs_.Take();
    // An exhausted pool means fewer arcs for this touch; those already made stay.
    if (arc == nullptr) return;
    const std::int32_t a1 = EffectRandom(256);
    const std::int32_t r1 = 24 + EffectRandom(8);
    const std::int32_t a2 = EffectRandom(256);
    const std::int32_t r2 = 32 + EffectRandom(32);
    // The table values are 16.16, so dividing by kOne gives a plain cosine and sine. The points
    // are in map pixels, so an arc stays where the touch happened when the view scrolls.
    const auto away = [&w](std::int32_t angle, std::int32_t radius) {
      const double c = static_cast<double>(CosineAt(angle)) / kOne;
      const double s = static_cast<double>(SineAt(angle)) / kOne;
      return Point{static_cast<float>(w.x - radius * c), static_cast<float>(w.y - radius * s)};
    };
    *arc = Arc{w, away(a1, r1), away(a2, r2), now};
  }
}

// Fills a tip and five cross-sections of three vertices each, 16 in all, for a ribbon whose front
// runs along the curve with age. False means the arc has run out, and Frame then frees it.
bool GradientSpriteEffect::ArcVertices(const Arc& arc, std::uint32_t age,
                                       TileVertex (&out)[kArcVertices]) const {
  const double t = static_cast<double>(age) / kArcUnit;
  if (t > 2.0) return false;
  // Full brightness holds until t = 1.5, then fades without a jump: 3840 at 1.5, 1920 at 1.75, 0
  // at 2.
  const double head = t > 1.5 ? (2.0 - t) * 7680.0 : 3840.0;
  const Sample p0{arc.p0.x, arc.p0.y};
  const Sample p1{arc.p1.x, arc.p1.y};
  const Sample p2{arc.p2.x, arc.p2.y};
  // A quadratic Bezier through p0 and p2 with p1 as control. s is not held to 0..1: the tail
  // starts at -0.4 and the front ends at 2, so the ribbon follows the curve's extension at both
  // ends.
  const auto curve = [&](double s) {
    const double a = (1 - s) * (1 - s);
    const double b = 2 * s * (1 - s);
    const double c = s * s;
    return Sample{a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y};
  };
  // The normal is 4 pixels along the curve's direction. Where the direction vanishes (the
  // control directions coincide or oppose) the previous one is kept.
  Vector3 previous{1.0f, 0.0f, 0.0f};
  const auto normal = [&](double s) {
    const Vector3 d{static_cast<float>(2 * (1 - s) * (p1.x - p0.x) + 2 * s * (p2.x - p1.x)),
                    static_cast<float>(2 * (1 - s) * (p1.y - p0.y) + 2 * s * (p2.y - p1.y)), 0.0f};
    // Each call leaves its direction for the next, so the sections must be taken in order from tip
    // to tail.
    previous = SafeUnit(d, previous);
    return Sample{4.0 * previous.x, 4.0 * previous.y};
  };
  const Sample tip = curve(t);
  const Sample tipNormal = normal(t);
  out[0] = ArcVertex(tip.x + tipNormal.x, tip.y + tipNormal.y, 0.0);
  for (int k = 0; k < 5; ++k) {
    const double s = t - 0.1 * k;
    const Sample b = curve(s);
    const Sample n = normal(s);
    // A quarter turn puts the offset across the curve, making the ribbon 4 pixels wide on either
    // side.
    const Sample p{n.y, -n.x};
    out[1 + 3 * k] = ArcVertex(b.x + p.x, b.y + p.y, 0.0);
    // The middle line fades towards the tail, from 3840 through 2880, 1920 and 960 to 0, while
    // both edges stay at 0.
    out[2 + 3 * k] = ArcVertex(b.x, b.y, head - k * head / 4.0);
    out[3 + 3 * k] = ArcVertex(b.x - p.x, b.y - p.y, 0.0);
  }
  return true;
}

bool GradientSpriteEffect::DrawArc(SortedTileMap& map, const Arc& arc, std::uint32_t age) const {
  TileVertex v[kArcVertices];
  if (!ArcVertices(arc, age, v)) return false;
  const auto side = [&v](int k) -> const TileVertex& { return v[1 + 3 * k]; };
  const auto middle = [&v](int k) -> const TileVertex& { return v[2 + 3 * k]; };
  const auto other = [&v](int k) -> const TileVertex& { return v[3 + 3 * k]; };
  // Two triangles close the point; each of the four bands behind it takes four, two on either side
  // of the middle line, 18 in all.
  map.FillTriangle(v[0], middle(0), side(0), colourTable_, true);
  map.FillTriangle(v[0], other(0), middle(0), colourTable_, true);
  for (int k = 0; k < 4; ++k) {
    map.FillTriangle(side(k), middle(k), side(k + 1), colourTable_, true);
    map.FillTriangle(middle(k), middle(k + 1), side(k + 1), colourTable_, true);
    map.FillTriangle(middle(k), other(k), middle(k + 1), colourTable_, true);
    map.FillTriangle(other(k), other(k + 1), middle(k + 1), colourTable_, true);
  }
  return true;
}

void GradientSpriteEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  SortedTileMap* map = SortedTiles(*game);
  if (map == nullptr) return;
  Frame(*map, Clock(*game));
}

void GradientSpriteEffect::Frame(SortedTileMap& map, std::uint32_t now) {
  const Game* game = Game::Instance();
  const Actor* leader = game != nullptr ? Leader(*game) : nullptr;
  // A hidden leader (or none) is never touched.
  const bool touchable = leader != nullptr && (leader->Status & kHiddenLeaderStatus) == 0;
  // The -256 is only a filler, as the distance test below asks for touchable first.
  const std::int64_t leaderX = touchable ? std::int64_t{leader->DispPosX} + 16 : -256;
  const std::int64_t leaderY = touchable ? std::int64_t{leader->DispPosY} - 24 : -256;
  const std::int32_t divisor = Settings.frame.divisor;
  for (Wisp& w : wisps_) {
    Move(w, divisor, now);
    const std::int32_t x = w.x >> 16;
    const std::int32_t y = w.y >> 16;
    // Drawn before the touch test, so a wisp that touches the leader is still shown there this
    // frame and at its new place from the next.
    map.PutChip(x, y, kWispDepth, 0, 0, 0, &chips_, 0, 0, nullptr, 0, 0);
    const std::int64_t dx = x - leaderX;
    const std::int64_t dy = y - leaderY;
    if (touchable && dx * dx + dy * dy < kTouchDistance2) {
      AddArcs(x, y, now);
      PlaceAtEdge(w, map.scrollX, map.scrollY);
    } else if (!InKeepRange(w, map.scrollX, map.scrollY)) {
      PlaceAtEdge(w, map.scrollX, map.scrollY);
    }
  }
  for (auto it = trails_.begin(); it != trails_.end(); ++it) {
    // Unsigned subtraction stays right when the clock wraps: born at 0xFFFFFFFB, a node has age 10
    // at clock 5.
    const std::uint32_t age = now - it->birth;
    if (age >= kTrailLife) {
      // Nodes are freed while the pool is being walked, so its iterators must remain usable after
      // Free.
      trails_.Free(&*it);
      continue;
    }
    // Chip 0 is the wisp itself; a trail moves on one chip every 2048 clock units, so age 5000
    // shows chip 3.
    map.PutChip(it->x, it->y, kWispDepth, 0, 0, 0, &chips_,
                1 + static_cast<std::int32_t>(age >> 11), 0, nullptr, 0, 0);
  }
  for (auto it = arcs_.begin(); it != arcs_.end(); ++it) {
    if (!DrawArc(map, *it, now - it->birth)) arcs_.Free(&*it);
  }
}

bool GradientSpriteEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kLightMapMessage || !ready_) return true;
  AddRequestedLights(data, [this](std::int32_t originX, std::int32_t originY, auto&& add) {
    ForEachLight(originX, originY, add);
  });
  // True lets the broadcast go on, so that other effects can add their lights to the same map.
  return true;
}
