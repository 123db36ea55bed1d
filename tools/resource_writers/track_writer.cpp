/*
 * Gathers a track's values, keys, channels and nodes in flat tables and lays them out as the bytes
 * of a resource. AddChannel, AddNode and SetCameraTail all go through AppendKeys, which adds to
 * the shared value and key tables and returns a record of where the new run starts. Those
 * positions hold only while the tables grow at the end. BuildTrack then writes the header, the
 * tables in a fixed order and the raw tail.
 */
#include "tools/resource_writers/track_writer.h"

#include <bit>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tools/archive/byte_append.h"

namespace qrvtools {

namespace {

// The 16 bytes that channel, node and camera records all begin with.
void PutChannel(std::vector<std::uint8_t>& out, const TrackChannelFields& channel) {
  PutI32(out, channel.components);
  PutI32(out, channel.firstValue);
  PutI32(out, channel.firstKey);
  PutI32(out, channel.keyCount);
}

}  // namespace

TrackChannelFields TrackSpec::AppendKeys(std::span<const TrackKeySpec> newKeys,
                                         std::int32_t components) {
  if (components < 1) throw std::invalid_argument("a channel has at least one component");
  TrackChannelFields channel;
  channel.components = components;
  // The starts are the table sizes before anything is appended. With 18 values and 2 keys present,
  // three keys of 9 components get firstValue 18 and firstKey 2, and leave 45 values and 5 keys.
  channel.firstValue = static_cast<std::int32_t>(values.size());
  channel.firstKey = static_cast<std::int32_t>(keys.size());
  channel.keyCount = static_cast<std::int32_t>(newKeys.size());
  for (const TrackKeySpec& key : newKeys) {
    if (key.values.size() != static_cast<std::size_t>(components)) {
      throw std::invalid_argument("a key has " + std::to_string(key.values.size()) +
                                  " values for " + std::to_string(components) + " components");
    }
    values.insert(values.end(), key.values.begin(), key.values.end());
    TrackKeyFields fields;
    fields.time = key.time;
    fields.linear = key.linear ? 1 : 0;
    fields.tension = key.tension;
    fields.continuity = key.continuity;
    fields.bias = key.bias;
    keys.push_back(fields);
  }
  return channel;
}

std::int32_t TrackSpec::AddChannel(std::span<const TrackKeySpec> newKeys, std::int32_t components) {
  channels.push_back(AppendKeys(newKeys, components));
  return static_cast<std::int32_t>(channels.size()) - 1;
}

std::int32_t TrackSpec::AddNode(std::span<const TrackKeySpec> newKeys, std::int32_t lookAhead) {
  // word16 and word24 keep their default of zero; a caller that needs them sets them on the stored
  // node.
  TrackNodeFields node;
  node.channel = AppendKeys(newKeys, kTrackNodeComponents);
  node.lookAhead = lookAhead;
  nodes.push_back(node);
  return static_cast<std::int32_t>(nodes.size()) - 1;
}

void TrackSpec::SetCameraTail(std::span<const TrackKeySpec> newKeys, std::int32_t lookAhead,
                              float fieldOfView) {
  const TrackChannelFields channel = AppendKeys(newKeys, kTrackNodeComponents);
  // Cleared only after AppendKeys has succeeded, so a key with the wrong number of values leaves
  // the old tail in place. Values and keys of an earlier camera remain in the tables.
  tail.clear();
  PutChannel(tail, channel);
  // Fills the place of a node's word16. The record comes to 16 + 3 x 4 = 28 bytes, the size in
  // kTrackTailBytes.
  PutI32(tail, 0);
  PutI32(tail, lookAhead);
  PutF32(tail, fieldOfView);
}

std::int32_t TrackSpec::AddValue(float value) {
  values.push_back(value);
  // The size after the append is the position plus one, so the first value gives 1 and 0 is never
  // returned.
  return static_cast<std::int32_t>(values.size());
}

std::vector<std::uint8_t> BuildTrack(const TrackSpec& spec) {
  std::vector<std::uint8_t> out;
  // Six header words make the 24 bytes. A track of 18 values, 2 keys and one node takes 24 + 72 +
  // 40 + 28 = 164 bytes.
  out.reserve(24 + spec.values.size() * 4 + spec.keys.size() * 20 + spec.channels.size() * 16 +
              spec.nodes.size() * 28 + spec.tail.size());
  PutI32(out, spec.frameCount);
  // The stated counts change only the header; the tables below are written in full whatever it
  // says.
  PutI32(out, StatedCount(spec.valueCount, spec.values.size()));
  PutI32(out, StatedCount(spec.keyCount, spec.keys.size()));
  PutI32(out, StatedCount(spec.channelCount, spec.channels.size()));
  PutI32(out, StatedCount(spec.nodeCount, spec.nodes.size()));
  PutI32(out, spec.word20);
  for (const float v : spec.values) PutF32(out, v);
  for (const TrackKeyFields& key : spec.keys) {
    PutI32(out, key.time);
    // The flag and the three unused bytes together fill one 4-byte word, which keeps the key at 20
    // bytes.
    out.push_back(key.linear);
    out.insert(out.end(), std::begin(key.unused), std::end(key.unused));
    PutF32(out, key.tension);
    PutF32(out, key.continuity);
    PutF32(out, key.bias);
  }
  for (const TrackChannelFields& channel : spec.channels) PutChannel(out, channel);
  for (const TrackNodeFields& node : spec.nodes) {
    PutChannel(out, node.channel);
    PutI32(out, node.word16);
    PutI32(out, node.lookAhead);
    PutI32(out, node.word24);
  }
  out.insert(out.end(), spec.tail.begin(), spec.tail.end());
  return out;
}

std::vector<float> NodeValues(float x, float y, float z, float ax, float ay, float az, float sx,
                              float sy, float sz) {
  return {x, y, z, ax, ay, az, sx, sy, sz};
}

}  // namespace qrvtools
