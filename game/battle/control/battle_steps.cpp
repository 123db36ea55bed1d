// Whole battle frames outside the turn loop: the plain step, the field dims and the blanking.
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"

namespace {

// SystemFlag bit 2: the field is not drawn.

// The step between the levels a fade shows: every one, or with a test's short fades only the
// first, middle and last.
std::int32_t FadeStride(std::int32_t steps) {
  return BattleTesting.shortFades && steps > 0 ? steps : 1;
}

}  // namespace

void Battle::StepFrame(bool advanceClock) {
  LatchInput();
  TickColourRequests();
  FrameUpdate(advanceClock);
  // With the clock standing, moving units still glide to their cells.
  if (!advanceClock) UpdateMovingUnits();
  TickUnitFrames();
  FramePresent(2);
}

void Battle::FadeIn(std::int32_t steps) {
  Game& game = *Game::Instance();
  for (std::int32_t i = 0; i <= 2 * steps; i += FadeStride(steps)) {
    game.pictureGrey = i / 2;
    LatchInput();
    FrameUpdate(false);
    UpdateMovingUnits();
    FramePresent(2);
  }
}

void Battle::FadeOut(std::int32_t steps) {
  Game& game = *Game::Instance();
  for (std::int32_t i = 2 * steps; i >= 0; i -= FadeStride(steps)) {
    game.pictureGrey = i / 2;
    LatchInput();
    FrameUpdate(false);
    UpdateMovingUnits();
    FramePresent(2);
  }
}

void Battle::BlankField(std::int32_t a, std::int32_t b, std::int32_t c) {
  Game& game = *Game::Instance();
  game.TransitionSlide(a, b, c / 2);
  game.state->SystemFlag |= kFieldHidden;
  SyncViewRect();
}

void Battle::UnblankField(std::int32_t a, std::int32_t b, std::int32_t c) {
  Game& game = *Game::Instance();
  game.TransitionSlide(a, b, c / 2);
  game.state->SystemFlag &= ~kFieldHidden;
  SyncViewRect();
}
