/*
 * Plays keyframed motion straight out of a packed resource block. Attach checks the header and the
 * value, key, channel and node tables once and keeps pointers into the block, so the samplers can
 * read records without checking again. Evaluate and EvaluateLookAt find a node's record, sample
 * its components with SampleChannel and build a rotation through Orientation. What follows the
 * tables is the tail, whose start may serve as one more node, the camera. The block must stay in
 * place as long as the track is used.
 */
#include "game/core/graphics/track3d.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"
#include "game/core/data/resource_read.h"

namespace {

constexpr std::size_t kTrackHeaderSize = 24;
// A time, a flag byte padded to four bytes, and three floats.
constexpr std::size_t kKeySize = 20;
constexpr std::size_t kChannelSize = 16;
// A channel record of 16 bytes comes first; the look-ahead time sits at offset 20.
constexpr std::size_t kNodeSize = 28;
// Position in components 0 to 2, angles in 3 to 5, scale in 6 to 8.
constexpr std::int32_t kNodeComponents = 9;
// Read as an integer reference by VisibilityRef, and as an angle in radians by FocalLength when
// the record is the tail.
constexpr std::size_t kFovOffset = 24;

std::int32_t LoadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32(p)); }
float LoadF32(const std::uint8_t* p) { return std::bit_cast<float>(LoadU32(p)); }

struct Key {
  std::int32_t time;
  // Applies to the segment that ends at this key, not to the one that starts here.
  bool linear;
  float tension;
  float continuity;
  float bias;
};

Key KeyAt(const std::uint8_t* record) {
  return Key{LoadI32(record), record[4] != 0, LoadF32(record + 8), LoadF32(record + 12),
             LoadF32(record + 16)};
}

std::string ChannelText(const char* kind, std::int64_t i) {
  return std::string(kind) + " " + std::to_string(i);
}

// One channel's or node's record against the tables; `minComponents` is 9 for nodes, whose
// evaluation reads nine components of every key.
void CheckChannel(FileId id, const std::string& name, const std::uint8_t* record,
                  std::int32_t minComponents, std::int64_t valueCount, std::int64_t keyCount) {
  // Widened to 64 bits so that the sums and the product below cannot overflow on hostile or
  // damaged counts.
  const std::int64_t components = LoadI32(record);
  const std::int64_t firstValue = LoadI32(record + 4);
  const std::int64_t firstKey = LoadI32(record + 8);
  const std::int64_t keys = LoadI32(record + 12);
  if (components < minComponents) {
    RefuseResource(id, name + " has " + std::to_string(components) + " components");
  }
  if (keys < 0) RefuseResource(id, name + " has " + std::to_string(keys) + " keys");
  if (firstKey < 0 || firstKey + keys > keyCount) {
    RefuseResource(id, name + " keys " + std::to_string(firstKey) + " + " + std::to_string(keys) +
                           " outside the " + std::to_string(keyCount) + " keys");
  }
  if (firstValue < 0 || firstValue + keys * components > valueCount) {
    RefuseResource(id, name + " values " + std::to_string(firstValue) + " + " +
                           std::to_string(keys) + " x " + std::to_string(components) +
                           " outside the " + std::to_string(valueCount) + " values");
  }
}

// The same test without a refusal, for the camera record of the tail, which is the effects' data:
// a track whose tail holds no usable camera still plays its nodes.
bool ChannelFits(const std::uint8_t* record, std::int32_t minComponents, std::int64_t valueCount,
                 std::int64_t keyCount) {
  const std::int64_t components = LoadI32(record);
  const std::int64_t firstValue = LoadI32(record + 4);
  const std::int64_t firstKey = LoadI32(record + 8);
  const std::int64_t keys = LoadI32(record + 12);
  return components >= minComponents && keys >= 0 && firstKey >= 0 && firstKey + keys <= keyCount &&
         firstValue >= 0 && firstValue + keys * components <= valueCount;
}

}  // namespace

void Matrix3::Multiply(Matrix3& a, const Matrix3& b) {
  // The product is built aside, because a is still being read and b may be the same matrix.
  Matrix3 product;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      product.m[row * 3 + column] = a.m[row * 3] * b.m[column] +
                                    a.m[row * 3 + 1] * b.m[3 + column] +
                                    a.m[row * 3 + 2] * b.m[6 + column];
    }
  }
  a = product;
}

