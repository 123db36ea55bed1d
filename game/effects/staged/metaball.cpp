/*
 * Plays a staged scene of merging balls: four standing balls charge and send feeders to a centre,
 * the core there swells, shrinks and breaks into six, and spinning rings appear at the six
 * targets, followed by a glowing block on the sorted map. phase_ and phaseStart_ drive it all.
 * Frame, called from DrawLast, moves the balls and phases 1 to 5 and hands the balls to the screen
 * driver; DrawAfterMap steps phases 6 to 9 and draws rings and glow. Start has to run first, and
 * messages move the scene on from phases that wait.
 */
#include "game/effects/staged/metaball.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/base/rounding.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/hsv.h"
#include "game/effects/base/map_guards.h"
#include "game/effects/lighting/light_map.h"
#include "game/field/maps/map.h"
#include "game/field/maps/sorted_tile_map.h"

namespace {

struct Point {
  std::int32_t x;
  std::int32_t y;
};

// The scene, in map pixels.
constexpr Point kCentre{769, 336};
constexpr Point kOrbitStart[4] = {{689, 524}, {849, 524}, {689, 364}, {849, 364}};
// Despite the name these are offsets from the start to the point passed at half time, as Feed adds
// them to kOrbitStart: ball 0 goes from (689, 524) through (679, 444) to the centre.
constexpr Point kOrbitTangent[4] = {{-10, -80}, {10, -80}, {16, -28}, {-16, -28}};
constexpr Point kBurstTarget[6] = {{740, 474}, {796, 474}, {718, 512},
                                   {818, 512}, {740, 552}, {796, 552}};
constexpr Point kBurstTangent[6] = {{-16, -16}, {16, -16}, {-32, 8}, {32, 8}, {-48, 40}, {48, 40}};
// The angle each feeder swings along once it reaches the centre, by its orbit ball.
constexpr std::int32_t kSwingAngle[4] = {24, 104, 152, 232};

// Times are in clock units, 256 to a frame. The ramp lasts 301 frames so that frame 300, where the
// two targets reach their final 30 and 100, still falls inside it.
constexpr std::uint32_t kPhase1Ramp = 77'056;
constexpr std::uint32_t kPhase1End = 107'776;
constexpr std::uint32_t kCoreSwell = 30'720;
constexpr std::uint32_t kCoreShrink = 2'560;
constexpr std::uint32_t kBurstFlight = 30'720;
constexpr std::uint32_t kSwing = 15'360;
constexpr std::uint32_t kGlowTime = 30'720;

// Ring and glow nodes lie over the actors; the glow block goes in the list drawn after the
// cache.
constexpr std::uint16_t kMetaballRingDepth = 512;
constexpr std::uint16_t kMetaballCellDepth = 512;
constexpr std::uint16_t kMetaballGlowDepth = 513;
// The glow block: 4 x 16 cells from (46, 18); its lower 4 rows are weighed by the glow rows.
constexpr std::int32_t kGlowLeft = 46;
constexpr std::int32_t kGlowTop = 18;
constexpr int kGlowPlaneRows = 12;
// The glowing cells: these columns by these rows, n = row index * 4 + column index.
constexpr std::int32_t kCellColumns[4] = {42, 43, 52, 53};
constexpr std::int32_t kCellRows[4] = {24, 25, 34, 35};
constexpr int kFirstCellChip = 32;
// The point actors are shaded by their distance from (display pixels, y with height).
constexpr Point kShadeFoot{752, 592};

// The parabola through p0 (g = 0), pm (g = 1/2) and pc (g = 1), to the nearest pixel.
Point Parabola(Point p0, Point pm, Point pc, double g) {
  // Example with a = 689, m = 679, c = 769 at g = 1/2: the linear part gives 689 - 60 = 629 and
  // the square part adds 50, which is m again.
  const auto axis = [g](double a, double m, double c) {
    return RoundHalfAwayToI32(a + g * (4 * m - 3 * a - c) + 2 * g * g * (a - 2 * m + c));
  };
  return Point{axis(p0.x, pm.x, pc.x), axis(p0.y, pm.y, pc.y)};
}

}  // namespace

MetaballEffect::MetaballEffect(const SceneEffectParams& params) : passive_(params.value[0] != 0) {
  for (int i = 0; i < kBalls; ++i) {
    MetaballRecord& r = balls_.At(i);
    r.ball.size = 1;
    r.size = 1;
  }
}

