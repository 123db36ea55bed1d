/*
 * Takes over drawing actor 0 near marked cells, so that what scenery hides of it still shows
 * faintly. The pass before the map makes the choice and leaves it in covering_ and in a bit of the
 * leader's Status; the last pass acts on it. There the shadow and then the body go through the
 * same pair of cover masks, refilled for each and drawn twice, first normally and then
 * translucently.
 */
#include "game/effects/ground/leader_overlay_effect.h"

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/map_guards.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"

using namespace leader_overlay;

namespace {

// Where a 64 x 64 pattern anchored at a screen point can still touch the view, and where its
// bottom chip row (the shadow) can: the same windows as the map's own actor drawing.
bool InBodyWindow(POINT p) {
  // The pattern spans 16 pixels left of the anchor to 48 right of it, and 48 above to 16 below,
  // hence the uneven margins. With ViewRect.left at 0, x = -47 still shows one column and x = -48
  // none.
  return ViewRect.left - 48 < p.x && p.x < ViewRect.right + 16 && ViewRect.top - 16 < p.y &&
         p.y < ViewRect.bottom + 48;
}
bool InShadowWindow(POINT p) {
  return ViewRect.left - 48 < p.x && p.x < ViewRect.right + 16 && ViewRect.top - 16 < p.y &&
         p.y < ViewRect.bottom;
}

// Null for an empty actor list; the first entry may itself be null, so callers test the result.
Actor* Leader(Game& game) {
  if (game.actors == nullptr || actor_math::LoopCount(game.actorCount) < 1) return nullptr;
  return game.actors[0];
}

}  // namespace

LeaderOverlayEffect::LeaderOverlayEffect(const SceneEffectParams& params) { (void)params; }

bool LeaderOverlayEffect::OnMarkedCell(const Map& map, std::int32_t x, std::int32_t y) {
  // The shift rounds down: x = -1 falls in cell -1, where dividing by 16 would give cell 0.
  const std::int32_t cx = x >> 4;
  const std::int32_t cy = y >> 4;
  return ((map.ClampedCell(cx, cy).cellFlags | map.ClampedCell(cx + 1, cy).cellFlags) &
          kMarkedCell) != 0;
}

void LeaderOverlayEffect::DrawBeforeMap() {
  // Reset ahead of the early returns, so that a choice from an earlier pass cannot make DrawLast
  // draw.
  covering_ = false;
  Game* game = Game::Instance();
  if (game == nullptr || LayeredCover(*game) == nullptr) return;
  Actor* leader = Leader(*game);
  if (leader == nullptr) return;
  if (OnMarkedCell(*game->scene, leader->DispPosX, leader->DispPosY)) {
    leader->Status |= kDrawnByEffect;
    covering_ = true;
  } else {
    // Without this the map's own pass would go on skipping the leader after it has left the marked
    // cells.
    leader->Status &= ~kDrawnByEffect;
  }
}

void LeaderOverlayEffect::DrawLast() {
  if (!covering_) return;
  Game* game = Game::Instance();
  if (game == nullptr) return;
  MapCoverSource* cover = LayeredCover(*game);
  Actor* leader = Leader(*game);
  if (cover == nullptr || leader == nullptr) return;
  if ((leader->Status & kHiddenLeader) != 0 || leader->actorChips == nullptr) return;
  LockInfo back{};
  // Last early exit: beyond it the back buffer is locked and Unlock has to follow.
  if (ScreenHandles.back == nullptr || !ScreenTable.Lock(ScreenHandles.back, &back)) return;
  DrawLeader(&back, *cover, *leader, game->scene->scrollX, game->scene->scrollY);
  ScreenTable.Unlock(&back);
}

void LeaderOverlayEffect::DrawLeader(LockInfo* dst, MapCoverSource& cover, const Actor& leader,
                                     std::int32_t scrollX, std::int32_t scrollY) {
  // 64 bits wide, so adding the scroll cannot overflow before Cut.
  std::int64_t x = leader.DispPosX;
  std::int64_t y = leader.DispPosY;
  if ((leader.Status & kViewRelative) != 0) {
    x += scrollX;
    y += scrollY;
  }
  const std::int32_t mapX = actor_math::Cut(x);
  const std::int32_t mapY = actor_math::Cut(y);
  const POINT screen = MapToScreen(mapX, mapY, scrollX, scrollY);
  // The masks start at a whole cell and the shift carries the rest: mapX = 37 gives cell 2 and
  // shift 5.
  const std::int32_t cellX = mapX >> 4;
  const std::int32_t shift = mapX & 15;
  const std::int32_t depths[2] = {actor_math::Cut(std::int64_t{leader.DispPosZ} - 16),
                                  leader.DispPosZ};
  if (InShadowWindow(screen)) {
    // The strip covers the shadow's one chip row, the pattern's bottom one; the rows above it
    // hold nothing of a shadow and stay clear.
    for (int i = 0; i < 2; ++i) {
      masks_[i].Clear();
      cover.DrawCoverStrip(masks_[i].StripRows(), cellX, mapY, depths[i], 1);
    }
    DrawThrough(dst, leader, screen, shift, kShadowPattern, 0);
  }
  if (InBodyWindow(screen)) {
    // The shadow pass leaves its see-through combination in mask 1, so both masks must be built
    // afresh for the body.
    for (int i = 0; i < 2; ++i) {
      masks_[i].Clear();
      cover.DrawCover(masks_[i].rows, cellX, mapY, depths[i]);
    }
    // Unsigned arithmetic lets a large ChipLine wrap instead of overflowing: 3 gives 48, 4096
    // gives 0.
    const auto chipBase =
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(leader.ChipLine) * 16u);
    DrawThrough(dst, leader, screen, shift, leader.DispPtnNo, chipBase);
  }
}

void LeaderOverlayEffect::DrawThrough(LockInfo* dst, const Actor& leader, POINT screen,
                                      std::int32_t shift, std::int32_t pattern,
                                      std::uint16_t chipBase) {
  ChipSet& chips = *leader.actorChips;
  chips.DrawPatternClipped(dst, screen.x, screen.y, pattern, chipBase, masks_[0].rows, shift, 0, 0,
                           nullptr, nullptr, nullptr, 0, 0);
  std::uint16_t* seeThrough = masks_[1].rows;
  for (int w = 0; w < GuardedCoverMask::kWords; ++w) {
    // A set bit hides. With mask 0 = 1100 and mask 1 = 0100 the result is 0111, open only where
    // mask 0 alone hides.
    seeThrough[w] = static_cast<std::uint16_t>(seeThrough[w] | ~masks_[0].rows[w]);
  }
  chips.DrawPatternClipped(dst, screen.x, screen.y, pattern, chipBase, seeThrough, shift,
                           kSeeThroughAlpha, 0, nullptr, nullptr, nullptr, 0, 0);
}
