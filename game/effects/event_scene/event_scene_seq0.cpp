/*
 * Draws sparks circling a point by actor 0, then a mesh appearing face by face among them, then
 * the mesh's triangles flying apart along with the sparks. Start must come first: it loads the
 * mesh once and sorts its faces. Each DrawActors call points the batch, light and instance at one
 * temporary block, has Frame fill the batch for the current phase, moves the phase on and flushes.
 * Mesh faces arrive through the callbacks BuildFace and BreakFace, which find their object by the
 * instance's owner word. Phase and start clock belong to the caller.
 */
#include "game/effects/event_scene/event_scene_seq0.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/rounding.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/settings.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"
#include "game/field/maps/map.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr std::uint32_t kSparkLife = 30'720;
// With a life of 30720 ticks, a birth every 1024 keeps about 30 sparks alive at once.
constexpr std::uint32_t kSparkBirthEvery = 1024;
// The burst starts blinking a little after its first half.
constexpr std::uint32_t kBlinkFrom = 15'361;
constexpr Vector3 kAcross{1, 0, 0};

// The pass's vertices, triangles and the two light ramps share one temporary block.
struct FrameBlock {
  BatchVertex vertices[EventSceneSequence0::kVertexCapacity];
  BatchTriangle triangles[EventSceneSequence0::kTriangleCapacity];
  RampEntry diffuse[kRampEntries];
  RampEntry specular[kRampEntries];
};

Vector3 Plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Scaled(const Vector3& a, double s) {
  return {static_cast<float>(a.x * s), static_cast<float>(a.y * s), static_cast<float>(a.z * s)};
}
Vector3 PositionOf(const BatchVertex& v) { return {v.x, v.y, v.z}; }

// v turned by `angle` radians about the unit `axis` (the unit quaternion of half the angle).
Vector3 RotateAbout(const Vector3& v, const Vector3& axis, double angle) {
  // Turning (1, 0, 0) by a quarter about z gives w = s = 0.707 and t = (0, 1.414, 0), and the
  // result is (0, 1, 0).
  const double w = std::cos(angle / 2);
  const double s = std::sin(angle / 2);
  const double qx = axis.x * s, qy = axis.y * s, qz = axis.z * s;
  // t = 2 q x v; v' = v + w t + q x t
  const double tx = 2 * (qy * v.z - qz * v.y);
  const double ty = 2 * (qz * v.x - qx * v.z);
  const double tz = 2 * (qx * v.y - qy * v.x);
  return {static_cast<float>(v.x + w * tx + (qy * tz - qz * ty)),
          static_cast<float>(v.y + w * ty + (qz * tx - qx * tz)),
          static_cast<float>(v.z + w * tz + (qx * ty - qy * tx))};
}

// Valid only for an instance that DrawActors has set up, since that is where the owner word gets
// its pointer.
EventSceneSequence0* OwnerOf(const MeshInstance& instance) {
  return reinterpret_cast<EventSceneSequence0*>(instance.ownerWord);
}

}  // namespace

float EventSceneSequence0::SparkVelocity(std::int32_t random) {
  // Maps 0..32767 to -32..32: 0 gives -32, 16384 gives 0 (returned as 1), and 32 comes from 32767
  // alone. The 64-bit product cannot overflow.
  const std::int32_t v = static_cast<std::int32_t>(std::int64_t{random} * 64 / 32767) - 32;
  // No spark sits on the axis.
  return v == 0 ? 1.0f : static_cast<float>(v);
}

void EventSceneSequence0::Start() {
  if (!started_) {
    mesh_.Load(kMeshFile);
    // SortFaces redirects mesh_.faces to the sorted copy, so the loaded order has to be remembered
    // here, before the first sort.
    originalFaces_ = mesh_.faces;
    // At least one record is requested, so an empty mesh does not ask for a zero-size block.
    sortedFaces_ = static_cast<MeshFace*>(
        ArenaAlloc(sizeof(MeshFace) * static_cast<std::size_t>(std::max(1, mesh_.FaceCount()))));
  }
  sparks_.Clear();
  SortFaces();
  started_ = true;
}

