/*
 * Runs one timed scene: a camera track flown over a picture and stars, textured spheres, a
 * spinning mesh that comes down on the leader, then a shaking view and a curtain. Start loads
 * once, works out the landing point and reseeds the stars; until it has run, both draw passes do
 * nothing. The passes turn the frame counter into track frames t, and the length of track A splits
 * the run into flight, two frames of landing and sixty of aftermath. DrawBeforeMap moves the
 * picture rectangle and the stars, while DrawLast fills one temporary batch that its three parts
 * use in turn.
 */
#include "game/effects/event_scene/event_scene_seq2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/field/maps/map.h"

namespace {

constexpr std::int32_t kStarsAtStart = 256;
// Track frames: one per 512 units of frame counter A.
constexpr float kClockPerFrame = 512.0f;
// The track frame after which the falling mesh is drawn; its own time v counts from here.
constexpr float kFallStart = 210.0f;
// White at full alpha: the blend flag stays set after the spheres, and the device weighs every
// texel by the vertex alpha, so a colour without alpha would draw nothing there.
constexpr std::uint32_t kSphereColour = 0xFFFFFFFF;
constexpr std::uint32_t kOpaqueAlpha = 0xFF000000;
// AddRing steps 15 degrees per segment, and 24 x 15 = 360 closes the ring, so the two numbers have
// to change together.
constexpr std::int32_t kRingSegments = 24;

// Row vector times matrix: (1, 0, 0) comes out as m[0], m[1], m[2], so each row of three is the
// image of one axis.
Vector3 Times(const Vector3& p, const Matrix3& m) {
  return Vector3{p.x * m.m[0] + p.y * m.m[3] + p.z * m.m[6],
                 p.x * m.m[1] + p.y * m.m[4] + p.z * m.m[7],
                 p.x * m.m[2] + p.y * m.m[5] + p.z * m.m[8]};
}

// The batch's arrays in one temporary block, emptied between the flight pass's parts.
void EmptyBatch(PrimitiveBatch& batch) {
  batch.usedVertices = 0;
  batch.usedTriangles = 0;
}

void SetMatrix(float out[9], const Matrix3& m) { std::copy(m.m, m.m + 9, out); }

// The camera of a track: its camera record, or its first node when it has none.
std::int32_t CameraOf(const Track3D& track) {
  const std::int32_t camera = track.CameraNode();
  return camera >= 0 ? camera : 0;
}

// Height here is the y of the camera's track position; the two matrices are only there because
// Evaluate fills them, and are dropped.
float CameraHeight(const Track3D& track, float t) {
  Vector3 position{0, 0, 0};
  Matrix3 scaled{};
  Matrix3 matrix{};
  track.Evaluate(&position, &scaled, &matrix, CameraOf(track), t);
  return position.y;
}

// What the textured face callback needs of the sequence.
struct FaceOwner {
  // DrawSpheres keeps one of these on its stack and passes its address through the instance's
  // ownerWord, so it has to outlive the Transform call that leads to TexturedFace.
  const MeshUV* uv;
  float atlasU;
  float atlasV;
};

}  // namespace

