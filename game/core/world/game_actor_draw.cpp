// Actor drawing for the map frames: the sorted draw list, sprites with their cover by the map,
// texture patterns, emotion balloons, shadows and the mark under the pointer.
#include <bit>
#include <cstring>

#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"

using actor_math::Cut;
using actor_math::IsActorIndex;

namespace {

// Where a 64 x 64 pattern anchored at (x, y) can still touch the view.
bool InPatternWindow(std::int32_t x, std::int32_t y) {
  // The bounds put the pattern at x-16 to x+47 and y-48 to y+15. They are strict: with
  // ViewRect.left at 0, x = -48 ends just outside and is refused, while x = -47 still shows one
  // pixel column.
  return ViewRect.left - 48 < x && x < ViewRect.right + 16 && ViewRect.top - 16 < y &&
         y < ViewRect.bottom + 48;
}

bool InShadowWindow(std::int32_t x, std::int32_t y) {
  // A shadow uses just the bottom 16 pixel rows of its pattern, which start at y itself, so the
  // lower limit is the view's bottom edge without the extra 48.
  return ViewRect.left - 48 < x && x < ViewRect.right + 16 && ViewRect.top - 16 < y &&
         y < ViewRect.bottom;
}

// Tests the cell position, not the display position. Both drawing loops take an actor at cell (0,
// 0, 0) as not placed and pass over it.
bool AtOrigin(const Actor& actor) { return actor.X == 0 && actor.Y == 0 && actor.Z == 0; }

// Actors on their rows, ascending or descending; entries without an actor go last.
template <bool kAscending>
void InsertionSort(Actor** list, std::int32_t count) {
  // A strict order: equal keys, and two null entries, count as not before each other, so the sort
  // keeps their present order. Null loses in both directions, which is why it ends up last either
  // way.
  const auto before = [](const Actor* a, const Actor* b) {
    if (a == nullptr) return false;
    if (b == nullptr) return true;
    return kAscending ? a->SortKey < b->SortKey : a->SortKey > b->SortKey;
  };
  for (std::int32_t i = 1; i < count; ++i) {
    Actor* const moving = list[i];
    std::int32_t j = i;
    // Larger entries move one place right until the slot for the moving one is free. With
    // ascending keys 5, 9, 7 the 9 moves right, the loop stops at 5, and 7 lands between them.
    while (j > 0 && before(moving, list[j - 1])) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = moving;
  }
}

std::uint16_t ChipBase(std::int32_t chipLine) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(chipLine) * 16u);
}

}  // namespace

// ---- Draw list --------------------------------------------------------------------------------

void Game::BuildDrawList() {
  // Copies pointers in table order, null entries included. The draw list carries no size of its
  // own, so it must have room for as many entries as the actor table.
  if (actors == nullptr || drawList == nullptr) return;
  const std::int32_t count = TableCount(actorCount);
  for (std::int32_t i = 0; i < count; ++i) drawList[i] = actors[i];
}

// Reads the SortKey values that UpdateActors computes and the entries BuildDrawList copies, so
// both have to run first for the order to fit the current frame.
void Game::SortDrawList() {
  if (drawList != nullptr) InsertionSort<true>(drawList, TableCount(actorCount));
}

void Game::SortDrawListBack() {
  if (drawList != nullptr) InsertionSort<false>(drawList, TableCount(actorCount));
}

void Game::DrawActorsMatching(LockInfo* dc, std::int32_t value, std::int32_t mask) {
  if (drawList == nullptr) return;
  const std::int32_t count = TableCount(actorCount);
  for (std::int32_t i = 0; i < count; ++i) {
    Actor* const actor = drawList[i];
    // The bits of Status under mask must equal value exactly. Value 0 with a flag in mask picks
    // the actors without that flag; value 0 with mask 0 picks every placed actor.
    if (actor == nullptr || AtOrigin(*actor) || (actor->Status & mask) != value) continue;
    DrawActor(dc, *actor);
  }
}

// ---- Sprites ----------------------------------------------------------------------------------

