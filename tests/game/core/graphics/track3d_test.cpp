// Keyframe tracks: the checks of a loaded entry, the spline, node orientation and camera
// transform, the focal length and the view cone.

#include "game/core/graphics/track3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/resource_read.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/resource_writers/track_writer.h"

// A namespace of its own: the folder's tests are compiled together.
namespace graphicstest::tracktest {
namespace {

using qrvtools::TrackKeySpec;
using qrvtools::TrackSpec;

constexpr float kTolerance = 1e-5f;
constexpr float kPi = std::numbers::pi_v<float>;

// Keeps the entry's bytes alive with the track that points into them.
struct LoadedTrack {
  // The bytes are declared first and so are built before Attach points the track into them. Attach
  // throws for a bad entry, so only specs that pass its checks can be used here.
  explicit LoadedTrack(const TrackSpec& spec) : bytes(qrvtools::BuildTrack(spec)) {
    track.Attach(bytes.data(), bytes.size(), kMemoryResource);
  }
  Bytes bytes;
  Track3D track;
};

// One component per key, all with the same curve parameters.
std::vector<TrackKeySpec> Keys(std::vector<std::int32_t> times, std::vector<float> values) {
  std::vector<TrackKeySpec> keys;
  // values must be at least as long as times, because the index runs over times alone.
  for (std::size_t i = 0; i < times.size(); ++i) keys.push_back({times[i], {values[i]}});
  return keys;
}

float SampleOne(const Track3D& track, std::int32_t channel, float time) {
  // A marker value: it comes back unchanged when Sample writes nothing, as for a channel without
  // keys or outside the track.
  float out = 123.0f;
  track.Sample(&out, channel, 0, 1, time);
  return out;
}

void ExpectMatrix(const Matrix3& actual, const Matrix3& expected) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], kTolerance) << "entry " << i;
}

void ExpectOrthonormalRows(const Matrix3& m) {
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      // The dot product of a row with itself must be 1 and with another row 0.
      const float dot = m.m[a * 3] * m.m[b * 3] + m.m[a * 3 + 1] * m.m[b * 3 + 1] +
                        m.m[a * 3 + 2] * m.m[b * 3 + 2];
      EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, kTolerance) << "rows " << a << ", " << b;
    }
  }
}

