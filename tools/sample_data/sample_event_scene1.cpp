#include "tools/sample_data/sample_event_scene1.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/resource_writers/image_writer.h"
#include "tools/resource_writers/mesh_shapes.h"
#include "tools/resource_writers/track_writer.h"

namespace qrvtools {
namespace {

constexpr std::int32_t kFlightFrames = 120;
constexpr int kTextureSide = 256;

constexpr std::uint16_t FlightRgb(int r, int g, int b) {
  return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}

// Warm bands round the cylinder, brighter towards the middle rows, so the tubes' scrolling v
// shows as moving stripes.
std::vector<std::uint8_t> FlightTexture() {
  ImageResource image;
  image.width = kTextureSide;
  image.height = kTextureSide;
  for (int y = 0; y < kTextureSide; ++y) {
    for (int x = 0; x < kTextureSide; ++x) {
      const int band = (y / 16 + x / 64) % 2;
      const int glow = 8 - std::abs(y % 32 - 16) / 2;
      image.pixels.push_back(band == 0 ? FlightRgb(23 + glow, 14 + glow, 6)
                                       : FlightRgb(12 + glow, 8 + glow, 20 + glow / 2));
    }
  }
  return BuildImage(image);
}

// Three spheres crossing the view at different heights and speeds.
std::vector<std::uint8_t> FlightTrack() {
  TrackSpec track = LinearTrack(kFlightFrames, {{{-220, -40, 30}, {0, 20, 60}, {220, -40, 30}},
                                                {{200, 60, 20}, {-40, 0, 90}, {-200, 60, 20}},
                                                {{0, -120, 120}, {0, 120, 40}}});
  return BuildTrack(track);
}

// The shape node turns the spheres once round the vertical over the run.
std::vector<std::uint8_t> FlightShapeTrack() {
  TrackSpec track;
  track.frameCount = kFlightFrames;
  const std::vector<TrackKeySpec> keys = {
      {0, NodeValues(0, 0, 0, 0, 0, 0), true},
      {kFlightFrames, NodeValues(0, 0, 0, 0, 0, 6.2831853f), true}};
  track.AddNode(keys);
  return BuildTrack(track);
}

}  // namespace

void AddSampleEventScene1Entries(std::map<FileId, ArchiveEntry>& entries) {
  // Mesh A and mesh B share their index layout: the same 32-face sphere.
  entries[kSampleFlightMeshFile] = ArchiveEntry::Packed(SphereShape(14.0f));
  entries[kSampleFlightShapeMeshFile] = ArchiveEntry::Packed(SphereShape(14.0f));
  entries[kSampleFlightTrackFile] = ArchiveEntry::Packed(FlightTrack());
  entries[kSampleFlightShapeTrackFile] = ArchiveEntry::Packed(FlightShapeTrack());
  entries[kSampleFlightPictureFile] = ArchiveEntry::Packed(FlightTexture());
}

}  // namespace qrvtools
