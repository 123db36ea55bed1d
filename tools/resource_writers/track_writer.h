#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Keyframe-track resources as the archives hold them, for tests, fuzz seeds and sample data.

namespace qrvtools {

struct TrackKeyFields {
  std::int32_t time = 0;
  std::uint8_t linear = 0;
  std::uint8_t unused[3] = {};
  float tension = 0, continuity = 0, bias = 0;
};

struct TrackChannelFields {
  std::int32_t components = 0;
  std::int32_t firstValue = 0;
  std::int32_t firstKey = 0;
  std::int32_t keyCount = 0;
};

struct TrackNodeFields {
  TrackChannelFields channel;  // 9 components: position, angles, scale
  std::int32_t word16 = 0;     // the two words the track code leaves to the effects
  std::int32_t lookAhead = 0;
  std::int32_t word24 = 0;
};

static_assert(sizeof(TrackKeyFields) == 20);
static_assert(sizeof(TrackChannelFields) == 16);
static_assert(sizeof(TrackNodeFields) == 28);

// One key of a channel being built: its time, one value per component and its curve.
struct TrackKeySpec {
  std::int32_t time = 0;
  std::vector<float> values;
  bool linear = false;  // the segment ending at this key is straight
  float tension = 0, continuity = 0, bias = 0;
};

inline constexpr std::int32_t kTrackNodeComponents = 9;
inline constexpr std::size_t kTrackTailBytes = 28;

struct TrackSpec {
  std::int32_t frameCount = 0;  // offset 0, read by the effects
  std::int32_t word20 = 0;
  std::vector<float> values;
  std::vector<TrackKeyFields> keys;
  std::vector<TrackChannelFields> channels;
  std::vector<TrackNodeFields> nodes;
  std::vector<std::uint8_t> tail;
  // The counts the header states when set; otherwise the tables' sizes.
  std::optional<std::int32_t> valueCount, keyCount, channelCount, nodeCount;

  // Appends the keys' values and keys; every key has `components` values. Returns the channel's
  // fields without adding it to `channels`.
  TrackChannelFields AppendKeys(std::span<const TrackKeySpec> keys, std::int32_t components);
  // A channel of `components` values per key; returns its number.
  std::int32_t AddChannel(std::span<const TrackKeySpec> keys, std::int32_t components);
  // A node whose keys hold position x, y, z, angles x, y, z and scale x, y, z; returns its number.
  std::int32_t AddNode(std::span<const TrackKeySpec> keys, std::int32_t lookAhead = 0);
  // The camera record after the nodes: a node's fields with the field-of-view angle (radians)
  // in place of its last word.
  void SetCameraTail(std::span<const TrackKeySpec> keys, std::int32_t lookAhead, float fieldOfView);
  // A value of the constant table; returns its reference for GetValue (number + 1).
  std::int32_t AddValue(float value);
};

std::vector<std::uint8_t> BuildTrack(const TrackSpec& spec);

// Nine node components from a position, angles (radians) and a scale.
std::vector<float> NodeValues(float x, float y, float z, float ax = 0, float ay = 0, float az = 0,
                              float sx = 1, float sy = 1, float sz = 1);

}  // namespace qrvtools
