#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "drivers/contracts/screen_records.h"

// The input of the primitives fuzz target, shared by the target and its seed writer so that
// both read the bytes the same way. Little-endian:
//   u16 x 4     clip: left, top, width - 1, height - 1, each brought inside 640 x 480
//   u32         flags
//   i32 x 4     shadeMode, cullMode, srcBlend, destBlend
//   u8          bit 0: textured, bit 1: indexed
//   u32         texture seed (the texels are made from it)
//   i16 x 2     vertexCount, indexCount: a negative count is kept, a positive one is cut to
//               the vertices and indices that follow
//   32 bytes    per vertex: sx, sy, sz, rhw, color, specular, tu, tv as raw 32-bit patterns
//   u16         per index
//   then lines of 19 bytes: i32 x1, y1, x2, y2, u16 colour, u8 alpha (taken modulo 33)
// Missing bytes read as 0.

namespace qrvtools {

struct PrimitivesLine {
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t x2 = 0;
  std::int32_t y2 = 0;
  std::uint16_t colour = 0;
  std::uint8_t alpha = 0;
};

struct PrimitivesFuzzInput {
  static constexpr std::uint8_t kTextured = 1;
  static constexpr std::uint8_t kIndexed = 2;
  static constexpr std::size_t kVertexBytes = 32;
  static constexpr std::size_t kLineBytes = 19;

  std::uint16_t clip[4] = {};
  PrimitiveList fields{};  // vertices, indices and texture are the caller's to set
  std::uint8_t options = 0;
  std::uint32_t textureSeed = 0;
  std::vector<D3DTLVERTEX> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<PrimitivesLine> lines;

  // The clip rectangle inside 640 x 480, at least one pixel.
  RECT Clip() const {
    const std::int32_t left = clip[0] % 640;
    const std::int32_t top = clip[1] % 480;
    return RECT{left, top, left + 1 + clip[2] % (640 - left), top + 1 + clip[3] % (480 - top)};
  }
};

namespace primitives_input {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint32_t Read(int bytes) {
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k) {
      const std::uint32_t byte = at_ < data_.size() ? data_[at_] : 0;
      value |= byte << (8 * k);
      ++at_;
    }
    return value;
  }
  std::size_t Left() const { return at_ < data_.size() ? data_.size() - at_ : 0; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

inline void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

}  // namespace primitives_input

inline PrimitivesFuzzInput ReadPrimitivesFuzzInput(std::span<const std::uint8_t> data) {
  primitives_input::Reader in(data);
  PrimitivesFuzzInput out;
  for (std::uint16_t& value : out.clip) value = static_cast<std::uint16_t>(in.Read(2));
  PrimitiveList& f = out.fields;
  f.flags = in.Read(4);
  f.shadeMode = static_cast<std::int32_t>(in.Read(4));
  f.cullMode = static_cast<std::int32_t>(in.Read(4));
  f.srcBlend = static_cast<std::int32_t>(in.Read(4));
  f.destBlend = static_cast<std::int32_t>(in.Read(4));
  out.options = static_cast<std::uint8_t>(in.Read(1));
  out.textureSeed = in.Read(4);
  const auto vertexCount = static_cast<std::int16_t>(in.Read(2));
  const auto indexCount = static_cast<std::int16_t>(in.Read(2));
  const std::size_t vertices = vertexCount > 0 ? static_cast<std::size_t>(vertexCount) : 0;
  for (std::size_t k = 0; k < vertices && in.Left() > 0; ++k) {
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
  f.vertexCount = vertexCount > 0 ? static_cast<std::int32_t>(out.vertices.size()) : vertexCount;
  const std::size_t indices = indexCount > 0 ? static_cast<std::size_t>(indexCount) : 0;
  for (std::size_t k = 0; k < indices && in.Left() > 0; ++k) {
    out.indices.push_back(static_cast<std::uint16_t>(in.Read(2)));
  }
  f.indexCount = indexCount > 0 ? static_cast<std::int32_t>(out.indices.size()) : indexCount;
  while (in.Left() > 0) {
    PrimitivesLine line;
    line.x1 = static_cast<std::int32_t>(in.Read(4));
    line.y1 = static_cast<std::int32_t>(in.Read(4));
    line.x2 = static_cast<std::int32_t>(in.Read(4));
    line.y2 = static_cast<std::int32_t>(in.Read(4));
    line.colour = static_cast<std::uint16_t>(in.Read(2));
    line.alpha = static_cast<std::uint8_t>(in.Read(1) % 33);
    out.lines.push_back(line);
  }
  return out;
}

// The bytes that read back as `input` (counts taken from its arrays unless negative).
inline std::vector<std::uint8_t> BuildPrimitivesFuzzInput(const PrimitivesFuzzInput& input) {
  using primitives_input::Put;
  std::vector<std::uint8_t> out;
  for (std::uint16_t value : input.clip) Put(out, value, 2);
  const PrimitiveList& f = input.fields;
  Put(out, f.flags, 4);
  for (std::int32_t value : {f.shadeMode, f.cullMode, f.srcBlend, f.destBlend}) {
    Put(out, static_cast<std::uint32_t>(value), 4);
  }
  Put(out, input.options, 1);
  Put(out, input.textureSeed, 4);
  const auto count = [](std::int32_t field, std::size_t size) {
    return static_cast<std::uint32_t>(field < 0 ? field : static_cast<std::int32_t>(size));
  };
  Put(out, count(f.vertexCount, input.vertices.size()), 2);
  Put(out, count(f.indexCount, input.indices.size()), 2);
  for (const D3DTLVERTEX& v : input.vertices) {
    for (float value : {v.sx, v.sy, v.sz, v.rhw}) Put(out, std::bit_cast<std::uint32_t>(value), 4);
    Put(out, v.color, 4);
    Put(out, v.specular, 4);
    for (float value : {v.tu, v.tv}) Put(out, std::bit_cast<std::uint32_t>(value), 4);
  }
  for (std::uint16_t index : input.indices) Put(out, index, 2);
  for (const PrimitivesLine& line : input.lines) {
    for (std::int32_t value : {line.x1, line.y1, line.x2, line.y2}) {
      Put(out, static_cast<std::uint32_t>(value), 4);
    }
    Put(out, line.colour, 2);
    Put(out, line.alpha, 1);
  }
  return out;
}

// The texels of a textured input: 256 x 256 screen pixels made from the seed, some of them 0.
inline std::vector<std::uint16_t> PrimitivesFuzzTexels(std::uint32_t seed) {
  std::vector<std::uint16_t> texels(256 * 256);
  std::uint32_t state = seed | 1;
  for (std::uint16_t& texel : texels) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    texel = (state & 0x700) == 0 ? 0 : static_cast<std::uint16_t>(state >> 16);
  }
  return texels;
}

}  // namespace qrvtools