void MetaballEffect::BuildTables() {
  for (int i = 0; i < 256; ++i) {
    // The half step keeps the table symmetric: i = 0 gives c = -127.5 and a half-width of 11, so
    // the span 117..139, while the middle rows span 0..256, which no longer fits a byte. The
    // falloff is 128 in the middle and 0 at both ends.
    const double c = i - 128 + 0.5;
    const std::int32_t w = RoundHalfAwayToI32(std::sqrt(16384.0 - c * c));
    spanTable_[2 * i] = static_cast<std::uint16_t>(128 - w);
    spanTable_[2 * i + 1] = static_cast<std::uint16_t>(128 + w);
    const double s = c / 128;
    const double bell = (1 - s * s) * (1 - s * s);
    falloffTable_[i] = static_cast<std::int16_t>(RoundHalfAwayToI32(128 * bell));
  }
  for (int k = 0; k < 32; ++k) {
    colourTable_[k] = static_cast<std::uint16_t>(k);
    levelTable_[k] = k < 12 ? 0 : 32;
  }
}

void MetaballEffect::Stage(std::uint32_t now) {
  BuildTables();
  balls_.Clear();
  for (int i = 0; i < kBalls; ++i) {
    MetaballRecord& r = balls_.At(i);
    r = MetaballRecord{};
    r.ball.size = 1;
    r.size = 1;
    ballPointers_[i] = &r.ball;
    active_[i] = nullptr;
  }
  area_ = ViewRect;
  // params_ holds addresses of this object's own members and of the pool's records, so neither may
  // move while it is in use. DrawBalls later sets only the destination and the two counters in it.
  params_ = MetaballParams{nullptr,     &area_,     ballPointers_, kBalls, active_, colourTable_,
                           levelTable_, spanTable_, falloffTable_, 0,      0};
  phase_ = 0;
  done_ = false;
  if (passive_) return;
  // targetSize_ is not a pixel size: it is the charge time of the standing balls in frames, and
  // targetPeriod_ is the flight time of the feeders in frames.
  targetSize_ = 240;
  targetPeriod_ = 180;
  MetaballRecord* core = TakeBall(MetaballBehaviour::kCore);
  core->mapCoordinates = true;
  core->x = kCentre.x;
  core->y = kCentre.y;
  core->size = 10;
  for (int i = 0; i < 4; ++i) {
    MetaballRecord* orbit = TakeBall(MetaballBehaviour::kOrbit);
    orbit->mapCoordinates = true;
    orbit->x = kOrbitStart[i].x;
    orbit->y = kOrbitStart[i].y;
    orbit->index = i;
    orbit->startTime = now;
    orbit->duration = static_cast<std::uint32_t>(targetSize_) * 256;
    orbit->size = 48;
    orbit->level = 64;
  }
}

MetaballRecord* MetaballEffect::TakeBall(MetaballBehaviour behaviour) {
  MetaballRecord* r = balls_.Take();
  if (r == nullptr) return nullptr;
  r->behaviour = behaviour;
  r->ball.size = 1;
  r->size = 1;
  return r;
}

void MetaballEffect::FreeBall(MetaballRecord& r) {
  // The driver is handed all 48 records: it skips a ball of level 0, and a size of 1 never
  // divides by zero.
  r.behaviour = MetaballBehaviour::kFree;
  r.level = 0;
  r.size = 1;
  r.ball.intensity = 0;
  r.ball.size = 1;
  balls_.Free(&r);
}

void MetaballEffect::SetPhase(std::int32_t phase, std::uint32_t now) {
  // The timed phases measure from phaseStart_, so changing phase_ alone would start the new phase
  // part way through.
  phase_ = phase;
  phaseStart_ = now;
}

void MetaballEffect::UpdateColours(std::uint32_t now) {
  // The hue moves one step per frame and spans 4 * 31 = 124 steps across the table, while the
  // brightness runs from 0 to 248, so entry 0 is black. shadeColour_ is copied here because Frame
  // hands the table to ConvertPixel right afterwards.
  const std::int32_t a = static_cast<std::int32_t>(now / 256);
  for (int k = 0; k < 32; ++k) colourTable_[k] = HsvToRgb555(a + 4 * k, 256, 8 * k);
  shadeColour_ = colourTable_[31];
}

