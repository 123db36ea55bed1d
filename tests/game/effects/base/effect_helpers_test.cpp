// The effects' shared helpers: fixed pools, random scaling, HSV colours and the safe maths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/base/effect_random.h"
#include "game/effects/base/fixed_pool.h"
#include "game/effects/base/hsv.h"
#include "host/random.h"

namespace {

// The default id of 0 differs from the ids the test gives out, which shows whether a reused record
// was reset.
struct Ball {
  std::int32_t id = 0;
};

// Iterating the pool skips free slots, so the ids come out in slot order and not in the order the
// records were taken.
std::vector<std::int32_t> LiveIds(const FixedPool<Ball, 4>& pool) {
  std::vector<std::int32_t> ids;
  for (const Ball& ball : pool) ids.push_back(ball.id);
  return ids;
}

TEST(FixedPool, DropsWhenFullFreesAndVisitsLiveRecordsInIndexOrder) {
  FixedPool<Ball, 4> pool;
  Ball* balls[4];
  for (int i = 0; i < 4; ++i) {
    balls[i] = pool.Take();
    ASSERT_NE(balls[i], nullptr);
    EXPECT_EQ(pool.IndexOf(balls[i]), i);
    balls[i]->id = 10 + i;
  }
  EXPECT_EQ(pool.Take(), nullptr);
  EXPECT_EQ(pool.LiveCount(), 4);

  pool.Free(balls[1]);
  pool.Free(balls[1]);  // twice: ignored
  Ball foreign;
  // A record outside the pool is ignored just like null. Four calls to Free therefore lower the
  // live count by one, from 4 to 3.
  pool.Free(&foreign);
  pool.Free(nullptr);
  EXPECT_EQ(pool.LiveCount(), 3);
  EXPECT_EQ(LiveIds(pool), (std::vector<std::int32_t>{10, 12, 13}));

  // The freed record comes back fresh.
  Ball* again = pool.Take();
  // Only slot 1 is free, so Take must return it. Its new id then shows up second in the list and
  // not at the end.
  EXPECT_EQ(again, balls[1]);
  EXPECT_EQ(again->id, 0);
  EXPECT_EQ(LiveIds(pool), (std::vector<std::int32_t>{10, 0, 12, 13}));

  pool.Clear();
  EXPECT_EQ(pool.LiveCount(), 0);
  EXPECT_TRUE(LiveIds(pool).empty());
  // After Clear the pool hands out slots from 0 again.
  EXPECT_EQ(pool.IndexOf(pool.Take()), 0);
}

TEST(EffectRandom, ScalesInclusivelyAndDrawsOneNumberPerCall) {
  int dry = 0;
  // The calls below use these numbers in order, one each, so adding or moving a call shifts every
  // later result.
  host::ScopedRandomScript script({0, 32767, 16384, 32767, 5, 7}, [&dry] { ++dry; });
  EXPECT_EQ(EffectRandom(100), 0);
  EXPECT_EQ(EffectRandom(100), 100);  // n itself is possible
  // 16384 of 32767 is just over a half: -100 scales to about -50.002 and is cut towards zero to
  // -50.
  EXPECT_EQ(EffectRandom(-100), -50);
  // 32767 times 2^20 is about 2^35, which needs more than 32 bits before the division.
  EXPECT_EQ(EffectRandom(1 << 20), 1 << 20);  // no overflow in the product
  // The draw is 5, and 5 mod 3 is 2.
  EXPECT_EQ(EffectRandomMod(3), 2);
  EXPECT_EQ(EffectRandomMod(0), 0);  // still draws
  // Nothing left over and no dry call together prove that six calls drew exactly six numbers.
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(dry, 0);
}

TEST(HsvToRgb555, SectorStartsWrapGreyAndClamp) {
  struct Case {
    std::int32_t h, s, v;
    std::uint16_t rgb;
  };
  // Each colour has five bits with red on top, so 0x7BE0 is red 30, green 31, blue 0. The 256 hues
  // form six sectors of about 42.67, which makes 43 the first whole hue past the first boundary.
  const Case cases[] = {
      {0, 256, 256, 0x7C00},    // red
      {43, 256, 256, 0x7BE0},   // sector 1 starts: red just below full, green full
      {85, 256, 256, 0x03E0},   // sector 2: green
      {128, 256, 256, 0x03FF},  // sector 3: cyan
      {171, 256, 256, 0x041F},  // sector 4: blue, red just rising
      {213, 256, 256, 0x7C1F},  // sector 5: magenta
      {256, 256, 256, 0x7C00},  // hue wraps to 0
      {-256, 256, 256, 0x7C00}, {77, 0, 256, 0x7FFF},    // no saturation: grey
      {77, 0, 128, 0x4210},     {0, 256, 1000, 0x7C00},  // v clamped to 256
      {0, 256, -5, 0x0000},     {0, 999, 256, 0x7C00},   // s clamped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HsvToRgb555(c.h, c.s, c.v), c.rgb) << c.h << " " << c.s << " " << c.v;
  }
}

// A receiver reads a payload only as its own kind: every other kind, and none, reads as null.
TEST(EffectPayload, EachKindReadsOnlyAsItself) {
  ChipSetQuery chipSet;
  PairingQuery pairing;
  LightMapRequest lightMap;
  ArmTargets targets;
  ArmJoints joints;
  EffectPayload payloads[] = {EffectPayload(chipSet), EffectPayload(pairing),
                              EffectPayload(lightMap), EffectPayload(targets),
                              EffectPayload(joints)};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const EffectMessageData data{.payload = &payloads[i]};
    // Addresses are compared, so the receiver must get the sender's own object and not a copy.
    // What it writes there is then seen by the sender.
    EXPECT_EQ(PayloadAs<ChipSetQuery>(data), i == 0 ? &chipSet : nullptr);
    EXPECT_EQ(PayloadAs<PairingQuery>(data), i == 1 ? &pairing : nullptr);
    EXPECT_EQ(PayloadAs<LightMapRequest>(data), i == 2 ? &lightMap : nullptr);
    EXPECT_EQ(PayloadAs<ArmTargets>(data), i == 3 ? &targets : nullptr);
    EXPECT_EQ(PayloadAs<ArmJoints>(data), i == 4 ? &joints : nullptr);
  }
  const EffectMessageData none{};
  EXPECT_EQ(PayloadAs<ChipSetQuery>(none), nullptr);
  EXPECT_EQ(PayloadAs<ArmJoints>(none), nullptr);
  // An ArmTargets that nobody has filled in holds -1 in both fields.
  EXPECT_EQ(targets.followA, -1);
  EXPECT_EQ(targets.followB, -1);
}