void EventSceneSequence2::LoadResources() {
  // Everything kept is taken here, before the picture view opens: closing the view gives the
  // arena back to the mark it took, and a later restart loads nothing again.
  meshA_.Load(kFlightFallingMesh);
  meshA_.ComputeBounds();
  meshB_.Load(kFlightSphereMesh);
  meshB_.ComputeBounds();
  trackA_.Load(kFlightCameraTrack);
  trackA_.SetParams(512.0f, 320.0f, 16.0f, 1000.0f);
  trackB_.Load(kFlightSphereTrack);
  trackB_.SetParams(512.0f, 320.0f, 16.0f, 1000.0f);
  picture_.Load(kFlightAtlas, false);
  if (Game* game = Game::Instance()) game->ShowPicture(1, kFlightAtlas, picture_);
  picture_.Premultiply();
  picture_.ToScreenFormat();
  pattern_.Load(kFlightCurtainColours, false);
  viewPicture_.Load(kFlightViewPicture, true);
  const std::int32_t vertices = meshB_.VertexCount();
  // At least one entry is requested, so a mesh without vertices does not ask for an empty block.
  // The memory belongs to the arena and is not released by this class.
  uvB_ = static_cast<MeshUV*>(
      ArenaAlloc(sizeof(MeshUV) * static_cast<std::size_t>(std::max(1, vertices))));
  for (std::int32_t i = 0; i < vertices; ++i) uvB_[i] = MeshUV{0, 0};
  meshB_.PlanarUV(uvB_, 1);
  for (std::int32_t i = 0; i < vertices; ++i) {
    // Moves coordinates from -0.5..0.5 to 0..0.476, which leaves a margin inside an atlas cell
    // half the texture wide. TexturedFace adds the cell's corner later, so the far cell ends at
    // 0.5 + 0.476 = 0.976.
    uvB_[i] = MeshUV{(uvB_[i].u + 0.5f) * 0.4761905f, (uvB_[i].v + 0.5f) * 0.4761905f};
  }
  // The light refers to ramps stored in this same object, so a copied or moved sequence would
  // still use the old object's arrays. They are attached before BuildLightRamps, which gets the
  // light as its argument.
  light_.diffuseRamp = diffuseRamp_;
  light_.specularRamp = specularRamp_;
  // Three components of 1/sqrt(3) give the direction a length of 1.
  const float unit = static_cast<float>(1.0 / std::sqrt(3.0));
  light_.direction = Vector3{-unit, unit, unit};
  Mesh3D::BuildLightRamps(light_, 1.0f, 1.0f, 1.0f, 0.1f, 1.0f, 0.5f, 20.0);
  loaded_ = true;
}

// Turns the leader's offset from the view centre into a landing record. The offset is stretched to
// length 100, and depth is chosen so that at focal length 256 the point lies on the edge of the
// 512 x 320 view. For dx = -40, dy = 30 the length is 50 and k is 2: x = -80, z = -60, depth =
// max(80, 1.6 x 60) = 96, and 256 x 60 / 96 = 160, half the view's height. z takes the opposite
// sign because map y grows downward.
void EventSceneSequence2::BuildImpact() {
  Game* game = Game::Instance();
  float dx = 0;
  float dy = 0;
  if (game != nullptr && game->actors != nullptr && actor_math::LoopCount(game->actorCount) > 0 &&
      game->actors[0] != nullptr) {
    const Actor& leader = *game->actors[0];
    const std::int32_t scrollX = game->scene != nullptr ? game->scene->scrollX : 0;
    const std::int32_t scrollY = game->scene != nullptr ? game->scene->scrollY : 0;
    // Widened to 64 bits so that extreme positions or scroll values cannot overflow the
    // subtraction.
    dx = static_cast<float>(std::int64_t{leader.DispPosX} + 16 - (std::int64_t{scrollX} + 256));
    dy = static_cast<float>(std::int64_t{leader.DispPosY} + 16 - (std::int64_t{scrollY} + 160));
  }
  float length = std::sqrt(dx * dx + dy * dy);
  if (!(length >= 0.1f)) {
    dx = 0;
    dy = 1;
    length = 1;
  }
  const float k = 100.0f / length;
  impacts_[0] =
      FlightImpact{k * dx, std::max(std::fabs(k * dx), 1.6f * std::fabs(k * dy)), -k * dy, dx, dy};
  impactCount_ = 1;
}

void EventSceneSequence2::Start(std::uint32_t now) {
  (void)now;
  Game* game = Game::Instance();
  if (!loaded_) {
    LoadResources();
  } else if (game != nullptr && game->layerPictures[1] != kFlightAtlas) {
    // Another sequence put its picture into the slot; the atlas goes back (through a
    // temporary block, so nothing stays above the view's mark).
    game->LoadPicture(1, kFlightAtlas);
  }
  // The height at frame 0 is the reference for the picture's zoom and for seeding the stars.
  // lastHeight_ starts from the same value, so the first CameraStep sees only the change since the
  // start and adds no burst of stars.
  startHeight_ = CameraHeight(trackA_, 0.0f);
  lastHeight_ = TruncHeld(startHeight_);
  atlasU_ = 0;
  atlasV_ = 0;
  BuildImpact();
  // Emptied before seeding, since stars left from an earlier run would take up room in the pool
  // and lie at heights of that run.
  stars_.Clear();
  stars_.Seed(kStarsAtStart, startHeight_);
  if (game != nullptr) game->OpenPictureView(0, 1, 0);
  started_ = true;
}