void Game::DrawActor(LockInfo* dc, Actor& actor) {
  const std::int32_t scrollX = scene != nullptr ? scene->scrollX : 0;
  const std::int32_t scrollY = scene != nullptr ? scene->scrollY : 0;
  std::int32_t x = actor.DispPosX;
  std::int32_t y = actor.DispPosY;
  // The scroll added here is the same one handed to MapToScreen below, so the actor keeps its
  // place on the screen while the map scrolls. The sums are made in 64 bits before Cut narrows
  // them.
  if ((actor.Status & ActorStatus::kScreenFixed) != 0) {
    x = Cut(std::int64_t{x} + scrollX);
    y = Cut(std::int64_t{y} + scrollY);
  }
  const POINT screen = MapToScreen(x, y, scrollX, scrollY);
  // This test guards the sprite alone. The emotion balloon has its own offset and is tested
  // separately further down, so it can show while the sprite is out of view.
  if (InPatternWindow(screen.x, screen.y)) {
    MapCoverSource* const source = scene != nullptr ? scene->CoverSource() : nullptr;
    const std::uint16_t* rows = nullptr;
    if ((actor.Status & ActorStatus::kFront) != 0) {
      // Drawn in front of everything.
    } else if ((actor.Status & ActorStatus::kSyncCover) != 0) {
      // A follower borrows the leader's cover rows and does not run UpdateActorCover. Its own
      // covered bit would be stale, and clearing it also keeps the overlay below switched off.
      actor.Status &= ~ActorStatus::kCovered;
      // A SyncActor that names no actor lends no cover.
      const Actor* const leader =
          actors != nullptr && IsActorIndex(actor.SyncActor) ? actors[actor.SyncActor] : nullptr;
      if (leader != nullptr && leader->spriteCover != nullptr) rows = leader->spriteCover->rows;
    } else if (actor.spriteCover != nullptr && source != nullptr) {
      // Has to come before the test of kCovered below, since this call is what sets or clears that
      // bit when the position has changed.
      UpdateActorCover(actor, x, y);
      rows = actor.spriteCover->rows;
    }
    const std::uint16_t* overlayColour = nullptr;
    const std::uint8_t* overlayWeight = nullptr;
    if (sceneKind == 0 && source != nullptr && (actor.Status & ActorStatus::kCovered) != 0 &&
        (actor.Status & ActorStatus::kFront) == 0) {
      source->BuildCoverMask(&coverColours[0][0], &coverWeights[0][0], actor.DispPosX,
                             actor.DispPosY, Cut(std::int64_t{actor.DispPosZ} - 16));
      overlayColour = &coverColours[0][0];
      overlayWeight = &coverWeights[0][0];
    }
    // The driver converts in place, so it gets a copy of the colour.
    std::uint16_t colour = static_cast<std::uint16_t>(actor.Color);
    ScreenTable.ConvertPixel(ScreenHandles.screen, &colour, 1);
    // The upper half of Color passes through untouched; just the low 16 bits are a pixel value and
    // are replaced by the converted one.
    const std::uint32_t fill = (static_cast<std::uint32_t>(actor.Color) & 0xFFFF0000u) | colour;
    // Cover rows are made for whole 16-pixel columns, so the offset inside the column is passed
    // along to line them up with the sprite. For x = 37 the column is 2 and the shift 5.
    const std::int32_t shift = x & 15;
    const auto blend = static_cast<std::uint32_t>(actor.Blend);
    // Without its actor chips an actor has no sprite, and so nowhere for a texture to show.
    if (actor.actorChips != nullptr) {
      if (actor.textureChips == nullptr) {
        actor.actorChips->DrawPatternClipped(dc, screen.x, screen.y, actor.DispPtnNo,
                                             ChipBase(actor.ChipLine), rows, shift, blend, fill,
                                             overlayColour, overlayWeight, nullptr, 0, 0);
      } else {
        // With a texture the sprite goes first and without the overlay; the overlay is handed to
        // the texture pass that follows, so it is applied once, on top of both. The texture pass
        // also gets the sprite's chips and pattern.
        actor.actorChips->DrawPatternClipped(dc, screen.x, screen.y, actor.DispPtnNo,
                                             ChipBase(actor.ChipLine), rows, shift, blend, fill,
                                             nullptr, nullptr, nullptr, 0, 0);
        actor.textureChips->DrawPatternClipped(
            dc, screen.x, screen.y, actor.TexturePtnNo, ChipBase(actor.TextureChipLine), rows,
            shift, static_cast<std::uint32_t>(actor.TextureBlend), 0, overlayColour, overlayWeight,
            actor.actorChips, actor.DispPtnNo, ChipBase(actor.ChipLine));
      }
    }
  }
  // An Emotion of -1, as InitActor sets it, means no balloon. The balloon is drawn without cover
  // rows, so the map does not hide it even where it hides the actor.
  if (actor.Emotion >= 0 && actor.markChips != nullptr) {
    const std::int32_t bx = Cut(std::int64_t{screen.x} + actor.EmotionX);
    const std::int32_t by = Cut(std::int64_t{screen.y} + actor.EmotionY);
    if (InPatternWindow(bx, by)) {
      actor.markChips->DrawPatternClipped(dc, bx, by, actor.Emotion, 0, nullptr, 0,
                                          static_cast<std::uint32_t>(actor.EmotionBlend), 0,
                                          nullptr, nullptr, nullptr, 0, 0);
    }
  }
}

