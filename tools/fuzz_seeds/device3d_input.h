#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "tools/fuzz_seeds/primitives_input.h"

// The input of the device3d fuzz target, shared by the target and its seed writer. Little-endian:
//   u8          primitive type, any value
//   u8          bit 0: indexed, bit 1: RGB555 target, bit 2: also draw as line list, line strip
//               and triangle list, bit 3: textures lost before the draw (every handle stale),
//               bit 4: the portable span loops instead of the SSE2 ones
//   i16 x 4     view port left, top, right, bottom, as they are (the device may refuse it)
//   u8          state count (at most kMaxStates), then per state: u8 state, u8 value kind
//               (1: the live handle of texture value & 3, 2: its stale handle, else the value as
//               it is), u32 value
//   i16 x 2     vertexCount, indexCount: a negative count is kept, a positive one is cut to
//               the vertices and indices that follow and to kMaxVertices / kMaxIndices
//   32 bytes    per vertex: sx, sy, sz, rhw, color, specular, tu, tv as raw 32-bit patterns
//   u16         per index
// Missing bytes read as 0.

namespace qrvtools {

struct Device3DFuzzState {
  std::uint8_t state = 0;
  std::uint8_t kind = 0;
  std::uint32_t value = 0;
};

struct Device3DFuzzInput {
  static constexpr std::uint8_t kIndexed = 1;
  static constexpr std::uint8_t kRgb555 = 2;
  static constexpr std::uint8_t kEveryType = 4;
  static constexpr std::uint8_t kLoseTextures = 8;
  static constexpr std::uint8_t kPortableSpans = 16;
  static constexpr std::uint8_t kLiveHandle = 1;
  static constexpr std::uint8_t kStaleHandle = 2;
  // Lines within the device's coordinate range may be two million pixels long: a few dozen
  // keep one input well inside the fuzz run's time limit.
  static constexpr std::size_t kMaxVertices = 32;
  static constexpr std::size_t kMaxIndices = 96;
  static constexpr std::size_t kMaxStates = 32;

  std::uint8_t type = 4;
  std::uint8_t options = 0;
  std::int16_t viewport[4] = {0, 0, 640, 480};
  std::vector<Device3DFuzzState> states;
  std::int32_t vertexCount = 0;  // negative: kept; else the vertices' count
  std::int32_t indexCount = 0;   // negative: kept; else the indices' count
  std::vector<D3DTLVERTEX> vertices;
  std::vector<std::uint16_t> indices;
};

inline Device3DFuzzInput ReadDevice3DFuzzInput(std::span<const std::uint8_t> data) {
  primitives_input::Reader in(data);
  Device3DFuzzInput out;
  out.type = static_cast<std::uint8_t>(in.Read(1));
  out.options = static_cast<std::uint8_t>(in.Read(1));
  for (std::int16_t& value : out.viewport) value = static_cast<std::int16_t>(in.Read(2));
  const std::size_t states = in.Read(1);
  for (std::size_t k = 0; k < states && k < Device3DFuzzInput::kMaxStates; ++k) {
    Device3DFuzzState s;
    s.state = static_cast<std::uint8_t>(in.Read(1));
    s.kind = static_cast<std::uint8_t>(in.Read(1));
    s.value = in.Read(4);
    out.states.push_back(s);
  }
  const auto vertexCount = static_cast<std::int16_t>(in.Read(2));
  const auto indexCount = static_cast<std::int16_t>(in.Read(2));
  for (std::int32_t k = 0;
       k < vertexCount && k < std::int32_t{Device3DFuzzInput::kMaxVertices} && in.Left() > 0; ++k) {
    D3DTLVERTEX v;
    v.sx = std::bit_cast<float>(in.Read(4));
    v.sy = std::bit_cast<float>(in.Read(4));
    v.sz = std::bit_cast<float>(in.Read(4));
    v.rhw = std::bit_cast<float>(in.Read(4));
    v.color = in.Read(4);
    v.specular = in.Read(4);
    v.tu = std::bit_cast<float>(in.Read(4));
    v.tv = std::bit_cast<float>(in.Read(4));
    out.vertices.push_back(v);
  }
  out.vertexCount = vertexCount < 0 ? vertexCount : static_cast<std::int32_t>(out.vertices.size());
  for (std::int32_t k = 0;
       k < indexCount && k < std::int32_t{Device3DFuzzInput::kMaxIndices} && in.Left() > 0; ++k) {
    out.indices.push_back(static_cast<std::uint16_t>(in.Read(2)));
  }
  out.indexCount = indexCount < 0 ? indexCount : static_cast<std::int32_t>(out.indices.size());
  return out;
}

// The bytes that read back as `input` (counts taken from its arrays unless negative).
inline std::vector<std::uint8_t> BuildDevice3DFuzzInput(const Device3DFuzzInput& input) {
  using primitives_input::Put;
  std::vector<std::uint8_t> out;
  Put(out, input.type, 1);
  Put(out, input.options, 1);
  for (std::int16_t value : input.viewport) Put(out, static_cast<std::uint16_t>(value), 2);
  Put(out, static_cast<std::uint32_t>(input.states.size()), 1);
  for (const Device3DFuzzState& s : input.states) {
    Put(out, s.state, 1);
    Put(out, s.kind, 1);
    Put(out, s.value, 4);
  }
  const auto count = [](std::int32_t field, std::size_t size) {
    return static_cast<std::uint32_t>(field < 0 ? field : static_cast<std::int32_t>(size));
  };
  Put(out, count(input.vertexCount, input.vertices.size()), 2);
  Put(out, count(input.indexCount, input.indices.size()), 2);
  for (const D3DTLVERTEX& v : input.vertices) {
    for (float value : {v.sx, v.sy, v.sz, v.rhw}) Put(out, std::bit_cast<std::uint32_t>(value), 4);
    Put(out, v.color, 4);
    Put(out, v.specular, 4);
    for (float value : {v.tu, v.tv}) Put(out, std::bit_cast<std::uint32_t>(value), 4);
  }
  for (std::uint16_t index : input.indices) Put(out, index, 2);
  return out;
}

}  // namespace qrvtools
