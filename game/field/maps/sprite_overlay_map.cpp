/*
 * Draws a frame in two stages: the map's tiles are composed into the view surface, then sprites go
 * straight onto the back surface over them. DrawFrame keeps the order of effects, map, battle
 * overlays, sprites and last effects, since later passes cover earlier ones. The zoomed frame
 * shares the sprite passes but leaves out both overlay lists and the actor mark.
 */
#include "game/field/maps/sprite_overlay_map.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/field/maps/zoomed_frame.h"

namespace {

// The three sets the sprites are drawn from, with how many chips of each take part.
template <typename Step>
void ForEachSpriteSet(const SpriteOverlayMap& map, Step step) {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  if (game->commonChips != nullptr) step(*game->commonChips, game->commonChips->chipCount);
  if (game->actorChips != nullptr) {
    // The smaller number bounds the pass: a characterChipCount of 300 with a chipCapacity of 200
    // gives 200.
    step(*game->actorChips, std::min(map.characterChipCount, game->actorChips->chipCapacity));
  }
  if (game->markChips != nullptr) step(*game->markChips, game->markChips->chipCount);
}

// The sprite passes over the copied map; `full` adds the first overlay list, the hot-actor
// mark and the second overlay list of the normal frame.
void DrawSprites(SpriteOverlayMap& map, Game& game, std::int32_t statusValue,
                 std::int32_t statusMask, bool full) {
  LockInfo back{};
  const bool canLock = map.backSurface != nullptr && ScreenTable.Lock != nullptr;
  if (full && canLock && ScreenTable.Lock(map.backSurface, &back)) {
    game.DrawOverlays1(&back);
    ScreenTable.Unlock(&back);
  }
  // Runs with the back surface unlocked, hence the two separate locks around it. A true result
  // replaces both actor passes below.
  const bool drawn = game.DrawEffectActors(statusValue, statusMask);
  if (!canLock || !ScreenTable.Lock(map.backSurface, &back)) return;
  if (!drawn) {
    game.DrawActorsFiltered(&back, statusValue, statusMask, map.drawActorsFlag);
    game.DrawActorsMatching(&back, statusValue, statusMask);
  }
  if (full) {
    if (game.hotActor >= 0) {
      game.DrawActorMark(&back, game.hotActor);
      // Index 0 is a valid actor, so -1 means none. Clearing it here makes the mark last one full
      // frame unless it is set again; a failed lock or a zoomed frame leaves it pending.
      game.hotActor = -1;
    }
    game.DrawOverlays2(&back);
  }
  ScreenTable.Unlock(&back);
}

}  // namespace

void SpriteOverlayMap::PremultiplyAlpha() {
  ForEachSpriteSet(*this, [](ChipSet& set, std::int32_t n) { set.PremultiplyAlpha(0, n); });
}

void SpriteOverlayMap::ConvertPixels() {
  ForEachSpriteSet(*this, [](ChipSet& set, std::int32_t n) { set.ConvertPixels(0, n); });
}

void SpriteOverlayMap::DrawFrame(std::int32_t statusValue, std::int32_t statusMask) {
  Game* game = Game::Instance();
  if (game != nullptr) game->DrawEffectsBeforeMap();
  // An effect that covers the field asks for no map layer at all.
  if (game == nullptr || (game->mapEffectFlags & 1) == 0) {
    BuildBaseLayer();
    if (game != nullptr) game->DrawEffectsAfterMap();
    LockInfo view{};
    // If the lock fails, only composing is skipped; DrawWrappedLayer still runs, after the view
    // has been unlocked.
    if (viewSurface != nullptr && ScreenTable.Lock != nullptr &&
        ScreenTable.Lock(viewSurface, &view)) {
      ComposeAndBlit(&view);
      ScreenTable.Unlock(&view);
    }
    DrawWrappedLayer();
  }
  if (game == nullptr) {
    DrawBattleOverlays();
    return;
  }
  game->SortDrawList();
  DrawBattleOverlays();
  DrawSprites(*this, *game, statusValue, statusMask, true);
  game->DrawEffectsLast();
}

void SpriteOverlayMap::DrawFrameZoomed(std::int32_t statusValue, std::int32_t statusMask) {
  DrawZoomedFrame([&](Game& game) { DrawSprites(*this, game, statusValue, statusMask, false); });
}