TEST(Track3DTest, SplineTable) {
  // Three keys at 0, 10, 30 with values 0, 10, 5; tangents worked by hand.
  struct Case {
    const char* name;
    float tension0, continuity1, bias1;
    float time;
    float expected;
  };
  // A is the tangent leaving the segment's first key and B the one arriving at its second. At the
  // middle, u = 0.5, the Hermite weights are 1/2 and 1/2 for the values, 1/8 for A and -1/8 for B.
  // The plain first segment is then 5 + 1.25 - 0.2083 = 6.0417. After the last key the value is
  // held, but before the first one the curve runs on.
  const Case cases[] = {
      {"at key 0", 0, 0, 0, 0, 0},
      {"at key 1", 0, 0, 0, 10, 10},
      {"at key 2", 0, 0, 0, 30, 5},
      {"after the last key", 0, 0, 0, 90, 5},
      // c = 0: A = (H + I)(P1 - P0) / 2 = 10; B with key 2: 10/30 (-5 + 10) = 5/3.
      {"first segment", 0, 0, 0, 5, 5.0f + 1.25f - 0.125f * 5.0f / 3.0f},
      // Tension 0.5 on key 0 halves A.
      {"first segment, tension", 0.5f, 0, 0, 5, 5.0f + 0.625f - 0.125f * 5.0f / 3.0f},
      // Key 1 continuity and bias 0.5: T' = U = 0.75, B = 1/3 (0.75 (-5) + 0.75 (10)) = 1.25.
      {"first segment, key 1 continuity and bias", 0, 0.5f, 0.5f, 5, 6.25f - 0.125f * 1.25f},
      // c = 1: A = 20/30 (10 - 5) = 10/3; no key 3: B = 2 (-5) / 2 = -5.
      {"second segment", 0, 0, 0, 20, 7.5f + 0.125f * 10.0f / 3.0f + 0.625f},
      // H = 2.25, I = 0.25: A = 2/3 (22.5 - 1.25).
      {"second segment, key 1 continuity and bias", 0, 0.5f, 0.5f, 20,
       7.5f + 0.125f * (2.0f / 3.0f * 21.25f) + 0.625f},
      // u = -0.5: h00 0, h01 1, h10 -1.125, h11 -0.375.
      {"before the first key extrapolates", 0, 0, 0, -5, 10.0f - 11.25f - 0.375f * 5.0f / 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackSpec spec;
    auto keys = Keys({0, 10, 30}, {0, 10, 5});
    keys[0].tension = c.tension0;
    keys[1].continuity = c.continuity1;
    keys[1].bias = c.bias1;
    spec.AddChannel(keys, 1);
    LoadedTrack loaded(spec);
    EXPECT_NEAR(SampleOne(loaded.track, 0, c.time), c.expected, kTolerance);
  }
}

TEST(Track3DTest, ALinearFlagStraightensOnlyTheSegmentEndingAtItsKey) {
  TrackSpec spec;
  auto keys = Keys({0, 10, 20, 30}, {0, 10, 0, 10});
  spec.AddChannel(keys, 1);
  // Set after the first AddChannel, so channel 0 stays curved throughout and channel 1 differs
  // from it in this one flag.
  keys[2].linear = true;
  spec.AddChannel(keys, 1);
  LoadedTrack loaded(spec);
  const Track3D& track = loaded.track;
  EXPECT_NEAR(SampleOne(track, 1, 15), 5.0f, kTolerance);
  EXPECT_NEAR(SampleOne(track, 1, 12.5f), 7.5f, kTolerance);
  // At 15 the curve also passes through 5, so only the quarter point tells the two apart. Both
  // tangents are 0 there, which gives 10 * (1 - 0.15625) = 8.4375 on the curve against 7.5 on the
  // line.
  EXPECT_GT(std::abs(SampleOne(track, 0, 12.5f) - 7.5f), 0.1f);
  // Exact equality is right here: the same keys go through the same arithmetic in the segments the
  // flag does not touch.
  for (const float time : {2.5f, 5.0f, 25.0f, 27.5f}) {
    EXPECT_EQ(SampleOne(track, 1, time), SampleOne(track, 0, time)) << "time " << time;
  }
}

TEST(Track3DTest, SampleWritesOnlyTheAskedComponents) {
  TrackSpec spec;
  spec.AddChannel(std::vector<TrackKeySpec>{{0, {1, 2, 3}}, {10, {11, 12, 13}}}, 3);
  LoadedTrack loaded(spec);
  float out[4] = {-1, -1, -1, -1};
  // The arguments after the channel are the first component and the one after the last. Each
  // component goes to its own place in out, so out[1] receives component 1 and out[0] keeps its
  // -1.
  loaded.track.Sample(out, 0, 1, 3, 10);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], 12);
  EXPECT_EQ(out[2], 13);
  // Components past the channel's own belong to the next key: never written.
  loaded.track.Sample(out, 0, 0, 4, 0);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], -1);
}