void MetaballEffect::Advance(std::uint32_t now, std::int32_t scrollX, std::int32_t scrollY) {
  if (phase_ == 1) {
    const std::uint32_t t = now - phaseStart_;
    if (t < kPhase1Ramp) {
      done_ = false;
      const std::int32_t frames = static_cast<std::int32_t>(t / 256);
      // At frame 150 a charge takes 240 - 105 = 135 frames and a flight 180 - 40 = 140, so feeders
      // come faster and faster until the targets settle.
      targetSize_ = 240 - frames * 210 / 300;
      targetPeriod_ = 180 - frames * 4 / 15;
    } else if (t < kPhase1End) {
      targetSize_ = 30;
      targetPeriod_ = 100;
    } else {
      SetPhase(2, now);
    }
  }
  // Behaviours may take and free balls; a ball taken below the one that made it moves from
  // the next frame on, but every live ball gets its box now.
  for (MetaballRecord& r : balls_) Behave(r, now);
  // A record keeps the middle of its ball and the driver's box starts at the top-left corner,
  // hence the half size taken off: a middle at 400 with size 48 gives 376. Scroll is applied anew
  // in each frame, so balls in map coordinates stay with the map.
  for (MetaballRecord& r : balls_) {
    const POINT at = r.mapCoordinates ? MapToScreen(r.x, r.y, scrollX, scrollY) : POINT{r.x, r.y};
    r.ball.x = static_cast<std::int16_t>(at.x - r.size / 2);
    r.ball.y = static_cast<std::int16_t>(at.y - r.size / 2);
    r.ball.size = static_cast<std::int16_t>(r.size < 1 ? 1 : r.size);
    r.ball.intensity = static_cast<std::int16_t>(r.level);
  }
}

void MetaballEffect::Behave(MetaballRecord& r, std::uint32_t now) {
  switch (r.behaviour) {
    case MetaballBehaviour::kOrbit:
      Orbit(r, now);
      break;
    case MetaballBehaviour::kFeed:
      Feed(r, now);
      break;
    case MetaballBehaviour::kCore:
      Core(r, now);
      break;
    case MetaballBehaviour::kBurst:
      Burst(r, now);
      break;
    case MetaballBehaviour::kFree:
      break;
  }
}

// A new duration keeps the share of the old one already run, so the ball does not jump.
void MetaballEffect::FollowDuration(MetaballRecord& r, std::uint32_t duration, std::uint32_t now) {
  if (duration == r.duration || r.duration == 0) {
    r.duration = duration;
    return;
  }
  const std::uint64_t run = now - r.startTime;
  // Example: 60 frames into a duration of 240, a new duration of 120 scales the run to 30 frames,
  // and the start moves to 30 frames before now, a quarter of the way as before. Adding half the
  // old duration rounds to the nearest unit.
  const std::uint64_t scaled = (run * duration + r.duration / 2) / r.duration;
  r.startTime = now - static_cast<std::uint32_t>(scaled);
  r.duration = duration;
}

void MetaballEffect::Orbit(MetaballRecord& r, std::uint32_t now) {
  r.size = 48;
  // State 0 charges from 64 to 150, sends a feeder and starts over. State 1 is the last charge,
  // entered after a feeder sent from phase 2 on, and state 2 rests at 150. The ball stands still
  // throughout; only its level changes.
  if (r.state >= 2) {
    r.level = 150;
    return;
  }
  FollowDuration(r, static_cast<std::uint32_t>(targetSize_) * 256, now);
  const std::uint64_t run = now - r.startTime;
  const std::uint64_t level = 64 + run * 86 / r.duration;
  r.level = level > 150 ? 150 : static_cast<std::int32_t>(level);
  if (r.level < 150) return;
  if (r.state == 1) {
    r.state = 2;
    return;
  }
  // The feeder carries off the 86 levels between 150 and 64, so the sum stays the same. When the
  // pool has no record left, the charge still restarts, only without a feeder.
  if (MetaballRecord* feeder = TakeBall(MetaballBehaviour::kFeed)) {
    feeder->mapCoordinates = true;
    feeder->x = r.x;
    feeder->y = r.y;
    feeder->index = r.index;
    feeder->startTime = now;
    feeder->size = 48;
    feeder->level = 86;
    feeder->duration = static_cast<std::uint32_t>(targetPeriod_) * 256;
  }
  r.level = 64;
  r.startTime = now;
  if (phase_ >= 2) {
    r.state = 1;
    // The first ball to discharge in phase 2 starts phase 3 and with it the swelling of the core.
    // The test above is for 2 or later, so the remaining balls still enter their last charge.
    if (phase_ == 2) SetPhase(3, now);
  }
}

