#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/mesh3d.h"
#include "game/core/graphics/primitive_batch.h"
#include "game/core/graphics/track3d.h"

struct Actor;

// Sequence 1 of the event scene (scene effect 32): textured copies of a mesh fly along keyframe
// tracks, each trailing a textured tube, drawn in the actor pass with the map's actors between
// the triangles. The event scene owns one and calls it while sequence 1 plays; `now` is the
// game's frame counter A and `startClock` its value when the sequence began.
class EventSceneSequence1 {
 public:
  static constexpr std::int32_t kMeshFile = 0x6017;
  static constexpr std::int32_t kShapeMeshFile = 0x6018;
  static constexpr std::int32_t kTrackFile = 0x6016;
  static constexpr std::int32_t kShapeTrackFile = 0x601A;
  static constexpr std::int32_t kPictureFile = 0x6019;
  // The whole of track A plays over this many clock units (400 frames).
  static constexpr std::uint32_t kDuration = 102400;
  static constexpr std::int32_t kVertexCapacity = 5000;
  static constexpr std::int32_t kTriangleCapacity = 3000;
  static constexpr std::int32_t kTrailSamples = 17;
  static constexpr std::int32_t kRingVertices = 9;

  // Loads what the sequence keeps the first time it runs and resets the run every time.
  void Start(std::uint32_t now);
  // The track pass. False when `phase` is 0 or the run is over (then `phase` becomes 0): the
  // map draws its actors itself.
  bool DrawActors(Actor* const* drawList, std::int32_t statusValue, std::int32_t statusMask,
                  std::uint32_t now, std::uint32_t startClock, std::int32_t& phase);

  // Fills `batch` (its buffers and capacities already set) with the meshes and trails at
  // `elapsed`; the render states are the caller's.
  void AddGeometry(PrimitiveBatch& batch, std::uint32_t elapsed);
  // Positions of track A's node `node` back along its path from `time`: the count written.
  std::int32_t TrailSamples(std::int32_t node, float time, Vector3* out) const;

  bool loaded() const { return loaded_; }
  const Mesh3D& meshA() const { return meshA_; }
  const Track3D& trackA() const { return trackA_; }
  const Bitmap& picture() const { return picture_; }
  // One pair per index of mesh A.
  const MeshUV* uv() const { return uv_; }
  float vOffset() const { return vOffset_; }
  std::int32_t frameCount() const { return frameCount_; }
  // The software path's texels: the picture's own when it is 256 x 256, else none.
  const std::uint16_t* softTexture() const { return softTexture_; }

 private:
  void Load();
  static void TexturedFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                           const Vector3& normal);
  void AddTrail(PrimitiveBatch& batch, std::int32_t node, float time, float v) const;

  bool loaded_ = false;
  Mesh3D meshA_;
  Mesh3D meshB_;
  Track3D trackA_;
  Track3D trackB_;
  std::int32_t frameCount_ = 0;
  Bitmap picture_;
  const std::uint16_t* softTexture_ = nullptr;
  MeshUV* uv_ = nullptr;
  RampEntry diffuseRamp_[kRampEntries] = {};
  RampEntry specularRamp_[kRampEntries] = {};
  MeshLight light_{};
  MeshInstance instance_{};
  float vOffset_ = 0.0f;
};