// Channels without keys, with one key and with keys of equal times, sampled before, at and after
// each key: finite, and as stated where a value is given.
TEST(Track3DTest, ChannelsWithoutKeysOrWithEqualTimesGiveFiniteValues) {
  // Used in two ways: as an expected value it means that any finite number will do, and as a time
  // it is a NaN given to Sample.
  constexpr float kAny = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<std::int32_t> times;
    std::vector<float> values;
    std::vector<std::pair<float, float>> samples;  // time, expected (NaN: finite only)
  };
  const Case cases[] = {
      {"no keys: out unchanged", {}, {}, {{-5, 123}, {0, 123}, {5, 123}}},
      {"one key everywhere", {10}, {7}, {{-1e9f, 7}, {5, 7}, {10, 7}, {15, 7}, {1e9f, 7}}},
      // Times past the i32 range or not a number take the last key.
      {"two keys, times out of range", {0, 10}, {1, 2}, {{1e12f, 2}, {kAny, 2}}},
      {"equal times at the start",
       {10, 10, 20},
       {1, 2, 3},
       {{5, 2}, {10, 2}, {15, kAny}, {20, 3}, {25, 3}}},
      {"equal times in the middle",
       {0, 10, 10, 20},
       {1, 2, 3, 4},
       {{-5, kAny}, {0, 1}, {5, kAny}, {10, 3}, {15, kAny}, {20, 4}, {25, 4}}},
      {"equal times at the end",
       {0, 10, 10},
       {1, 2, 3},
       {{-5, kAny}, {0, 1}, {5, kAny}, {10, 3}, {15, 3}}},
      {"all times equal", {10, 10, 10}, {1, 2, 3}, {{5, 2}, {10, 3}, {15, 3}}},
      {"keys out of order",
       {10, 0, 10, 20},
       {1, 2, 3, 4},
       {{5, kAny}, {0, kAny}, {10, 3}, {15, kAny}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackSpec spec;
    spec.AddChannel(Keys(c.times, c.values), 1);
    LoadedTrack loaded(spec);
    for (const auto& [time, expected] : c.samples) {
      const float value = SampleOne(loaded.track, 0, time);
      // Checked for each sample, since two keys at one time make a segment of length 0, and
      // dividing by that would give infinity or NaN.
      EXPECT_TRUE(std::isfinite(value)) << "time " << time;
      // Where several keys share the time asked for, the last of them counts: in the middle case
      // time 10 gives 3, not 2.
      if (!std::isnan(expected)) {
        EXPECT_NEAR(value, expected, kTolerance) << "time " << time;
      }
    }
  }
}

TEST(Track3DTest, GetValueTakesAConstantAChannelOrTheFallback) {
  TrackSpec spec;
  const std::int32_t ref = spec.AddValue(4.5f);
  spec.AddChannel(Keys({0, 10}, {2, 2}), 1);
  spec.AddChannel(Keys({0}, {-8}), 1);
  LoadedTrack loaded(spec);
  // A positive reference names a constant, 0 means the fallback, and a negative one names channel
  // -ref - 1, so -1 is channel 0 and -3 is already past the two channels. The smallest i32 is in
  // the list because its negation does not fit the type.
  const struct {
    std::int32_t ref;
    float expected;
  } cases[] = {
      {ref, 4.5f},
      {-1, 2},
      {-2, -8},
      {0, 99},
      // References past the tables come from effect data: the fallback, not a read outside.
      {ref + 100, 99},
      {-3, 99},
      {std::numeric_limits<std::int32_t>::min(), 99},
  };
  for (const auto& c : cases) EXPECT_EQ(loaded.track.GetValue(c.ref, 5, 99), c.expected) << c.ref;
}

TEST(Track3DTest, EvaluateGivesPositionOrientationAndScaledRows) {
  TrackSpec spec;
  // The nine values are position, angles and scale. Both keys are equal, so sampling at 5 must
  // return them unchanged.
  spec.AddNode(
      std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(1, 2, 3, 0, 0, kPi / 2, 2, 3, 4)},
                                {10, qrvtools::NodeValues(1, 2, 3, 0, 0, kPi / 2, 2, 3, 4)}});
  LoadedTrack loaded(spec);
  Vector3 position{};
  Matrix3 scaled{}, matrix{};
  loaded.track.Evaluate(&position, &scaled, &matrix, 0, 5);
  EXPECT_NEAR(position.x, 1, kTolerance);
  EXPECT_NEAR(position.y, 2, kTolerance);
  EXPECT_NEAR(position.z, 3, kTolerance);
  ExpectMatrix(matrix, Matrix3{{0, 1, 0, -1, 0, 0, 0, 0, 1}});
  // Each row is multiplied by its own factor: the rows of the quarter turn about z, times 2, 3 and
  // 4.
  ExpectMatrix(scaled, Matrix3{{0, 2, 0, -3, 0, 0, 0, 0, 4}});
}

