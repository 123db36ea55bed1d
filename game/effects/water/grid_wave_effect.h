#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/fixed_pool.h"
#include "game/effects/base/scene_effect.h"

class Game;
struct Actor;

// Scene-effect type 11: a staged water surface. Once message 262 starts it, the map's base layer
// gives way to an 18 x 18 grid of textured triangles whose texture coordinates the waves push
// around; a chosen actor bobs on the waves, sixteen fixed spots send out glowing rings and rising
// droplets, thin light shafts shine near the actor, and at last the waves turn into ripples
// centred on the actor with a large ring bursting from it. A script moves the stages on with 263
// and reads the stage with 264.
class GridWaveEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kPictureFile = 0x600D;
  static constexpr std::int32_t kDropletFile = 0x600E;
  static constexpr std::int32_t kStartMessage = 262;
  static constexpr std::int32_t kAdvanceMessage = 263;
  static constexpr std::int32_t kStageMessage = 264;
  static constexpr std::int32_t kGridSide = 18;
  static constexpr std::int32_t kGridVertices = kGridSide * kGridSide;
  static constexpr std::int32_t kGridIndices = (kGridSide - 1) * (kGridSide - 1) * 6;
  static constexpr std::int32_t kRingSteps = 16;
  static constexpr std::int32_t kRingVertices = 2 * kRingSteps;
  static constexpr std::int32_t kRingIndices = 6 * kRingSteps;
  static constexpr std::int32_t kShafts = 32;
  static constexpr std::int32_t kSourceCount = 16;
  static constexpr std::uint32_t kFrameUnits = 256;
  // A droplet rises for this long; the last 2,560 units it fades.
  static constexpr std::uint32_t kDropletLife = 17'920;
  static constexpr std::uint32_t kDropletFade = 15'360;

  struct Shaft {
    std::int32_t xOffset;
    std::int32_t length;
    std::uint32_t birth;
    std::uint32_t duration;
  };
  struct Source {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t lastEmission;
    std::uint32_t period;
  };
  struct Ring {
    std::int32_t x;
    std::int32_t y;
    std::int32_t startRadius;
    std::int32_t endRadius;
    std::int32_t innerScale;  // of 256
    std::uint32_t birth;
    std::uint32_t duration;
    std::uint32_t fadeStart;
  };
  struct Droplet {
    std::int32_t x;
    std::int32_t y;
    std::uint32_t birth;
  };
  struct Displacement {
    std::int32_t dx;
    std::int32_t dy;
    bool operator==(const Displacement&) const = default;
  };
  using SourcePool = FixedPool<Source, 16>;
  using RingPool = FixedPool<Ring, 16>;
  using DropletPool = FixedPool<Droplet, 32>;

  explicit GridWaveEffect(const SceneEffectParams& params);

  void Prepare() override;
  void DrawAfterMap() override;
  void DrawLast() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // No change when the stage is the same; stages 3 and 4 set out the sixteen sources.
  void SetStage(std::int32_t stage);

  // The diagonal waves at map pixel (a, b) at clock `time`.
  Displacement Waves(std::int32_t a, std::int32_t b, std::uint32_t time) const;
  // The ripples around map point (cx, cy) (the actor plus the offset).
  static Displacement Ripples(std::int32_t a, std::int32_t b, std::uint32_t time, std::int32_t cx,
                              std::int32_t cy);
  // What the current stage does to map pixel (a, b) now.
  Displacement Displace(std::int32_t a, std::int32_t b) const;

  // A ring at `age`: 16 outer vertices in grey at its radius, 16 inner ones in black, and the
  // 32 triangles between them.
  static void RingList(const Ring& ring, std::uint32_t age, D3DTLVERTEX* vertices,
                       std::uint16_t* indices);
  // The list head the rings are drawn with (its arrays are set per ring).
  const PrimitiveList& ringList() const { return ringList_; }
  // A droplet's screen row at `age` when it started at row y, and its fade level (0 drawn
  // plainly, 32 gone).
  static std::int64_t DropletRow(std::int32_t y, std::uint32_t age);
  static std::int32_t DropletFade(std::uint32_t age);

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t stage() const { return stage_; }
  std::uint32_t stageStart() const { return stageStart_; }
  std::int32_t actor() const { return actor_; }
  std::int32_t offsetX() const { return offsetX_; }
  std::int32_t offsetY() const { return offsetY_; }
  std::int32_t level() const { return level_; }
  const Shaft& ShaftAt(std::int32_t i) const { return shafts_[i]; }
  const SourcePool& sources() const { return sources_; }
  const RingPool& rings() const { return rings_; }
  const DropletPool& droplets() const { return droplets_; }
  const PrimitiveList& gridList() const { return gridList_; }
  const D3DTLVERTEX* gridVertices() const { return gridVertices_; }
  const std::uint16_t* gridIndices() const { return gridIndices_; }
  // The software path's texture: the prepared picture's pixels when it is 256 x 256, else null.
  const std::uint16_t* SoftTexture() const;
  // The actor the effect follows, or null when the index names none of the field's actors.
  Actor* FollowedActor() const;

 private:
  void BuildGrid(const Game& game);
  void Bob(Game& game, Actor& actor);
  void TakeBackBob(std::int32_t index, Actor& actor);
  void ApplyBob(std::int32_t index, Actor& actor, std::int32_t dy);
  bool Follows(const Actor& other, std::int32_t index) const;
  void RenewShafts(std::uint32_t now);
  void SeedShaft(Shaft& shaft);
  void RunStage(Game& game, std::uint32_t now);
  void RunSources(std::uint32_t now);
  void DrawRings(std::uint32_t now);
  void DrawShafts(const Game& game, std::uint32_t now);
  void DrawDroplets(std::uint32_t now);
  void AddRing(std::int32_t x, std::int32_t y, std::int32_t startRadius, std::int32_t endRadius,
               std::uint32_t frames, std::uint32_t fadeFrames, std::uint32_t now);
  void AddDroplet(std::int32_t x, std::int32_t y, std::uint32_t birth, std::uint32_t now);
  // The grid and the rings go to the device or the software rasteriser by the setting.
  static void DrawList(PrimitiveList& list, std::intptr_t texture3D, const void* textureSoft);
  static std::uint32_t Now();

  std::int32_t actor_ = -1;
  std::int32_t offsetX_ = 0;
  std::int32_t offsetY_ = 0;
  std::int32_t level_ = 0;
  std::int32_t stage_ = 0;
  std::uint32_t stageStart_ = 0;
  double waveCos_;
  double waveSin_;
  PrimitiveList gridList_{};
  D3DTLVERTEX gridVertices_[kGridVertices] = {};
  std::uint16_t gridIndices_[kGridIndices] = {};
  PrimitiveList ringList_{};
  Bitmap picture_;
  ChipSet dropletChips_;
  Shaft shafts_[kShafts] = {};
  SourcePool sources_;
  RingPool rings_;
  DropletPool droplets_;

  // What the bobbing did to each actor last frame, so that an actor whose position the update
  // does not rewrite every frame gets it taken back before the next one (it would drift).
  struct Bobbed {
    std::int32_t dy = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
  };
  Bobbed bobbed_[kMaxActors] = {};
  EffectReady ready_;
};