TEST(EffectMaths, FloorDivisionAndModuloForNegativeValues) {
  // The built-in remainder would give -1 here; the floored one stays in 0 to 32. A divisor of 0
  // gives 0 in both helpers.
  EXPECT_EQ(FloorMod(-1, 33), 32);
  EXPECT_EQ(FloorMod(33, 33), 0);
  EXPECT_EQ(FloorMod(-33, 33), 0);
  EXPECT_EQ(FloorMod(7, 0), 0);
  EXPECT_EQ(FloorDiv(-1, 16), -1);
  EXPECT_EQ(FloorDiv(-16, 16), -1);
  // -17 / 16 is about -1.06, which plain division cuts to -1 and flooring takes down to -2.
  EXPECT_EQ(FloorDiv(-17, 16), -2);
  EXPECT_EQ(FloorDiv(15, 16), 0);
  EXPECT_EQ(FloorDiv(7, 0), 0);
  EXPECT_EQ(FloorDiv(std::numeric_limits<std::int32_t>::min(), 16), -(1 << 27));
}

TEST(EffectMaths, ShiftsProductsAndRoots) {
  EXPECT_EQ(ShiftRight(-1, 4), -1);
  EXPECT_EQ(ShiftRight(-32, 4), -2);
  EXPECT_EQ(ShiftLeft(-3, 2), -12);
  // The bit moves into the sign position, so the result wraps to the lowest value.
  EXPECT_EQ(ShiftLeft(0x40000000, 1), std::numeric_limits<std::int32_t>::min());
  // These are 16.16 fixed-point numbers: 3.0 times -2.0 is -6.0. The raw product is past 32 bits
  // before it is scaled back.
  EXPECT_EQ(MulFixed16(3 << 16, -(2 << 16)), -(6 << 16));
  EXPECT_EQ(MulFixed16(0x8000, 0x8000), 0x4000);
  // The product is exactly 2^32, which wraps to 0 in unsigned arithmetic.
  EXPECT_EQ(ClockProduct(0x80000000u, 2u), 0u);
  EXPECT_EQ(ClampedSqrt(-4.0), 0.0);
  EXPECT_EQ(ClampedSqrt(9.0), 3.0);
  EXPECT_EQ(SineAt(0), 0);
  // A full turn has 256 steps, so -256 is the same angle as 0, and a quarter turn of 64 takes sine
  // to cosine.
  EXPECT_EQ(CosineAt(-256), SineAt(64));
}

TEST(EffectMaths, SafeUnitFallsBackForZeroAndNonFiniteVectors) {
  const Vector3 up{0, 0, 1};
  // The length is 5, so the unit vector is (0.6, 0, 0.8).
  const Vector3 unit = SafeUnit(Vector3{3, 0, 4}, up);
  EXPECT_FLOAT_EQ(unit.x, 0.6f);
  EXPECT_FLOAT_EQ(unit.z, 0.8f);
  // A test for zero length alone would let the last two through: NaN fails every comparison, and
  // infinity divided by infinity is NaN.
  for (const Vector3& v : {Vector3{0, 0, 0}, Vector3{NAN, 1, 0},
                           Vector3{std::numeric_limits<float>::infinity(), 0, 0}}) {
    const Vector3 r = SafeUnit(v, up);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, 1.0f);
  }
}

}  // namespace
