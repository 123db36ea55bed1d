#include "game/effects/weather/falling_particle_effect.h"

#include <algorithm>
#include <cmath>

#include "game/core/base/rounding.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/running_game.h"
#include "game/effects/base/effect_maths.h"
#include "game/effects/base/effect_random.h"

namespace {

// R(256) may answer 256, one past the speeds the chips are picked by.
std::int32_t RandomSpeed() { return std::min(EffectRandom(256), 255); }

// The wind's birth value and the base column both hold the rounded wind, which a long snowfall
// or a count far beyond the pool can push past the i32 range.

}  // namespace

FallingParticleEffect::FallingParticleEffect(const SceneEffectParams& params) { (void)params; }

void FallingParticleEffect::Prepare() {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  const std::uint32_t now = Clock(*game);
  startTime_ = now;
  chips_.Load(kChipFile, -1, true);
  // A second Prepare (a rebuild after loading) keeps one registration of the array.
  game->RemoveOverlay(sprites_);
  game->AddOverlay2(sprites_, kFlakes);
  for (OverlaySprite& sprite : sprites_) {
    Game::ClearOverlaySprite(sprite).chipSet = &chips_;
    // Nothing shows until there are flakes.
    sprite.flags = OverlaySprite::kHidden;
  }
  wind_ = Wind(0, targetCount_);
  SpawnSpread(now, RoundHalfAwayToI32(wind_));
  ready_.Set();
}

void FallingParticleEffect::DrawBeforeMap() {
  Game* game = Game::Instance();
  if (!ready_ || game == nullptr) return;
  const std::uint32_t now = Clock(*game);
  wind_ = Wind(now - startTime_, targetCount_);
  SpawnAtTop(now, RoundHalfAwayToI32(wind_));
  MoveAndWrite(now);
}

bool FallingParticleEffect::Message(std::int32_t id, EffectMessageData& data) {
  // Only the effect's own message ends a broadcast; everything else goes on down the list.
  if (id != kCountMessage) return true;
  targetCount_ = data.word[0];
  return false;
}

double FallingParticleEffect::Wind(std::uint32_t elapsed, std::int32_t targetCount) {
  const double n = static_cast<double>(targetCount) / 64.0;
  const double d = static_cast<double>(elapsed);
  return n * n *
         (50.0 * std::sin(0.00003687453817 * d) + 80.0 * std::sin(0.0000239684498 * d) + d / 300.0);
}

std::int64_t FallingParticleEffect::Row(const Flake& flake, std::uint32_t age) {
  return std::int64_t{flake.y} + ((std::int64_t{age} * (flake.speed + 256)) >> 16);
}

std::int32_t FallingParticleEffect::Column(const Flake& flake, std::uint32_t age, double wind) {
  const std::int64_t s = flake.speed;
  const std::int32_t angle =
      static_cast<std::int32_t>((flake.phase + (((512 - s) * std::int64_t{age} * 4) >> 17)) & 255);
  const std::int64_t sway = SineAt(angle);
  const std::int64_t base = sway * (((8 * s) >> 8) + 2) + std::int64_t{flake.x0} * 65536;
  const double x = static_cast<double>(base) / 65536.0 +
                   (wind - static_cast<double>(flake.wind0)) * static_cast<double>(s + 256) / 256.0;
  // Rounded and taken modulo the view width in doubles: the wind can carry the column beyond
  // any integer range.
  double column = std::fmod(RoundHalfAway(x), static_cast<double>(kViewWidth));
  if (column < 0) column += kViewWidth;
  if (!(column >= 0 && column < kViewWidth)) return 0;
  return static_cast<std::int32_t>(column);
}

void FallingParticleEffect::SpawnSpread(std::uint32_t now, std::int32_t roundedWind) {
  while (flakes_.LiveCount() < targetCount_) {
    Flake* flake = flakes_.Take();
    if (flake == nullptr) return;
    const std::int32_t s = RandomSpeed();
    flake->speed = s;
    flake->x0 = EffectRandom(kViewWidth);
    flake->y = EffectRandom(kViewHeight);
    flake->chip = 3 - static_cast<std::int32_t>((std::int64_t{s} * s * s) >> 22);
    flake->phase = EffectRandom(256);
    flake->wind0 = roundedWind;
    flake->birth = now;
  }
}

void FallingParticleEffect::SpawnAtTop(std::uint32_t now, std::int32_t roundedWind) {
  while (flakes_.LiveCount() < targetCount_) {
    Flake* flake = flakes_.Take();
    if (flake == nullptr) return;
    const std::int32_t s = RandomSpeed();
    flake->speed = s;
    flake->y = -16;
    flake->x0 = SaturateToI32(std::int64_t{EffectRandom(kViewWidth)} - roundedWind);
    flake->chip = 3 - ((s * s) >> 14);
    flake->wind0 = roundedWind;
    flake->birth = now;
    flake->phase = EffectRandom(256);
  }
}

void FallingParticleEffect::MoveAndWrite(std::uint32_t now) {
  int written = 0;
  for (auto it = flakes_.begin(); it != flakes_.end() && written < kFlakes; ++it) {
    Flake& flake = *it;
    const std::uint32_t age = now - flake.birth;
    const std::int64_t y = Row(flake, age);
    const std::int32_t x = Column(flake, age, wind_);
    // Written once more on the frame it leaves the view.
    if (y >= kBottomRow) flakes_.Free(&flake);
    OverlaySprite& sprite = sprites_[written++];
    sprite.flags = 0;
    sprite.x = ViewRect.left + x - 8;
    sprite.y = SaturateToI32(std::int64_t{ViewRect.top} + y - 8);
    sprite.z = 0;
    sprite.chip = flake.chip;
    sprite.alpha = 0;
    sprite.chipSet = &chips_;
  }
  for (int i = written; i < kFlakes; ++i) sprites_[i].flags = OverlaySprite::kHidden;
}
