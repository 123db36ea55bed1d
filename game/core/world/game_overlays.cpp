// Overlay sprites: two lists of four arrays that windows and battles register and the map
// frames draw over the actors.
#include "game/core/base/arena.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"

namespace {

// Takes the first free slot. The list keeps the pointer and copies nothing, so the array must stay
// alive until RemoveOverlay. When all slots are taken, the array is not added and the caller is
// not told.
void AddToList(OverlaySprite* (&lists)[kOverlaySlots], std::int32_t (&counts)[kOverlaySlots],
               OverlaySprite* array, std::int32_t count) {
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    if (lists[slot] == nullptr) {
      lists[slot] = array;
      counts[slot] = count;
      return;
    }
  }
}

// Frees one slot and reports whether it found the array, which RemoveOverlay uses to decide
// whether to search the second list.
bool RemoveFromList(OverlaySprite* (&lists)[kOverlaySlots], std::int32_t (&counts)[kOverlaySlots],
                    const OverlaySprite* array) {
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    if (lists[slot] == array) {
      lists[slot] = nullptr;
      counts[slot] = 0;
      return true;
    }
  }
  return false;
}

}  // namespace

OverlaySprite& Game::ClearOverlaySprite(OverlaySprite& sprite) {
  sprite.flags = 0;
  sprite.x = 0;
  sprite.y = 0;
  sprite.z = 0;
  sprite.chip = 0;
  sprite.alpha = 0;
  // DrawOverlay skips a sprite without a chip set, so a cleared sprite stays invisible until one
  // is assigned.
  sprite.chipSet = nullptr;
  return sprite;
}

void Game::AddOverlay1(OverlaySprite* array, std::int32_t count) {
  AddToList(overlayLists1, overlayCounts1, array, count);
}

void Game::AddOverlay2(OverlaySprite* array, std::int32_t count) {
  AddToList(overlayLists2, overlayCounts2, array, count);
}

void Game::RemoveOverlay(const OverlaySprite* array) {
  // A null array would match the empty slots.
  if (array == nullptr) return;
  if (!RemoveFromList(overlayLists1, overlayCounts1, array)) {
    RemoveFromList(overlayLists2, overlayCounts2, array);
  }
}

void Game::DrawOverlays1(LockInfo* dc) {
  // Slots are drawn in ascending order, so where sprites overlap, the array in the higher slot
  // ends up on top.
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    if (overlayLists1[slot] != nullptr) DrawOverlay(dc, overlayLists1[slot], overlayCounts1[slot]);
  }
}

void Game::DrawOverlays2(LockInfo* dc) {
  for (int slot = 0; slot < kOverlaySlots; ++slot) {
    if (overlayLists2[slot] != nullptr) DrawOverlay(dc, overlayLists2[slot], overlayCounts2[slot]);
  }
}

void Game::DrawOverlay(LockInfo* dc, const OverlaySprite* array, std::int32_t count) {
  if (array == nullptr) return;
  // One scratch mask, reused for each covered sprite in the loop.
  TempBlock block(sizeof(std::uint16_t) * kChipCoverRows * kCoverRowWords);
  auto* const rows = static_cast<std::uint16_t*>(block.Get());
  MapCoverSource* const source = scene != nullptr ? scene->CoverSource() : nullptr;
  for (std::int32_t i = 0; i < count; ++i) {
    const OverlaySprite& sprite = array[i];
    if ((sprite.flags & OverlaySprite::kHidden) != 0 || sprite.chipSet == nullptr) continue;
    POINT screen{sprite.x, sprite.y};
    if ((sprite.flags & OverlaySprite::kMapRelative) != 0 && scene != nullptr) {
      screen = MapToScreen(sprite.x, sprite.y, scene->scrollX, scene->scrollY);
    }
    // Keeps a sprite while part of its 16 pixels can show: at ViewRect.left - 15 one column is
    // still visible, at left - 16 none is.
    if (!(ViewRect.left - 16 < screen.x && screen.x < ViewRect.right &&
          ViewRect.top - 16 < screen.y && screen.y < ViewRect.bottom)) {
      continue;
    }
    const std::uint16_t* cover = nullptr;
    std::int32_t shift = 0;
    if ((sprite.flags & OverlaySprite::kCovered) != 0 && source != nullptr) {
      // The cover is looked up by the sprite's own position, not by the screen position. For x =
      // 37 it starts at column 37 / 16 = 2, and the shift of 37 & 15 = 5 lines the mask up with
      // the sprite.
      source->DrawCoverSmall(rows, sprite.x / 16, sprite.y, sprite.z);
      cover = rows;
      shift = sprite.x & 15;
    }
    sprite.chipSet->DrawClipped(dc, screen.x, screen.y, sprite.chip, cover, shift,
                                static_cast<std::uint32_t>(sprite.alpha), 0);
  }
}