void Game::UpdateActorCover(Actor& actor, std::int32_t x, std::int32_t y) {
  SpriteCoverCache* const cache = actor.spriteCover;
  MapCoverSource* const source = scene != nullptr ? scene->CoverSource() : nullptr;
  if (cache == nullptr || source == nullptr) return;
  // The key has the column for x but the exact pixel for y and z. Moving from x = 32 to x = 47
  // stays in column 2 and reuses the rows; one pixel in y draws them anew.
  const std::int32_t key[3] = {x >> 4, y, Cut(std::int64_t{actor.DispPosZ} - 16)};
  // On a hit kCovered also keeps its value from the last miss, so the bit and the key belong
  // together. The key says nothing about the map's contents: after a change there, ResetActorLink
  // has to invalidate it.
  if (std::memcmp(key, cache->key, sizeof key) == 0) return;
  source->DrawCover(cache->rows, key[0], key[1], key[2]);
  std::memcpy(cache->key, key, sizeof key);
  actor.Status &= ~ActorStatus::kCovered;
  if (source->NeedsCover(key[0], key[1], key[2])) actor.Status |= ActorStatus::kCovered;
}

// ---- Shadows ----------------------------------------------------------------------------------

void Game::DrawActorsFiltered(LockInfo* dc, std::int32_t value, std::int32_t mask,
                              std::int32_t minLevel) {
  // Such a pair can match nothing. The exit must precede the two lines that add kShadow: value
  // kShadow with mask 0 would otherwise turn into a match for every actor with a shadow.
  if (value != 0 && mask == 0) return;
  if (drawList == nullptr) return;
  value |= ActorStatus::kShadow;
  mask |= ActorStatus::kShadow;
  const std::int32_t count = TableCount(actorCount);
  for (std::int32_t i = 0; i < count; ++i) {
    Actor* const actor = drawList[i];
    if (actor == nullptr || AtOrigin(*actor) || (actor->Status & mask) != value) continue;
    // A shadow is 32 pixels wide and can touch three 16-pixel columns. Each is drawn on its own
    // because the floor under each may lie at a different level.
    for (std::int32_t k = 0; k < 3; ++k) DrawShadowColumn(dc, *actor, k, 8, minLevel);
  }
}

void Game::DrawShadowColumn(LockInfo* dc, Actor& actor, std::int32_t k, std::int32_t defaultPattern,
                            std::int32_t minLevel) {
  if (scene == nullptr || commonChips == nullptr || k < 0 || k > 2) return;
  // The first three entries of ShadowZ are the floor levels in the actor's own row, left to right,
  // as UpdateFloorCache stored them.
  const std::int32_t f = actor.ShadowZ[k];
  const std::int32_t o = actor.DispPosX & 15;
  const std::int32_t cx = actor.DispPosX >> 4;
  // An aligned shadow covers two columns.
  if (f <= minLevel || (o == 0 && k == 2)) return;
  // Drops the shadow from the actor to the floor: each level of height between them is 16 pixels
  // down the map. With DispPosY 160, DispPosZ 48 and floor level 1, ry is 192, 32 pixels below the
  // actor.
  const std::int32_t ry = Cut(std::int64_t{actor.DispPosZ} + actor.DispPosY - std::int64_t{f} * 16);
  // The remainder is made non-negative, so row -1 wraps to the last row. The column below wraps
  // with a bit mask instead, which needs kMapColumns to be a power of two.
  const std::int32_t row = (((ry >> 4) % kMapRows) + kMapRows) % kMapRows;
  if ((scene->CellAt((cx + k) & (kMapColumns - 1), row).cellFlags & 0x10) != 0) return;
  const POINT screen = MapToScreen(actor.DispPosX, ry, scene->scrollX, scene->scrollY);
  if (!InShadowWindow(screen.x, screen.y)) return;

  // The mask that leaves free exactly the 16 pixels of column k.
  const auto shift = static_cast<unsigned>(o);
  // m describes the 32 shadow pixels, leftmost in the top bit, with 1 for hidden. At o = 5 the
  // columns hold 11, 16 and 5 of them: k = 0 gives 0x001FFFFF, k = 1 gives 0xFFE0001F and k = 2
  // gives 0xFFFFFFE0.
  std::uint32_t m = 0;
  if (k == 0) {
    m = 0xFFFFFFFFu >> (16 - shift);
  } else if (k == 1) {
    m = std::rotl(0xFFFF0000u, o);
  } else {
    m = static_cast<std::uint32_t>(static_cast<std::int32_t>(0xFFFF0000u) >> (16 - shift));
  }
  // Spreads the mask over three map columns, starting o pixels into the first. For o = 5 and k = 1
  // the words are 0x07FF, 0x0000 and 0xF800, so the middle column alone stays free.
  const std::uint16_t words[3] = {static_cast<std::uint16_t>(m >> (shift + 16)),
                                  static_cast<std::uint16_t>(m >> shift),
                                  static_cast<std::uint16_t>(m << (16 - shift))};

  const std::int32_t level = Cut(std::int64_t{f} * 16 - 16);
  const ShadowStripEntry* const strip = LookupShadowStrip(actor, cx, ry, level);
  const std::uint16_t* overlayColour = nullptr;
  const std::uint8_t* overlayWeight = nullptr;
  if (strip != nullptr && strip->covered != 0) {
    // A non-null strip proves that the cover source exists, so it is used unchecked. Just the
    // buffer rows from 48 on are filled; older contents above them cannot show, because the mask
    // below hides those rows.
    scene->CoverSource()->DrawChipRow(&coverColours[48][0], &coverWeights[48][0], actor.DispPosX,
                                      ry, level);
    overlayColour = &coverColours[0][0];
    overlayWeight = &coverWeights[0][0];
  }
  // Shadow patterns use only their bottom chip row: the rows above it stay hidden.
  std::uint16_t rows[kPatternCoverRows * kCoverRowWords];
  std::fill(rows, rows + 48 * kCoverRowWords, std::uint16_t{0xFFFF});
  for (int r = 0; r < kChipCoverRows; ++r) {
    std::uint16_t* out = rows + (48 + r) * kCoverRowWords;
    out[0] = 0xFFFF;
    out[4] = 0xFFFF;
    for (int w = 1; w <= 3; ++w) {
      // A set bit hides a pixel, so OR leaves visible just what both the column mask and the map's
      // cover leave free.
      std::uint16_t word = words[w - 1];
      if (strip != nullptr) word |= strip->rows[r * kCoverRowWords + w];
      out[w] = word;
    }
  }
  // 8 stands for the caller's default pattern and is the value InitActor gives; other values name
  // a pattern directly.
  const std::int32_t pattern = actor.ShadowPtn == 8 ? defaultPattern : actor.ShadowPtn;
  commonChips->DrawPatternClipped(dc, screen.x, screen.y, pattern, 0, rows, o,
                                  static_cast<std::uint32_t>(actor.Blend), 0, overlayColour,
                                  overlayWeight, nullptr, 0, 0);
}