// Half width and half height grow in step with f. At f = 13, the value at the start of the flight,
// they are 256 and 160, which gives the whole picture 0, 0, 512, 320; f = 26 doubles both, so the
// rectangle then reaches beyond the picture on every side.
void EventSceneSequence2::CameraRect(float f, std::int32_t rect[4]) {
  const std::int32_t w = TruncHeld(19.692308 * f);
  const std::int32_t h = TruncHeld(12.307693 * f);
  rect[0] = 256 - w;
  rect[1] = 160 - h;
  rect[2] = 256 + w;
  rect[3] = 160 + h;
}

// Slides a window of width 512 - e sideways by 0..e and back once every two track frames, while e
// shrinks from 32 to 2. At x = 0 the rectangle runs from 0 to 480, at x = 1 from 32 to 512, and at
// x = 31 e is 16, so it runs from 16 to 512. It never leaves 0..512 for x in 0..60.
void EventSceneSequence2::ShakeRect(float x, std::int32_t rect[4]) {
  const float half = x / 2.0f;
  std::int32_t b = TruncHeld((half - std::floor(half)) * 512.0f);
  // Folds the 0..511 ramp into a triangle wave, so the picture swings back instead of jumping.
  if (b > 256) b = 512 - b;
  const std::int32_t e = 32 - TruncHeld(half) * 32 / 30;
  const std::int32_t shift = b * e / 256;
  rect[0] = shift;
  rect[1] = 0;
  rect[2] = shift - e + 512;
  rect[3] = 320;
}

// Has to run once per drawn frame, because the number of new stars comes from the height change
// since the last call. A falling camera gets streaks, a level or rising one advancing stars, and
// from t = 230 on the latter are neither added nor drawn.
void EventSceneSequence2::CameraStep(float t) {
  Game* game = Game::Instance();
  const float height = CameraHeight(trackA_, t);
  if (game != nullptr) CameraRect(height - startHeight_ + 13.0f, game->pictureRect);
  const std::int32_t m = TruncHeld(height);
  // One star per two units of height, rounded toward zero: from 500 to 489 the change is -11 and n
  // is -5, so five streaks are added. A change of -1 gives 0 and takes the other branch.
  const std::int32_t n = static_cast<std::int32_t>((std::int64_t{m} - lastHeight_) / 2);
  lastHeight_ = m;
  if (n < 0) {
    stars_.AddStreaks(-n, height);
    stars_.DrawStreaks(height, t, Settings.EnableDirect3D);
  } else if (t <= 230.0f) {
    stars_.AddAdvancing(n, height);
    stars_.DrawAdvancing(height);
  }
}

void EventSceneSequence2::DrawBeforeMap(std::uint32_t now, std::uint32_t startClock) {
  if (!started_) return;
  // Unsigned subtraction stays right when the counter wraps: a start of 0xFFFFFF00 and a now of
  // 0x100 give 512, one track frame.
  const std::uint32_t elapsed = now - startClock;
  const float t = static_cast<float>(elapsed) / kClockPerFrame;
  const std::int64_t frames = trackA_.FrameCount();
  if (static_cast<std::int64_t>(elapsed) < frames * 512) {
    // The picture is the sequence's own, drawn straight to the back surface: the window layer
    // belongs to the windows, which would lose their pixels under it.
    LockInfo back{};
    if (viewPicture_.pixels != nullptr && ScreenHandles.back != nullptr &&
        ScreenTable.Lock(ScreenHandles.back, &back)) {
      // The 512 x 320 view starts at (16, 16) on the surface; its centre (272, 176) is what
      // DrawLast uses for the batch offsets.
      const RECT clip{16, 16, 528, 336};
      viewPicture_.DrawRect(&back, 16, 16, &clip);
      ScreenTable.Unlock(&back);
    }
    // Called after the unlock, since the star passes lock the same back surface themselves.
    CameraStep(t);
    return;
  }
  Game* game = Game::Instance();
  if (game == nullptr) return;
  // The two frames held back are the mesh's landing, so the shake starts as the mesh leaves and
  // together with the curtain, which computes the same x. From x = 60 on the rectangle is left as
  // it was.
  const float x = t - static_cast<float>(frames) - 2.0f;
  if (x < 0.0f) {
    game->pictureRect[0] = 0;
    game->pictureRect[1] = 0;
    game->pictureRect[2] = 512;
    game->pictureRect[3] = 320;
  } else if (x < 60.0f) {
    ShakeRect(x, game->pictureRect);
  }
}

