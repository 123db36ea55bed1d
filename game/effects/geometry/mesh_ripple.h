#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/primitive_batch.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/fixed_pool.h"
#include "game/effects/base/scene_effect.h"

struct Actor;
class Game;

inline constexpr std::int32_t kMeshRippleTexture = 0x6023;
inline constexpr std::int32_t kMeshAttachMessage = 268;
inline constexpr std::int32_t kMeshShapes = 3;
// Vertices and triangles of the bowl (mode 0), the swirl disc (1) and the ribbons (2).
inline constexpr std::int32_t kMeshShapeVertices[kMeshShapes] = {272, 144, 510};
inline constexpr std::int32_t kMeshShapeTriangles[kMeshShapes] = {512, 256, 640};
inline constexpr std::int32_t kMeshRibbons = 10;

// One actor replaced by a shape: which shape and since when.
struct MeshAttachment {
  Actor* actor;
  std::int32_t mode;
  std::uint32_t startTime;
};

// Scene effect 17: draws the actors itself, replacing up to four of them (attached by message
// 268) with translucent triangle meshes: a spinning bowl, a swirling disc or a ring of
// ribbons, coloured from texture 0x6023. The others are drawn as the game draws them.
class MeshRippleEffect final : public SceneEffect {
 public:
  explicit MeshRippleEffect(const SceneEffectParams& params);

  void Prepare() override;
  bool DrawActors(Actor* const* drawList, std::int32_t statusValue,
                  std::int32_t statusMask) override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // Adds the attachment's shape for an actor of pattern `pattern` at clock `time` to the batch
  // (model coordinates about the actor's foot). A shape that does not fit the batch's arrays
  // whole, or an unknown mode, adds nothing and answers false.
  bool BuildShape(PrimitiveBatch& batch, const MeshAttachment& attachment, std::int32_t pattern,
                  std::uint32_t time) const;

  bool Ready() const { return ready_.IsReady(); }
  const MeshAttachment* AttachmentOf(const Actor* actor) const;
  std::int32_t Attachments() const { return attachments_.LiveCount(); }
  // Ribbon n's angle pair (radians): a0 in 0..2 pi, a1 in pi..3 pi.
  float Angle(std::int32_t ribbon, std::int32_t which) const { return angles_[ribbon][which]; }
  // The texture's colour at (row, column) as 0xAARRGGBB; 0 outside the picture.
  std::uint32_t Texel(std::int32_t row, std::int32_t column) const;

 private:
  MeshAttachment* Find(const Actor* actor);
  void DrawShape(Game& game, const Actor& actor, const MeshAttachment& attachment) const;
  void AddBowl(PrimitiveBatch& batch, std::int32_t pattern, std::uint32_t time) const;
  void AddDisc(PrimitiveBatch& batch, std::uint32_t elapsed) const;
  void AddRibbons(PrimitiveBatch& batch, std::uint32_t time) const;

  Bitmap texture_;
  FixedPool<MeshAttachment, 4> attachments_;
  float angles_[kMeshRibbons][2] = {};
  EffectReady ready_;
};