ShadowStripEntry* Game::LookupShadowStrip(Actor& actor, std::int32_t x, std::int32_t y,
                                          std::int32_t z) {
  ShadowStripCache* const cache = actor.shadowStrip;
  MapCoverSource* const source = scene != nullptr ? scene->CoverSource() : nullptr;
  if (cache == nullptr || source == nullptr) return nullptr;
  for (ShadowStripEntry& entry : cache->entries) {
    // A hit does not touch the ages, so an entry is replaced by how long ago it was filled, not by
    // when it was last used.
    if (entry.x == x && entry.y == y && entry.z == z) return &entry;
  }
  ShadowStripEntry* oldest = &cache->entries[0];
  for (ShadowStripEntry& entry : cache->entries) {
    // Ages count misses, and each miss ages all entries. The strict comparison lets the lower
    // index win a tie. The returned pointer holds its strip until a later miss reuses that entry.
    entry.age += 1;
    if (entry.age > oldest->age) oldest = &entry;
  }
  source->DrawCoverStrip(oldest->rows, x, y, z, 1);
  oldest->covered = source->NeedsCoverSmall(x, y, z) ? 1 : 0;
  oldest->age = 0;
  oldest->x = x;
  oldest->y = y;
  oldest->z = z;
  return oldest;
}

// ---- The mark under the pointer ---------------------------------------------------------------

void Game::DrawActorMark(LockInfo* dc, std::int32_t index) {
  if (actors == nullptr || !IsActorIndex(index) || actors[index] == nullptr) return;
  if (markChips == nullptr) return;
  const Actor& actor = *actors[index];
  const std::int32_t scrollX = scene != nullptr ? scene->scrollX : 0;
  const std::int32_t scrollY = scene != nullptr ? scene->scrollY : 0;
  std::int64_t x = actor.DispPosX;
  std::int64_t y = std::int64_t{actor.DispPosY} + 8;
  if ((actor.Status & ActorStatus::kScreenFixed) != 0) {
    x += scrollX;
    y += scrollY;
  }
  const POINT screen = MapToScreen(Cut(x), Cut(y), scrollX, scrollY);
  if (!InPatternWindow(screen.x, screen.y)) return;
  // Steps through patterns 0x70 to 0x73, changing every 2048 units of Time. At Time 5000 the shift
  // gives 2, so pattern 0x72 is drawn.
  const auto pattern = static_cast<std::int32_t>(0x70 + ((state->Time >> 11) & 3));
  markChips->DrawPatternClipped(dc, screen.x, screen.y, pattern, 0, nullptr, 0, 0, 0, nullptr,
                                nullptr, nullptr, 0, 0);
}
