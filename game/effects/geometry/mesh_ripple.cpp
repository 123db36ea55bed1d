/*
 * Draws animated meshes in place of actors that a message has attached a shape to. Message records
 * an actor, a shape mode and a start time; on each pass DrawActors looks up that record, sends
 * matching actors to DrawShape and draws the others as ordinary actors. DrawShape sets up a
 * temporary batch, BuildShape fills it with a bowl, a disc or a set of ribbons worked out from the
 * game clock, and the batch is flushed. Nothing is drawn until Prepare has loaded the texture and
 * picked the ribbons' random angles, but attachments are accepted before that.
 */
#include "game/effects/geometry/mesh_ripple.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_maths.h"
#include "game/field/maps/map.h"
#include "host/random.h"

namespace {

// Status bits: 0x02 marks an actor a shape may replace, 0x80 a hidden one.
constexpr std::int32_t kShapeStatus = 0x02;
constexpr std::int32_t kRingVertices = 16;

// The ribbons' outer edges (alpha 0) and middle line (black, alpha 140).
constexpr std::uint32_t kRibbonEdge = 0x006E0056;
constexpr std::uint32_t kRibbonMiddle = 0x8C000000;

Vector3 VectorOf(double x, double y, double z) {
  return Vector3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The 16 quads between ring `ring` and ring `ring` + 1 (16 vertices each), two triangles each.
void AddRingQuads(PrimitiveBatch& batch, std::int32_t first, std::int32_t ring) {
  for (std::int32_t j = 0; j < kRingVertices; ++j) {
    const std::int32_t v00 = first + kRingVertices * ring + j;
    const std::int32_t v01 = first + kRingVertices * ring + (j + 1) % kRingVertices;
    batch.AddTriangle(v00, v01, v01 + kRingVertices);
    batch.AddTriangle(v00, v01 + kRingVertices, v00 + kRingVertices);
  }
}

}  // namespace

MeshRippleEffect::MeshRippleEffect(const SceneEffectParams& params) { (void)params; }

// A second call returns at once, so the alpha scaling and the random draws are done once and the
// ribbons keep their angles.
void MeshRippleEffect::Prepare() {
  if (ready_) return;
  texture_.Load(kMeshRippleTexture, false);
  if (texture_.alpha != nullptr) {
    // 0..32 to 0..255; the plane holds no more than 32, larger bytes count as 32.
    const std::int32_t count = texture_.width * texture_.height;
    for (std::int32_t i = 0; i < count; ++i) {
      // Full alpha 32 gives 32 * 255 >> 5 = 255, and 16 gives 127. Without the clamp a larger byte
      // would overflow the 8-bit result.
      const std::int32_t a = std::min<std::int32_t>(texture_.alpha[i], 32);
      texture_.alpha[i] = static_cast<std::uint8_t>(a * 255 >> 5);
    }
  }
  // Twenty numbers in this order: each ribbon's start angle, then its twist.
  for (auto& pair : angles_) {
    pair[0] = static_cast<float>(host::NextRandom() * 2 * kPi / 32767);
    // The added kPi makes the twist at least half a turn, so no ribbon comes out straight.
    pair[1] = static_cast<float>(host::NextRandom() * 2 * kPi / 32767 + kPi);
  }
  ready_.Set();
}

// Returns one texel as 32-bit ARGB, widened from 5 bits a channel. A missing picture or a position
// outside it gives 0, fully transparent, so the shapes can be built without a texture. A picture
// with no alpha plane counts as opaque.
std::uint32_t MeshRippleEffect::Texel(std::int32_t row, std::int32_t column) const {
  if (texture_.pixels == nullptr || row < 0 || column < 0 || row >= texture_.height ||
      column >= texture_.width) {
    return 0;
  }
  const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(texture_.width) +
                        static_cast<std::size_t>(column);
  const std::uint32_t pixel = texture_.pixels[i];
  const std::uint32_t alpha = texture_.alpha != nullptr ? texture_.alpha[i] : 255;
  return alpha << 24 | Expand5((pixel >> 10) & 31) << 16 | Expand5((pixel >> 5) & 31) << 8 |
         Expand5(pixel & 31);
}

// Compares addresses only and never reads through the stored pointer. A null actor matches
// nothing, even an entry whose own actor is null.
const MeshAttachment* MeshRippleEffect::AttachmentOf(const Actor* actor) const {
  for (const MeshAttachment& attachment : attachments_) {
    if (actor != nullptr && attachment.actor == actor) return &attachment;
  }
  return nullptr;
}

MeshAttachment* MeshRippleEffect::Find(const Actor* actor) {
  return const_cast<MeshAttachment*>(AttachmentOf(actor));
}

// Returns true for a message it does not handle and false for its own, including one that attaches
// nothing. The mode is stored unchecked; DrawShape and BuildShape reject one out of range.
bool MeshRippleEffect::Message(std::int32_t id, EffectMessageData& data) {
  if (id != kMeshAttachMessage) return true;
  // Attachments need no loaded data, so a late effect keeps them too. A number that names no
  // actor of the field attaches nothing.
  Game* game = Game::Instance();
  const std::int32_t index = data.word[0];
  if (game == nullptr || game->actors == nullptr || index < 0 ||
      index >= actor_math::LoopCount(game->actorCount) || game->actors[index] == nullptr) {
    return false;
  }
  Actor* actor = game->actors[index];
  // A repeated message for the same actor reuses its entry, so an actor has one shape at a time;
  // the new mode replaces the old and the start time is reset. When the pool is full a new actor
  // is left without a shape.
  MeshAttachment* attachment = Find(actor);
  if (attachment == nullptr) {
    attachment = attachments_.Take();
    if (attachment == nullptr) return false;
    attachment->actor = actor;
  }
  attachment->mode = data.word[1];
  attachment->startTime = game->state != nullptr ? game->state->Time : 0;
  return false;
}

// Walks the list in order, so shapes and ordinary actors overlap as the list has them. The back
// surface is locked at the first ordinary actor and stays locked over a run of them; a shape ends
// the run. Returns false, having drawn nothing, when the effect is not ready or has no game or
// list.
bool MeshRippleEffect::DrawActors(Actor* const* drawList, std::int32_t statusValue,
                                  std::int32_t statusMask) {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr || drawList == nullptr) return false;
  LockInfo back{};
  bool locked = false;
  const std::int32_t count = actor_math::LoopCount(game->actorCount);
  for (std::int32_t i = 0; i < count; ++i) {
    Actor* actor = drawList[i];
    if (actor == nullptr || (actor->X == 0 && actor->Y == 0 && actor->Z == 0)) continue;
    // Both bits are tested together: status 0x02 gets its shape, while 0x82 is hidden and falls
    // through to the status filter below.
    const MeshAttachment* attachment =
        (actor->Status & (kShapeStatus | kHiddenStatus)) == kShapeStatus ? AttachmentOf(actor)
                                                                         : nullptr;
    if (attachment != nullptr) {
      // The batch draws through the screen library, which locks the back buffer itself.
      if (locked) {
        ScreenTable.Unlock(&back);
        locked = false;
      }
      DrawShape(*game, *actor, *attachment);
      continue;
    }
    if ((actor->Status & statusMask) != statusValue) continue;
    if (!locked) {
      // A failed lock skips this actor only; the next one tries again.
      if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) continue;
      locked = true;
    }
    game->DrawActor(&back, *actor);
  }
  if (locked) ScreenTable.Unlock(&back);
  return true;
}