void EventSceneSequence0::SortFaces() {
  // Bottom faces first, equal heights in the resource's order; always from the resource's
  // order, so a replay builds the same way.
  const std::int32_t count = mesh_.FaceCount();
  std::vector<std::pair<std::int32_t, std::int32_t>> keys(static_cast<std::size_t>(count));
  for (std::int32_t f = 0; f < count; ++f) {
    const MeshFace& face = originalFaces_[f];
    std::int32_t lowest = 0;
    for (std::int32_t c = 0; c < face.cornerCount; ++c) {
      // Heights are compared as whole numbers, so lowest corners at 3.8 and 4.2 tie at 4 and the
      // two faces keep their loaded order.
      const std::int32_t height =
          RoundHalfAwayToI32(mesh_.vertices[mesh_.indices[face.firstIndex + c]].z);
      lowest = c == 0 ? height : std::min(lowest, height);
    }
    keys[static_cast<std::size_t>(f)] = {lowest, f};
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::int32_t f = 0; f < count; ++f) {
    sortedFaces_[f] = originalFaces_[keys[static_cast<std::size_t>(f)].second];
  }
  mesh_.faces = sortedFaces_;
}

bool EventSceneSequence0::FaceFits(const Mesh3D& mesh, const PrimitiveBatch& batch,
                                   std::int32_t face, bool ownCorners) {
  // A face goes in whole or not at all; broken up, each of its triangles has three corners of
  // its own.
  const std::int64_t corners = mesh.faces[face].cornerCount;
  // A polygon of n corners makes n - 2 triangles. A quad therefore needs 4 vertices, or 6 when its
  // 2 triangles own their corners; a pentagon needs 5 or 9.
  const std::int64_t vertices = ownCorners ? std::max(corners, 3 * (corners - 2)) : corners;
  return batch.usedVertices + vertices <= batch.vertexCapacity &&
         batch.usedTriangles + corners - 2 <= batch.triangleCapacity;
}

// Coordinates out of a mesh that overflow (or were never numbers) would reach the rasteriser's
// integer conversions; a face with such a corner is left out.
bool EventSceneSequence0::CornersFinite(const Mesh3D& mesh, const MeshInstance& instance,
                                        std::int32_t face) {
  const MeshFace& f = mesh.faces[face];
  for (std::int32_t c = 0; c < f.cornerCount; ++c) {
    const Vector3& p = instance.transformed[mesh.indices[f.firstIndex + c]];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  }
  return true;
}

void EventSceneSequence0::BuildFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                                    const Vector3& normal) {
  EventSceneSequence0* self = OwnerOf(instance);
  // The budget starts each frame at elapsed / 32 and every call costs 16, so another face appears
  // about every 512 ticks. At 1024 ticks it is 32: two faces pass and the third finds 0.
  if (self->faceBudget_ > 0 && FaceFits(mesh, *instance.batch, face) &&
      CornersFinite(mesh, instance, face)) {
    Mesh3D::DrawFace(mesh, instance, face, normal);
  }
  // Charged even when the face was left out, so a skipped face does not change when the later ones
  // appear.
  self->faceBudget_ -= 16;
}

