// The map base: loading, scroll bounds, the camera and timed scroll, animated chips and the
// map's effect table.
#include "game/field/maps/map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "game/core/base/byte_fields.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/effects/base/scene_effect.h"

namespace {

// Wraps like the 32-bit arithmetic the scroll bounds were kept in.
std::int32_t Wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// from + elapsed * (to - from) / duration, rounded half away from zero, exactly.
std::int32_t Interpolate(std::int32_t from, std::int32_t to, std::uint32_t elapsed,
                         std::uint32_t duration) {
  // Needs a duration above zero. Whole and remainder parts are scaled apart: 0 to 100 at 1 of 8
  // gives 12 with remainder 4, which rounds up to 13; the same distance downwards gives -13.
  const std::int64_t diff = std::int64_t{to} - from;
  const std::uint64_t a = static_cast<std::uint64_t>(diff < 0 ? -diff : diff);
  const std::uint64_t q = a / duration;
  const std::uint64_t r = a % duration;
  const std::uint64_t num = std::uint64_t{elapsed} * r;
  std::uint64_t step = elapsed * q + num / duration;
  if (2 * (num % duration) >= duration) ++step;
  const auto s = static_cast<std::int64_t>(step);
  return static_cast<std::int32_t>(diff < 0 ? from - s : from + s);
}

}  // namespace

// ---- Loading ------------------------------------------------------------------------------------

