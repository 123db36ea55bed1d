#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/ground/cover_masks.h"

class Map;
class MapCoverSource;

// Status bits the effect reads and writes on the leader.
namespace leader_overlay {
// Set while the effect draws the leader: the map's own actor drawing skips the leader then.
inline constexpr std::int32_t kDrawnByEffect = 0x02;
// A leader placed relative to the view.
inline constexpr std::int32_t kViewRelative = 0x40;
// A hidden leader: the map would not draw it, so neither does the effect.
inline constexpr std::int32_t kHiddenLeader = 0x80;
// The cell attribute bit that marks scenery the leader walks behind.
inline constexpr std::uint8_t kMarkedCell = 0x20;
// The shadow pattern of every actor chip set, and the level of the see-through pass.
inline constexpr std::int32_t kShadowPattern = 8;
inline constexpr std::uint32_t kSeeThroughAlpha = 24;
}  // namespace leader_overlay

// Scene-effect type 31: keeps the leader (actor 0) visible behind scenery on a layered chip map.
// While the leader stands on a cell marked with attribute bit 0x20, or the cell to its right is
// marked, the map's actor pass skips it and the effect draws it in the last pass: its shadow
// and body as the map would draw them, then the parts the scenery hides drawn translucent. It
// reads no parameters and needs no loading.
class LeaderOverlayEffect final : public SceneEffect {
 public:
  explicit LeaderOverlayEffect(const SceneEffectParams& params);

  void DrawBeforeMap() override;
  void DrawLast() override;

  // Whether the leader's cell or the one to its right carries the mark.
  static bool OnMarkedCell(const Map& map, std::int32_t x, std::int32_t y);
  // The leader drawn into `dst` with the view at (scrollX, scrollY), covered by `cover`.
  void DrawLeader(LockInfo* dst, MapCoverSource& cover, const Actor& leader, std::int32_t scrollX,
                  std::int32_t scrollY);

  // Whether the last DrawBeforeMap handed the leader to this effect.
  bool Covering() const { return covering_; }
  const GuardedCoverMask& Mask(int i) const { return masks_[i]; }

 private:
  // Mask 0 at the leader's depth minus 16 (what the map's own drawing hides), mask 1 at its
  // depth; the see-through pass draws where the first hides and the second does not.
  void DrawThrough(LockInfo* dst, const Actor& leader, POINT screen, std::int32_t shift,
                   std::int32_t pattern, std::uint16_t chipBase);

  GuardedCoverMask masks_[2];
  bool covering_ = false;
};
