#pragma once

#include <cstdint>

#include "game/core/graphics/mesh3d.h"
#include "game/core/graphics/primitive_batch.h"
#include "game/effects/base/fixed_pool.h"

struct Actor;

// Sequence 0 of the event scene (scene effect 32): sparks swirl down round the leader, a lit
// mesh builds up face by face from the bottom, then breaks into tumbling triangles while the
// sparks burst outward. It draws in the actor pass, with the map's actors between its
// triangles at their depth. `now` is the game's frame counter A.
class EventSceneSequence0 {
 public:
  static constexpr std::int32_t kMeshFile = 0x6015;
  // How long each phase lasts, in frame-counter units.
  static constexpr std::uint32_t kSparkTime = 30'720;
  static constexpr std::uint32_t kBuildTime = 38'400;
  static constexpr std::uint32_t kBreakTime = 23'040;
  static constexpr std::int32_t kSparks = 256;
  static constexpr std::int32_t kVertexCapacity = 1000;
  static constexpr std::int32_t kTriangleCapacity = 500;

  struct Spark {
    std::uint32_t birth;
    float vx;
    float vy;
    float x;
    float y;
    float z;
  };

  // Loads the mesh the first time; every time empties the spark pool and puts the faces in
  // build order again.
  void Start();
  // The build-up pass. False when `phase` is 0 (the map draws its actors itself). Moving on to
  // the next phase sets `phase` and restarts `startClock`.
  bool DrawActors(Actor* const* drawList, std::int32_t statusValue, std::int32_t statusMask,
                  std::uint32_t now, std::uint32_t& startClock, std::int32_t& phase);

  // ---- The steps of the pass, for tests ----
  // Births one spark on a multiple of 1024, moves the live ones (or frees them at the end of
  // their life) and adds their sparkles to `batch`.
  void UpdateSparks(PrimitiveBatch& batch, std::uint32_t now);
  // The sparks flying outward from where they stood, `elapsed` into the break.
  void BurstSparks(PrimitiveBatch& batch, std::uint32_t elapsed);
  // A thin cross of 12 vertices and 8 triangles; nothing when it does not fit whole.
  static void AddSparkle(PrimitiveBatch& batch, float x, float y, float z, std::uint32_t centre,
                         std::uint32_t edge);
  // A spark's velocity component from one random number; never 0.
  static float SparkVelocity(std::int32_t random);

  bool Started() const { return started_; }
  const Mesh3D& Mesh() const { return mesh_; }
  FixedPool<Spark, kSparks>& Sparks() { return sparks_; }
  const MeshInstance& Instance() const { return instance_; }

 private:
  // One frame's geometry of `phase` into `batch`.
  void Frame(PrimitiveBatch& batch, std::uint32_t now, std::uint32_t elapsed, std::int32_t phase);
  void SortFaces();
  static void BuildFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                        const Vector3& normal);
  static void BreakFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                        const Vector3& normal);
  static bool FaceFits(const Mesh3D& mesh, const PrimitiveBatch& batch, std::int32_t face,
                       bool ownCorners = false);
  static bool CornersFinite(const Mesh3D& mesh, const MeshInstance& instance, std::int32_t face);

  bool started_ = false;
  Mesh3D mesh_;
  // The faces as the resource holds them, and the copy in build order the mesh draws from.
  const MeshFace* originalFaces_ = nullptr;
  MeshFace* sortedFaces_ = nullptr;
  MeshLight light_{};
  MeshInstance instance_{};
  MeshMaterial firstMaterial_{};
  FixedPool<Spark, kSparks> sparks_;
  // The face callbacks' working values for the frame.
  std::int32_t faceBudget_ = 0;
  std::uint32_t elapsed_ = 0;
};