// The eye is at the origin looking along -y, so the depth is -y. A sphere passes when part of it
// lies beyond nearZ and it reaches into the side planes; a sphere that merely touches a plane
// fails.
bool ViewCone::TestSphere(const Vector3& centre, float radius, float focal) const {
  if (!(radius - centre.y > nearZ)) return false;
  // Tangent of half the view angle; e * f is the half width seen at depth f.
  const float e = viewWidth / (2.0f * focal);
  const float f = -centre.y;
  const float reach = e * f;
  const float slope = e * e + 1.0f;
  const float x = centre.x;
  if (x >= reach || x <= -reach) {
    // Compares the distance to the side plane with the radius, without a square root. With e 1, f
    // 100 and x 110 the distance is 7.07: radius 10 gives 44100 - 44000 > 0 and passes, radius 5
    // gives 44100 - 44150 and fails.
    const float l = x >= reach ? f + e * x : f - e * x;
    if (!(l * l - (x * x + f * f - radius * radius) * slope > 0.0f)) return false;
  }
  // The same test upwards and downwards, with the half angle taken from the width again.
  const float z = centre.z;
  if (z > -reach && z < reach) return true;
  const float o = z >= reach ? f + e * z : f - e * z;
  return o * o - slope * (f * f + z * z - radius * radius) > 0.0f;
}

// On success the block is kept, since the track's pointers lead into it. If Attach refuses it, it
// is released here before the error goes on to the caller.
void Track3D::Load(std::int32_t fileId) {
  const auto id = static_cast<FileId>(fileId);
  std::uint32_t size = 0;
  void* const block = LoadPackedFile(id, &size);
  try {
    Attach(block, size, id);
  } catch (const DataError&) {
    ArenaRelease(block);
    throw;
  }
}

// The members are written after the last check, so a refused block leaves the track as it was.
// This relies on RefuseResource leaving by an exception.
void Track3D::Attach(const void* block, std::size_t size, FileId id) {
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  if (size < kTrackHeaderSize) {
    RefuseResource(id, "track of " + std::to_string(size) + " bytes has no header");
  }
  const std::int64_t values = LoadI32(bytes + 4);
  const std::int64_t keys = LoadI32(bytes + 8);
  const std::int64_t channels = LoadI32(bytes + 12);
  const std::int64_t nodes = LoadI32(bytes + 16);
  if (values < 0 || keys < 0 || channels < 0 || nodes < 0) {
    RefuseResource(id, "track counts " + std::to_string(values) + ", " + std::to_string(keys) +
                           ", " + std::to_string(channels) + ", " + std::to_string(nodes));
  }
  // For 10 values, 2 keys, 1 channel and 1 node: 24 + 40 + 40 + 16 + 28 = 148 bytes.
  const std::int64_t tables = static_cast<std::int64_t>(kTrackHeaderSize) + values * 4 +
                              keys * static_cast<std::int64_t>(kKeySize) +
                              channels * static_cast<std::int64_t>(kChannelSize) +
                              nodes * static_cast<std::int64_t>(kNodeSize);
  if (tables > static_cast<std::int64_t>(size)) {
    RefuseResource(id, "track tables of " + std::to_string(tables) + " bytes in an entry of " +
                           std::to_string(size) + " bytes");
  }
  // The tables follow one another without gaps, each start being the end of the one before.
  const std::uint8_t* const valueTable = bytes + kTrackHeaderSize;
  const std::uint8_t* const keyTable = valueTable + values * 4;
  const std::uint8_t* const channelTable = keyTable + keys * kKeySize;
  const std::uint8_t* const nodeTable = channelTable + channels * kChannelSize;
  for (std::int64_t i = 0; i < channels; ++i) {
    CheckChannel(id, ChannelText("channel", i), channelTable + i * kChannelSize, 1, values, keys);
  }
  for (std::int64_t i = 0; i < nodes; ++i) {
    CheckChannel(id, ChannelText("node", i), nodeTable + i * kNodeSize, kNodeComponents, values,
                 keys);
  }
  resource_ = bytes;
  values_ = valueTable;
  keys_ = keyTable;
  channels_ = channelTable;
  nodes_ = nodeTable;
  valueCount_ = static_cast<std::int32_t>(values);
  keyCount_ = static_cast<std::int32_t>(keys);
  channelCount_ = static_cast<std::int32_t>(channels);
  nodeCount_ = static_cast<std::int32_t>(nodes);
  // Whatever is left after the tables, possibly 0 bytes; it points into the same block.
  tail = TrackTail{bytes + tables, size - static_cast<std::size_t>(tables)};
  // An unusable camera record is not refused; CameraNode then answers -1.
  hasCamera_ = tail.size >= kNodeSize && ChannelFits(tail.data, kNodeComponents, values, keys);
}

