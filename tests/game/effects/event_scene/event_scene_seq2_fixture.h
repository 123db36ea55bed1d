/*
 * Turns one FlightData into the encoded archive entries an effect bench is set up with, and
 * records what gets drawn. FlightOptions has the tracks, meshes and pictures built and files their
 * bytes under the effect and system indices. FlightListSpy swaps three entries of the global
 * ScreenTable for its own static functions while it lives. It forwards to what the table held at
 * its construction, so the table must be filled in before that.
 */
#pragma once

// The camera flight's fixtures: its meshes, tracks and pictures written on the spot, and a spy
// on the screen table that keeps the lists the flight hands over and passes them on.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/devices/plugin_host.h"
#include "game/effects/event_scene/event_scene_seq2.h"
#include "tests/support/effect_bench.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/resource_writers/mesh_writer.h"
#include "tools/resource_writers/track_writer.h"

namespace seq2test {

// The default stands 300 units straight ahead of SphereTrack's camera: at radius 30 and focal
// length 256 it shows about 256 * 30 / 300 = 25.6 pixels in radius.
struct FlightSphere {
  float x = 0, y = -300, z = 0;
  bool hidden = false;
};

struct FlightData {
  std::int32_t cameraFrames = 300;  // FA
  float fromHeight = 0;             // the camera's height at frame 0 ...
  float toHeight = 0;               // ... and at frame FA
  std::int32_t sphereFrames = 300;  // FB
  // The double braces give one default sphere, not an empty list.
  std::vector<FlightSphere> spheres = {{}};
  std::int32_t textureSize = 256;
  std::int32_t patternWidth = 32;
  std::int32_t patternHeight = 16;
  qrvtools::MeshSpec falling = qrvtools::CubeMesh();
  float fallingSize = 20;
};

// Works on its own copy and changes vertex positions only, so the caller's mesh stays as it was.
inline qrvtools::MeshSpec Scaled(qrvtools::MeshSpec spec, float size) {
  for (auto& v : spec.vertices) v = {v.x * size, v.y * size, v.z * size};
  return spec;
}

inline qrvtools::ImageResource Picture(std::int32_t width, std::int32_t height,
                                       std::uint16_t seed) {
  qrvtools::ImageResource image;
  image.width = width;
  image.height = height;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // The OR sets bits 0, 5 and 10, so no pixel is ever 0, and the remainder keeps bit 15 clear.
      // With seed 3 the first pixel is 3 | 0x0421 = 0x0423; with seed 11 it is 0x042B, which tells
      // the pictures apart.
      image.pixels.push_back(static_cast<std::uint16_t>((x * 7 + y * 13 + seed) % 0x7FFF | 0x0421));
    }
  }
  return image;
}

inline std::vector<std::uint8_t> CameraTrack(const FlightData& data) {
  qrvtools::TrackSpec spec;
  spec.frameCount = data.cameraFrames;
  // The second key falls on frame 1 at the earliest, so a track of 0 frames still has two keys at
  // different times.
  spec.SetCameraTail(
      std::vector<qrvtools::TrackKeySpec>{
          {0, qrvtools::NodeValues(0, data.fromHeight, 0)},
          {std::max(1, data.cameraFrames), qrvtools::NodeValues(0, data.toHeight, 0), true}},
      0, 1.5707964f);
  return qrvtools::BuildTrack(spec);
}

// A camera at the origin looking along -y (a 90-degree view: focal length 256) and one
// standing node per sphere, 30 times the unit sphere; hidden spheres have visibility 1.
inline std::vector<std::uint8_t> SphereTrack(const FlightData& data) {
  qrvtools::TrackSpec spec;
  spec.frameCount = data.sphereFrames;
  // Both values are added once and shared: word24 takes the number AddValue returned, not the
  // visibility itself.
  const std::int32_t shown = spec.AddValue(0.0f);
  const std::int32_t hidden = spec.AddValue(1.0f);
  for (const FlightSphere& sphere : data.spheres) {
    const std::int32_t node = spec.AddNode(std::vector<qrvtools::TrackKeySpec>{
        {0, qrvtools::NodeValues(sphere.x, sphere.y, sphere.z, 0, 0, 0, 30, 30, 30)}});
    spec.nodes[static_cast<std::size_t>(node)].word24 = sphere.hidden ? hidden : shown;
  }
  spec.SetCameraTail(std::vector<qrvtools::TrackKeySpec>{{0, qrvtools::NodeValues(0, 0, 0)}}, 0,
                     1.5707964f);
  return qrvtools::BuildTrack(spec);
}