void Map::Init() {
  duration = 0;
  animCount = 0;
  ResetLayers();
  // The cell bounds only mean something once a scene entry set them.
  SetScrollBounds(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
}

// The default loaders do nothing, so LoadFiles has an effect only through a map class that
// overrides them.
void Map::LoadMap(std::int32_t) {}

void Map::LoadChips(std::int32_t, std::int32_t) {}

void Map::LoadFiles(const std::uint8_t* sceneHeader, const std::uint8_t*) {
  LoadChips(LoadU16(sceneHeader + 4), LoadU16(sceneHeader + 6));
  LoadMap(LoadU16(sceneHeader + 2));
}

void Map::Load(const std::uint8_t* sceneHeader, const std::uint8_t* entry) {
  // The old scroll, animations and layers are dropped before LoadFiles, so whatever loading sets
  // up is not wiped afterwards.
  duration = 0;
  animCount = 0;
  ResetLayers();
  LoadFiles(sceneHeader, entry);
  // The entry counts in cells, and bit 15 of the left and top words is masked off. A right word of
  // 40 gives (40 + 32) * 16 = 1152, and taking off 512 leaves a largest scroll of 640, which is
  // cell 40 again.
  SetScrollBounds((LoadU16(entry + 8) & 0x7FFF) * 16, (LoadU16(entry + 12) & 0x7FFF) * 16,
                  (LoadU16(entry + 10) + 32) * 16, (LoadU16(entry + 14) + 16) * 16);
}

// ---- Scroll -------------------------------------------------------------------------------------

void Map::SetScrollBounds(std::int32_t left, std::int32_t top, std::int32_t right,
                          std::int32_t bottom) {
  // Bounds are in pixels, with right and bottom exclusive.
  minScrollX = left;
  minScrollY = top;
  maxScrollX = Wrap(std::int64_t{right} - 512);
  maxScrollY = Wrap(std::int64_t{bottom} - 320);
  // The shift is unsigned, so a negative bound becomes a large positive cell number.
  minCellX = static_cast<std::int32_t>(static_cast<std::uint32_t>(left) >> 4);
  minCellY = static_cast<std::int32_t>(static_cast<std::uint32_t>(top) >> 4);
  // One less makes the bound inclusive: 1152 >> 4 is 72, so the last column is 71.
  maxCellX = static_cast<std::int32_t>(static_cast<std::uint32_t>(right) >> 4) - 1;
  maxCellY = static_cast<std::int32_t>(static_cast<std::uint32_t>(bottom) >> 4) - 1;
}

void Map::ClampScroll(std::int32_t& x, std::int32_t& y) const {
  // The lower bound first: bounds narrower than the view pin every other position to the upper.
  if (x < minScrollX) {
    x = minScrollX;
  } else if (x > maxScrollX) {
    x = maxScrollX;
  }
  if (y < minScrollY) {
    y = minScrollY;
  } else if (y > maxScrollY) {
    y = maxScrollY;
  }
}

POINT Map::CentreOn(std::int32_t x, std::int32_t y) {
  // Only computes a position; the map's own scroll stays as it is.
  std::int32_t cx = Wrap(std::int64_t{x} - 240);
  std::int32_t cy = Wrap(std::int64_t{y} - 160);
  ClampScroll(cx, cy);
  return POINT{cx, cy};
}

void Map::ScrollToActorCell(const Actor& actor) {
  // An actor in column 40 gives (40 - 15) * 16 = 400 before clamping.
  std::int32_t x = Wrap((std::int64_t{actor.X} - 15) * 16);
  std::int32_t y = Wrap((std::int64_t{actor.Y} - 10) * 16);
  ClampScroll(x, y);
  SetScroll(x, y);
}

void Map::ScrollTo(std::int32_t x, std::int32_t y, std::int32_t speed) {
  // The current position is clamped and applied at once, and the target clamped too, so the length
  // is measured between two positions the view can really take.
  std::int32_t cx = scrollX;
  std::int32_t cy = scrollY;
  ClampScroll(cx, cy);
  SetScroll(cx, cy);
  ClampScroll(x, y);
  fromX = cx;
  fromY = cy;
  toX = x;
  toY = y;
  startClock = GameClock();
  const double dx = static_cast<double>(std::int64_t{x} - cx);
  const double dy = static_cast<double>(std::int64_t{y} - cy);
  // Counts steps of 16 pixels, at least one: 300 across and 400 down is 500 pixels, 31 steps, and
  // at speed 2 lasts 31 * 2 * 256 = 15872 clock units. A speed of 0 or less gives duration 0, so
  // no scroll runs and the view stays at the start.
  const std::int64_t n = std::max<std::int64_t>(std::llround(std::sqrt(dx * dx + dy * dy) / 16), 1);
  const std::int64_t units = n * std::max(speed, 0) * std::int64_t{256};
  duration = static_cast<std::uint32_t>(std::min<std::int64_t>(units, 0xFFFFFFFF));
}

void Map::UpdateScroll() {
  if (duration == 0) return;
  // Unsigned subtraction stays right when the clock wraps past 32 bits.
  const std::uint32_t elapsed = GameClock() - startClock;
  std::int32_t x = toX;
  std::int32_t y = toY;
  // The last update lands exactly on the target and marks the scroll as finished.
  if (elapsed >= duration) {
    duration = 0;
  } else {
    x = Interpolate(fromX, toX, elapsed, duration);
    y = Interpolate(fromY, toY, elapsed, duration);
  }
  // Clamped again because the bounds may have changed since ScrollTo.
  ClampScroll(x, y);
  SetScroll(x, y);
}

// ---- Animated chips and map effects -------------------------------------------------------------

void Map::AddAnimatedChip(std::int32_t chip, std::int32_t frames, std::int32_t step,
                          std::int32_t period, std::int32_t hold) {
  // If the table is full nothing is appended, first equals animCount, and the marking returns at
  // once.
  const std::int32_t first = animCount;
  AppendAnimatedChip(chip, frames, step, period, hold);
  MarkAnimatedCells(first);
}

void Map::AppendAnimatedChip(std::int32_t chip, std::int32_t frames, std::int32_t step,
                             std::int32_t period, std::int32_t hold) {
  if (animCount >= kMaxAnimatedChips) return;
  // The fields are filled by position, and hold comes before period here, the reverse of the
  // parameters.
  anims[animCount++] = AnimatedChip{chip, chip, Wrap(std::int64_t{frames} - 1), step, hold, period};
}

void Map::MarkAnimatedCells(std::int32_t first) {
  if (first >= animCount) return;
  // A single slot is compared directly, which spares the 65536-entry table.
  if (first == animCount - 1) {
    const auto key = static_cast<std::uint16_t>(anims[first].first);
    for (MapCell& cell : cells) {
      if (cell.lower != key) continue;
      // The cell's lower chip stays unchanged, so a later slot for the same chip can still find
      // the cell and take it over.
      cell.animSlot = static_cast<std::uint8_t>(first);
      cell.cellFlags |= 0x01;
    }
    return;
  }
  // A block: one pass over the cells, each taking the last slot of its chip, as if each slot
  // had been marked in turn. slotOf holds slot + 1 of each chip, 0 for none (slots stay below
  // 255).
  std::vector<std::uint8_t> slotOf(0x10000);
  for (std::int32_t slot = first; slot < animCount; ++slot) {
    // Later slots overwrite earlier ones for the same chip.
    slotOf[static_cast<std::uint16_t>(anims[slot].first)] = static_cast<std::uint8_t>(slot + 1);
  }
  for (MapCell& cell : cells) {
    const std::uint8_t slot = slotOf[cell.lower];
    if (slot == 0) continue;
    cell.animSlot = static_cast<std::uint8_t>(slot - 1);
    cell.cellFlags |= 0x01;
  }
}

// The last frame is held for hold steps: lastFrame 3 and hold 2 make a cycle of 5 that shows 0, 1,
// 2, 3, 3. With period 10 and t = 25, (2 + 2) % 5 = 4 is cut to 3. At t = 0 the animation starts
// two steps in.
std::int32_t Map::AnimationFrame(const AnimatedChip& anim, std::uint32_t t) {
  // Bad table entries (from map files and scripts) show their first frame instead of dividing
  // by zero.
  const std::int64_t period = std::max(anim.period, 1);
  const std::int64_t cycle = std::int64_t{anim.lastFrame} + anim.hold;
  if (cycle <= 0 || anim.lastFrame < 0) return 0;
  const std::int64_t frame = (t / period + 2) % cycle;
  return static_cast<std::int32_t>(std::min<std::int64_t>(frame, anim.lastFrame));
}

void Map::AnimateChips() {
  // The game clock runs at 256 units a frame.
  const std::uint32_t t = GameClock() / 256;
  for (std::int32_t i = 0; i < animCount; ++i) {
    AnimatedChip& anim = anims[i];
    // Computed from the first chip each time, so skipped updates cause no drift.
    anim.current =
        Wrap(std::int64_t{anim.first} + std::int64_t{AnimationFrame(anim, t)} * anim.step);
  }
}

void Map::CreateMapEffects() {
  Game* game = Game::Instance();
  // The count is clamped to the table, so a bad value cannot index outside it.
  for (std::int32_t i = 0; i < std::clamp(mapEffectCount, 0, kMapEffectSlots); ++i) {
    const MapEffectEntry& entry = mapEffects[i];
    if (entry.kind >= 1) {
      // Without a game only the scene effects are skipped; animated blocks are still added.
      // Negative kinds match neither branch.
      if (game == nullptr) continue;
      SceneEffectParams params{};
      std::copy(std::begin(entry.params), std::end(entry.params), params.value);
      game->AddEffect(entry.kind - 1, params);
    } else if (entry.kind == 0) {
      const std::int32_t first = entry.params[0];
      const std::int32_t columns = entry.params[1];
      const std::int32_t rows = entry.params[2];
      // A block without columns adds nothing, however many rows it names; a huge block stops
      // once the table is full.
      if (columns <= 0) continue;
      const std::int32_t firstSlot = animCount;
      for (std::int32_t r = 0; r < rows && animCount < kMaxAnimatedChips; ++r) {
        for (std::int32_t c = 0; c < columns && animCount < kMaxAnimatedChips; ++c) {
          // Composites are numbered from 1024, 16 to a row, and the step equals the columns, so a
          // block's frames lie side by side. With first 32 and two columns, row 1 column 1 starts
          // at 1073 and goes on to 1075.
          AppendAnimatedChip(Wrap(1024 + std::int64_t{first} + 16 * std::int64_t{r} + c),
                             entry.params[3], columns, entry.params[4], entry.params[5]);
        }
      }
      // Marked once per block, so the grid is not scanned again for each chip.
      MarkAnimatedCells(firstSlot);
    }
  }
}
