#pragma once

#include <cstdint>

#include "game/core/graphics/chip_set.h"
#include "game/core/world/actor_links.h"
#include "game/effects/base/effect_ready.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/ground/cover_masks.h"

class Game;
class Map;
class MapCoverSource;
struct Actor;

// Scene effect 13: actors meet the ground cells marked in their attribute byte. Parameter 0
// picks the mode: 0 a water ring of the effect's own chips at each tracked actor that wades,
// cut at the water line and hidden under the map's upper layer (layered chip map only); 1
// fading footprints where tracked actors walk over marked cells, handed to the game as overlay
// sprites; 2 a colour tint on every actor that stands in a marked zone.
class GroundContactEffect final : public SceneEffect {
 public:
  static constexpr std::int32_t kTrackMessage = 267;
  static constexpr std::int32_t kWadingMode = 0;
  static constexpr std::int32_t kPrintMode = 1;
  static constexpr std::int32_t kTintMode = 2;
  // The water ring's chips and patterns; the footprints take their chips from the same file.
  static constexpr std::int32_t kChipFile = 0x6011;
  static constexpr std::int32_t kPatternFile = 0x6012;
  static constexpr int kMaxTracked = 16;
  static constexpr int kPrintSlots = 64;
  // A print lives one second of game clock.
  static constexpr std::uint32_t kPrintLife = 15'360;
  // How far below the water line an actor still shows a ring, in pixels.
  static constexpr std::int32_t kWadingDepth = 48;
  // The attribute bits of the three zones, in the order they are tested.
  static constexpr std::uint8_t kZoneBits[3] = {0x20, 0x40, 0x80};
  static constexpr std::uint8_t kMarkedCell = 0x20;
  // Status bits of an actor the wading ring and the prints leave alone (hidden ones).
  static constexpr std::int32_t kHiddenStatus = 0x82;
  // The actors mode 2 tints: Status & kTintStatusMask == 1 (a shadow, not hidden, no sync).
  static constexpr std::int32_t kTintStatusMask = 0x4083;

  struct Tracked {
    std::int32_t actor;
    // Mode 0: the pattern base of the ring.
    std::int32_t value;
    // Mode 1: the drawn position of the last frame, once seen.
    bool seen;
    std::int32_t lastX;
    std::int32_t lastY;
    std::int32_t lastZ;
  };
  struct Print {
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::int32_t direction;
    std::uint32_t birth;
  };

  explicit GroundContactEffect(const SceneEffectParams& params);

  void Start() override;
  void Prepare() override;
  void DrawBeforeMap() override;
  void DrawAfterMap() override;
  // 2 rebuilds the chips with new channel factors, 267 tracks an actor; both pass on.
  bool Message(std::int32_t id, EffectMessageData& data) override;

  // The strength a zone gives an actor whose grid position is (x, y, z) on ground `ground`:
  // tintAlpha when the cell and its right neighbour carry the same zone bit and the height
  // test of that zone holds, else 0.
  std::int32_t ZoneStrength(const Map& map, std::int32_t x, std::int32_t y, std::int32_t z,
                            std::int32_t ground) const;
  // From `from` to `to` over a move that began at baseTime and lasts `interval`: a move of no
  // length, or one that is over, gives `to`; a clock before its start gives `from`.
  static std::int32_t Interpolate(std::int32_t from, std::int32_t to, std::uint32_t clock,
                                  std::int32_t baseTime, std::int32_t interval);
  // The direction a print of this actor faces: the step it takes, else its drawn pattern's.
  static std::int32_t WalkDirection(const Actor& actor);

  bool Ready() const { return ready_.IsReady(); }
  std::int32_t Mode() const { return mode_; }
  std::int32_t Level() const { return level_; }
  std::uint16_t Tint() const { return tint_; }
  std::int32_t TintAlpha() const { return tintAlpha_; }
  std::int32_t TrackedCount() const { return trackedCount_; }
  const Tracked& TrackedAt(int i) const { return tracked_[i]; }
  std::int32_t PrintCount() const { return printCount_; }
  // The i-th live print, oldest first.
  const Print& PrintAt(int i) const { return prints_[(printTail_ + i) % kPrintSlots]; }
  const OverlaySprite* Overlay() const { return overlay_; }
  const ChipSet& Chips() const { return chips_; }
  // The mask of the last ring drawn.
  const GuardedCoverMask& Mask() const { return mask_; }

 private:
  void Track(std::int32_t actor, std::int32_t value);
  // The drawn chips from the loaded ones: channel factors, then premultiplied and converted.
  void RebuildChips();
  void DrawWading(Game& game, MapCoverSource& cover);
  void DrawRing(Game& game, MapCoverSource& cover, LockInfo* back, const Actor& actor,
                std::int32_t value);
  void StepPrints(Game& game);
  void AddPrint(const Print& print);
  void StepTint(Game& game);

  std::int32_t mode_;
  std::int32_t level_;
  std::int32_t patternBase_;
  std::uint16_t tint_;
  std::int32_t tintAlpha_;
  std::int32_t zoneLevels_[3];
  Tracked tracked_[kMaxTracked] = {};
  std::int32_t trackedCount_ = 0;
  std::int32_t actorCount_ = 0;
  Print prints_[kPrintSlots] = {};
  std::int32_t printTail_ = 0;
  std::int32_t printCount_ = 0;
  OverlaySprite overlay_[kPrintSlots] = {};
  ChipSet chips_;
  // The chips as loaded (RGB555, alpha 0..255): every colour change starts again from them,
  // so that the factors of one message never compound with those of the last.
  SpriteChip* loaded_ = nullptr;
  std::int32_t loadedCount_ = 0;
  std::int32_t factors_[3] = {32, 32, 32};
  bool prepared_ = false;
  GuardedCoverMask mask_;
  EffectReady ready_;
};
