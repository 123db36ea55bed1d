// Seeds of the event_scene fuzz target: every sequence on the scene's own files on both drawing
// paths, and files that try its limits, written with the mesh, track and image writers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/resource_writers/event_scene_fuzz_input.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/resource_writers/mesh_writer.h"
#include "tools/resource_writers/track_writer.h"

namespace {

using Files = std::array<Bytes, qrvtools::kEventSceneFiles.size()>;
using qrvtools::NodeValues;
using qrvtools::TrackKeySpec;

std::size_t Slot(FileId id) {
  for (std::size_t i = 0; i < qrvtools::kEventSceneFiles.size(); ++i) {
    if (qrvtools::kEventSceneFiles[i] == id) return i;
  }
  return 0;
}

Bytes Picture(std::int32_t width, std::int32_t height) {
  qrvtools::ImageResource image{width, height, {}, {}};
  for (std::int32_t i = 0; i < width * height; ++i) {
    image.pixels.push_back(static_cast<std::uint16_t>(i * 31 & 0x7FFF));
  }
  return qrvtools::BuildImage(image);
}

// A camera flight of `frames` frames falling from height 200 to 20, with one node.
Bytes Flight(std::int32_t frames, bool standing = false) {
  qrvtools::TrackSpec track;
  track.frameCount = frames;
  const std::int32_t end = frames * 256;
  track.AddNode(std::vector<TrackKeySpec>{
      {0, NodeValues(0, 0, 0)}, {end, standing ? NodeValues(0, 0, 0) : NodeValues(0, 0, 300)}});
  track.SetCameraTail(
      std::vector<TrackKeySpec>{{0, NodeValues(0, 200, 0)}, {end, NodeValues(0, 20, 0)}}, 0, 1.0f);
  return qrvtools::BuildTrack(track);
}

// Each seed runs frames enough for its step to cross a sequence of 110,000 clock units (the
// longest of the scene's own) and two more, at most the 47 an input may ask for.
void WriteEventScene(const std::filesystem::path& folder, const std::string& name,
                     std::int8_t sequence, std::uint8_t flags, std::uint8_t step,
                     const Files& files = {}) {
  const int perFrame = 256 * (1 + step % 64);
  const int frames = std::min(47, (110'000 + perFrame - 1) / perFrame + 2);
  const auto withFrames = static_cast<std::uint8_t>(flags | qrvtools::EventSceneFrameBits(frames));
  const Bytes input = qrvtools::BuildEventSceneFuzzInput(sequence, withFrames, step, files);
  qrvtools::WriteSeed(folder, name, std::string(input.begin(), input.end()));
}

void WriteEventSceneSeeds(const std::filesystem::path& folder) {
  // The scene's own files: each sequence on both paths over a sorted map, sequence 3 over the
  // layered map too; steps that cross each sequence's phases within the frames.
  for (std::int8_t sequence = 0; sequence < 4; ++sequence) {
    for (const bool device : {false, true}) {
      const std::uint8_t flags = static_cast<std::uint8_t>((device ? 1 : 0) | 1 << 1);
      WriteEventScene(folder,
                      "sequence" + std::to_string(sequence) + (device ? "-device" : "-soft"),
                      sequence, flags, 31);
    }
  }
  WriteEventScene(folder, "sequence3-layered", 3, 0, 0);
  WriteEventScene(folder, "sequence-out-of-range", 9, 3, 3);

  // Sequence 1 with a mesh B shorter than mesh A, a picture that is no 256 x 256 texture and a
  // node that stands still.
  Files short1{};
  short1[Slot(0x6017)] = qrvtools::BuildMesh(qrvtools::SphereMesh(40));
  short1[Slot(0x6018)] = qrvtools::BuildMesh(qrvtools::TetrahedronMesh());
  short1[Slot(0x6019)] = Picture(128, 128);
  short1[Slot(0x6016)] = Flight(60, true);
  WriteEventScene(folder, "sequence1-short-mesh-standing-node", 1, 3, 5, short1);

  // Sequence 2 with a short camera flight, an empty pattern picture, a mesh with a face of two
  // corners and a picture of another size.
  Files short2{};
  short2[Slot(0x601B)] = Flight(200);
  short2[Slot(0x102A)] = qrvtools::BuildImageHeader(0, 0);
  qrvtools::MeshSpec two = qrvtools::CubeMesh();
  two.faces[0].cornerCount = 2;
  short2[Slot(0x6020)] = qrvtools::BuildMesh(two);
  short2[Slot(0x601F)] = Picture(64, 32);
  WriteEventScene(folder, "sequence2-short-flight-empty-pattern", 2, 3, 9, short2);
  short2[Slot(0x601B)] = Flight(240);
  WriteEventScene(folder, "sequence2-flight-240", 2, 2, 9, short2);

  // Sequence 0 with a mesh of many small faces.
  Files many{};
  many[Slot(0x6015)] = qrvtools::BuildMesh(qrvtools::QuadGridMesh(12, 10, 4.0f));
  WriteEventScene(folder, "sequence0-grid", 0, 3, 11, many);
}

}  // namespace

QRV_SEED_WRITER("event_scene", WriteEventSceneSeeds);
