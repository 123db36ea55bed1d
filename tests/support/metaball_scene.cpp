/*
 * Builds inputs for metaball drawing tests and checks what a call leaves behind. A scene owns the
 * balls, tables and work array and puts known bytes around them; Params hands out pointers to
 * them, Check looks for stray writes, and Matches compares the rest with the model's outcome. The
 * model has to run before the call under test, since it reads the balls in their starting state,
 * and Matches after it. RandomScene and OrbitScene both start from the tables of EffectTables.
 */
#include "tests/support/metaball_scene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

namespace pixel_model {
namespace {

std::uint32_t AnyWord(PixelRandom& random) {
  return static_cast<std::uint32_t>(random.Between(INT_MIN, INT_MAX));
}

bool SamePrefix(const MetaballBall& a, const MetaballBall& b) {
  return std::memcmp(&a, &b, sizeof(MetaballBall)) == 0;
}

void Describe(::testing::AssertionResult& result, const char* what, const MetaballBall& b) {
  result << "\n  " << what << ": x " << b.x << " y " << b.y << " size " << b.size << " intensity "
         << b.intensity << " step " << b.step << " phase " << b.phase << " sortKey " << b.sortKey;
}

// The effect's falloff, 128 at the middle and near 0 at both ends, scaled by peak / 128.
std::int16_t Bell(int i, int peak) {
  // The 0.5 moves the sample to the middle of an entry, which makes the table symmetric: entries
  // 127 and 128 are equal.
  const double s = (i - 128 + 0.5) / 128;
  return static_cast<std::int16_t>(std::lround(peak * (1 - s * s) * (1 - s * s)));
}

}  // namespace

MetaballScene::MetaballScene(int count, std::uint32_t canarySeed)
    : count(count),
      records_(static_cast<std::size_t>(count)),
      canaries_(static_cast<std::size_t>(count) * kOwnerBytes),
      active_(static_cast<std::size_t>(count) + kExtraActive) {
  PixelRandom random(canarySeed);
  for (std::uint8_t& byte : canaries_) byte = static_cast<std::uint8_t>(random.Between(0, 255));
  for (int i = 0; i < count; ++i) {
    records_[i].ball = {};
    std::memcpy(records_[i].owner, &canaries_[static_cast<std::size_t>(i) * kOwnerBytes],
                kOwnerBytes);
    // balls_ points into records_, whose elements must therefore stay where they are as long as
    // the scene is used.
    balls_.push_back(&records_[i].ball);
  }
  // Never dereferenced: only compared.
  for (std::size_t i = 0; i < active_.size(); ++i) {
    // Each entry gets its own value, so an overwritten or moved entry shows up.
    active_[i] = reinterpret_cast<MetaballBall*>(static_cast<std::uintptr_t>(0xCA11AB00u + 4 * i));
  }
  activeCanaries_ = active_;
}

// The result holds raw pointers into the scene, so the scene must outlive it.
MetaballParams MetaballScene::Params(LockInfo* dst) {
  return {dst, &area, balls_.data(), count, active_.data(), palette.data(), paletteMask.data(),
          spans.data(), profile.data(),
          // Working values: the call must not read them.
          -1234, 5678};
}

std::vector<MetaballBall> MetaballScene::Prefixes() const {
  std::vector<MetaballBall> prefixes;
  // Goes in record order, which does not change when a call sorts balls_.
  for (const Record& record : records_) prefixes.push_back(record.ball);
  return prefixes;
}

::testing::AssertionResult MetaballScene::Check() const {
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (std::memcmp(records_[i].owner, &canaries_[i * kOwnerBytes], kOwnerBytes) != 0) {
      return ::testing::AssertionFailure() << "the owner's bytes of record " << i << " changed";
    }
  }
  // Starts at the count because a call may write the entries before it.
  for (std::size_t i = records_.size(); i < active_.size(); ++i) {
    if (active_[i] != activeCanaries_[i]) {
      return ::testing::AssertionFailure() << "work array entry " << i << " past the count changed";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MetaballScene::Matches(const MetaballOutcome& expected) const {
  if (::testing::AssertionResult canaries = Check(); !canaries) return canaries;
  // An empty outcome comes from a count below 1, where just the canaries are compared.
  if (expected.before.empty()) return ::testing::AssertionSuccess();
  if (balls_ != expected.balls) {
    return ::testing::AssertionFailure() << "the balls array is in another order";
  }
  for (std::size_t i = 0; i < expected.before.size(); ++i) {
    // before[i] points at the live record, which by now holds what the call wrote.
    if (!SamePrefix(*expected.before[i], expected.records[i])) {
      ::testing::AssertionResult failure = ::testing::AssertionFailure();
      failure << "ball " << i << " of the array before the call";
      Describe(failure, "is", *expected.before[i]);
      Describe(failure, "expected", expected.records[i]);
      return failure;
    }
  }
  // Covers the balls active on the last line; later entries below the count may hold anything.
  for (std::size_t i = 0; i < expected.active.size(); ++i) {
    if (active_[i] != expected.active[i]) {
      return ::testing::AssertionFailure() << "work array entry " << i << " is another ball";
    }
  }
  return ::testing::AssertionSuccess();
}

void EffectTables(MetaballScene& scene, Layout layout) {
  for (int i = 0; i < 256; ++i) {
    const double d = i - 128 + 0.5;
    // Half the width of a circle of radius 128 at this row: entry 0 gives 11, so the span is
    // 117..139, and entry 128 gives 128, so it is 0..256.
    const int w = static_cast<int>(std::lround(std::sqrt(16384 - d * d)));
    scene.spans[2 * i] = static_cast<std::uint16_t>(128 - w);
    scene.spans[2 * i + 1] = static_cast<std::uint16_t>(128 + w);
    scene.profile[i] = Bell(i, 128);
  }
  for (int k = 0; k < 32; ++k) {
    // Levels below 12 leave the target as it is. The first sum that draws is 368, as (368 + 16) >>
    // 5 is 12.
    scene.paletteMask[k] = k >= 12 ? 1 : 0;
    scene.palette[k] = Join(layout, {k, k, k});
  }
}

MetaballScene RandomScene(PixelRandom& random, Layout layout, int width, int height) {
  const int count = random.OneIn(20) ? 0 : random.Between(1, 48);
  MetaballScene scene(count, AnyWord(random));
  for (int i = 0; i < count; ++i) {
    MetaballBall& b = scene.ball(i);
    // Copying the previous position gives equal sort keys, which tests that ties keep their order.
    if (i > 0 && random.OneIn(6)) {
      b.x = scene.ball(i - 1).x;
      b.y = scene.ball(i - 1).y;
    } else {
      b.x = static_cast<std::int16_t>(random.Between(-300, 900));
      b.y = static_cast<std::int16_t>(random.Between(-300, 700));
    }
    // Stays at 1 or more, because the step comes from a division by the size.
    b.size = static_cast<std::int16_t>(random.OneIn(12) ? random.Between(201, 600)
                                                        : random.Between(1, 200));
    // Zero keeps a ball out of the active list altogether.
    b.intensity = static_cast<std::int16_t>(random.OneIn(4) ? 0 : random.Between(-300, 300));
    // What the last frame left; the call writes over it or leaves it.
    b.step = AnyWord(random);
    b.phase = AnyWord(random);
    b.sortKey = static_cast<std::int32_t>(AnyWord(random));
  }

  EffectTables(scene, layout);
  if (!random.OneIn(4)) {
    const bool full = random.OneIn(3);
    for (int i = 0; i < 256; ++i) {
      const int start = full ? 0 : random.Between(0, 256);
      const int end = full ? 256 : random.OneIn(5) ? start : random.Between(start, 256);
      scene.spans[2 * i] = static_cast<std::uint16_t>(start);
      scene.spans[2 * i + 1] = static_cast<std::uint16_t>(end);
    }
  }
  if (random.OneIn(2)) {
    const int peak = random.Between(16, 512);
    for (int i = 0; i < 256; ++i) scene.profile[i] = Bell(i, peak);
  } else if (!random.OneIn(3)) {
    // Values over the whole 16-bit range can make the sums wrap.
    for (std::int16_t& p : scene.profile)
      p = static_cast<std::int16_t>(random.Between(-32768, 32767));
  }
  const bool everyLevel = random.OneIn(4);
  for (int k = 0; k < 32; ++k) {
    scene.paletteMask[k] =
        static_cast<std::uint8_t>(everyLevel || random.OneIn(2) ? random.Between(1, 255) : 0);
    scene.palette[k] = random.Pixel(layout);
  }

  // The model's line buffers have 640 columns, so the area must end there even on a wider target.
  const int maxRight = std::min(640, width);
  RECT& a = scene.area;
  a.left = random.Between(0, maxRight);
  a.right = random.OneIn(10) ? a.left : random.Between(a.left, maxRight);
  if (random.OneIn(3)) {
    a.left = 0;
    a.right = maxRight;
  }
  a.top = random.Between(0, height);
  a.bottom = random.OneIn(10) ? a.top : random.Between(a.top, height);
  // A bottom above the top gives an area without lines; the check for a top above 0 keeps the
  // range 0..top - 1 valid.
  if (random.OneIn(20) && a.top > 0) a.bottom = random.Between(0, a.top - 1);
  return scene;
}

MetaballScene OrbitScene(Layout layout) {
  MetaballScene scene(9, 9);
  EffectTables(scene, layout);
  scene.area = {16, 16, 528, 336};
  const int cx = 272;
  const int cy = 176;
  scene.ball(0) = {
      static_cast<std::int16_t>(cx - 75), static_cast<std::int16_t>(cy - 75), 150, 150, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const double angle = i * std::numbers::pi / 4;
    // Subtracting 24, half the size, centres each ball on a circle of radius 100 around the area's
    // middle: i = 0 gives x = 272 + 100 - 24 = 348.
    const int x = cx + static_cast<int>(std::lround(100 * std::cos(angle))) - 24;
    const int y = cy + static_cast<int>(std::lround(100 * std::sin(angle))) - 24;
    scene.ball(1 + i) = {static_cast<std::int16_t>(x),
                         static_cast<std::int16_t>(y),
                         48,
                         static_cast<std::int16_t>(86 + 8 * i),
                         0,
                         0,
                         0};
  }
  return scene;
}

}  // namespace pixel_model