void MeshRippleEffect::DrawShape(Game& game, const Actor& actor,
                                 const MeshAttachment& attachment) const {
  const std::int32_t mode = attachment.mode;
  if (mode < 0 || mode >= kMeshShapes) return;
  const std::int32_t scrollX = game.scene != nullptr ? game.scene->scrollX : 0;
  const std::int32_t scrollY = game.scene != nullptr ? game.scene->scrollY : 0;
  const POINT screen = MapToScreen(actor.DispPosX, actor.DispPosY, scrollX, scrollY);
  const std::size_t vertexBytes = sizeof(BatchVertex) * kMeshShapeVertices[mode];
  // One block holds the vertices and, right after them, the triangles. It must outlive the flush,
  // since the batch works in this memory.
  TempBlock block(vertexBytes + sizeof(BatchTriangle) * kMeshShapeTriangles[mode]);
  auto* bytes = static_cast<std::uint8_t*>(block.Get());
  PrimitiveBatch batch;
  batch.Reset();
  batch.texture3D = -1;
  batch.textureSoft = nullptr;
  batch.SetVertexBuffer(reinterpret_cast<BatchVertex*>(bytes), kMeshShapeVertices[mode], 0);
  batch.SetTriangleBuffer(reinterpret_cast<BatchTriangle*>(bytes + vertexBytes),
                          kMeshShapeTriangles[mode], 0);
  batch.list.shadeMode = 2;
  batch.list.srcBlend = 5;
  batch.list.destBlend = 6;
  // The sum is made in 64 bits so that a screen position near the integer limit cannot overflow.
  batch.offsetX = static_cast<float>(std::int64_t{screen.x} + 16);
  batch.offsetY = static_cast<float>(screen.y);
  const std::uint32_t time = game.state != nullptr ? game.state->Time : 0;
  if (BuildShape(batch, attachment, actor.PtnNo, time)) batch.Flush();
}

bool MeshRippleEffect::BuildShape(PrimitiveBatch& batch, const MeshAttachment& attachment,
                                  std::int32_t pattern, std::uint32_t time) const {
  const std::int32_t mode = attachment.mode;
  if (mode < 0 || mode >= kMeshShapes) return false;
  // The add operations stop at the capacity; a shape cut short would draw torn, so it goes
  // whole or not at all.
  if (batch.vertexCapacity - batch.usedVertices < kMeshShapeVertices[mode] ||
      batch.triangleCapacity - batch.usedTriangles < kMeshShapeTriangles[mode]) {
    return false;
  }
  switch (mode) {
    case 0:
      AddBowl(batch, pattern, time);
      break;
    case 1:
      AddDisc(batch, time - attachment.startTime);
      break;
    default:
      AddRibbons(batch, time);
      break;
  }
  return true;
}