void EventSceneSequence2::DrawLast(std::uint32_t now, std::uint32_t startClock) {
  if (!started_) return;
  const std::uint32_t elapsed = now - startClock;
  const float t = static_cast<float>(elapsed) / kClockPerFrame;
  const std::size_t vertexBytes = sizeof(BatchVertex) * kFlightVertices;
  // One block holds the vertices first and the triangles behind them. The batch points into it, so
  // the batch must not be used once the block is gone.
  TempBlock block(vertexBytes + sizeof(BatchTriangle) * kFlightTriangles);
  auto* bytes = static_cast<std::uint8_t*>(block.Get());
  PrimitiveBatch batch;
  batch.Reset();
  batch.SetVertexBuffer(reinterpret_cast<BatchVertex*>(bytes), kFlightVertices, 0);
  batch.SetTriangleBuffer(reinterpret_cast<BatchTriangle*>(bytes + vertexBytes), kFlightTriangles,
                          0);
  batch.offsetX = 272;
  batch.offsetY = 0;
  batch.horizonY = 176;
  batch.list.shadeMode = 1;
  batch.list.cullMode = 3;
  batch.list.srcBlend = 2;
  batch.list.destBlend = 1;
  if (t < static_cast<float>(trackB_.FrameCount())) DrawSpheres(batch, t);
  DrawFallingMesh(batch, t);
  // Has to come last: it overwrites the offsets, blend modes and flags set above and does not put
  // them back.
  DrawCurtain(batch, t, now);
}

// Transform calls this for a face of a sphere. The corners get the plain sphere colour, without
// lighting, and the texture coordinates are shifted to the atlas cell chosen for the node. A
// polygon of n corners needs n vertices and n - 2 triangles, which is what the room check asks
// for.
void EventSceneSequence2::TexturedFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                                       const Vector3& normal) {
  const auto& owner = *reinterpret_cast<const FaceOwner*>(instance.ownerWord);
  PrimitiveBatch& batch = *instance.batch;
  const MeshFace& f = mesh.faces[face];
  // A face goes whole or not at all, so no half face shows when the arrays are full.
  if (f.cornerCount < 3 || !Fits(batch, f.cornerCount, f.cornerCount - 2)) return;
  // Faces of up to 16 corners need no heap allocation; the vector is only sized for larger ones.
  std::array<std::int32_t, 16> small{};
  std::vector<std::int32_t> large;
  std::int32_t* corners = small.data();
  if (f.cornerCount > static_cast<std::int32_t>(small.size())) {
    large.resize(static_cast<std::size_t>(f.cornerCount));
    corners = large.data();
  }
  for (std::int32_t c = 0; c < f.cornerCount; ++c) {
    const std::int32_t index = mesh.indices[f.firstIndex + c];
    const MeshUV uv = owner.uv != nullptr ? owner.uv[index] : MeshUV{0, 0};
    corners[c] = batch.AddTexVertex(instance.transformed[index], kSphereColour, uv.u + owner.atlasU,
                                    uv.v + owner.atlasV);
  }
  batch.AddPolygon(corners, f.cornerCount, normal);
}

// Each face adds vertices of its own in one colour worked out from its normal, so neighbouring
// faces do not blend into each other.
void EventSceneSequence2::FlatFace(Mesh3D& mesh, MeshInstance& instance, std::int32_t face,
                                   const Vector3& normal) {
  PrimitiveBatch& batch = *instance.batch;
  const MeshFace& f = mesh.faces[face];
  // A face of fewer than three corners is no triangle; a larger one gives its first three.
  if (f.cornerCount < 3 || !Fits(batch, 3, 1)) return;
  // The material number indexes an array below, so a face with a number outside it is left out.
  if (f.material < 0 || f.material >= mesh.MaterialCount()) return;
  const std::uint32_t colour =
      kOpaqueAlpha | Mesh3D::ShadeFace(instance, normal, mesh.materials[f.material]);
  std::int32_t corners[3];
  for (std::int32_t c = 0; c < 3; ++c) {
    corners[c] = batch.AddVertex(instance.transformed[mesh.indices[f.firstIndex + c]], colour);
  }
  batch.AddTriangle(corners[0], corners[1], corners[2]);
}