void MetaballEffect::Feed(MetaballRecord& r, std::uint32_t now) {
  // The target shrinks during phase 1, so feeders already in flight speed up too while keeping
  // their place on the curve.
  FollowDuration(r, static_cast<std::uint32_t>(targetPeriod_) * 256, now);
  const int i = r.index & 3;
  const std::uint32_t d = now - r.startTime;
  if (d < r.duration) {
    const Point p0 = kOrbitStart[i];
    const Point pm{p0.x + kOrbitTangent[i].x, p0.y + kOrbitTangent[i].y};
    const Point p = Parabola(p0, pm, kCentre, static_cast<double>(d) / r.duration);
    r.x = p.x;
    r.y = p.y;
    r.level = 86;
    return;
  }
  const std::uint32_t e = d - r.duration;
  if (e >= kSwing) {
    FreeBall(r);
    return;
  }
  // After arriving, the ball swings through the centre for 60 frames and dies away: amplitude 18
  // and level 86 are down to 9 and 43 after 30 frames. The sine index grows by 10 per frame, about
  // 2.3 turns in all.
  const std::int32_t amplitude = 18 - static_cast<std::int32_t>(e) * 18 / 15'360;
  const std::int32_t swing =
      static_cast<std::int32_t>((std::int64_t{SineTable[((e * 10) >> 8) & 255]} * amplitude) >> 16);
  const std::int32_t angle = kSwingAngle[i];
  // Adding 64, a quarter turn, makes the sine a cosine. The mask is needed because 232 + 64 runs
  // past the 256 entries.
  r.x = kCentre.x +
        static_cast<std::int32_t>((std::int64_t{swing} * SineTable[(angle + 64) & 255]) >> 16);
  r.y = kCentre.y + static_cast<std::int32_t>((std::int64_t{swing} * SineTable[angle]) >> 16);
  r.level = 86 - static_cast<std::int32_t>(e) * 86 / 15'360;
}