// Radius grows with the square root of height, which gives a paraboloid: ring 4 has radius 12 at
// height 10, ring 16 radius 24 at height 40. Ring 0 is 16 vertices on one point, so the same quad
// code closes the tip.
void MeshRippleEffect::AddBowl(PrimitiveBatch& batch, std::int32_t pattern,
                               std::uint32_t time) const {
  // One step every 512 clock units, 128 steps to a turn. The same step shifts the texture column
  // below, so the colours move along with the turn.
  const auto spin = static_cast<std::int32_t>((time >> 9) & 127);
  // Spun about z first, then tipped about x by quarter turns from the pattern's direction bits.
  const double tilt = ((pattern & 6) / 2) * kPi / 2;
  const double tiltCos = std::cos(tilt);
  const double tiltSin = std::sin(tilt);
  const std::int32_t first = batch.usedVertices;
  for (std::int32_t k = 0; k <= 16; ++k) {
    const double radius = 24 * std::sqrt(k / 16.0);
    const double height = 40.0 * k / 16;
    const std::int32_t row = 127 * k / 16;
    for (std::int32_t j = 0; j < kRingVertices; ++j) {
      const double angle = j * kPi / 8 + spin * 2 * kPi / 128;
      const double x = radius * std::cos(angle);
      const double y = radius * std::sin(angle);
      batch.AddTexVertex(
          VectorOf(x, y * tiltCos - height * tiltSin, y * tiltSin + height * tiltCos),
          Texel(row, (spin + j) & 127), 0, 0);
    }
  }
  for (std::int32_t k = 0; k < 16; ++k) AddRingQuads(batch, first, k);
}

// The rings stay still while the texture rows move through them, one row every 128 units since the
// attachment. With 1280 units passed, ring 4 shows row (10 + 63) % 127 = 73.
void MeshRippleEffect::AddDisc(PrimitiveBatch& batch, std::uint32_t elapsed) const {
  const std::int32_t first = batch.usedVertices;
  for (std::int32_t i = 0; i <= 8; ++i) {
    const double radius = 48.0 * i / 8;
    const auto row = static_cast<std::int32_t>(((elapsed >> 7) + 127u * i / 8) % 127);
    for (std::int32_t j = 0; j < kRingVertices; ++j) {
      const double angle = i * kPi / 16 - j * kPi / 8;
      std::uint32_t colour = Texel(row, 128 + j);
      // Clearing the alpha of the outermost ring makes the disc fade out at its rim.
      if (i == 8) colour &= 0x00FFFFFF;
      batch.AddTexVertex(VectorOf(radius * std::cos(angle), 0.7 * radius * std::sin(angle), 0),
                         colour, 0, 0);
    }
  }
  for (std::int32_t i = 0; i < 8; ++i) AddRingQuads(batch, first, i);
}

void MeshRippleEffect::AddRibbons(PrimitiveBatch& batch, std::uint32_t time) const {
  // One turn every 20,480 clock units; the clock is reduced first so that its size costs no
  // precision.
  const double turn = (time % 20480u) * 2 * kPi / 20480;
  for (const auto& pair : angles_) {
    const std::int32_t first = batch.usedVertices;
    for (std::int32_t j = 0; j <= 16; ++j) {
      const double d = j / 16.0;
      // The radius starts at 40, narrows to about 22 a little past the middle and ends at 24.
      const double radius = 112 * d * d - 48 * d * d * d - 80 * d + 40;
      const double angle = -turn + j * pair[1] / 16.0 + pair[0];
      for (std::int32_t edge = 0; edge < 3; ++edge) {
        const double a = angle + 0.5 * edge;
        const std::uint32_t colour =
            edge != 1 ? kRibbonEdge : (j == 0 ? kRibbonMiddle & 0x00FFFFFF : kRibbonMiddle);
        batch.AddTexVertex(VectorOf(radius * std::cos(a), 0.8333 * radius * std::sin(a), 20.0 * j),
                           colour, 0, 0);
      }
    }
    // Each step has three vertices across, so two quads, four triangles, join it to the next; the
    // last step starts at row 15 and ends on row 16.
    for (std::int32_t j = 0; j < 16; ++j) {
      const std::int32_t low = first + 3 * j;
      const std::int32_t high = low + 3;
      batch.AddTriangle(low, low + 1, high + 1);
      batch.AddTriangle(low, high + 1, high);
      batch.AddTriangle(low + 1, low + 2, high + 2);
      batch.AddTriangle(low + 1, high + 2, high + 1);
    }
  }
}