// Each node is placed relative to the camera, tested against the view cone, then transformed,
// flushed and cleared by itself. The depth sort therefore covers one node at a time, nodes are
// drawn in index order, and each node has the full batch to fill.
void EventSceneSequence2::DrawSpheres(PrimitiveBatch& batch, float t) {
  const std::int32_t camera = trackB_.CameraNode();
  if (camera < 0 || meshB_.FaceCount() == 0) return;
  const bool use3D = Settings.EnableDirect3D;
  // The software path draws only from a 256 x 256 texture.
  const bool softTexture =
      picture_.pixels != nullptr && picture_.width == 256 && picture_.height == 256;
  if (!use3D && !softTexture) return;
  // Slot 1 is where LoadResources and Start put the atlas.
  batch.texture3D = 1;
  batch.textureSoft = softTexture ? picture_.pixels : nullptr;
  const float focal = trackB_.FocalLength(trackB_.tail);
  static constexpr float kAtlas[4][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}};
  for (std::int32_t i = 0; i < trackB_.NodeCount(); ++i) {
    if (trackB_.GetValue(trackB_.VisibilityRef(i), t, 0.0f) > 0.99f) continue;
    Vector3 position{0, 0, 0};
    Matrix3 scaled{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Matrix3 matrix = scaled;
    trackB_.Evaluate(&position, &scaled, &matrix, i, t);
    // EvaluateLookAt changes the position it is given, so the second call needs the untouched one;
    // otherwise the camera's view would be applied twice. The scaled matrix goes to the vertices,
    // the other one to the normals.
    Vector3 unscaledPosition = position;
    trackB_.EvaluateLookAt(&position, &scaled, camera, t);
    trackB_.EvaluateLookAt(&unscaledPosition, &matrix, camera, t);
    const Vector3 c = Times(meshB_.centre, scaled);
    const Vector3 centre{c.x + position.x, c.y + position.y, c.z + position.z};
    if (!trackB_.cone.TestSphere(centre, meshB_.radius, focal)) continue;
    // Nodes 0 to 3 choose one quarter of the atlas each. Later nodes use whatever quarter was set
    // last, which stays in the members between frames until Start zeroes it.
    if (i < 4) {
      atlasU_ = kAtlas[i][0];
      atlasV_ = kAtlas[i][1];
    }
    FaceOwner owner{uvB_, atlasU_, atlasV_};
    MeshInstance instance{};
    instance.batch = &batch;
    instance.translation = position;
    SetMatrix(instance.vertexMatrix, scaled);
    SetMatrix(instance.normalMatrix, matrix);
    instance.light = &light_;
    instance.ownerWord = reinterpret_cast<std::uintptr_t>(&owner);
    meshB_.Transform(&TexturedFace, instance);
    // The ring is added before the flush so that its triangles are sorted together with this
    // sphere's faces.
    if (i == 3) AddRing(batch, position, matrix);
    // Both low bits are set for the flush and only bit 1 is cleared after it; bit 0 stays on for
    // the falling mesh until DrawCurtain zeroes the flags.
    batch.list.flags |= 3u;
    batch.FlushSorted(focal, 16.0f);
    batch.list.flags &= ~2u;
    EmptyBatch(batch);
  }
}

// Builds a flat band around the node from pairs of points at distances 60 and 90, 48 vertices and
// 48 triangles in all. The directions go through the matrix used for normals, while the distances
// are fixed here.
void EventSceneSequence2::AddRing(PrimitiveBatch& batch, const Vector3& position,
                                  const Matrix3& matrix) const {
  // The whole ring or none of it.
  if (!Fits(batch, 2 * kRingSegments, 2 * kRingSegments)) return;
  const double tilt = 20.0 * kPi / 180.0;
  const double turn = 45.0 * kPi / 180.0;
  const std::int32_t first = batch.usedVertices;
  for (std::int32_t k = 0; k < kRingSegments; ++k) {
    const double a = k * 15.0 * kPi / 180.0;
    // The direction turns about z from (0, 1, 0), is tilted about x, then turned about z.
    const double x0 = -std::sin(a);
    const double y0 = std::cos(a);
    const double y1 = y0 * std::cos(tilt);
    const double z1 = y0 * std::sin(tilt);
    const double x2 = x0 * std::cos(turn) - y1 * std::sin(turn);
    const double y2 = x0 * std::sin(turn) + y1 * std::cos(turn);
    const Vector3 d = Times(
        Vector3{static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(z1)}, matrix);
    const Vector3 inner{position.x + 60 * d.x, position.y + 60 * d.y, position.z + 60 * d.z};
    const Vector3 outer{position.x + 90 * d.x, position.y + 90 * d.y, position.z + 90 * d.z};
    // u stays at one column near the right edge, beyond the 0.976 where the spheres' coordinates
    // end, and v runs from 0.5 to 1 across the band.
    batch.AddTexVertex(inner, kSphereColour, 0.997f, 0.5f);
    batch.AddTexVertex(outer, kSphereColour, 0.997f, 1.0f);
  }
  for (std::int32_t k = 0; k < kRingSegments; ++k) {
    const std::int32_t a = first + 2 * k;
    // The remainder joins the last pair to the first: for k = 23 it gives 0.
    const std::int32_t b = first + 2 * ((k + 1) % kRingSegments);
    batch.AddTriangle(a, a + 1, b + 1);
    batch.AddTriangle(a, b + 1, b);
  }
}