std::int32_t Track3D::FrameCount() const { return resource_ != nullptr ? LoadI32(resource_) : 0; }

// The camera is numbered one past the last node: with nodes 0 to 4 it is 5, which NodeRecord maps
// to the tail.
std::int32_t Track3D::CameraNode() const { return hasCamera_ ? nodeCount_ : -1; }

// An unknown node gives 0, for which GetValue returns its fallback.
std::int32_t Track3D::VisibilityRef(std::int32_t node) const {
  const std::uint8_t* const record = NodeRecord(node);
  return record != nullptr ? LoadI32(record + kFovOffset) : 0;
}

// Null for a number that names neither a node nor the camera; the evaluating methods then leave
// their outputs untouched.
const std::uint8_t* Track3D::NodeRecord(std::int32_t node) const {
  if (node >= 0 && node < nodeCount_) return nodes_ + static_cast<std::size_t>(node) * kNodeSize;
  if (hasCamera_ && node == nodeCount_) return tail.data;
  return nullptr;
}

// FocalLength works from this width, so the parameters have to be set before it is called.
void Track3D::SetParams(float viewWidth, float viewHeight, float nearZ, float farZ) {
  cone = ViewCone{viewWidth, viewHeight, nearZ, farZ};
}

Track3D::Channel Track3D::ChannelAt(const std::uint8_t* record) const {
  return Channel{LoadI32(record), LoadI32(record + 4), LoadI32(record + 8), LoadI32(record + 12)};
}

// Does not check the index; the callers keep it inside the value table.
float Track3D::Value(std::int64_t index) const { return LoadF32(values_ + index * 4); }

// Components first .. end - 1 go to the same places in out, not to its start. An unknown channel
// leaves out unchanged.
void Track3D::Sample(float* out, std::int32_t channel, std::int32_t first, std::int32_t end,
                     float time) const {
  if (channel < 0 || channel >= channelCount_) return;
  SampleChannel(out, ChannelAt(channels_ + static_cast<std::size_t>(channel) * kChannelSize), first,
                end, time);
}