void MetaballEffect::Core(MetaballRecord& r, std::uint32_t now) {
  const std::uint32_t t = now - phaseStart_;
  if (phase_ == 3) {
    // The core stays at level 0 for the first 30 of the 120 frames, since swell * 200 / 30,720 -
    // 50 is not yet above zero. It ends with both size and level at 150.
    const std::int64_t swell = t < kCoreSwell ? t : kCoreSwell;
    r.size = static_cast<std::int32_t>(10 + swell * 140 / 30'720);
    const std::int64_t level = swell * 200 / 30'720 - 50;
    r.level = level < 0 ? 0 : static_cast<std::int32_t>(level);
    if (t >= kCoreSwell) {
      Mixer.Play(kCoreSound, false);
      SetPhase(4, now);
    }
    return;
  }
  if (phase_ == 4) {
    // In 10 frames the size falls from 150 towards 32, the size the burst balls start with.
    if (t < kCoreShrink) {
      r.size = 150 - static_cast<std::int32_t>(t) * 118 / 2'560;
      return;
    }
    SetPhase(5, now);
    // The bursts copy place and level from the core, so FreeBall, which zeroes the level, has to
    // come after the loop.
    for (int i = 0; i < 6; ++i) {
      MetaballRecord* burst = TakeBall(MetaballBehaviour::kBurst);
      if (burst == nullptr) break;
      burst->mapCoordinates = true;
      burst->x = r.x;
      burst->y = r.y;
      burst->index = i;
      burst->size = 32;
      burst->level = r.level;
      burst->startTime = now;
    }
    FreeBall(r);
    return;
  }
  r.size = 10;
  r.level = 0;
}

void MetaballEffect::Burst(MetaballRecord& r, std::uint32_t now) {
  // The first burst to find the flight over plays the sound and sets phase 6; the others then end
  // here, so the sound plays once. A 260 message during the flight ends them the same way, but
  // silently.
  if (phase_ != 5) {
    FreeBall(r);
    return;
  }
  // The time comes from the phase and not from the ball's own startTime, so the bursts fly in
  // step.
  const std::uint32_t t = now - phaseStart_;
  if (t >= kBurstFlight) {
    Mixer.Play(kBurstSound, false);
    SetPhase(6, now);
    FreeBall(r);
    return;
  }
  const int i = r.index % 6;
  const Point pm{kCentre.x + kBurstTangent[i].x, kCentre.y + kBurstTangent[i].y};
  const Point p = Parabola(kCentre, pm, kBurstTarget[i], static_cast<double>(t) / kBurstFlight);
  r.x = p.x;
  r.y = p.y;
}

void MetaballEffect::DrawBalls(LockInfo* target) {
  if (passive_ || ScreenTable.DrawMetaballs == nullptr) return;
  // The view rectangle follows the screen layout the game uses now.
  area_ = ViewRect;
  params_.dst = target;
  params_.nextBall = 0;
  params_.activeCount = 0;
  ScreenTable.DrawMetaballs(params_);
}

bool MetaballEffect::PhaseMessage(std::int32_t id, std::int32_t& word0, std::uint32_t now) {
  // 258 starts the build-up, 259 the fade-out, 260 moves on by one phase and 261 reports done_.
  // Phases 6 and 8 last until such a message. 258 leaves done_ alone because Advance clears it at
  // the start of phase 1. Other ids leave word0 untouched.
  switch (id) {
    case 258:
      SetPhase(1, now);
      return true;
    case 259:
      done_ = false;
      SetPhase(9, now);
      return true;
    case 260:
      done_ = false;
      SetPhase(phase_ + 1, now);
      return true;
    case 261:
      word0 = done_ ? 1 : 0;
      return true;
    default:
      return false;
  }
}

void MetaballEffect::Start() {
  const Game* game = Game::Instance();
  // The ready flag is set last because the draw methods test it before they use the tables and
  // pictures. A passive effect loads no pictures, as its draw methods return before they would
  // need them.
  Stage(game != nullptr ? game->frameCounterB : 0);
  if (!passive_) LoadResources();
  ready_.Set();
}

void MetaballEffect::StepStage(std::uint32_t now) {
  const std::uint32_t t = now - phaseStart_;
  switch (phase_) {
    case 6:
      // Ring takes these 40 frames to settle. done_ is then set, but the phase stays until a
      // message moves it on.
      if (t / 256 >= 40) done_ = true;
      break;
    case 7:
      glow_ = t >= kGlowTime ? 256 : static_cast<std::int32_t>(std::uint64_t{t} * 256 / kGlowTime);
      if (t >= kGlowTime) {
        SetPhase(8, now);
        done_ = true;
      }
      break;
    case 8:
      // Set again because a 260 message can leave phase 7 before the glow is full.
      glow_ = 256;
      break;
    case 9:
      glow_ =
          t >= kGlowTime ? 0 : 256 - static_cast<std::int32_t>(std::uint64_t{t} * 256 / kGlowTime);
      if (t >= kGlowTime) {
        SetPhase(0, now);
        done_ = true;
      }
      break;
    default:
      break;
  }
}

MetaballEffect::RingShape MetaballEffect::Ring(std::int32_t phase, std::uint32_t frames) {
  if (phase == 6 && frames < 40) {
    const std::int32_t m = static_cast<std::int32_t>(frames);
    double lift = 0;
    // The two pieces meet at lift 50 when m = 10, both flat there, and the second flattens out
    // again towards 16, the resting lift of the later phases. The radius steps from 8 to 11
    // meanwhile and then rests at 12, so the ring settles without a jump.
    if (m < 10) {
      const double d = m / 10.0;
      lift = 100 * d - 50 * d * d;
    } else {
      const double d = (m - 10) / 30.0;
      lift = 68 * d * d * d - 102 * d * d + 50;
    }
    return RingShape{8 + m / 10, RoundHalfAwayToI32(lift), 255};
  }
  if (phase == 9) {
    // Frame 60 gives 255 - 127 = 128; from frame 120 on the ring is at 0.
    const std::int32_t fade =
        frames >= 120 ? 0 : 255 - static_cast<std::int32_t>(frames) * 255 / 120;
    return RingShape{12, 16, fade};
  }
  return RingShape{12, 16, 255};
}

void MetaballEffect::RingPoints(std::int32_t x, std::int32_t y, const RingShape& shape,
                                std::uint32_t now, std::int32_t out[12][2]) {
  // The second ring lies half as far out again, so the triangles between the two make a band.
  const std::int32_t radius[2] = {shape.radius, shape.radius * 3 / 2};
  // The rings turn by a 256th of a turn per frame, the second one backwards. Points come out in
  // 256ths of a pixel: radius 12 times a cosine of 65,536, shifted right by 8, is 3,072 = 12 *
  // 256.
  const std::int32_t spin = static_cast<std::int32_t>((now >> 8) & 255);
  const std::int64_t cx = std::int64_t{x} * 256;
  const std::int64_t cy = (std::int64_t{y} - shape.lift) * 256;
  for (int ring = 0; ring < 2; ++ring) {
    for (int k = 0; k < 6; ++k) {
      const std::int32_t angle = (ring == 0 ? spin : -spin) + k * 256 / 6;
      std::int32_t* p = out[ring * 6 + k];
      p[0] = static_cast<std::int32_t>(cx + ((std::int64_t{radius[ring]} * CosineAt(angle)) >> 8));
      p[1] = static_cast<std::int32_t>(cy + ((std::int64_t{radius[ring]} * SineAt(angle)) >> 8));
    }
  }
}

void MetaballEffect::DrawRings(SortedTileMap& map, std::uint32_t now) {
  const RingShape shape = Ring(phase_, (now - phaseStart_) / 256);
  const auto vertex = [&shape](const std::int32_t* p) {
    TileVertex v{};
    v.x = p[0];
    v.y = p[1];
    v.depth = kMetaballRingDepth;
    v.colourIndex = static_cast<std::uint16_t>(shape.intensity << 8);
    return v;
  };
  // The point of the other ring nearest point k of this one.
  const auto nearest = [](const std::int32_t(*points)[2], int k, int other) {
    // The rings turn against each other, so the nearest point changes over time and is searched
    // anew for each triangle. On a tie the lower index wins, since only a smaller distance
    // replaces the best.
    int best = other;
    std::int64_t bestDistance = INT64_MAX;
    for (int j = other; j < other + 6; ++j) {
      const std::int64_t dx = std::int64_t{points[j][0]} - points[k][0];
      const std::int64_t dy = std::int64_t{points[j][1]} - points[k][1];
      if (dx * dx + dy * dy < bestDistance) {
        bestDistance = dx * dx + dy * dy;
        best = j;
      }
    }
    return best;
  };
  for (const Point& target : kBurstTarget) {
    std::int32_t points[12][2];
    RingPoints(target.x, target.y, shape, now, points);
    for (int ring = 0; ring < 2; ++ring) {
      const int first = ring * 6;
      for (int k = first; k < first + 6; ++k) {
        const int next = first + (k - first + 1) % 6;
        // 6 - first is where the other ring starts: 6 for the inner ring and 0 for the outer. Each
        // edge of either ring gives one triangle, 12 per target.
        map.FillTriangle(vertex(points[k]), vertex(points[next]),
                         vertex(points[nearest(points, k, 6 - first)]), paletteTable_, true);
      }
    }
  }
}

void MetaballEffect::DrawGlowBlock(SortedTileMap& map, std::uint32_t now) {
  if (glowTexture_ == nullptr) return;
  // glowRows_ holds four 16-wide pieces side by side in each row. Each becomes a plane of its own,
  // scaled by glow_: 256 leaves the values as they are and 128 halves them.
  for (int k = 0; k < 4; ++k) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int v = glowRows_[y * kGlowRowBytes + 16 * k + x];
        glowPlanes_[k][y * 16 + x] = static_cast<std::uint8_t>(v * glow_ / 256);
      }
    }
  }
  // The texture scrolls by one pixel every two frames and starts over after 256, its height.
  const auto scroll = static_cast<std::int16_t>((now >> 9) & 255);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 4; ++column) {
      TileListHead* head = map.CellListAt(kGlowLeft + column, kGlowTop + row);
      if (head == nullptr) continue;
      // Running out of scratch or nodes ends the whole block for this frame, while a cell without
      // a list is only skipped.
      auto* corners = static_cast<TextureCorners*>(map.TakeScratch(sizeof(TextureCorners)));
      if (corners == nullptr) return;
      const auto u = static_cast<std::int16_t>(16 * column);
      const auto v = static_cast<std::int16_t>(16 * row + scroll);
      *corners = TextureCorners{
          {u, static_cast<std::int16_t>(u + 16), u, static_cast<std::int16_t>(u + 16)},
          {v, v, static_cast<std::int16_t>(v + 16), static_cast<std::int16_t>(v + 16)},
          glow_ >> 3,
          row < kGlowPlaneRows ? nullptr : glowPlanes_[column]};
      const std::uint8_t op = row < kGlowPlaneRows ? 26 : 27;
      const std::uint16_t n =
          map.AddNode(TileNode::Texture(op, kMetaballGlowDepth, glowTexture_, corners));
      if (n == kNoNode) return;
      map.InsertSecondNode(*head, n, n);
    }
  }
}