void EventSceneSequence0::BreakFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                                    const Vector3& normal) {
  EventSceneSequence0* self = OwnerOf(instance);
  PrimitiveBatch& batch = *instance.batch;
  // Room is checked for separate corners because the copies made below add vertices beyond the
  // polygon's own.
  if (!FaceFits(mesh, batch, face, true) || !CornersFinite(mesh, instance, face)) return;
  const std::int32_t firstVertex = batch.usedVertices;
  const std::int32_t first = mesh.EmitFace(instance, face, normal, 0x808080);
  const std::uint32_t elapsed = self->elapsed_;
  // Push and angle are computed from the elapsed time and applied to freshly emitted corners, so
  // no error builds up between frames. Both move in whole steps: at 1536 ticks the push is 12
  // units and the angle 1 radian.
  const double push = static_cast<double>(elapsed >> 7);
  const double angle = static_cast<double>(elapsed / 1536);
  // The triangles of one polygon share corners, and each triangle tumbles on its own: a corner
  // an earlier triangle uses is copied, while still unmoved, before anything moves.
  std::array<bool, kVertexCapacity> claimed{};
  // Counted before any copy is made, and capped to the size of claimed so that the indexing below
  // stays inside it.
  const std::int32_t added = std::min(batch.usedVertices - firstVertex, kVertexCapacity);
  for (std::int32_t t = first; t < batch.usedTriangles; ++t) {
    for (std::int32_t* i :
         {&batch.triangleArray[t].i0, &batch.triangleArray[t].i1, &batch.triangleArray[t].i2}) {
      if (*i < firstVertex || *i - firstVertex >= added) continue;
      // The first triangle to use a corner keeps it and later ones get a copy. For triangles (0,
      // 1, 2) and (0, 2, 3), the second copies 0 and 2 and claims 3, six vertices in all.
      if (claimed[static_cast<std::size_t>(*i - firstVertex)]) {
        const std::int32_t copy = batch.DuplicateVertex(*i);
        if (copy >= 0) *i = copy;
      } else {
        claimed[static_cast<std::size_t>(*i - firstVertex)] = true;
      }
    }
  }
  // This has to be a second pass: moving a triangle while corners were still being copied would
  // hand displaced positions to its neighbours.
  for (std::int32_t t = first; t < batch.usedTriangles; ++t) {
    const BatchTriangle& tri = batch.triangleArray[t];
    BatchVertex* v[3] = {&batch.vertexArray[tri.i0], &batch.vertexArray[tri.i1],
                         &batch.vertexArray[tri.i2]};
    const Vector3 p0 = PositionOf(*v[0]), p1 = PositionOf(*v[1]), p2 = PositionOf(*v[2]);
    const Vector3 c{(p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, (p0.z + p1.z + p2.z) / 3};
    // A triangle centred on the origin flies along x rather than nowhere in particular.
    const Vector3 d = Scaled(SafeUnit(c, kAcross), push);
    const Vector3 r0 = Minus(p0, c);
    // The axis runs from the centroid through corner 0, so the turn leaves that corner where it is
    // and only the other two are rotated.
    const Vector3 axis = SafeUnit(r0, kAcross);
    const Vector3 moved0 = Plus(Plus(r0, c), d);
    const Vector3 moved1 = Plus(Plus(RotateAbout(Minus(p1, c), axis, angle), c), d);
    const Vector3 moved2 = Plus(Plus(RotateAbout(Minus(p2, c), axis, angle), c), d);
    // The tumble changes which way the triangle faces, so it is shaded again from its moved
    // corners. The z direction stands in when they give no usable normal.
    const Vector3 n = SafeUnit(TriangleNormal(moved0, moved1, moved2), Vector3{0, 0, 1});
    const std::uint32_t colour = Mesh3D::ShadeFace(instance, n, self->firstMaterial_);
    const Vector3 out[3] = {moved0, moved1, moved2};
    for (int k = 0; k < 3; ++k) {
      v[k]->x = out[k].x;
      v[k]->y = out[k].y;
      v[k]->z = out[k].z;
      v[k]->colour = colour;
    }
  }
}

void EventSceneSequence0::AddSparkle(PrimitiveBatch& batch, float x, float y, float z,
                                     std::uint32_t centre, std::uint32_t edge) {
  // A sparkle goes in whole or not at all, so a full batch never holds part of one.
  if (batch.usedVertices + 12 > batch.vertexCapacity ||
      batch.usedTriangles + 8 > batch.triangleCapacity) {
    return;
  }
  // Two thin crossed bars, one along x from -4 to 5 and one along z from -5 to 4, each 1 unit
  // wide. The middle points take the centre colour, so each bar shades from its middle to its
  // ends.
  const struct {
    float dx, dy, dz;
    bool middle;
  } points[12] = {{-4, 0, 0, false}, {0, 0, 0, true},   {5, 0, 0, false}, {-4, 0, -1, false},
                  {0, 0, -1, true},  {5, 0, -1, false}, {0, 0, 4, false}, {0, 0, 0, true},
                  {0, 0, -5, false}, {1, 0, 4, false},  {1, 0, 0, true},  {1, 0, -5, false}};
  const std::int32_t base = batch.usedVertices;
  for (const auto& p : points) {
    batch.AddVertex(Vector3{x + p.dx, y + p.dy, z + p.dz}, p.middle ? centre : edge);
  }
  // Four triangles for each bar, with indices relative to the sparkle's first vertex.
  static constexpr std::int32_t kTriangles[8][3] = {
      {0, 1, 3}, {1, 4, 3}, {1, 2, 4}, {2, 5, 4}, {6, 9, 10}, {6, 10, 7}, {7, 10, 11}, {7, 11, 8}};
  for (const auto& t : kTriangles) batch.AddTriangle(base + t[0], base + t[1], base + t[2]);
}

void EventSceneSequence0::UpdateSparks(PrimitiveBatch& batch, std::uint32_t now) {
  // Tests the running clock rather than the time since the phase began, so births keep their
  // rhythm across the change from phase 1 to phase 2.
  if (now % kSparkBirthEvery == 0) {
    if (Spark* spark = sparks_.Take()) {
      spark->birth = now;
      // Drawn as two statements to fix the order of the random numbers: vx first, then vy. A full
      // pool draws none.
      spark->vx = SparkVelocity(host::NextRandom());
      spark->vy = SparkVelocity(host::NextRandom());
    }
  }
  for (Spark& spark : sparks_) {
    const std::uint32_t age = now - spark.birth;
    if (age >= kSparkLife) {
      // Freeing during the walk is fine because the iterator advances by index and Free leaves the
      // record's contents alone.
      sparks_.Free(&spark);
      continue;
    }
    const double m = static_cast<double>(age) / kSparkLife;
    // The distance from the axis as a multiple of the spark's velocity: 0.2 at birth, 1.1625 at
    // half life and close to 1 at the end.
    const double s = 3.9 * m * m * m - 8.1 * m * m + 5 * m + 0.2;
    // One full turn over the life in 256 steps; at age 7680 the step is 64, a quarter turn.
    const double turn = static_cast<double>(age * 256 / kSparkLife) * kTwoPi / 256;
    const double px = s * spark.vx;
    const double py = s * spark.vy;
    spark.x = static_cast<float>(px * std::cos(turn) - py * std::sin(turn));
    spark.y = static_cast<float>(px * std::sin(turn) + py * std::cos(turn));
    // Sinks from 128 at birth to 1 in the last step of its life.
    spark.z = static_cast<float>(128 - static_cast<std::int32_t>(age * 128 / kSparkLife));
    // The brightness rises and falls four times in a life: h first reaches 128, and l its peak of
    // 255, at age 3840.
    const std::int32_t h = static_cast<std::int32_t>(age * 1024 / kSparkLife % 256);
    const std::int32_t l = h <= 128 ? h * 255 / 128 : (256 - h) * 255 / 128;
    // The centre repeats the level in three colour bytes, while the edge has it in the lowest byte
    // alone.
    AddSparkle(batch, spark.x, spark.y, spark.z, static_cast<std::uint32_t>(l) * 0x010101u,
               static_cast<std::uint32_t>(l));
  }
}

void EventSceneSequence0::BurstSparks(PrimitiveBatch& batch, std::uint32_t elapsed) {
  const std::int64_t e = std::int64_t{elapsed} * 255 / kBreakTime;
  // Fades from 255 to 0 over kBreakTime; the test stops the unsigned result from wrapping if a
  // late frame runs past the end.
  const std::uint32_t l = e >= 256 ? 0 : static_cast<std::uint32_t>(255 - e);
  // The sparks keep the place UpdateSparks last gave them, and the flight is added afresh each
  // frame. At 2560 ticks g is 10: 40 units outward and 5 down.
  const double g = static_cast<double>(elapsed / 256);
  const double drop = 0.05 * g * g;
  for (const Spark& spark : sparks_) {
    const Vector3 p{spark.x, spark.y, spark.z};
    const Vector3 at = Plus(p, Scaled(SafeUnit(p, kAcross), 4 * g));
    std::uint32_t centre = l * 0x010101u;
    std::uint32_t edge = l;
    if (elapsed >= kBlinkFrom) {
      // Each spark is dark for two of every four steps of 256 ticks; adding its own vx shifts the
      // pattern so that they do not all blink together.
      const std::int64_t bit = static_cast<std::int64_t>(spark.vx) + (elapsed >> 8);
      if ((bit & 2) == 0) centre = edge = 0;
    }
    AddSparkle(batch, at.x, at.y, static_cast<float>(at.z - drop), centre, edge);
  }
}

void EventSceneSequence0::Frame(PrimitiveBatch& batch, std::uint32_t now, std::uint32_t elapsed,
                                std::int32_t phase) {
  // Stored first because BreakFace, called from inside Transform, reads it back from the object.
  elapsed_ = elapsed;
  switch (phase) {
    case 1:
      UpdateSparks(batch, now);
      break;
    case 2: {
      // Late in the build the mesh sways along x; the table index goes round once every 1024
      // ticks.
      if (elapsed > 23'039) {
        instance_.translation.x = static_cast<float>(SineTable[(elapsed >> 2) & 255] / 65536.0);
      }
      Mesh3D::BuildLightRamps(light_, 1, 1, 1, 0.25f, 1.0f, 1.0f, 10);
      faceBudget_ = static_cast<std::int32_t>(elapsed >> 5);
      // The mesh goes in before the sparks, so it has first claim on the batch's space.
      mesh_.Transform(&BuildFace, instance_);
      UpdateSparks(batch, now);
      break;
    }
    case 3: {
      // Tumbling triangles turn their backs to the view, so this phase replaces the side and cull
      // settings DrawActors chose.
      instance_.twoSided = 1;
      batch.list.cullMode = 1;
      // Dims the light evenly to nothing: halfway through, c = 0.5 gives 0.125, 0.5 and 0.5. The
      // lower bound keeps a late frame from making it negative.
      const double c = std::max(0.0, 1 - static_cast<double>(elapsed) / kBreakTime);
      Mesh3D::BuildLightRamps(light_, 1, 1, 1, static_cast<float>(0.25 * c), static_cast<float>(c),
                              static_cast<float>(c), 10);
      mesh_.Transform(&BreakFace, instance_);
      BurstSparks(batch, elapsed);
      break;
    }
    default:
      break;
  }
}

bool EventSceneSequence0::DrawActors(Actor* const* drawList, std::int32_t statusValue,
                                     std::int32_t statusMask, std::uint32_t now,
                                     std::uint32_t& startClock, std::int32_t& phase) {
  if (!started_ || phase < 1 || phase > 3) return false;
  Game* game = Game::Instance();
  if (game == nullptr || game->scene == nullptr || game->actors == nullptr ||
      actor_math::LoopCount(game->actorCount) < 1 || game->actors[0] == nullptr) {
    return false;
  }
  const Actor& leader = *game->actors[0];
  const POINT screen =
      MapToScreen(leader.DispPosX, leader.DispPosY, game->scene->scrollX, game->scene->scrollY);

  // Everything the batch and light point to lives in this block, so it must last until the flush
  // below.
  TempBlock block(sizeof(FrameBlock));
  auto* frame = static_cast<FrameBlock*>(block.Get());
  PrimitiveBatch batch;
  batch.Reset();
  // Widened to 64 bits so that adding the offset cannot overflow for an extreme position.
  batch.offsetX = static_cast<float>(std::int64_t{screen.x} + 16);
  batch.offsetY = static_cast<float>(std::int64_t{screen.y} + 16);
  batch.horizonY = static_cast<float>(std::int64_t{leader.DispPosZ} - 16);
  batch.list.shadeMode = 2;
  batch.list.cullMode = Settings.EnableDirect3D ? 1 : 3;
  batch.list.srcBlend = 2;
  batch.list.destBlend = 2;
  batch.list.texture = -1;
  batch.texture3D = -1;
  batch.textureSoft = nullptr;
  batch.SetVertexBuffer(frame->vertices, kVertexCapacity, 0);
  batch.SetTriangleBuffer(frame->triangles, kTriangleCapacity, 0);

  light_.direction = SafeUnit(Vector3{1, 1, 0.5f}, kAcross);
  light_.diffuseRamp = frame->diffuse;
  light_.specularRamp = frame->specular;
  // One turn takes 65536 ticks of the running clock, so the mesh does not jump when a phase
  // changes.
  const double angle = -static_cast<double>((now / 256) % 256) * kTwoPi / 256;
  const float c = static_cast<float>(std::cos(angle));
  const float s = static_cast<float>(std::sin(angle));
  // Rows: p' = p M, a turn about the vertical axis.
  const float turn[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  // Starting from a fresh instance clears the sway and the two-sided flag an earlier frame may
  // have set.
  instance_ = MeshInstance{};
  instance_.batch = &batch;
  std::copy(std::begin(turn), std::end(turn), instance_.vertexMatrix);
  // A pure rotation is its own normal matrix, so both get the same nine numbers.
  std::copy(std::begin(turn), std::end(turn), instance_.normalMatrix);
  instance_.light = &light_;
  instance_.ownerWord = reinterpret_cast<std::uintptr_t>(this);
  instance_.twoSided = Settings.EnableDirect3D ? 1 : 0;
  firstMaterial_ = mesh_.MaterialCount() > 0 ? mesh_.materials[0] : MeshMaterial{};

  // The unsigned difference stays right when the frame counter wraps.
  const std::uint32_t elapsed = now - startClock;
  Frame(batch, now, elapsed, phase);
  // The phase moves on after its frame is built, so the last frame of a phase is still drawn as
  // that phase. Phase 0 makes the next call return false, which gives the actors back to the map.
  if (phase == 1 && elapsed >= kSparkTime) {
    phase = 2;
    startClock = now;
  } else if (phase == 2 && elapsed >= kBuildTime) {
    phase = 3;
    startClock = now;
  } else if (phase == 3 && elapsed >= kBreakTime) {
    phase = 0;
  }
  batch.FlushWithActors(drawList, statusValue, statusMask, 0);
  // The instance points into this frame's block only while the frame lasts.
  instance_.batch = nullptr;
  light_.diffuseRamp = nullptr;
  light_.specularRamp = nullptr;
  return true;
}
