#include "game/effects/event_scene/event_scene_seq1.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/base/byte_fields.h"
#include "game/core/data/settings.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/field/maps/map.h"

namespace {

constexpr float kTrailStep = 1.5f;
constexpr float kTubeRadius = 12.0f;
constexpr float kRingStepV = 0.05f;
constexpr std::int32_t kRingSides = 8;
constexpr std::int32_t kLinkTriangles = 2 * kRingSides;
// The cylinder wraps v over the texture's 256 rows.
constexpr float kRowsToV = 1.0f / 256.0f;
constexpr std::int32_t kCylinderAxis = 1;
constexpr std::int32_t kTextureSlot = 1;
// The batch's textures: device slot 1.
constexpr std::int32_t kDeviceTexture = 1;
constexpr std::int32_t kShadeFlat = 1;
constexpr std::int32_t kCullCounterClockwise = 3;
constexpr std::int32_t kBlendOne = 2;
constexpr std::int32_t kBlendZero = 1;
// The batch sits 16 pixels right of and below the leader's point, 16 units under its height.
constexpr std::int32_t kLeaderOffset = 16;

Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scale(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// p turned about the unit axis by `angle` radians (right-handed).
Vector3 Rotated(const Vector3& p, const Vector3& axis, double angle) {
  const auto c = static_cast<float>(std::cos(angle));
  const auto s = static_cast<float>(std::sin(angle));
  return Add(Add(Scale(p, c), Scale(CrossProduct(axis, p), s)),
             Scale(axis, Dot(axis, p) * (1.0f - c)));
}

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Loads a track and answers its frame count, the first word of the entry, which the track
// code leaves to its users.
std::int32_t LoadTrack(Track3D& track, std::int32_t fileId) {
  // The track is read at the arena's mark.
  const auto* head = static_cast<const std::uint8_t*>(ArenaAlloc(0));
  track.Load(fileId);
  return static_cast<std::int32_t>(LoadU32(head));
}

}  // namespace

void EventSceneSequence1::Start(std::uint32_t now) {
  (void)now;
  // Replaying the sequence must not grow the arena: everything is loaded once and kept.
  if (!loaded_) {
    Load();
  } else if (Game* game = Game::Instance()) {
    // Another sequence may have put its own picture into the texture slot since; the kept
    // picture is prepared for the software path, so the device's copy is read again into a
    // block that is freed at once.
    game->LoadPicture(kTextureSlot, kPictureFile);
  }
  vOffset_ = 0.0f;
}

void EventSceneSequence1::Load() {
  Game* game = Game::Instance();
  meshA_.Load(kMeshFile);
  meshB_.Load(kShapeMeshFile);
  frameCount_ = LoadTrack(trackA_, kTrackFile);
  LoadTrack(trackB_, kShapeTrackFile);
  // The device gets the picture's own pixels; the software path the prepared ones.
  picture_.Load(kPictureFile, false);
  if (game != nullptr) game->ShowPicture(kTextureSlot, kPictureFile, picture_);
  picture_.Premultiply();
  picture_.ToScreenFormat();
  // The software rasteriser reads a 256 x 256 texture; any other size would be read past.
  softTexture_ = picture_.width == kTextureSize && picture_.height == kTextureSize &&
                         picture_.pixels != nullptr
                     ? picture_.pixels
                     : nullptr;

  // Mesh A's faces take their texture pairs from mesh B's layout; indices mesh B lacks get
  // (0, 0), and a longer mesh B writes only what mesh A has room for.
  const std::int32_t countA = meshA_.IndexCount();
  const std::int32_t countB = meshB_.IndexCount();
  uv_ = static_cast<MeshUV*>(
      ArenaAlloc(sizeof(MeshUV) * static_cast<std::size_t>(std::max(countA, 1))));
  std::fill_n(uv_, std::max(countA, 1), MeshUV{0, 0});
  {
    TempBlock block(sizeof(MeshUV) * static_cast<std::size_t>(std::max(countB, 1)));
    auto* fromB = static_cast<MeshUV*>(block.Get());
    std::fill_n(fromB, std::max(countB, 1), MeshUV{0, 0});
    meshB_.CylinderUV(fromB, kCylinderAxis);
    std::copy_n(fromB, std::min(countA, countB), uv_);
  }
  for (std::int32_t i = 0; i < countA; ++i) uv_[i].v *= kRowsToV;

  light_.direction = SafeUnit(Vector3{1.0f, 1.0f, 0.5f}, Vector3{1, 0, 0});
  light_.diffuseRamp = diffuseRamp_;
  light_.specularRamp = specularRamp_;
  loaded_ = true;
}

bool EventSceneSequence1::DrawActors(Actor* const* drawList, std::int32_t statusValue,
                                     std::int32_t statusMask, std::uint32_t now,
                                     std::uint32_t startClock, std::int32_t& phase) {
  if (phase == 0) return false;
  const std::uint32_t elapsed = now - startClock;
  if (elapsed >= kDuration) {
    phase = 0;
    return false;
  }
  Game* game = Game::Instance();
  if (!loaded_ || game == nullptr) return false;
  const bool device = Settings.EnableDirect3D;
  // Without a texture the software path has nothing to draw; the map then draws the actors.
  if (!device && softTexture_ == nullptr) return false;

  const std::size_t vertexBytes = sizeof(BatchVertex) * kVertexCapacity;
  const TempBlock block(vertexBytes + sizeof(BatchTriangle) * kTriangleCapacity);
  auto* bytes = static_cast<std::uint8_t*>(block.Get());
  PrimitiveBatch batch;
  batch.Reset();
  batch.SetVertexBuffer(reinterpret_cast<BatchVertex*>(bytes), kVertexCapacity, 0);
  batch.SetTriangleBuffer(reinterpret_cast<BatchTriangle*>(bytes + vertexBytes), kTriangleCapacity,
                          0);
  batch.list.shadeMode = kShadeFlat;
  batch.list.cullMode = kCullCounterClockwise;
  batch.list.srcBlend = kBlendOne;
  batch.list.destBlend = kBlendZero;
  batch.texture3D = kDeviceTexture;
  batch.textureSoft = softTexture_;

  POINT leader{ViewRect.left, ViewRect.top};
  std::int32_t leaderZ = 0;
  if (game->actors != nullptr && game->actorCount > 0 && game->actors[0] != nullptr) {
    const Actor& actor = *game->actors[0];
    const std::int32_t scrollX = game->scene != nullptr ? game->scene->scrollX : 0;
    const std::int32_t scrollY = game->scene != nullptr ? game->scene->scrollY : 0;
    leader = MapToScreen(actor.DispPosX, actor.DispPosY, scrollX, scrollY);
    leaderZ = actor.DispPosZ;
  }
  batch.offsetX = static_cast<float>(std::int64_t{leader.x} + kLeaderOffset);
  batch.offsetY = static_cast<float>(std::int64_t{leader.y} + kLeaderOffset);
  batch.horizonY = static_cast<float>(std::int64_t{leaderZ} - kLeaderOffset);

  AddGeometry(batch, elapsed);
  // A flush without triangles draws no actors either; the map draws them then.
  if (batch.usedTriangles == 0) return false;
  batch.FlushWithActors(drawList, statusValue, statusMask, 0);
  return true;
}

void EventSceneSequence1::AddGeometry(PrimitiveBatch& batch, std::uint32_t elapsed) {
  if (!loaded_) return;
  const float t =
      static_cast<float>(elapsed) / static_cast<float>(kDuration) * static_cast<float>(frameCount_);
  vOffset_ = -t / 64.0f;

  instance_ = MeshInstance{};
  instance_.batch = &batch;
  instance_.light = &light_;
  instance_.twoSided = 0;
  instance_.ownerWord = reinterpret_cast<std::uintptr_t>(this);
  for (std::int32_t node = 0; node < trackA_.NodeCount(); ++node) {
    Vector3 shapePosition{0, 0, 0};
    Matrix3 mb{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Matrix3 nb = mb;
    trackB_.Evaluate(&shapePosition, &mb, &nb, 0, t);
    Vector3 position{0, 0, 0};
    Matrix3 ma{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Matrix3 na = ma;
    trackA_.Evaluate(&position, &ma, &na, node, t);
    Matrix3::Multiply(mb, ma);
    Matrix3::Multiply(nb, na);
    std::memcpy(instance_.vertexMatrix, mb.m, sizeof mb.m);
    std::memcpy(instance_.normalMatrix, nb.m, sizeof nb.m);
    instance_.translation = position;
    meshA_.Transform(&TexturedFace, instance_);
    AddTrail(batch, node, t, vOffset_);
  }
  instance_.batch = nullptr;
}

void EventSceneSequence1::TexturedFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                                       const Vector3& normal) {
  const auto& self = *reinterpret_cast<const EventSceneSequence1*>(instance.ownerWord);
  PrimitiveBatch& batch = *instance.batch;
  const MeshFace& f = mesh.faces[face];
  const std::int32_t corners = f.cornerCount;
  // A face goes in whole or not at all: a half face would show a hole.
  if (corners < 3 || corners > 64 || !Fits(batch, corners, corners - 2)) return;
  // Coordinates out of a mesh or track that overflow (or were never numbers) would reach the
  // rasteriser's integer conversions; such a face is left out.
  for (std::int32_t c = 0; c < corners; ++c) {
    const std::int32_t at = f.firstIndex + c;
    const MeshUV uv = self.uv_[at];
    if (!Finite(instance.transformed[mesh.indices[at]]) || !std::isfinite(uv.u) ||
        !std::isfinite(uv.v + self.vOffset_)) {
      return;
    }
  }
  std::int32_t index[64];
  for (std::int32_t c = 0; c < corners; ++c) {
    const std::int32_t at = f.firstIndex + c;
    const MeshUV uv = self.uv_[at];
    index[c] = batch.AddTexVertex(instance.transformed[mesh.indices[at]], kWhite, uv.u,
                                  uv.v + self.vOffset_);
  }
  batch.AddPolygon(index, corners, normal);
}

std::int32_t EventSceneSequence1::TrailSamples(std::int32_t node, float time, Vector3* out) const {
  std::int32_t count = 0;
  const auto positionAt = [&](float at) {
    Vector3 position{0, 0, 0};
    Matrix3 scaled{};
    Matrix3 plain{};
    trackA_.Evaluate(&position, &scaled, &plain, node, at);
    return position;
  };
  float at = time;
  while (count < kTrailSamples && at > 0.0f) {
    out[count++] = positionAt(at);
    at = time - kTrailStep * static_cast<float>(count);
  }
  if (count < kTrailSamples) out[count++] = positionAt(0.0f);
  return count;
}

void EventSceneSequence1::AddTrail(PrimitiveBatch& batch, std::int32_t node, float time,
                                   float v) const {
  Vector3 samples[kTrailSamples];
  std::int32_t count = TrailSamples(node, time, samples);
  // The tube ends before the first position that is not a number.
  for (std::int32_t k = 0; k < count; ++k) {
    if (!Finite(samples[k])) count = k;
  }
  if (count < 2 || !std::isfinite(v + kRingStepV * static_cast<float>(count))) return;
  // A standing node or a vertical path gives no direction or perpendicular of its own: the
  // previous ring's is kept, and NaN never reaches the rasteriser.
  Vector3 direction{1, 0, 0};
  std::int32_t previousRing = -1;
  for (std::int32_t k = 0; k < count; ++k) {
    const Vector3 along = k == 0          ? Sub(samples[0], samples[1])
                          : k + 1 < count ? Sub(samples[k - 1], samples[k + 1])
                                          : Sub(samples[k - 1], samples[k]);
    direction = SafeUnit(along, direction);
    const float radius = k + 1 < count ? kTubeRadius : 0.0f;
    const float ringV = v + kRingStepV * static_cast<float>(k);
    // Ring 0 needs the next ring to show anything, so both must fit with their link.
    const bool fits = k == 0 ? Fits(batch, 2 * kRingVertices, kLinkTriangles)
                             : Fits(batch, kRingVertices, kLinkTriangles);
    if (!fits) return;
    const Vector3 side = SafeUnit(CrossProduct(direction, Vector3{0, 0, 1}),
                                  SafeUnit(CrossProduct(Vector3{1, 0, 0}, direction), {0, 1, 0}));
    const Vector3 perpendicular = Scale(side, radius);
    Vector3 ring[kRingVertices];
    for (std::int32_t s = 0; s < kRingSides; ++s) {
      ring[s] = Add(samples[k], Rotated(perpendicular, direction,
                                        s * (2.0 * 3.14159265358979323846 / kRingSides)));
    }
    ring[kRingSides] = Add(samples[k], perpendicular);
    for (const Vector3& corner : ring) {
      if (!Finite(corner)) return;
    }
    const std::int32_t first = batch.usedVertices;
    for (std::int32_t s = 0; s < kRingVertices; ++s) {
      const float u =
          s < kRingSides ? static_cast<float>(s) / static_cast<float>(kRingSides) : 1.0f;
      batch.AddTexVertex(ring[s], kWhite, u, ringV);
    }
    if (previousRing >= 0) {
      for (std::int32_t s = 0; s < kRingSides; ++s) {
        batch.AddTriangle(previousRing + s, previousRing + s + 1, first + s);
        batch.AddTriangle(previousRing + s + 1, first + s + 1, first + s);
      }
    }
    previousRing = first;
  }
}
