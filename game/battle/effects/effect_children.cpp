#include "game/battle/effects/effect_children.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_moves.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/fx/ring_shape.h"
#include "game/battle/shapes/effect_curve.h"
#include "game/battle/shapes/quad_shapes.h"
#include "game/battle/shapes/ring_shapes.h"
#include "game/battle/shapes/spark_shapes.h"
#include "game/core/base/sine_table.h"
#include "game/core/world/game.h"

namespace {

constexpr std::int32_t kFrameUnits = 256;
constexpr std::int32_t kFullMove = 65536;
constexpr double kSineUnit = 65536.0;
constexpr std::uint16_t kFlashWhite = 0x7FFF;
constexpr std::int32_t kBurstSegments = 24;
constexpr std::int32_t kTexturedSegments = 16;
// A quarter turn back: the rings are turned so that angle 64 (straight up) lies flat.
constexpr std::int32_t kRingTurn = 192;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// This ring class keeps room for 32 segments inline, a little more than the block the burst
// rings were sized for; the ring block of the shapes is never smaller than the ring.
constexpr std::size_t kBurstRingBlock = kRingBlockBytes;
static_assert(sizeof(RingShape) <= kBurstRingBlock && kBurstRingBlock >= kBurstRingBytes);
static_assert(SparkShape::kBlockBytes >= kSparkBlockBytes &&
              BurstShape::kBlockBytes >= kSparkBlockBytes &&
              SpinRingShape::kBlockBytes >= kSpinRingBytes &&
              SpriteQuadShape::kBlockBytes >= kBloomQuadBytes);

// The spark spray: its sound at exactly 50 frames of its own clock, its end after 120.
constexpr std::int32_t kSpraySound = 0x713C;
constexpr std::uint32_t kSpraySoundClock = 12800;
constexpr std::uint32_t kSprayEndClock = 30720;

// The bloom: a 32 x 32 picture of the common page that grows to 40 pixels over 30 frames,
// stays 60 frames and shrinks away over 240.
constexpr std::int32_t kEffectPage = 8653;
constexpr std::int32_t kBloomSound = 0x713B;
constexpr std::int32_t kBloomDelay = 70;
constexpr std::int32_t kBloomGrowFrames = 30;
constexpr std::int32_t kBloomHoldFrames = 60;
constexpr std::int32_t kBloomShrinkFrames = 240;
constexpr std::int32_t kBloomSide = 40;

// The flare: sparks until own clock 15361, the first ring while below 5632, the second over
// 938 < clock <= 7849.
constexpr std::uint32_t kFlareEndClock = 15361;
constexpr std::uint32_t kFlareFirstRingEnd = 5632;
constexpr std::uint32_t kFlareSecondRingStart = 938;
constexpr std::uint32_t kFlareSecondRingEnd = 7849;
constexpr std::int32_t kFlareRingSegments = 8;
constexpr std::int32_t kFlareSineMax = 65535;

std::uint32_t ChildFrameClock() {
  const Game* game = Game::Instance();
  return game != nullptr ? game->frameCounterA : 0;
}

// Whole frames of the game frame clock since `start`.
std::int32_t ChildFramesSince(std::int32_t start) {
  return static_cast<std::int32_t>((ChildFrameClock() - static_cast<std::uint32_t>(start)) /
                                   kFrameUnits);
}

// The value at t of the parabola through (0, v0), (d / 2, v1), (d, v2); d > 0.
double ChildParabola(double v0, double v1, double v2, double d, double t) {
  const CurvePoint points[3] = {{0.0, v0}, {d / 2.0, v1}, {d, v2}};
  return EffectCurve::Lagrange(points, 3, t);
}

// The colour scaled by k / 256 per channel. The fading curves dip a little below 0 between
// their points, which would push k past 256 and a channel past 255 into its neighbour, so k
// is held to 0..256.
std::uint32_t ScaledColour(std::int32_t red, std::int32_t green, std::int32_t blue,
                           std::int32_t k) {
  k = std::clamp(k, 0, kFrameUnits);
  const auto channel = [k](std::int32_t value) {
    return static_cast<std::uint32_t>(std::clamp(value, 0, 255) * k / kFrameUnits);
  };
  return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

double CosineOf(std::int32_t angle) { return SineTable[(angle + 64) & 255] / kSineUnit; }
double SineOf(std::int32_t angle) { return SineTable[angle & 255] / kSineUnit; }

}  // namespace

BurstFrame ComputeBurstFrame(BurstKind kind, const BurstParams& params, std::int32_t x0,
                             std::int32_t y0, std::int32_t t) {
  const double d = params.duration;
  const double at = t;
  BurstFrame frame;
  double size = 0;
  switch (kind) {
    case BurstKind::kGrow:
      size = ChildParabola(0.0, 0.8, 1.0, d, at);
      break;
    case BurstKind::kImplode:
    case BurstKind::kTextured:
      size = ChildParabola(1.0, 0.8, 0.0, d, at);
      break;
  }
  const double radius = params.radius * size;
  frame.outerRadius = static_cast<std::int32_t>(radius);
  const double travel = params.travel * size;
  frame.x = x0 + static_cast<std::int32_t>(travel * CosineOf(params.angle));
  frame.y = y0 - static_cast<std::int32_t>(travel * SineOf(params.angle));
  frame.yScale = static_cast<float>(params.squashPercent) / 100.0f;
  if (kind == BurstKind::kTextured) {
    frame.innerRadius = static_cast<std::int32_t>(
        frame.outerRadius * (100.0 - (1.0 - size) * (100.0 - params.innerPercent)) / 100.0);
    frame.outerColour = kWhite;
    frame.innerColour = kWhite;
    frame.rotation = (params.angle + kRingTurn + t) & 255;
    return frame;
  }
  frame.innerRadius = frame.outerRadius * params.innerPercent / 100;
  const double fade = kind == BurstKind::kGrow ? ChildParabola(0.0, 0.2, 1.0, d, at)
                                               : ChildParabola(1.0, 0.2, 0.0, d, at);
  const auto k = static_cast<std::int32_t>((1.0 - fade) * kFrameUnits);
  frame.outerColour = ScaledColour(params.outerRed, params.outerGreen, params.outerBlue, k);
  frame.innerColour = ScaledColour(params.innerRed, params.innerGreen, params.innerBlue, k);
  frame.rotation = (params.angle + kRingTurn) & 255;
  return frame;
}

void BattleEffects::ReleaseChildPrims(EffectActor& actor) {
  const std::int32_t index = IndexOf(actor);
  if (index < 0 || index >= kEffectActors) return;
  for (FxPrim*& prim : childPrims[index]) {
    if (prim != nullptr) prim->Release();
    prim = nullptr;
  }
}

void BattleEffects::DropChildResources(EffectActor& actor) {
  ReleaseChildPrims(actor);
  DropSpecialResources(actor);
  // A flash child freed while its flash is still on would leave the view filled for good.
  if (actor.handler == &BattleEffects::FlashChild && actor.phase == 1 &&
      (actor.flags & kEffectPaused) == 0) {
    if (Game* game = Game::Instance(); game != nullptr) game->screenFlash = 0;
  }
}

FxPrim** BattleEffects::ChildPrims(EffectActor& actor) {
  const std::int32_t index = IndexOf(actor);
  if (index < 0 || index >= kEffectActors) return nullptr;
  return childPrims[index];
}

std::int32_t BattleEffects::GlideChild(EffectActor& actor, std::int32_t a, std::int32_t) {
  Actor& self = actor.actor;
  if (actor.phase <= 0) {
    SetMoveTime(actor, a);
    actor.phase = 1;
    self.Status |= kEffectMoving;
  }
  const std::int64_t elapsed = static_cast<std::int64_t>(actor.clock) - self.BaseTime;
  const std::int64_t length = self.Interval;
  const std::int64_t f = elapsed < length ? elapsed * kFullMove / length : kFullMove;
  const EffectMove& move = actor.move;
  const auto along = [f](std::int32_t from, std::int32_t to) {
    return static_cast<std::int32_t>(from + ((static_cast<std::int64_t>(to - from) * f) >> 16));
  };
  self.DispPosX = along(move.fromX, move.toX);
  self.DispPosY = along(move.fromY, move.toY);
  if (move.fromZ == move.toZ || move.fromY != move.toY) {
    self.DispPosZ = along(move.fromZ, move.toZ);
  } else {
    // A rise or fall on the spot: the height changes only once the move is over.
    self.DispPosZ = f < kFullMove ? move.fromZ : move.toZ;
  }
  SyncMoveCell(self);
  if (elapsed >= length) {
    actor.phase = 0;
    actor.flags |= kEffectPaused;
  }
  return 1;
}

std::int32_t BattleEffects::FlashChild(EffectActor& actor, std::int32_t, std::int32_t b) {
  Game* game = Game::Instance();
  if (actor.phase <= 0) {
    actor.work[0] = static_cast<std::int32_t>(actor.clock);
    actor.phase = 1;
    if (game != nullptr) {
      game->screenFlash = 1;
      game->screenFlashColour = kFlashWhite;
    }
  }
  // Off once b clock units have passed, so that b = 256 shows the flash for one frame.
  const std::int64_t elapsed = static_cast<std::int64_t>(actor.clock) - actor.work[0];
  if (elapsed >= b) {
    if (game != nullptr) game->screenFlash = 0;
    actor.flags |= kEffectPaused;
  }
  return 1;
}

std::int32_t BattleEffects::RunBurst(EffectActor& actor, BurstKind kind) {
  const BurstParams* params = EffectArgAs<const BurstParams*>(actor.argA);
  FxPrim** prims = ChildPrims(actor);
  // A burst of no length (or no record) is over before anything is drawn.
  if (params == nullptr || params->duration <= 0 || prims == nullptr) {
    ReleaseChildPrims(actor);
    return 0;
  }
  if (actor.phase <= 0) {
    void* block = EffectHeap.Alloc(kBurstRingBlock);
    if (block == nullptr) return 0;
    auto* ring = new (block) RingShape;
    if (kind == BurstKind::kTextured) {
      ring->Setup(kTexturedSegments, params->softwareToo, params->outerRed, params->outerGreen,
                  params->outerBlue, params->innerRed, params->innerGreen);
    } else {
      ring->SetupPlain(kBurstSegments, params->softwareToo);
    }
    prims[0] = ring;
    actor.work[0] = static_cast<std::int32_t>(ChildFrameClock());
    actor.phase = 1;
  }
  auto* ring = static_cast<RingShape*>(prims[0]);
  if (ring == nullptr) return 0;
  const std::int32_t t = ChildFramesSince(actor.work[0]);
  if (t > params->duration) {
    ReleaseChildPrims(actor);
    return 0;
  }
  const std::int32_t x0 = params->x == -1 ? actor.move.fromX : params->x;
  const std::int32_t y0 = params->y == -1 ? actor.move.fromY : params->y;
  const BurstFrame frame = ComputeBurstFrame(kind, *params, x0, y0, t);
  ring->Set(frame.x, frame.y, frame.outerRadius, frame.innerRadius, frame.outerColour,
            frame.innerColour, frame.rotation, frame.yScale);
  return 1;
}

std::int32_t BattleEffects::BurstChild(EffectActor& actor, std::int32_t, std::int32_t) {
  return RunBurst(actor, BurstKind::kGrow);
}

std::int32_t BattleEffects::ImplodeChild(EffectActor& actor, std::int32_t, std::int32_t) {
  return RunBurst(actor, BurstKind::kImplode);
}

std::int32_t BattleEffects::TexturedBurstChild(EffectActor& actor, std::int32_t, std::int32_t) {
  return RunBurst(actor, BurstKind::kTextured);
}

std::int32_t BattleEffects::SparkSprayChild(EffectActor& actor, std::int32_t a, std::int32_t b) {
  FxPrim** prims = ChildPrims(actor);
  if (prims == nullptr) return 0;
  if (actor.phase <= 0) {
    prims[0] = BurstShape::Create();
    // No room in the heap: nothing to draw, and nothing drawn through an empty shape.
    if (prims[0] == nullptr) return 0;
    actor.phase = 1;
  }
  if (actor.clock > kSprayEndClock) {
    ReleaseChildPrims(actor);
    return 0;
  }
  static_cast<BurstShape*>(prims[0])->Update(a, b);
  // Only an own clock that lands on the mark plays it; a deferred clock may step over it.
  if (actor.clock == kSpraySoundClock && battle != nullptr) battle->PlaySe(kSpraySound, 0);
  return 1;
}

std::int32_t BattleEffects::SpriteBloomChild(EffectActor& actor, std::int32_t a, std::int32_t b) {
  FxPrim** prims = ChildPrims(actor);
  if (prims == nullptr) return 0;
  switch (actor.phase) {
    case 0:
      Wait(actor, kBloomDelay);
      actor.phase = 1;
      return 1;
    case 1:
      prims[0] = SpriteQuadShape::Create(kEffectPage, 1, 0, 208, 32, 32);
      if (prims[0] == nullptr) return 0;
      actor.work[0] = static_cast<std::int32_t>(ChildFrameClock());
      if (battle != nullptr) battle->PlaySe(kBloomSound, 0);
      actor.phase = 2;
      [[fallthrough]];
    case 2: {
      const std::int32_t e = ChildFramesSince(actor.work[0]);
      if (e <= kBloomGrowFrames) {
        const std::int32_t side = e * kBloomSide / kBloomGrowFrames;
        const std::int32_t half = e * kBloomSide / (2 * kBloomGrowFrames);
        static_cast<SpriteQuadShape*>(prims[0])->Update(a - half, b - half, side, side, 0, 255);
        return 1;
      }
      Wait(actor, kBloomHoldFrames);
      actor.phase = 3;
      return 1;
    }
    case 3:
      actor.work[0] = static_cast<std::int32_t>(ChildFrameClock());
      actor.phase = 4;
      [[fallthrough]];
    default: {
      const std::int32_t e = ChildFramesSince(actor.work[0]);
      auto* quad = static_cast<SpriteQuadShape*>(prims[0]);
      if (e > kBloomShrinkFrames || quad == nullptr) {
        ReleaseChildPrims(actor);
        return 0;
      }
      const std::int32_t side = kBloomSide - e * kBloomSide / kBloomShrinkFrames;
      quad->Update(a - side / 2, b - side / 2, side, side, 0, 255);
      return 1;
    }
  }
}

std::int32_t BattleEffects::FlareChild(EffectActor& actor, std::int32_t a, std::int32_t b) {
  FxPrim** prims = ChildPrims(actor);
  if (prims == nullptr) return 0;
  if (actor.phase <= 0) {
    // All three shapes or none; a failed one stops the building.
    prims[0] = SparkShape::Create();
    if (prims[0] != nullptr) prims[1] = SpinRingShape::Create(kFlareRingSegments, 64, 0, 64, 64);
    if (prims[1] != nullptr) {
      prims[2] = SpinRingShape::Create(kFlareRingSegments, 192, 64, 64, 64);
    }
    if (prims[2] == nullptr) {
      ReleaseChildPrims(actor);
      return 0;
    }
    actor.phase = 1;
  }
  const std::int64_t clock = actor.clock;
  if (clock >= kFlareEndClock) {
    ReleaseChildPrims(actor);
    return 0;
  }
  static_cast<SparkShape*>(prims[0])->Update(a, b);
  if (clock < kFlareFirstRingEnd) {
    // A quarter wave over the first 22 frames.
    const std::int64_t sine = SineTable[static_cast<std::size_t>((clock / 88) & 255)];
    const auto second = static_cast<std::int32_t>(48 * sine / kFlareSineMax);
    static_cast<SpinRingShape*>(prims[1])->Update(
        a, b, 112, static_cast<std::int32_t>(16 + 96 * sine / kFlareSineMax), std::max(second, 0));
  }
  if (clock > kFlareSecondRingStart && clock <= kFlareSecondRingEnd) {
    const std::int64_t sine =
        SineTable[static_cast<std::size_t>(((clock * 64 - 60032) / 6912) & 255)];
    const auto second = static_cast<std::int32_t>((64 * sine / kFlareSineMax) / 2);
    static_cast<SpinRingShape*>(prims[2])->Update(
        a, b, 160, static_cast<std::int32_t>(16 + 144 * sine / kFlareSineMax), std::max(second, 0));
  }
  return 1;
}
