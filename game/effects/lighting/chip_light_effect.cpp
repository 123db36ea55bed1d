/*
 * Turns the map cells that show one chip into lights whose strength pulses with the game clock.
 * Start stores the cell centres in an arena array and sets ready_; before that, messages add
 * nothing. Afterwards a light-map message reads the clock, derives one strength for all the points
 * and adds those near the requested view.
 */
#include "game/effects/lighting/chip_light_effect.h"

#include <algorithm>
#include <limits>

#include "game/core/base/arena.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/lighting/light_map.h"
#include "game/field/maps/map.h"

// Chip and base are widened before the addition and the negation, so extreme script values cannot
// overflow.
ChipLightEffect::ChipLightEffect(const SceneEffectParams& params)
    : chip_(params.value[0] != 0 ? 1024 + std::int64_t{params.value[1]} : params.value[1]),
      base_(-std::int64_t{params.value[2]}),
      radius_(params.value[3]),
      pulse_(params.value[4]),
      // The period divides the clock; a script's zero block would divide by zero.
      period_(std::max(params.value[5], 1)) {}

// With a null `out` it only counts; otherwise `out` must have room for that count. Cell (3, 2)
// gives the point (56, 40).
std::int32_t ChipLightEffect::Scan(const Map& map, LightPoint* out) const {
  const std::int32_t top = std::max(map.minCellY, 0);
  const std::int32_t bottom = std::min(map.maxCellY, kMapRows - 1);
  const std::int32_t left = std::max(map.minCellX, 0);
  const std::int32_t right = std::min(map.maxCellX, kMapColumns - 1);
  std::int32_t n = 0;
  for (std::int32_t row = top; row <= bottom; ++row) {
    for (std::int32_t column = left; column <= right; ++column) {
      if (map.Cell(column, row).lower != chip_) continue;
      if (out != nullptr) out[n] = LightPoint{16 * column + 8, 16 * row + 8};
      ++n;
    }
  }
  return n;
}

void ChipLightEffect::Start() {
  Game* game = Game::Instance();
  if (game == nullptr || game->scene == nullptr) return;
  const Map& map = *game->scene;
  // Counted first, so a map without the chip costs no arena at all.
  const std::int32_t n = Scan(map, nullptr);
  points_ = nullptr;
  count_ = 0;
  if (n > 0) {
    const std::size_t bytes = sizeof(LightPoint) * static_cast<std::size_t>(n);
    // Too little room leaves the effect not ready with a count of 0, whereas a map without the
    // chip still becomes ready.
    if (ArenaFreeBytes() < bytes + 8) return;
    points_ = static_cast<LightPoint*>(ArenaAlloc(bytes));
    count_ = Scan(map, points_);
  }
  ready_.Set();
}

std::int32_t ChipLightEffect::Strength(std::uint32_t now) const {
  // One step lasts 256 clock units. With pulse 10, period 20 and base 30, step 0 gives 40, step 5
  // gives 35 and step 10 gives 30, after which it climbs again.
  const std::int64_t step = (now / 256) % static_cast<std::uint32_t>(period_);
  // |step x 2 x pulse| < 2^63 for any i32 pulse, since step < period <= 2^31 - 1.
  const std::int64_t tri = step * 2 * pulse_ / period_ - pulse_;
  const std::int64_t strength = (tri < 0 ? -tri : tri) + base_;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(strength, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
}

bool ChipLightEffect::Message(std::int32_t id, EffectMessageData& data) {
  // True is returned on both paths, whether or not lights were added.
  if (id != kLightMapMessage || !ready_) return true;
  AddRequestedLights(data, [this](std::int32_t originX, std::int32_t originY, auto&& add) {
    const Game* game = Game::Instance();
    const std::uint32_t now = game != nullptr && game->state != nullptr ? game->state->Time : 0;
    ForEachLight(originX, originY, now, add);
  });
  return true;
}