void MetaballEffect::DrawGlowingCells(SortedTileMap& map) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      TileListHead* head = map.CellListAt(kCellColumns[c], kCellRows[r]);
      if (head == nullptr) continue;
      const std::int32_t chip = map.Cell(kCellColumns[c], kCellRows[r]).lower;
      // Composites and chips past the map's table have nothing to copy.
      if (chip >= map.table.chipCount || map.table.chips == nullptr) continue;
      // The cells use records 32 to 47 of cellChips_. The chip is copied again on each draw, so a
      // change of the map cell shows, and it is put at depth 512 to lie over the actors.
      const int record = kFirstCellChip + r * 4 + c;
      cellChips_[record] = map.table.chips[chip];
      const std::uint16_t n = map.AddNode(
          TileNode::Chip(0, kMetaballCellDepth, static_cast<std::uint16_t>(record), 0, cellChips_));
      if (n == kNoNode) return;
      map.InsertNode(*head, n, n, false);
    }
  }
}

void MetaballEffect::DrawScene(SortedTileMap& map, std::uint32_t now) {
  if (phase_ >= 6 && phase_ <= 9) DrawRings(map, now);
  if (phase_ >= 7 && phase_ <= 9) DrawGlowBlock(map, now);
  DrawGlowingCells(map);
}

void MetaballEffect::DrawAfterMap() {
  Game* game = Game::Instance();
  if (!ready_ || passive_ || game == nullptr) return;
  // The phases move on any map, so a script waiting for done never waits for ever.
  StepStage(game->frameCounterB);
  if (SortedTileMap* map = SortedTiles(*game)) DrawScene(*map, game->frameCounterB);
}

