#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/core/graphics/chip_set.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/fixed_pool.h"
#include "game/effects/base/scene_effect.h"
#include "game/field/maps/map_file.h"

class Map;
class SortedTileMap;
struct TileTexture;

// What a ball does each frame; free balls are drawn by nobody.
enum class MetaballBehaviour : std::uint8_t { kFree, kOrbit, kFeed, kCore, kBurst };

// One ball. The driver reads and writes the prefix only, so the effect's own fields follow it.
struct MetaballRecord {
  MetaballBall ball;  // x = left, y = top, size, intensity = level
  MetaballBehaviour behaviour;
  bool mapCoordinates;
  std::int32_t x;
  std::int32_t y;
  std::int32_t index;
  std::uint32_t startTime;
  std::uint32_t duration;
  std::int32_t state;
  std::int32_t size;
  std::int32_t level;
};
static_assert(offsetof(MetaballRecord, ball) == 0);

// Scene-effect type 10: a staged scene of metaballs on a sorted tile map. Four balls orbit and
// feed a central ball, which swells and bursts into six; rings and glowing tiles follow, and
// actors near the scene are shaded by their distance from it. Scripts drive the phases with
// messages 258..261. With parameter 0 set the effect keeps its tables and draws nothing.
class MetaballEffect final : public SceneEffect {
 public:
  static constexpr int kBalls = 48;
  static constexpr std::int32_t kCoreSound = 0x706F;
  static constexpr std::int32_t kBurstSound = 0x7062;

  explicit MetaballEffect(const SceneEffectParams& params);

  void Start() override;
  void DrawAfterMap() override;
  bool DrawActors(Actor* const* drawList, std::int32_t statusValue,
                  std::int32_t statusMask) override;
  void DrawLast() override;
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // ---- The steps of the slots, on a given clock (frame counter B) ----
  // Tables, an empty pool and the driver's record; the staged balls unless passive.
  void Stage(std::uint32_t now);
  // The colour table's hue for the clock, in RGB555 (the slot converts it to the screen's).
  void UpdateColours(std::uint32_t now);
  // Phase 1's ramp, every ball's behaviour, then the boxes at the map's scroll.
  void Advance(std::uint32_t now, std::int32_t scrollX, std::int32_t scrollY);
  // The phase messages; false for ids the effect does not list.
  bool PhaseMessage(std::int32_t id, std::int32_t& word0, std::uint32_t now);
  // Every light of the scene relative to (originX, originY): the live balls, then the fixed
  // light below the centre.
  template <class AddLight>
  void ForEachLight(std::int32_t originX, std::int32_t originY, AddLight&& add) const {
    if (!passive_) {
      for (const MetaballRecord& r : balls_) {
        add(r.x - originX, r.y - originY, -4 * r.level, r.size > 1 ? r.size : 1);
      }
    }
    add(768 - originX, 512 - originY, -256, 150);
  }
  // Draws the balls through the screen driver into `target`.
  void DrawBalls(LockInfo* target);
  // DrawLast's work: colours, phase 1 and the balls, then the balls drawn into the locked back
  // buffer (a failed lock skips the drawing only).
  void Frame(std::uint32_t now, std::int32_t scrollX, std::int32_t scrollY);
  // The timed ends of phases 6 to 9 and the glow level; DrawAfterMap's first step.
  void StepStage(std::uint32_t now);
  // DrawAfterMap's nodes: rings (phases 6..9), the glow block (7..9) and the glowing cells.
  void DrawScene(SortedTileMap& map, std::uint32_t now);
  // Reads the palette image, the glow picture and the glow rows (Start).
  void LoadResources();

  // A ring's radius, lift above its target and intensity, by phase and frames into it.
  struct RingShape {
    std::int32_t radius;
    std::int32_t lift;
    std::int32_t intensity;
  };
  static RingShape Ring(std::int32_t phase, std::uint32_t frames);
  // The points of the ring around map point (x, y) in 1/256 pixel: the six of the first ring
  // (turning with the clock) then the six of the second (turning the other way).
  static void RingPoints(std::int32_t x, std::int32_t y, const RingShape& shape, std::uint32_t now,
                         std::int32_t out[12][2]);

  // The actors' distance shade: the weight 0..256 by which an actor at distance g from the
  // scene's foot is brightened toward the palette's last colour.
  static std::int32_t ShadeWeight(std::int32_t g);
  // The actor's shade weight for its display position: 0 left of x 512.
  static std::int32_t ActorShade(const Actor& actor);
  // The shadow's blend of an actor standing at height 96: 32 over cells whose attribute has bit
  // 0x80, 0 elsewhere, moving from its old cell's to its new cell's over the step.
  static std::int32_t ShadowBlend(const Actor& actor, const Map& map, std::uint32_t time);