// The fall has three parts that meet without a jump. Up to v = 30 the mesh recedes quickly from y
// = 0 to -(364 - 1596 + 2000) = -768; then it approaches in a straight line to -depth at v = c;
// then it lands within two frames. With depth 160 and c = 130, v = 80 is halfway through the
// approach: -768 + 304 = -464.
Vector3 EventSceneSequence2::FallingPosition(const FlightImpact& impact, float v, float c,
                                             float* scale) {
  *scale = 1.0f;
  if (v < 30.0f) {
    const float a = v / 30.0f;
    return Vector3{impact.x, -(364 * a * a * a - 1596 * a * a + 2000 * a), impact.z};
  }
  // With a camera track too short for an approach (c <= 30) the mesh goes from its recede
  // straight to the landing.
  if (v < c) {
    return Vector3{impact.x, -768 - (v - 30) / (c - 30) * (impact.depth - 768), impact.z};
  }
  // b runs from 0 to 1 over the two landing frames. At 1 the mesh is at (dx, -256, -dy) with scale
  // 0.5, and at focal length 256 that depth shows one unit as one pixel, which puts it on the
  // leader.
  const float b = (v - c) / 2;
  *scale = (2 - b) / 2;
  return Vector3{impact.x + b * (impact.dx - impact.x), -(impact.depth + b * (256 - impact.depth)),
                 impact.z + b * (-impact.dy - impact.z)};
}

// Draws the mesh from just after frame 210 until two frames past the end of track A; with 340
// frames that is t up to 342 and c = 130. It turns about the x axis once every 60 frames.
void EventSceneSequence2::DrawFallingMesh(PrimitiveBatch& batch, float t) {
  const float frames = static_cast<float>(trackA_.FrameCount());
  const float v = t - kFallStart;
  if (!(v > 0.0f && v <= frames - kFallStart + 2.0f) || meshA_.FaceCount() == 0) return;
  const float c = frames - kFallStart;
  const double angle = v / 60.0 * 2 * kPi;
  const auto cs = static_cast<float>(std::cos(angle));
  const auto sn = static_cast<float>(std::sin(angle));
  const Matrix3 rotation{{1, 0, 0, 0, cs, sn, 0, -sn, cs}};
  // The spheres may have left their texture set in the batch, and these faces carry no texture
  // coordinates.
  batch.texture3D = -1;
  batch.textureSoft = nullptr;
  for (std::int32_t r = 0; r < impactCount_; ++r) {
    float scale = 1.0f;
    MeshInstance instance{};
    instance.batch = &batch;
    instance.translation = FallingPosition(impacts_[r], v, c, &scale);
    SetMatrix(instance.normalMatrix, rotation);
    // Only the vertices shrink; scaled normals would change the shading.
    for (int k = 0; k < 9; ++k) instance.vertexMatrix[k] = rotation.m[k] * scale;
    instance.light = &light_;
    meshA_.Transform(&FlatFace, instance);
  }
  batch.FlushSorted(256.0f, 16.0f);
  EmptyBatch(batch);
}

