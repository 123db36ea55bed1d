#include "tools/sample_data/sample_event_scene2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/resource_writers/image_writer.h"
#include "tools/resource_writers/mesh_writer.h"
#include "tools/resource_writers/track_writer.h"
#include "tools/sample_data/sample_colours.h"

namespace qrvtools {
namespace {

constexpr float kRightAngle = 1.5707964f;

MeshSpec Scaled(MeshSpec spec, float size) {
  for (MeshVertexFields& v : spec.vertices) v = {v.x * size, v.y * size, v.z * size};
  return spec;
}

// The camera stands still for a moment, sinks slowly, then drops into the picture: the zoom
// ends at a twelfth of the picture and the stars stream past while it falls.
std::vector<std::uint8_t> CameraTrack() {
  TrackSpec spec;
  spec.frameCount = kSampleFlightFrames;
  spec.SetCameraTail(std::vector<TrackKeySpec>{{0, NodeValues(0, 0, 0)},
                                               {60, NodeValues(0, 0, 0), true},
                                               {200, NodeValues(0, -4, 0), true},
                                               {kSampleFlightFrames, NodeValues(0, -12, 0), true}},
                     0, kRightAngle);
  return BuildTrack(spec);
}

// Four spheres crossing the view from right to left at different depths, scaled 40; the camera
// at the origin looks along -y with a 90-degree view.
std::vector<std::uint8_t> SphereTrack() {
  TrackSpec spec;
  spec.frameCount = kSampleFlightSphereFrames;
  const float depths[4] = {-500, -700, -400, -900};
  const float heights[4] = {60, -40, -90, 20};
  for (int i = 0; i < 4; ++i) {
    const int start = 20 + i * 50;
    spec.AddNode(std::vector<TrackKeySpec>{
        {start, NodeValues(700, depths[i], heights[i], 0, 0, 0, 40, 40, 40)},
        {start + 160, NodeValues(-700, depths[i], heights[i], 0, 0, 1.5f, 40, 40, 40), true}});
  }
  spec.SetCameraTail(std::vector<TrackKeySpec>{{0, NodeValues(0, 0, 0)}}, 0, kRightAngle);
  return BuildTrack(spec);
}

// Four planets in the atlas's quarters, banded in their own colours.
std::vector<std::uint8_t> Atlas() {
  const std::uint16_t tones[4][2] = {{HeldRgb555(24, 12, 6), HeldRgb555(30, 20, 10)},
                                     {HeldRgb555(6, 14, 26), HeldRgb555(12, 22, 30)},
                                     {HeldRgb555(10, 22, 8), HeldRgb555(18, 28, 14)},
                                     {HeldRgb555(26, 24, 18), HeldRgb555(30, 29, 24)}};
  ImageResource image;
  image.width = 256;
  image.height = 256;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int quarter = (y / 128) * 2 + x / 128;
      image.pixels.push_back(tones[quarter][((y % 128) / 12) % 2]);
    }
  }
  return BuildImage(image);
}

// A night sky over hills, the picture the camera dives into.
std::vector<std::uint8_t> ViewPicture() {
  ImageResource image;
  image.width = 512;
  image.height = 320;
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x < 512; ++x) {
      const double hill = 240 + 30 * std::sin(x / 60.0) + 12 * std::sin(x / 17.0);
      if (y > hill) {
        image.pixels.push_back(HeldRgb555(3, 6 + y / 80, 4));
      } else {
        const bool star = (x * 37 + y * 91) % 499 == 0;
        image.pixels.push_back(star ? HeldRgb555(30, 30, 28) : HeldRgb555(2, 3, 8 + y / 20));
      }
    }
  }
  return BuildImage(image);
}

// The curtain's colours: columns run through the hues, rows fade toward the top.
std::vector<std::uint8_t> CurtainColours() {
  ImageResource image;
  image.width = 32;
  image.height = 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      const double hue = x / 32.0 * 6.283185307179586;
      // Added over the scene, so kept dim: brightest at the bottom, fading upward.
      const double level = (y + 1) / 16.0;
      const int r = static_cast<int>((8 + 7 * std::cos(hue)) * level);
      const int g = static_cast<int>((8 + 7 * std::cos(hue - 2.0943951)) * level);
      const int b = static_cast<int>((8 + 7 * std::cos(hue + 2.0943951)) * level);
      image.pixels.push_back(HeldRgb555(r, g, b));
    }
  }
  return BuildImage(image);
}

}  // namespace

void AddSampleEventScene2Entries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kSampleFlightCameraTrackFile] = ArchiveEntry::Packed(CameraTrack());
  entries[kSampleFlightSphereMeshFile] = ArchiveEntry::Packed(BuildMesh(SphereMesh(32)));
  entries[kSampleFlightSphereTrackFile] = ArchiveEntry::Packed(SphereTrack());
  entries[kSampleFlightAtlasFile] = ArchiveEntry::Packed(Atlas());
  MeshMaterialFields gold;
  gold.red = 230;
  gold.green = 190;
  gold.blue = 90;
  entries[kSampleFlightFallingMeshFile] =
      ArchiveEntry::Packed(BuildMesh(Scaled(TetrahedronMesh(gold), 24)));
}

void AddSampleEventScene2SystemEntries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kSampleFlightViewPictureFile] = ArchiveEntry::Packed(ViewPicture());
  entries[kSampleFlightCurtainFile] = ArchiveEntry::Packed(CurtainColours());
}

}  // namespace qrvtools