void MetaballEffect::LoadResources() {
  Bitmap palette;
  palette.Load(kPaletteImage, false);
  // A picture with fewer than 256 pixels fills only the first entries. The weight goes in from bit
  // 16, above the 15-bit colour: alpha 16 gives 127, and a missing alpha plane counts as 32, which
  // gives 255.
  const std::int64_t count = std::int64_t{palette.width} * palette.height;
  for (int i = 0; i < 256 && i < count; ++i) {
    const std::uint32_t alpha = palette.alpha != nullptr ? palette.alpha[i] : 32;
    paletteTable_[i] = (palette.pixels[i] & 0x7FFFu) | (alpha > 32 ? 255 : alpha * 255 / 32) << 16;
  }

  Bitmap glow;
  glow.Load(kGlowPicture, false);
  glowTexture_ = static_cast<TileTexture*>(ArenaAlloc(sizeof(TileTexture)));
  // An empty picture gives an all-zero texture; the remainders by its width and height below would
  // otherwise divide by zero.
  if (glow.width <= 0 || glow.height <= 0) {
    std::memset(glowTexture_->pixels, 0, sizeof glowTexture_->pixels);
    std::memset(glowTexture_->weights, 0, sizeof glowTexture_->weights);
  } else {
    // Alphas 0..32 scale to 0..255, anything above is opaque; a picture without an alpha plane
    // is opaque. The weights are worked out once per alpha value, not once per texel.
    std::uint8_t weightOf[256];
    for (int a = 0; a < 256; ++a) {
      weightOf[a] = static_cast<std::uint8_t>(a > 32 ? 255 : a * 255 / 32);
    }
    for (int v = 0; v < 256; ++v) {
      // A smaller picture repeats: the texture coordinates wrap at 256.
      const std::int64_t row = std::int64_t{v % glow.height} * glow.width;
      std::uint16_t* const pixels = glowTexture_->pixels + v * 256;
      std::uint8_t* const weights = glowTexture_->weights + v * 256;
      for (int u = 0; u < 256; ++u) pixels[u] = glow.pixels[row + u % glow.width];
      if (glow.alpha == nullptr) {
        std::memset(weights, 255, 256);
      } else {
        for (int u = 0; u < 256; ++u) weights[u] = weightOf[glow.alpha[row + u % glow.width]];
      }
    }
  }

  // Read with the rows' capacity: a short entry leaves zeros, a longer one is cut.
  std::uint32_t size = 0;
  void* const rows = LoadPackedFile(static_cast<FileId>(kGlowRows), &size);
  std::memcpy(glowRows_, rows, std::min<std::size_t>(size, sizeof glowRows_));
  ArenaRelease(rows);
}

std::int32_t MetaballEffect::ShadeWeight(std::int32_t g) {
  // The weight is full up to 32 pixels, falls to nothing at 56 and is full again from 72, which
  // leaves a clear ring around the foot point. Both g = 44 and g = 64 give 128.
  if (g < 32) return 256;
  if (g < 56) return 256 - (g - 32) * 256 / 24;
  if (g < 72) return (g - 56) * 16;
  return 256;
}

std::int32_t MetaballEffect::ActorShade(const Actor& actor) {
  if (actor.DispPosX <= 511) return 0;
  const double dx = static_cast<double>(actor.DispPosX) - kShadeFoot.x;
  const double dy = static_cast<double>(actor.DispPosY) + actor.DispPosZ - kShadeFoot.y;
  const double g = std::sqrt(dx * dx + dy * dy);
  // The distance is capped before the cast because converting a double beyond the range of int32
  // is undefined.
  return ShadeWeight(g >= 1e6 ? 1'000'000 : static_cast<std::int32_t>(g));
}

std::int32_t MetaballEffect::ShadowBlend(const Actor& actor, const Map& map, std::uint32_t time) {
  if (actor.DispPosZ != 96) return 0;
  const auto lit = [&map](std::int32_t x, std::int32_t y) {
    return (map.ClampedCell(x, y).cellFlags & 0x80) != 0 ? 32 : 0;
  };
  const std::int64_t from = lit(actor.OldX, actor.OldY);
  const std::int64_t to = lit(actor.X, actor.Y);
  const std::uint32_t elapsed = time - static_cast<std::uint32_t>(actor.BaseTime);
  const auto interval = static_cast<std::uint32_t>(actor.Interval);
  // This test also catches an interval of 0 before the division below. Halfway through a step from
  // an unflagged cell to a flagged one, the blend is 0 + 32 / 2 = 16.
  if (elapsed >= interval) return static_cast<std::int32_t>(to);
  return static_cast<std::int32_t>(from + (to - from) * elapsed / interval);
}