// Finds the segment around `time`, then holds the last key, blends linearly or follows a
// Kochanek-Bartels spline. Without keys out keeps the caller's defaults.
void Track3D::SampleChannel(float* out, const Channel& channel, std::int32_t first,
                            std::int32_t end, float time) const {
  // Load checked every key of the channel against the tables; components past the channel's
  // own would be another key's.
  if (channel.keyCount <= 0) return;
  if (first < 0) first = 0;
  if (end > channel.components) end = channel.components;
  const std::int64_t components = channel.components;
  const auto keyTime = [&](std::int64_t k) {
    return static_cast<std::int64_t>(LoadI32(keys_ + (channel.firstKey + k) * kKeySize));
  };
  const auto value = [&](std::int64_t k, std::int64_t j) {
    return Value(channel.firstValue + k * components + j);
  };

  // Compared as doubles: a truncated float may lie outside the i32 range (or be NaN, which
  // takes the last key).
  const double whole = std::trunc(static_cast<double>(time));
  // c becomes the first segment whose end lies after the whole part of the time, and -1 means the
  // last key is reached. With keys at 0, 10, 20, time 9.9 takes segment 0, 10.5 takes segment 1
  // and 20 holds the last key. A time before the first key also takes segment 0, with u below 0.
  std::int64_t c = -1;
  for (std::int64_t i = 1; i < channel.keyCount; ++i) {
    if (whole < static_cast<double>(keyTime(i))) {
      c = i - 1;
      break;
    }
  }
  const std::int64_t keys = channel.keyCount;
  if (c < 0) {
    for (std::int32_t j = first; j < end; ++j) out[j] = value(keys - 1, j);
    return;
  }
  const std::int64_t t0 = keyTime(c);
  const std::int64_t t1 = keyTime(c + 1);
  // A segment of no length has only its later key.
  if (t1 == t0) {
    for (std::int32_t j = first; j < end; ++j) out[j] = value(c + 1, j);
    return;
  }
  // Uses the untruncated time, so motion is smooth between whole frames: 12.5 between 10 and 20
  // gives 0.25.
  const float u = (time - static_cast<float>(t0)) / static_cast<float>(t1 - t0);
  const Key from = KeyAt(keys_ + (channel.firstKey + c) * kKeySize);
  const Key to = KeyAt(keys_ + (channel.firstKey + c + 1) * kKeySize);
  if (to.linear) {
    for (std::int32_t j = first; j < end; ++j) {
      const float p0 = value(c, j);
      out[j] = p0 + u * (value(c + 1, j) - p0);
    }
    return;
  }
  const float u2 = u * u;
  const float u3 = u2 * u;
  // Hermite weights: h00 and h01 for the two end values, h10 and h11 for the tangents. At u 0 just
  // p0 counts, at u 1 just p1; at 0.5 they are 0.5, 0.5, 0.125 and -0.125.
  const float h01 = 3.0f * u2 - 2.0f * u3;
  const float h00 = 1.0f - h01;
  const float h10 = u + u3 - 2.0f * u2;
  const float h11 = u3 - u2;

  // Weights of the differences before and after a key: h and i for the tangent leaving `from`, tIn
  // and uIn for the one arriving at `to`. With tension, continuity and bias 0 each is 1; a tension
  // of 1 makes that key's tangent vanish.
  const float h = (1.0f - from.tension) * (1.0f + from.continuity) * (1.0f + from.bias);
  const float i = (1.0f - from.tension) * (1.0f - from.continuity) * (1.0f - from.bias);
  const float tIn = (1.0f - to.tension) * (1.0f - to.bias) * (1.0f + to.continuity);
  const float uIn = (1.0f - to.tension) * (1.0f + to.bias) * (1.0f - to.continuity);
  // Spans of zero (keys out of order) take the one-sided tangent instead of dividing by zero.
  const std::int64_t outSpan = c >= 1 ? t1 - keyTime(c - 1) : 0;
  const std::int64_t inSpan = c + 2 < keys ? keyTime(c + 2) - t0 : 0;
  const float length = static_cast<float>(t1 - t0);

  for (std::int32_t j = first; j < end; ++j) {
    const float p0 = value(c, j);
    const float p1 = value(c + 1, j);
    // Scaled by the segment's share of the neighbouring span, so uneven key times do not distort
    // the speed. With even spacing and neutral parameters this is half of p1 minus the value
    // before p0. The first segment has no earlier key and uses p1 - p0 alone.
    const float a = outSpan != 0 ? length / static_cast<float>(outSpan) *
                                       (h * (p0 - value(c - 1, j)) + i * (p1 - p0))
                                 : (h + i) * (p1 - p0) / 2.0f;
    const float b = inSpan != 0 ? length / static_cast<float>(inSpan) *
                                      (tIn * (value(c + 2, j) - p1) + uIn * (p1 - p0))
                                : (tIn + uIn) * (p1 - p0) / 2.0f;
    out[j] = h00 * p0 + h01 * p1 + h10 * a + h11 * b;
  }
}

// A positive reference is a constant counted from 1, a negative one an animated channel, 0
// nothing: 3 reads value 2, -1 samples channel 0.
float Track3D::GetValue(std::int32_t ref, float time, float fallback) const {
  if (ref > 0) return ref <= valueCount_ ? Value(ref - 1) : fallback;
  if (ref < 0) {
    // Widened before negating, as the smallest i32 has no positive counterpart.
    const std::int64_t channel = -static_cast<std::int64_t>(ref) - 1;
    if (channel >= channelCount_) return fallback;
    // Stays the fallback when the channel has no keys.
    float out = fallback;
    Sample(&out, static_cast<std::int32_t>(channel), 0, 1, time);
    return out;
  }
  return fallback;
}

// `matrix` receives the pure rotation, scaledMatrix the same with each row multiplied by its scale
// component.
void Track3D::Evaluate(Vector3* position, Matrix3* scaledMatrix, Matrix3* matrix, std::int32_t node,
                       float time) const {
  const std::uint8_t* const record = NodeRecord(node);
  if (record == nullptr) return;
  // A node without keys stands at the origin, unturned and unscaled.
  float values[kNodeComponents] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
  SampleChannel(values, ChannelAt(record), 0, kNodeComponents, time);
  *position = Vector3{values[0], values[1], values[2]};
  Orientation(matrix, node, values, time);
  *scaledMatrix = *matrix;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) scaledMatrix->m[row * 3 + column] *= values[6 + row];
  }
}

