#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/base/file_id.h"
#include "game/core/graphics/primitive_batch.h"

// Keyframe tracks for the scripted 3-D sequences: a table of floats, Kochanek-Bartels keys,
// channels animating one or more values over time, and nodes (position, three angles, scale)
// that place objects and cameras. Resource (little-endian): i32 (the effects'), i32 valueCount,
// keyCount, channelCount, nodeCount, i32 (the effects'), then f32 values, 20-byte keys, 16-byte
// channels, 28-byte nodes and a tail that belongs to the effects.

// Nine floats, row-major.
struct Matrix3 {
  float m[9];

  // a := a x b (b may be a).
  static void Multiply(Matrix3& a, const Matrix3& b);
};

// The bytes after the last node; the track code reads only the field of view at offset 24.
struct TrackTail {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The camera's view parameters; depth runs along -y in the camera frame.
struct ViewCone {
  float viewWidth = 0.0f;
  float viewHeight = 0.0f;
  float nearZ = 0.0f;
  float farZ = 0.0f;

  // Whether a sphere in the camera frame can be seen (one slope, horizontal and vertical).
  bool TestSphere(const Vector3& centre, float radius, float focal) const;
};

class Track3D {
 public:
  // Reads the entry at the arena's mark and keeps it; a malformed entry is a data error.
  void Load(std::int32_t fileId);
  // Checks and keeps a resource already in memory; `id` names it in a refusal.
  void Attach(const void* block, std::size_t size, FileId id);

  void SetParams(float viewWidth, float viewHeight, float nearZ, float farZ);

  // Components first .. end - 1 of a channel at `time` into out (indices as in the channel).
  // A channel without keys leaves out as it was.
  void Sample(float* out, std::int32_t channel, std::int32_t first, std::int32_t end,
              float time) const;
  // ref > 0: values[ref - 1]; ref < 0: component 0 of channel -ref - 1; 0 (or a ref past the
  // tables): fallback.
  float GetValue(std::int32_t ref, float time, float fallback) const;
  // The node's position, its orientation, and the orientation with its rows scaled.
  void Evaluate(Vector3* position, Matrix3* scaledMatrix, Matrix3* matrix, std::int32_t node,
                float time) const;
  // Carries a world point and orientation into the node's frame.
  void EvaluateLookAt(Vector3* point, Matrix3* matrix, std::int32_t node, float time) const;
  // `values` holds the node's position in 0..2 and its angles in 3..5.
  void Orientation(Matrix3* out, std::int32_t node, const float* values, float time) const;
  // Rows: a right vector, the unit direction itself, an up vector.
  static void LookMatrix(Matrix3* out, const Vector3& direction);
  // viewWidth / 2 / tan(fov / 2), 90 degrees when the tail holds no usable angle.
  float FocalLength(const TrackTail& tail) const;

  std::int32_t ValueCount() const { return valueCount_; }
  std::int32_t KeyCount() const { return keyCount_; }
  std::int32_t ChannelCount() const { return channelCount_; }
  std::int32_t NodeCount() const { return nodeCount_; }
  // The resource's first word: the effects' frame count (0 before a load).
  std::int32_t FrameCount() const;
  // The camera record after the nodes as a node number for Evaluate, EvaluateLookAt and
  // Orientation (it follows the last node); -1 when the tail holds no record whose keys lie
  // inside the tables.
  std::int32_t CameraNode() const;
  // A node's last word, which the effects read as a GetValue reference to its visibility; 0
  // for a node the track does not hold.
  std::int32_t VisibilityRef(std::int32_t node) const;

  ViewCone cone;
  TrackTail tail;

 private:
  struct Channel {
    std::int32_t components;
    std::int32_t firstValue;
    std::int32_t firstKey;
    std::int32_t keyCount;
  };
  Channel ChannelAt(const std::uint8_t* record) const;
  void SampleChannel(float* out, const Channel& channel, std::int32_t first, std::int32_t end,
                     float time) const;
  float Value(std::int64_t index) const;
  // The node's record (the camera's after the last node), or null.
  const std::uint8_t* NodeRecord(std::int32_t node) const;

  const std::uint8_t* resource_ = nullptr;
  const std::uint8_t* values_ = nullptr;
  const std::uint8_t* keys_ = nullptr;
  const std::uint8_t* channels_ = nullptr;
  const std::uint8_t* nodes_ = nullptr;
  std::int32_t valueCount_ = 0;
  std::int32_t keyCount_ = 0;
  std::int32_t channelCount_ = 0;
  std::int32_t nodeCount_ = 0;
  bool hasCamera_ = false;
};
