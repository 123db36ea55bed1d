/*
 * Shows animated sprites that rise, sway and fade above marked map cells. The constructor turns
 * the parameters into distances, rates and fade limits; Prepare then scans the map, makes one
 * emitter and one overlay sprite a marked cell and registers the sprites with the game.
 * DrawBeforeMap rewrites those sprites in place from the clock, and emitters stay unchanged after
 * Prepare. The emitter and overlay arrays run in parallel, sharing index and count.
 */
#include "game/effects/sprites/sprite_list_effect.h"

#include <algorithm>

#include "game/core/base/arena.h"
#include "game/core/base/rounding.h"
#include "game/core/base/sine_table.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_math.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_random.h"
#include "game/field/maps/map.h"
#include "host/random.h"

SpriteListEffect::SpriteListEffect(const SceneEffectParams& params) {
  const std::int32_t* p = params.value;
  patternBase_ = p[0];
  patternSpan_ = p[1];
  period_ = p[2];
  // A spread below one frame leaves the period as it is (rand mod 0 has no value).
  periodSpread_ = std::max<std::int32_t>(0, SaturateToI32(std::int64_t{p[2]} * p[3] / 100));
  // Heights are given in cells of 16 pixels and widened first, so large parameters cannot
  // overflow.
  topHeight_ = std::int64_t{p[4]} * 16;
  rise_ = std::int64_t{p[5]} * 16;
  swayAmplitude_ = p[6];
  // No sway rate without a sway period; the sprites then rise straight.
  swayRate_ = p[7] != 0 ? 256 / p[7] : 0;
  // The fade limits are percentages of a life: 25 in both parameters ends the fade-in at a quarter
  // and starts the fade-out at three quarters.
  fadeInEnd_ = std::int64_t{p[8]} * kLife / 100;
  fadeOutStart_ = (100 - std::int64_t{p[9]}) * kLife / 100;
  chipId_ = p[10];
}

void SpriteListEffect::Prepare() {
  Game* game = Game::Instance();
  // Leaves the ready flag unset, so DrawBeforeMap does nothing.
  if (game == nullptr || game->scene == nullptr) return;
  Map& map = *game->scene;
  chips_ = ArenaNew<ChipSet>();
  chips_->Load(kChipFile, -1, true);

  // The scroll bounds come from the scene data; only cells of the grid are looked at.
  const std::int32_t left = std::max(map.minCellX, 0);
  const std::int32_t right = std::min(map.maxCellX, kMapColumns - 1);
  const std::int32_t top = std::max(map.minCellY, 0);
  const std::int32_t bottom = std::min(map.maxCellY, kMapRows - 1);
  std::int64_t found = 0;
  for (std::int32_t y = top; y <= bottom; ++y) {
    for (std::int32_t x = left; x <= right; ++x) {
      const MapCell& cell = map.Cell(x, y);
      // A cell marked in both layers counts once, matching the single emitter it gets below.
      if (Marks(cell.upper) || Marks(cell.extra)) ++found;
    }
  }
  // Emitters the arena cannot hold are not made: the effect then shows nothing.
  const std::size_t perEmitter = sizeof(Emitter) + sizeof(OverlaySprite);
  // Both arrays are weighed together, with 64 bytes to spare, before either is allocated.
  if (static_cast<std::size_t>(found) * perEmitter + 64 > ArenaFreeBytes()) found = 0;

  count_ = static_cast<std::int32_t>(found);
  emitters_ = static_cast<Emitter*>(ArenaAlloc(static_cast<std::size_t>(count_) * sizeof(Emitter)));
  std::int32_t made = 0;
  // Walks the cells in the same order as the count. With a count of 0 it does not run, and the map
  // keeps its marks.
  for (std::int32_t y = top; y <= bottom && made < count_; ++y) {
    for (std::int32_t x = left; x <= right && made < count_; ++x) {
      MapCell& cell = map.Cell(x, y);
      const bool second = Marks(cell.upper);
      if (!second && !Marks(cell.extra)) continue;
      // Changes the map itself; a mark in the extra layer is left in place.
      if (second) cell.upper = 0xFFFF;
      Emitter& emitter = emitters_[made++];
      emitter.x = x * 16;
      // For row 10, a rise of 48 and a top height of 128, y is 208 and height 80. Once risen by 20
      // the sprite has y 188 and z 100: the sum stays 288, so z makes up for the moving y.
      emitter.y = actor_math::Cut(std::int64_t{y} * 16 + rise_);
      emitter.height = actor_math::Cut(topHeight_ - rise_);
      const std::int64_t period = std::int64_t{period_} - EffectRandomMod(periodSpread_);
      // UpdateEntry divides by the period, so it must be at least 1.
      emitter.period = SaturateToI32(std::max<std::int64_t>(period, 1));
      // A random phase keeps neighbouring emitters out of step.
      emitter.phase = host::NextRandom();
    }
  }

  // Registered even without emitters, as the scene expects one array per effect.
  overlays_ = static_cast<OverlaySprite*>(
      ArenaAlloc(static_cast<std::size_t>(count_) * sizeof(OverlaySprite)));
  for (std::int32_t i = 0; i < count_; ++i) {
    Game::ClearOverlaySprite(overlays_[i]).chipSet = chips_;
    overlays_[i].spare = 0;
  }
  game->AddOverlay1(overlays_, count_);
  ready_.Set();
}

void SpriteListEffect::DrawBeforeMap() {
  if (!ready_) return;
  const Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return;
  const std::uint32_t clock = game->state->Time;
  for (std::int32_t i = 0; i < count_; ++i) UpdateEntry(emitters_[i], clock, overlays_[i]);
}

// Works out the entry from the clock and the emitter alone, so skipped frames cause no drift.
void SpriteListEffect::UpdateEntry(const Emitter& emitter, std::uint32_t clock,
                                   OverlaySprite& entry) const {
  const std::int64_t period = std::max(emitter.period, 1);
  const std::int64_t n = std::int64_t{clock >> 8} + emitter.phase;
  // The age within the current life, from 0 to just below kLife; n = 1050 with a period of 100 is
  // halfway.
  const std::int64_t f = FloorMod64(n, period) * kLife / period;
  const std::uint32_t angle =
      (static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(swayRate_)) & 255u;
  const std::int64_t swing = (std::int64_t{SineTable[angle]} * swayAmplitude_) >> 16;
  const std::int64_t risen = (f * rise_) >> 16;

  entry.flags = OverlaySprite::kMapRelative | OverlaySprite::kCovered;
  // The sway is scaled by age, so a sprite starts in its emitter's column and swings wider as it
  // rises.
  entry.x = actor_math::Cut(emitter.x + ((f * swing) >> 16));
  entry.y = actor_math::Cut(emitter.y - risen);
  entry.z = actor_math::Cut(std::max<std::int64_t>(0, risen + emitter.height));
  entry.chip = actor_math::Cut(patternBase_ + ((f * patternSpan_) >> 16));
  // 32 is gone, 0 fully shown: fading in at the start of a life, out at its end.
  std::int64_t fade = 0;
  // With a limit of 1000, an age of 250 gives 24. A limit of 0 never gets here, which also avoids
  // dividing by zero.
  if (f < fadeInEnd_) {
    fade = (fadeInEnd_ - f) * 32 / fadeInEnd_;
  } else if (f > fadeOutStart_) {
    // A fade-out of 0 percent puts the start at kLife, which f never reaches, so the divisor is
    // not zero here.
    fade = (f - fadeOutStart_) * 32 / (kLife - fadeOutStart_);
  }
  entry.alpha = actor_math::Cut(fade);
}