bool MetaballEffect::PutShade(SortedTileMap& map, const Actor& actor, const ChipSet& main,
                              std::int32_t weight, int& used) {
  const std::int32_t pattern = actor.DispPtnNo;
  // Each shaded actor takes a pattern slot of its own, counted by used. With no slot left or a
  // pattern number out of range, nothing is put and used stays as it was.
  if (main.patterns == nullptr || pattern < 0 || pattern >= main.patternCapacity ||
      used >= static_cast<int>(std::size(shadePatterns_))) {
    return false;
  }
  ChipPattern& lower = shadePatterns_[used];
  for (int place = 0; place < 16; ++place) {
    // Places are column * 4 + row from the bottom.
    lower.cells[place] = place % 4 < 2 ? main.patterns[pattern].cells[place] : kEmptyCell;
  }
  std::int64_t x = actor.DispPosX;
  std::int64_t y = actor.DispPosY;
  if ((actor.Status & 0x40) != 0) {
    x += std::int64_t{map.actorOffsetX} + map.scrollX;
    y += std::int64_t{map.actorOffsetY} + map.scrollY;
  }
  const std::int32_t depth = (actor.Status & 0x2000) != 0 ? 4096 : actor.DispPosZ;
  // Dividing by 8 turns the weight 0..256 into 0..32.
  map.PutChip(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), depth, 0, weight / 8,
              shadeColour_, &shadeSet_, used, actor.ChipLine * 16, nullptr, 0, 0);
  ++used;
  return true;
}

bool MetaballEffect::DrawActors(Actor* const* drawList, std::int32_t statusValue,
                                std::int32_t statusMask) {
  Game* game = Game::Instance();
  if (!ready_ || passive_ || game == nullptr || drawList == nullptr) return false;
  SortedTileMap* map = SortedTiles(*game);
  if (map == nullptr) return false;
  const ChipSet* main = game->actorChips;
  if (main != nullptr) {
    // The shade set shares the actors' chips but brings its own patterns, so the upper places can
    // be emptied without touching the patterns the actors are drawn from.
    shadeSet_.Attach(main->chips, shadePatterns_, main->chipCapacity,
                     static_cast<std::int32_t>(std::size(shadePatterns_)));
  }
  int shaded = 0;
  const std::uint32_t time = game->state != nullptr ? game->state->Time : 0;
  const std::int32_t count = actor_math::LoopCount(game->actorCount);
  for (std::int32_t i = 0; i < count; ++i) {
    Actor* actor = drawList[i];
    if (actor == nullptr || (actor->X == 0 && actor->Y == 0 && actor->Z == 0)) continue;
    if ((actor->Status & statusMask) != statusValue) continue;
    // A refusal by PutShade is ignored on purpose of the flow below: the actor is still put, only
    // without its shade.
    if (const std::int32_t weight = ActorShade(*actor); weight > 0 && main != nullptr) {
      PutShade(*map, *actor, *main, weight, shaded);
    }
    map->PutActor(*actor);
    if ((actor->Status & 1) != 0) {
      // The shadow's blend is the actor's own for this one draw.
      const std::int32_t blend = actor->Blend;
      actor->Blend = ShadowBlend(*actor, *map, time);
      map->PutActorShadow(*actor, 0);
      actor->Blend = blend;
    }
  }
  return true;
}

void MetaballEffect::Frame(std::uint32_t now, std::int32_t scrollX, std::int32_t scrollY) {
  // Colours and phases move on even when the effect is passive or the back surface cannot be
  // locked, so only the drawing is lost in such a frame.
  UpdateColours(now);
  if (ScreenTable.ConvertPixel != nullptr) {
    ScreenTable.ConvertPixel(ScreenHandles.screen, colourTable_, 32);
  }
  Advance(now, scrollX, scrollY);
  if (passive_ || ScreenHandles.back == nullptr || ScreenTable.Lock == nullptr) return;
  LockInfo back{};
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  DrawBalls(&back);
  ScreenTable.Unlock(&back);
}

void MetaballEffect::DrawLast() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  const Map* map = game->scene;
  Frame(game->frameCounterB, map != nullptr ? map->scrollX : 0, map != nullptr ? map->scrollY : 0);
}

bool MetaballEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id == kLightMapMessage) {
    // The light map asks every effect for its lights; the balls and the fixed light answer.
    AddRequestedLights(data, [this](std::int32_t originX, std::int32_t originY, auto&& add) {
      ForEachLight(originX, originY, add);
    });
    return true;
  }
  const Game* game = Game::Instance();
  // The result is dropped, so an id that PhaseMessage does not know returns true as well.
  PhaseMessage(id, data.word[0], game != nullptr ? game->frameCounterB : 0);
  return true;
}