// Reads the colour from a 5-5-5 pattern picture. The column follows the row and moves on by one
// per 512 clock units, wrapping at the width: with w = 64, row 5 and now = 5120 it is 31 + 10 =
// 41. Levels climb from the bottom of the picture, level 8 reading its top line. The end rows and
// level 0 are black, so the curtain has dark borders.
std::uint32_t EventSceneSequence2::CurtainColour(const Bitmap& pattern, std::int32_t row,
                                                 std::int32_t level, std::uint32_t now,
                                                 std::int32_t fade) {
  if (row <= 0 || row >= 10 || level <= 0 || level > 8) return 0;
  const std::int32_t w = pattern.width;
  const std::int32_t h = pattern.height;
  // A picture without a column or a second row has no colours: the curtain stays black.
  if (pattern.pixels == nullptr || w < 1 || h < 2) return 0;
  const std::int64_t column =
      (std::int64_t{row} * (w - 1) / 10 + static_cast<std::int64_t>(now / 512)) % w;
  const std::int32_t y = (h - 1) - level * (h - 1) / 8;
  const std::uint16_t pixel =
      pattern.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                     static_cast<std::size_t>(column)];
  // Five bits times 8 give 0..248 before the fade: 31 at fade 128 becomes 124.
  const std::uint32_t red = ((pixel >> 10) & 31) * 8 * static_cast<std::uint32_t>(fade) / 256;
  const std::uint32_t green = ((pixel >> 5) & 31) * 8 * static_cast<std::uint32_t>(fade) / 256;
  const std::uint32_t blue = (pixel & 31) * 8 * static_cast<std::uint32_t>(fade) / 256;
  return red << 16 | green << 8 | blue;
}

// Builds half a ring of 11 columns and 9 levels around the leader's offset for each impact, over
// the same sixty frames as the shake.
void EventSceneSequence2::DrawCurtain(PrimitiveBatch& batch, float t, std::uint32_t now) {
  const float x = t - static_cast<float>(trackA_.FrameCount()) - 2.0f;
  if (!(x >= 0.0f && x < 60.0f)) return;
  batch.offsetX = 272;
  batch.offsetY = 176;
  batch.horizonY = 0;
  batch.list.shadeMode = 2;
  batch.list.cullMode = 3;
  batch.list.srcBlend = 2;
  batch.list.destBlend = 2;
  batch.list.flags = 0;
  batch.texture3D = -1;
  batch.textureSoft = nullptr;
  float radius[9];
  for (std::int32_t i = 0; i <= 8; ++i) {
    const float d = static_cast<float>(i) / 8.0f;
    // A profile with a waist: 32 at the foot, 20.5 halfway up and 24 at the top.
    radius[i] = 66 * d * d - 24 * d * d * d - 50 * d + 32;
  }
  // Full strength up to x = 40, then down in whole steps to 256 - 243 = 13 in the last frame, x =
  // 59.
  const std::int32_t fade = x > 40.0f ? 256 - (TruncHeld(x) - 40) * 256 / 20 : 256;
  // Rises to 128 in five frames, then sinks to 64 by x = 60; both formulas give 128 at x = 5.
  const float height = x < 5.0f ? 25.6f * x : 128.0f - (x - 5.0f) / 55.0f * 64.0f;
  std::uint32_t grid[11][9];
  for (std::int32_t s = 0; s <= 10; ++s) {
    for (std::int32_t u = 0; u <= 8; ++u) grid[s][u] = CurtainColour(pattern_, s, u, now, fade);
  }
  for (std::int32_t r = 0; r < impactCount_; ++r) {
    // 11 x 9 vertices and 10 x 8 x 2 triangles; a curtain that does not fit whole is not begun.
    if (!Fits(batch, 99, 160)) break;
    const FlightImpact& impact = impacts_[r];
    const std::int32_t first = batch.usedVertices;
    for (std::int32_t s = 0; s <= 10; ++s) {
      // Steps of 18 degrees from 0 to 180. The sine is flattened by 0.6 and subtracted, so the arc
      // lies on the smaller-y side of the leader.
      const double angle = s * kPi / 10;
      for (std::int32_t u = 0; u <= 8; ++u) {
        const Vector3 p{static_cast<float>(impact.dx + std::cos(angle) * radius[u]),
                        static_cast<float>(impact.dy - 0.6 * std::sin(angle) * radius[u]),
                        static_cast<float>(u) * height / 8.0f};
        batch.AddVertex(p, grid[s][u]);
      }
    }
    for (std::int32_t s = 0; s < 10; ++s) {
      const std::int32_t a = first + 9 * s;
      const std::int32_t b = a + 9;
      for (std::int32_t k = 0; k < 8; ++k) {
        batch.AddTriangle(a + k, b + k, b + k + 1);
        batch.AddTriangle(a + k, b + k + 1, a + k + 1);
      }
    }
  }
  batch.Flush();
  EmptyBatch(batch);
}