  static constexpr std::int32_t kPaletteImage = 0x6047;
  static constexpr std::int32_t kGlowPicture = 0x6045;
  static constexpr std::int32_t kGlowRows = 0x6046;
  static constexpr int kGlowRowBytes = 64;
  static constexpr int kGlowRowCount = 16;

  // ---- State, read by tests ----
  bool Passive() const { return passive_; }
  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Phase() const { return phase_; }
  std::uint32_t PhaseStart() const { return phaseStart_; }
  bool Done() const { return done_; }
  std::int32_t TargetSize() const { return targetSize_; }
  std::int32_t TargetPeriod() const { return targetPeriod_; }
  // The glow block's level, 0..256.
  std::int32_t Glow() const { return glow_; }
  const MetaballRecord& Record(int i) const { return balls_.At(i); }
  MetaballRecord& Record(int i) { return balls_.At(i); }
  int LiveBalls() const { return balls_.LiveCount(); }
  // A free record made live with `behaviour`, or null when all 48 are taken (the new ball is
  // dropped).
  MetaballRecord* TakeBall(MetaballBehaviour behaviour);
  void FreeBall(MetaballRecord& record);
  const MetaballParams& Params() const { return params_; }
  const std::uint16_t* SpanTable() const { return spanTable_; }
  const std::int16_t* FalloffTable() const { return falloffTable_; }
  const std::uint16_t* ColourTable() const { return colourTable_; }
  const std::uint8_t* LevelTable() const { return levelTable_; }
  const std::uint32_t* PaletteTable() const { return paletteTable_; }
  const std::uint8_t* GlowRows() const { return glowRows_; }
  const MapChip& CellChip(int i) const { return cellChips_[i]; }

 private:
  void BuildTables();
  void SetPhase(std::int32_t phase, std::uint32_t now);
  void Behave(MetaballRecord& r, std::uint32_t now);
  void Orbit(MetaballRecord& r, std::uint32_t now);
  void Feed(MetaballRecord& r, std::uint32_t now);
  void Core(MetaballRecord& r, std::uint32_t now);
  void Burst(MetaballRecord& r, std::uint32_t now);
  static void FollowDuration(MetaballRecord& r, std::uint32_t duration, std::uint32_t now);
  void DrawRings(SortedTileMap& map, std::uint32_t now);
  void DrawGlowBlock(SortedTileMap& map, std::uint32_t now);
  void DrawGlowingCells(SortedTileMap& map);
  // The shaded copy of the actor's lower two pattern rows, drawn before the actor itself so
  // that it lies over it; false when the shade set is full or the pattern is not there.
  bool PutShade(SortedTileMap& map, const Actor& actor, const ChipSet& main, std::int32_t weight,
                int& used);

  bool passive_;
  EffectReady ready_;
  std::int32_t phase_ = 0;
  std::uint32_t phaseStart_ = 0;
  bool done_ = false;
  std::int32_t targetSize_ = 240;
  std::int32_t targetPeriod_ = 180;
  std::int32_t glow_ = 0;
  FixedPool<MetaballRecord, kBalls> balls_;
  MetaballBall* ballPointers_[kBalls];
  MetaballBall* active_[kBalls];
  std::uint16_t spanTable_[512];
  std::int16_t falloffTable_[256];
  std::uint16_t colourTable_[32];
  // Colour 31 of the table before the screen conversion: the actors' shade colour.
  std::uint16_t shadeColour_ = 0;
  std::uint8_t levelTable_[32];
  RECT area_{};
  // Palette image entries: low half RGB555, high half weight 0..255 (the rings' table).
  std::uint32_t paletteTable_[256] = {};
  TileTexture* glowTexture_ = nullptr;
  std::uint8_t glowRows_[kGlowRowCount * kGlowRowBytes] = {};
  // The glow rows faded by the glow level, as one 16 x 16 weight plane per block column.
  std::uint8_t glowPlanes_[4][256] = {};
  // Per actor shaded this frame, its pattern's lower two rows, over the main set's chips.
  ChipSet shadeSet_;
  ChipPattern shadePatterns_[128] = {};
  // The glowing cells' chips (records 32 + n); the first 32 are not used.
  MapChip cellChips_[48] = {};
  MetaballParams params_{};
};