// Carries the caller's point and matrix into the node's own frame, so both are input and output.
// The scale components are not sampled.
void Track3D::EvaluateLookAt(Vector3* point, Matrix3* matrix, std::int32_t node, float time) const {
  const std::uint8_t* const record = NodeRecord(node);
  if (record == nullptr) return;
  float values[6] = {};
  SampleChannel(values, ChannelAt(record), 0, 6, time);
  Matrix3 m;
  Orientation(&m, node, values, time);
  // Taken before the point is overwritten, since each row below needs the three original
  // differences.
  const float dx = point->x - values[0];
  const float dy = point->y - values[1];
  const float dz = point->z - values[2];
  for (int row = 0; row < 3; ++row) {
    const float v = m.m[row * 3] * dx + m.m[row * 3 + 1] * dy + m.m[row * 3 + 2] * dz;
    (row == 0 ? point->x : row == 1 ? point->y : point->z) = v;
  }
  // The transpose of a rotation is its inverse, and multiplying by it on the right matches the row
  // products applied to the point.
  Matrix3 transposed;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      transposed.m[row * 3 + column] = m.m[column * 3 + row];
  }
  Matrix3::Multiply(*matrix, transposed);
}

// Without a look-ahead the three angles, in radians, are combined as turns about y, x and z,
// multiplied in that order. With one, the node faces along its own path and just values[4] of the
// angles is used.
void Track3D::Orientation(Matrix3* out, std::int32_t node, const float* values, float time) const {
  const std::uint8_t* const record = NodeRecord(node);
  if (record == nullptr) return;
  const std::int32_t lookAhead = LoadI32(record + 20);
  const float ay = values[4];
  if (lookAhead <= 0) {
    const float cx = std::cos(values[3]), sx = std::sin(values[3]);
    const float cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(values[5]), sz = std::sin(values[5]);
    *out = Matrix3{{cy * cz - sx * sy * sz, sx * sy * cz + cy * sz, -cx * sy,  //
                    -cx * sz, cx * cz, sx,                                     //
                    sy * cz + sx * cy * sz, sy * sz - sx * cy * cz, cx * cy}};
    return;
  }
  // Starts at the present position, so a node without keys yields no distance and gets the
  // unturned matrix.
  float target[3] = {values[0], values[1], values[2]};
  SampleChannel(target, ChannelAt(record), 0, 3, time + static_cast<float>(lookAhead));
  const Vector3 d{target[0] - values[0], target[1] - values[1], target[2] - values[2]};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length > 0.001f) {
    // Reversed, because a view looks along -y: the y row points backwards and -y towards the place
    // ahead.
    LookMatrix(out, Vector3{-d.x / length, -d.y / length, -d.z / length});
  } else {
    *out = Matrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  }
  // The remaining angle is a turn about y, applied after the look matrix.
  const float cr = std::cos(ay), sr = std::sin(ay);
  Matrix3::Multiply(*out, Matrix3{{cr, 0, -sr, 0, 1, 0, sr, 0, cr}});
}

// Expects a unit vector, which becomes the middle row; the first row stays level. Direction
// (0,-1,0) gives rows (-1,0,0), (0,-1,0), (0,0,1).
void Track3D::LookMatrix(Matrix3* out, const Vector3& direction) {
  const float x = direction.x, y = direction.y, z = direction.z;
  const float c = std::sqrt(x * x + y * y);
  float d = 1.0f, e = 0.0f;
  // A vertical direction has no heading, so d 1 and e 0 stand in for the division by zero.
  if (c != 0.0f) {
    d = y / c;
    e = -x / c;
  }
  *out = Matrix3{{d, e, 0.0f, -c * e, c * d, z, z * e, -z * d, c}};
}

// Distance at which half the view width spans half the angle: 640 wide at 60 degrees gives 320 /
// 0.577, about 554.
float Track3D::FocalLength(const TrackTail& tail) const {
  const float half = cone.viewWidth * 0.5f;
  // The angle is effect data: without a usable one the view is 90 degrees wide.
  if (tail.data == nullptr || tail.size < kFovOffset + 4) return half;
  const float angle = LoadF32(tail.data + kFovOffset);
  // Negated so that a NaN angle is turned away as well.
  if (!(angle > 0.0f && angle < std::numbers::pi_v<float>)) return half;
  const float focal = half / std::tan(angle * 0.5f);
  // A tiny angle can push the division to infinity.
  return std::isfinite(focal) ? focal : half;
}