inline qrvtest::EffectBenchOptions FlightOptions(const FlightData& data, bool enable3D = true,
                                                 bool rgb565 = true) {
  qrvtest::EffectBenchOptions options;
  options.sceneKind = 1;
  options.enable3D = enable3D;
  options.rgb565 = rgb565;
  // The sphere mesh keeps its unit size because the nodes of SphereTrack scale it by 30; the
  // falling mesh gets its size here.
  options.effectEntries = {
      {0x1B, CameraTrack(data)},
      {0x1C, qrvtools::BuildMesh(Scaled(qrvtools::SphereMesh(32), 1.0f))},
      {0x1D, SphereTrack(data)},
      {0x1F, qrvtools::BuildImage(Picture(data.textureSize, data.textureSize, 3))},
      {0x20, qrvtools::BuildMesh(Scaled(data.falling, data.fallingSize))},
  };
  options.systemEntries = {
      {0x29, qrvtools::BuildImage(Picture(512, 320, 11))},
      {0x2A, qrvtools::BuildImage(Picture(data.patternWidth, data.patternHeight, 5))},
  };
  return options;
}

// Keeps every list handed to DrawPrimitives, DrawPrimitivesEmu and DrawLines, then passes it on.
class FlightListSpy {
 public:
  // The whole table is copied before any entry is replaced, otherwise the spy would forward to
  // itself.
  FlightListSpy() : saved_(ScreenTable) {
    spy_ = this;
    ScreenTable.DrawPrimitives = &Primitives;
    ScreenTable.DrawPrimitivesEmu = &PrimitivesEmu;
    ScreenTable.DrawLines = &Lines;
  }
  // Puts back just the three replaced entries, so other changes made to the table meanwhile
  // survive.
  ~FlightListSpy() {
    ScreenTable.DrawPrimitives = saved_.DrawPrimitives;
    ScreenTable.DrawPrimitivesEmu = saved_.DrawPrimitivesEmu;
    ScreenTable.DrawLines = saved_.DrawLines;
    spy_ = nullptr;
  }
  FlightListSpy(const FlightListSpy&) = delete;
  FlightListSpy& operator=(const FlightListSpy&) = delete;

  struct List {
    std::string entry;
    PrimitiveList head;
    // A copy of the vertices, since head.vertices still points into the caller's buffer, which may
    // be reused after the call.
    std::vector<D3DTLVERTEX> vertices;
    bool use3D = false;
  };
  std::vector<List> lists;

 private:
  static void Keep(const char* entry, const PrimitiveList* list, bool use3D) {
    // A null list is not recorded, but the callers below still pass it on.
    if (list == nullptr) return;
    List kept{entry, *list, {}, use3D};
    if (list->vertices != nullptr && list->vertexCount > 0) {
      kept.vertices.assign(list->vertices, list->vertices + list->vertexCount);
    }
    spy_->lists.push_back(std::move(kept));
  }
  static ScreenResult Primitives(ScreenRecord* screen, const PrimitiveList* list) {
    Keep("DrawPrimitives", list, true);
    return spy_->saved_.DrawPrimitives(screen, list);
  }
  static bool PrimitivesEmu(ScreenRecord* screen, const PrimitiveList* list) {
    Keep("DrawPrimitivesEmu", list, false);
    return spy_->saved_.DrawPrimitivesEmu(screen, list);
  }
  static void Lines(ScreenRecord* screen, const PrimitiveList* list, bool use3D) {
    Keep("DrawLines", list, use3D);
    spy_->saved_.DrawLines(screen, list, use3D);
  }

  ScreenDriver saved_;
  // The table holds plain function pointers, so the static functions find their spy through this;
  // only one spy may live at a time.
  static inline FlightListSpy* spy_ = nullptr;
};

}  // namespace seq2test
