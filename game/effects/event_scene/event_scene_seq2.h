#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/mesh3d.h"
#include "game/core/graphics/primitive_batch.h"
#include "game/core/graphics/track3d.h"
#include "game/effects/event_scene/star_field.h"

inline constexpr std::int32_t kFlightCameraTrack = 0x601B;     // track A: the camera's flight
inline constexpr std::int32_t kFlightSphereMesh = 0x601C;      // mesh B: the sphere
inline constexpr std::int32_t kFlightSphereTrack = 0x601D;     // track B: the spheres' nodes
inline constexpr std::int32_t kFlightAtlas = 0x601F;           // 2 x 2 texture atlas of the spheres
inline constexpr std::int32_t kFlightFallingMesh = 0x6020;     // mesh A: the mesh that lands
inline constexpr std::int32_t kFlightViewPicture = 0x1029;     // SYSTEM.dat: the zoomed picture
inline constexpr std::int32_t kFlightCurtainColours = 0x102A;  // SYSTEM.dat: the curtain's colours
inline constexpr std::int32_t kFlightImpactCapacity = 6;
inline constexpr std::int32_t kFlightVertices = 1050;
inline constexpr std::int32_t kFlightTriangles = 800;

// Where the falling mesh lands: x and z of its fall, the depth its approach ends at, and the
// leader's direction from the view centre in map pixels.
struct FlightImpact {
  float x;
  float depth;
  float z;
  float dx;
  float dy;
};

// Sequence 2 of the event scene (scene effect 32): a camera flight through a star field over the
// picture view, spheres flying by, a mesh that falls onto the leader and a curtain of light.
// The event scene owns one and calls it while sequence 2 plays; `now` is the game's frame
// counter A and `startClock` its value when the sequence began.
class EventSceneSequence2 {
 public:
  // Loads what the sequence keeps the first time it runs and resets the run every time.
  void Start(std::uint32_t now);
  // The picture and star pass, before the map.
  void DrawBeforeMap(std::uint32_t now, std::uint32_t startClock);
  // The flight pass, after everything else.
  void DrawLast(std::uint32_t now, std::uint32_t startClock);

  // ---- What the run holds, for tests ----
  bool Loaded() const { return loaded_; }
  bool Started() const { return started_; }
  StarField& Stars() { return stars_; }
  float StartHeight() const { return startHeight_; }
  std::int32_t LastHeight() const { return lastHeight_; }
  const FlightImpact& Impact(std::int32_t i) const { return impacts_[i]; }
  std::int32_t ImpactCount() const { return impactCount_; }
  float AtlasU() const { return atlasU_; }
  float AtlasV() const { return atlasV_; }
  const Bitmap& ViewPicture() const { return viewPicture_; }
  const Track3D& CameraTrack() const { return trackA_; }

  // The picture view's rectangle while the picture shakes, x track frames after the flight
  // ended (0 <= x < 60).
  static void ShakeRect(float x, std::int32_t rect[4]);
  // The rectangle of the picture the camera sees at f = height - start height + 13.
  static void CameraRect(float f, std::int32_t rect[4]);
  // The falling mesh's position for an impact record at v = t - 210 track frames, with the
  // landing beginning at v = c; `scale` receives the vertex matrix's scale.
  static Vector3 FallingPosition(const FlightImpact& impact, float v, float c, float* scale);
  // The curtain's colour at grid row `row` (0..10) and level `level` (0..8) from the pattern
  // picture at clock `now`, faded by `fade` / 256; 0x00RRGGBB.
  static std::uint32_t CurtainColour(const Bitmap& pattern, std::int32_t row, std::int32_t level,
                                     std::uint32_t now, std::int32_t fade);

 private:
  void LoadResources();
  void BuildImpact();
  void CameraStep(float t);
  void DrawSpheres(PrimitiveBatch& batch, float t);
  void AddRing(PrimitiveBatch& batch, const Vector3& position, const Matrix3& matrix) const;
  void DrawFallingMesh(PrimitiveBatch& batch, float t);
  void DrawCurtain(PrimitiveBatch& batch, float t, std::uint32_t now);
  static void TexturedFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                           const Vector3& normal);
  static void FlatFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                       const Vector3& normal);

  bool loaded_ = false;
  bool started_ = false;
  Mesh3D meshA_;
  Mesh3D meshB_;
  Track3D trackA_;
  Track3D trackB_;
  Bitmap picture_;
  Bitmap pattern_;
  Bitmap viewPicture_;
  MeshUV* uvB_ = nullptr;
  RampEntry diffuseRamp_[kRampEntries] = {};
  RampEntry specularRamp_[kRampEntries] = {};
  MeshLight light_{};
  StarField stars_;
  float startHeight_ = 0;
  std::int32_t lastHeight_ = 0;
  FlightImpact impacts_[kFlightImpactCapacity] = {};
  std::int32_t impactCount_ = 0;
  float atlasU_ = 0;
  float atlasV_ = 0;
};