TEST(Track3DTest, AnglesGiveTheOrientationRows) {
  TrackSpec spec;
  spec.AddNode(std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(0, 0, 0)}});
  LoadedTrack loaded(spec);
  // The three angles are all different and not zero, so a swapped axis or a wrong sign changes the
  // matrix.
  const float ax = 0.3f, ay = -0.7f, az = 1.1f;
  const float values[6] = {0, 0, 0, ax, ay, az};
  Matrix3 out{};
  loaded.track.Orientation(&out, 0, values, 0);
  const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay),
              cz = std::cos(az), sz = std::sin(az);
  // The middle row does not contain ay: that angle turns the node about its own middle axis and
  // leaves its direction alone.
  ExpectMatrix(
      out, Matrix3{{cy * cz - sx * sy * sz, sx * sy * cz + cy * sz, -cx * sy, -cx * sz, cx * cz, sx,
                    sy * cz + sx * cy * sz, sy * sz - sx * cy * cz, cx * cy}});
  ExpectOrthonormalRows(out);
}

TEST(Track3DTest, ALookAheadNodeThatDoesNotMoveGetsTheIdentityRolled) {
  const float ay = 0.5f;
  TrackSpec spec;
  // The node moves 0.0005 in 100 time units, so looking 10 ahead gives a step too short for a
  // direction. Normalising it would only amplify rounding, and the identity stands in.
  spec.AddNode(std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(4, 5, 6, 0, ay, 0)},
                                         {100, qrvtools::NodeValues(4, 5, 6.0005f, 0, ay, 0)}},
               10);
  LoadedTrack loaded(spec);
  Vector3 position{};
  Matrix3 scaled{}, matrix{};
  loaded.track.Evaluate(&position, &scaled, &matrix, 0, 50);
  // Only ay is applied on top of the identity, so the direction row stays (0, 1, 0).
  ExpectMatrix(matrix,
               Matrix3{{std::cos(ay), 0, -std::sin(ay), 0, 1, 0, std::sin(ay), 0, std::cos(ay)}});
}

TEST(Track3DTest, LookMatrixRowsAreOrthonormalWithTheDirectionInTheMiddle) {
  // Straight up and straight down are included because a basis built with the z axis as reference
  // collapses when the direction is parallel to it.
  const Vector3 directions[] = {{0, 1, 0},  {1, 0, 0},       {0, -1, 0}, {0, 0, 1},
                                {0, 0, -1}, {0.6f, 0, 0.8f}, {1, 2, 3},  {-0.3f, 0.4f, -0.9f}};
  for (Vector3 d : directions) {
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // LookMatrix is given a unit vector here, and the middle row is compared with exactly that
    // vector.
    d = Vector3{d.x / length, d.y / length, d.z / length};
    SCOPED_TRACE(std::to_string(d.x) + ", " + std::to_string(d.y) + ", " + std::to_string(d.z));
    Matrix3 out{};
    Track3D::LookMatrix(&out, d);
    ExpectOrthonormalRows(out);
    EXPECT_NEAR(out.m[3], d.x, kTolerance);
    EXPECT_NEAR(out.m[4], d.y, kTolerance);
    EXPECT_NEAR(out.m[5], d.z, kTolerance);
  }
}

TEST(Track3DTest, ACameraMovingAlongYSeesTheOriginAtDepthTen) {
  TrackSpec spec;
  spec.AddNode(std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(0, -10, 0)},
                                         {100, qrvtools::NodeValues(0, 10, 0), true}},
               10);
  LoadedTrack loaded(spec);
  // The values are width, height, near and far distance. The width of 512 is what gives the focal
  // length of 256 used with the cone below.
  loaded.track.SetParams(512, 320, 16, 1000);
  Vector3 point{0, 0, 0};
  Matrix3 matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  // Point and matrix are changed in place into camera space. The camera stands at (0, -10, 0) and
  // looks along +y, and what lies ahead of it gets a negative y, so the depth is -y.
  loaded.track.EvaluateLookAt(&point, &matrix, 0, 0);
  EXPECT_NEAR(point.x, 0, kTolerance);
  EXPECT_NEAR(point.y, -10, kTolerance);
  EXPECT_NEAR(point.z, 0, kTolerance);
  // The orientation is carried along: identity x M transposed.
  ExpectMatrix(matrix, Matrix3{{-1, 0, 0, 0, -1, 0, 0, 0, 1}});
  // Depth 10 lies inside nearZ 16: only a sphere reaching past it is seen.
  EXPECT_FALSE(loaded.track.cone.TestSphere(point, 1, 256));
  EXPECT_TRUE(loaded.track.cone.TestSphere(point, 8, 256));

  Vector3 offset{3, -10, 2};
  Matrix3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  loaded.track.EvaluateLookAt(&offset, &identity, 0, 0);
  // Relative to the camera the point is (3, 0, 2). Looking along +y turns x and y round and keeps
  // z, which gives (-3, 0, 2).
  EXPECT_NEAR(offset.x, -3, kTolerance);
  EXPECT_NEAR(offset.y, 0, kTolerance);
  EXPECT_NEAR(offset.z, 2, kTolerance);
}

