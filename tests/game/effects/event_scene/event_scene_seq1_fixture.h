#pragma once

// The event scene's track sequence on the effect bench: its meshes, tracks and picture written
// by the resource writers into the effect archive.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/effects/event_scene/event_scene_seq1.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/resource_writers/mesh_shapes.h"

namespace seq1test {

using Bytes = std::vector<std::uint8_t>;

// A picture of coloured 16 x 16 blocks, never black.
inline Bytes Seq1Picture(std::int32_t size = 256) {
  qrvtools::ImageResource image;
  image.width = size;
  image.height = size;
  image.pixels.resize(static_cast<std::size_t>(size) * size);
  for (std::int32_t y = 0; y < size; ++y) {
    for (std::int32_t x = 0; x < size; ++x) {
      image.pixels[static_cast<std::size_t>(y) * size + x] =
          static_cast<std::uint16_t>(((x / 16) + 8) << 10 | ((y / 16) + 8) << 5 | 21);
    }
  }
  return qrvtools::BuildImage(image);
}

struct Seq1Data {
  Bytes meshA = qrvtools::TetrahedronShape(10.0f);
  Bytes meshB = qrvtools::TetrahedronShape(10.0f);
  qrvtools::TrackSpec trackA =
      qrvtools::LinearTrack(100, {{{0, 0, 0}, {100, 0, 0}}, {{0, 50, 20}, {-100, 50, 20}}});
  qrvtools::TrackSpec trackB = qrvtools::LinearTrack(100, {{{0, 0, 0}}});
  Bytes picture = Seq1Picture();
  bool enable3D = true;
  bool rgb565 = true;
  // Further EFFECT.dat entries by index.
  qrvtest::EntryBytes extra = {};
};

inline std::unique_ptr<qrvtest::EffectBench> MakeSeq1Bench(const Seq1Data& data) {
  qrvtest::EffectBenchOptions options;
  options.sceneKind = 1;
  options.enable3D = data.enable3D;
  options.rgb565 = data.rgb565;
  options.effectEntries[0x17] = data.meshA;
  options.effectEntries[0x18] = data.meshB;
  options.effectEntries[0x16] = qrvtools::BuildTrack(data.trackA);
  options.effectEntries[0x1A] = qrvtools::BuildTrack(data.trackB);
  options.effectEntries[0x19] = data.picture;
  for (const auto& [index, bytes] : data.extra) options.effectEntries[index] = bytes;
  return std::make_unique<qrvtest::EffectBench>(options);
}

// A batch with the sequence's capacities over buffers the caller keeps.
struct Seq1Batch {
  std::vector<BatchVertex> vertices =
      std::vector<BatchVertex>(EventSceneSequence1::kVertexCapacity);
  std::vector<BatchTriangle> triangles =
      std::vector<BatchTriangle>(EventSceneSequence1::kTriangleCapacity);
  PrimitiveBatch batch;
  Seq1Batch() {
    batch.Reset();
    batch.SetVertexBuffer(vertices.data(), EventSceneSequence1::kVertexCapacity, 0);
    batch.SetTriangleBuffer(triangles.data(), EventSceneSequence1::kTriangleCapacity, 0);
  }
};

}  // namespace seq1test