TEST(Track3DTest, NodesAndChannelsOutsideTheTrackChangeNothing) {
  TrackSpec spec;
  spec.AddNode(std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(1, 1, 1)}});
  LoadedTrack loaded(spec);
  Vector3 position{7, 7, 7};
  Matrix3 scaled{{7}}, matrix{{7}};
  // The track has one node and no tail, so number 1 is not taken by a camera record either.
  loaded.track.Evaluate(&position, &scaled, &matrix, 1, 0);
  loaded.track.Evaluate(&position, &scaled, &matrix, -1, 0);
  loaded.track.EvaluateLookAt(&position, &matrix, 5, 0);
  EXPECT_EQ(position.x, 7);
  EXPECT_EQ(matrix.m[0], 7);
  EXPECT_EQ(scaled.m[0], 7);
  EXPECT_EQ(SampleOne(loaded.track, 0, 0), 123);
}

TEST(Track3DTest, MultiplyReplacesAByTheProduct) {
  Matrix3 a{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
  const Matrix3 b{{0, 1, 0, 0, 0, 1, 1, 0, 0}};
  Matrix3::Multiply(a, b);
  // b moves the columns round by one, so the row (1, 2, 3) becomes (3, 1, 2). With the factors
  // swapped the rows would move instead.
  ExpectMatrix(a, Matrix3{{3, 1, 2, 6, 4, 5, 9, 7, 8}});
  Matrix3 c{{1, 2, 0, 0, 1, 0, 0, 0, 2}};
  // Both arguments are the same matrix, so the product has to be finished before any entry is
  // written back. Otherwise later entries would be computed from new values.
  Matrix3::Multiply(c, c);
  ExpectMatrix(c, Matrix3{{1, 4, 0, 0, 1, 0, 0, 0, 4}});
}

TEST(Track3DTest, FocalLengthFallsBackToNinetyDegrees) {
  const auto tailWith = [](float angle, std::size_t size) {
    TrackSpec spec;
    spec.SetCameraTail(std::vector<TrackKeySpec>{}, 0, angle);
    // Applied after the tail is built, so it cuts the record short or adds zero bytes after it
    // without changing the angle.
    spec.tail.resize(size);
    return spec;
  };
  const struct {
    const char* name;
    TrackSpec spec;
    float expected;
  } cases[] = {
      {"90 degrees", tailWith(kPi / 2, 28), 256},
      {"60 degrees", tailWith(kPi / 3, 28), 256 / std::tan(kPi / 6)},
      {"longer tail", tailWith(kPi / 3, 40), 256 / std::tan(kPi / 6)},
      {"no tail", tailWith(kPi / 3, 0), 256},
      {"27 bytes", tailWith(kPi / 3, 27), 256},
      {"angle 0", tailWith(0, 28), 256},
      {"negative", tailWith(-1, 28), 256},
      {"pi", tailWith(kPi, 28), 256},
      {"above pi", tailWith(4, 28), 256},
      {"NaN", tailWith(std::numeric_limits<float>::quiet_NaN(), 28), 256},
      {"infinite", tailWith(std::numeric_limits<float>::infinity(), 28), 256},
      {"so small the focal length overflows", tailWith(1e-40f, 28), 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedTrack loaded(c.spec);
    loaded.track.SetParams(512, 320, 16, 1000);
    EXPECT_EQ(loaded.track.tail.size, c.spec.tail.size());
    EXPECT_NEAR(loaded.track.FocalLength(loaded.track.tail), c.expected, 1e-3f);
  }
}

TEST(Track3DTest, TestSphereAgainstTheCone) {
  ViewCone cone{512, 320, 16, 1000};
  // Focal 256: slope e = 1, so at depth 100 the cone reaches 100 each side.
  const struct {
    const char* name;
    // The centre is in camera space, where depth is -y, so {0, 100, 0} lies behind the camera.
    Vector3 centre;
    float radius;
    bool visible;
  } cases[] = {
      {"inside", {0, -100, 0}, 1, true},
      {"far side nearer than nearZ", {0, -10, 0}, 5, false},
      {"far side nearer than nearZ, off to the right", {300, -10, 0}, 5, false},
      {"far side nearer than nearZ, below", {0, -10, -50}, 5, false},
      {"far side at nearZ", {0, -11, 0}, 5, false},
      {"behind", {0, 100, 0}, 10, false},
      {"right, outside", {200, -100, 0}, 10, false},
      {"right, straddling", {105, -100, 0}, 10, true},
      {"left, outside", {-200, -100, 0}, 10, false},
      {"left, straddling", {-105, -100, 0}, 10, true},
      {"top, outside", {0, -100, 200}, 10, false},
      {"top, straddling", {0, -100, 105}, 10, true},
      {"bottom, outside", {0, -100, -200}, 10, false},
      {"bottom, straddling", {0, -100, -105}, 10, true},
      {"inside horizontally, outside vertically", {50, -100, 150}, 10, false},
      {"a large sphere round the camera", {0, 0, 0}, 50, true},
  };
  // The reach of 100 at depth 100 applies up and down as well. A centre at 105 lies 5 / sqrt(2) =
  // 3.5 beyond the slanted side, less than the radius of 10. A far side at 11 + 5 = 16 only
  // touches nearZ and does not count.
  for (const auto& c : cases) {
    EXPECT_EQ(cone.TestSphere(c.centre, c.radius, 256), c.visible) << c.name;
  }
}

// Entries written whole and then cut or made to lie: each refused with its reason.
TEST(Track3DTest, CutAndLyingEntriesAreRefused) {
  const auto good = [] {
    TrackSpec spec;
    spec.AddChannel(Keys({0, 10}, {1, 2}), 1);
    spec.AddNode(std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(0, 0, 0)}});
    spec.SetCameraTail(std::vector<TrackKeySpec>{}, 0, 1.0f);
    return spec;
  };
  const auto with = [&](auto change) {
    TrackSpec spec = good();
    change(spec);
    return qrvtools::BuildTrack(spec);
  };
  const auto cut = [&](std::size_t size) {
    Bytes bytes = qrvtools::BuildTrack(good());
    bytes.resize(size);
    return bytes;
  };
  // Header, 11 values, 3 keys, one channel and one node come to 24 + 44 + 60 + 16 + 28 = 172
  // bytes. The values are 2 of the channel and 9 of the node. Cut at 172 the entry is whole but
  // has no tail; one byte less cuts into the node.
  const std::size_t tables = 24 + 11 * 4 + 3 * 20 + 16 + 28;
  const struct {
    const char* name;
    Bytes entry;
    const char* reason;  // null: accepted
  } cases[] = {
      {"whole", qrvtools::BuildTrack(good()), nullptr},
      {"without its tail", cut(tables), nullptr},
      {"no header", cut(23), "no header"},
      {"cut inside the nodes", cut(tables - 1), "in an entry of"},
      {"negative value count", with([](TrackSpec& s) { s.valueCount = -1; }), "track counts"},
      {"negative node count", with([](TrackSpec& s) { s.nodeCount = -4; }), "track counts"},
      {"huge key count", with([](TrackSpec& s) { s.keyCount = 0x7FFFFFFF; }), "in an entry of"},
      {"channel with 0 components", with([](TrackSpec& s) { s.channels[0].components = 0; }),
       "channel 0 has 0 components"},
      {"channel with -1 keys", with([](TrackSpec& s) { s.channels[0].keyCount = -1; }),
       "channel 0 has -1 keys"},
      {"channel keys past the table", with([](TrackSpec& s) { s.channels[0].firstKey = 2; }),
       "channel 0 keys"},
      {"channel first key negative", with([](TrackSpec& s) { s.channels[0].firstKey = -1; }),
       "channel 0 keys"},
      {"channel values past the table", with([](TrackSpec& s) { s.channels[0].components = 6; }),
       "channel 0 values"},
      {"channel first value negative", with([](TrackSpec& s) { s.channels[0].firstValue = -1; }),
       "channel 0 values"},
      {"components x keys past 32 bits", with([](TrackSpec& s) {
         // 0x40000000 * 4 is 2^32, which is 0 in 32 bits. A check done in that width would see a
         // channel with no values and accept it.
         s.channels[0].components = 0x40000000;
         s.channels[0].keyCount = 4;
         s.channels[0].firstKey = 0;
         // The key table is enlarged to match the four keys, so the entry gets past the key check
         // and is refused for its values.
         s.keys.resize(4);
       }),
       "channel 0 values"},
      {"node with 3 components", with([](TrackSpec& s) { s.nodes[0].channel.components = 3; }),
       "node 0 has 3 components"},
      {"node values past the table", with([](TrackSpec& s) { s.nodes[0].channel.firstValue = 3; }),
       "node 0 values"},
      {"node keys past the table", with([](TrackSpec& s) { s.nodes[0].channel.keyCount = 2; }),
       "node 0 keys"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Track3D track;
    if (c.reason == nullptr) {
      track.Attach(c.entry.data(), c.entry.size(), kMemoryResource);
      EXPECT_EQ(track.ChannelCount(), 1);
      EXPECT_EQ(track.NodeCount(), 1);
      // The tail starts right behind the tables and takes all that is left: 28 bytes for the whole
      // entry, 0 for the one without.
      EXPECT_EQ(track.tail.data, c.entry.data() + tables);
      EXPECT_EQ(track.tail.size, c.entry.size() - tables);
      continue;
    }
    qrvtest::StderrCapture quiet;
    try {
      track.Attach(c.entry.data(), c.entry.size(), MakeFileId(3, 9));
      // Reached only when Attach did not throw, so an accepted entry counts as a failure.
      ADD_FAILURE() << "accepted";
    } catch (const DataError& error) {
      EXPECT_EQ(error.fileId, MakeFileId(3, 9));
      // The table holds only a part of each reason, so the rest of the message may change without
      // touching the test.
      EXPECT_NE(error.reason.find(c.reason), std::string::npos) << error.reason;
    }
  }
}

TEST(Track3DTest, LoadKeepsTheEntryInTheArenaAndNamesARefusedOne) {
  ScreenGlobals globals;
  TestArchives archives;
  TrackSpec spec;
  spec.AddChannel(Keys({0, 10}, {1, 3}), 1);
  spec.SetCameraTail(std::vector<TrackKeySpec>{}, 0, kPi / 2);
  TrackSpec lying = spec;
  // Claims three keys where only two are stored.
  lying.channels[0].keyCount = 3;
  const Bytes entry = qrvtools::BuildTrack(spec);
  archives.Write({{MakeFileId(6, 1), entry}, {MakeFileId(6, 2), qrvtools::BuildTrack(lying)}});
  // An allocation of 0 bytes returns the current top of the arena, the place where Load is
  // expected to put the entry.
  auto* const mark = static_cast<std::uint8_t*>(ArenaAlloc(0));
  Track3D track;
  track.Load(static_cast<std::int32_t>(MakeFileId(6, 1)));
  EXPECT_EQ(Bytes(mark, mark + entry.size()), entry);
  EXPECT_EQ(track.tail.data, mark + entry.size() - 28);
  EXPECT_EQ(track.tail.size, 28u);
  // Reference -1 is channel 0, and time 5 is halfway between the values 1 and 3.
  EXPECT_NEAR(track.GetValue(-1, 5, 0), 2, kTolerance);
  auto* const after = ArenaAlloc(0);
  EXPECT_GE(static_cast<std::uint8_t*>(after), mark + entry.size());

  qrvtest::StderrCapture quiet;
  Track3D refused;
  try {
    refused.Load(static_cast<std::int32_t>(MakeFileId(6, 2)));
    ADD_FAILURE() << "accepted";
  } catch (const DataError& error) {
    EXPECT_EQ(error.fileId, MakeFileId(6, 2));
  }
  // The top is where it was before the refused load, so the space taken for that entry was given
  // back.
  EXPECT_EQ(ArenaAlloc(0), after);
}

// The effects' words: the frame count, each node's visibility reference and the camera record
// after the nodes, which plays like a node numbered after the last one.
TEST(Track3DTest, TheCameraRecordPlaysAfterTheLastNode) {
  TrackSpec spec;
  spec.frameCount = 240;
  const std::int32_t node =
      spec.AddNode(std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(5, 6, 7)}});
  const std::int32_t reference = spec.AddValue(0.25f);
  spec.nodes[static_cast<std::size_t>(node)].word24 = reference;
  spec.SetCameraTail(std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(0, 10, 0)},
                                               {100, qrvtools::NodeValues(0, 30, 0), true}},
                     0, 1.0f);
  LoadedTrack loaded(spec);
  const Track3D& track = loaded.track;
  EXPECT_EQ(track.FrameCount(), 240);
  EXPECT_EQ(track.VisibilityRef(0), reference);
  EXPECT_FLOAT_EQ(track.GetValue(track.VisibilityRef(0), 0, 1), 0.25f);
  // A node outside the track gives reference 0, which GetValue answers with the caller's fallback.
  EXPECT_EQ(track.VisibilityRef(5), 0);
  // The node count is 1, so the camera takes number 1.
  ASSERT_EQ(track.CameraNode(), 1);
  Vector3 position{};
  Matrix3 scaled{};
  Matrix3 matrix{};
  track.Evaluate(&position, &scaled, &matrix, track.CameraNode(), 50);
  // Halfway between the camera's keys at y = 10 and y = 30.
  EXPECT_NEAR(position.y, 20, kTolerance);
  // The camera at (0, 20, 0), unturned: a point at the origin lies 20 along -y.
  Vector3 point{0, 0, 0};
  Matrix3 identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  track.EvaluateLookAt(&point, &identity, track.CameraNode(), 50);
  EXPECT_NEAR(point.y, -20, kTolerance);
  // Nothing past the camera.
  Vector3 untouched{1, 2, 3};
  track.Evaluate(&untouched, &scaled, &matrix, 2, 50);
  EXPECT_FLOAT_EQ(untouched.x, 1);
}

TEST(Track3DTest, ATailWithoutAUsableCameraRecordHasNoCamera) {
  const struct {
    const char* name;
    std::size_t tailBytes;
    std::int32_t firstKey;
  } cases[] = {{"no tail", 0, 0}, {"a short tail", 12, 0}, {"keys outside the table", 28, 50}};
  for (const auto& c : cases) {
    TrackSpec spec;
    spec.AddNode(std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(0, 0, 0)}});
    if (c.tailBytes != 0) {
      spec.SetCameraTail(std::vector<TrackKeySpec>{{0, qrvtools::NodeValues(0, 0, 0)}}, 0, 1.0f);
      spec.tail.resize(c.tailBytes);
      // Byte 8 of the tail is the low byte of the record's first key. The value 50 points far past
      // the few keys stored, so a tail of full length is refused as well.
      if (c.tailBytes >= 12) spec.tail[8] = static_cast<std::uint8_t>(c.firstKey);
    }
    LoadedTrack loaded(spec);
    EXPECT_EQ(loaded.track.CameraNode(), c.tailBytes == 28 && c.firstKey == 0 ? 1 : -1) << c.name;
  }
}

}  // namespace
}  // namespace graphicstest::tracktest
