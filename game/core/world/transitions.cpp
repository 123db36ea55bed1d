// The transition engine between two pictures of the view: soft wipes in four directions, the
// cross-fade and the cut, and the three ways into it. Every step is drawn and presented with a
// fixed budget, so a transition lasts a fixed number of frames.
#include <cassert>

#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/core/world/transition_compose.h"
#include "game/core/world/view_pictures.h"

namespace {

void Offset(RECT& r, std::int32_t dx, std::int32_t dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

}  // namespace

void Game::TransitionOut(std::int32_t kind, std::int32_t colour, std::int32_t rate,
                         std::int32_t cursor) {
  ViewPicture a;
  ViewPicture b;
  SyncViewRect();
  CopyView(a.bitmap);
  b.bitmap.Fill(static_cast<std::uint16_t>(colour));
  RunTransition(kind, a.bitmap, b.bitmap, true, rate, cursor, 1);
  state->SystemFlag |= kFieldHidden;
}

void Game::TransitionCross(std::int32_t kind, std::int32_t colour, std::int32_t rate,
                           std::int32_t cursor) {
  ViewPicture a;
  ViewPicture b;
  a.bitmap.Fill(static_cast<std::uint16_t>(colour));
  DrawNewView(*this, NewViewKind::kCross, b.bitmap);
  auto fill = static_cast<std::uint16_t>(colour);
  ScreenTable.ConvertPixel(ScreenHandles.screen, &fill, 1);
  const RECT view{ViewRect.left, ViewRect.top, ViewRect.left + kViewWidth,
                  ViewRect.top + kViewHeight};
  ScreenTable.FillScreen(ScreenHandles.back, fill, &view);
  RunTransition(kind, a.bitmap, b.bitmap, true, rate, cursor, 1);
}

void Game::TransitionIn(int kind, int blur, int rate, int cursor, int divisor) {
  ViewPicture a;
  ViewPicture b;
  SyncViewRect();
  CopyView(a.bitmap);
  DrawNewView(*this, NewViewKind::kIn, b.bitmap);
  // The screen keeps showing the old view until the first step.
  DrawView(a.bitmap);
  RunTransition(kind, a.bitmap, b.bitmap, blur != 0, rate, cursor, divisor);
}

void Game::RunTransition(std::int32_t kind, Bitmap& a, const Bitmap& b, bool blur,
                         std::int32_t rate, std::int32_t cursor, std::int32_t divisor) {
  // Callers pass divisor 1 or 2 and rate 20 or 30.
  assert(divisor == 1 || divisor == 2 || divisor == 4);
  assert(rate > 0 && rate <= 60);
  glideActor = -1;
  std::int32_t e = 32 / divisor;
  TransitionStep step{
      {0, 0, kViewWidth, kViewHeight}, {0, 0, kViewWidth, kViewHeight}, {0, 0, 0, 0}, blur};
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::int32_t s = 0;
  switch (kind) {
    case 0:  // soft wipe from right to left
      step.weights[1] = step.weights[3] = 256;
      dx = -1024 / e;
      step.reveal = RECT{0, 0, 1024 / e, kViewHeight};
      break;
    case 2:  // from bottom to top
      step.weights[2] = step.weights[3] = 256;
      dy = -640 / e;
      step.reveal = RECT{0, 0, kViewWidth, 640 / e};
      break;
    case 4:  // from left to right
      step.weights[0] = step.weights[2] = 256;
      dx = 1024 / e;
      step.reveal = RECT{kViewWidth - 1024 / e, 0, kViewWidth, kViewHeight};
      break;
    case 6:  // from top to bottom
      step.weights[0] = step.weights[1] = 256;
      dy = 640 / e;
      step.reveal = RECT{0, kViewHeight - 640 / e, kViewWidth, kViewHeight};
      break;
    case 8:  // cross-fade
      s = 16 * divisor;
      e = 16 / divisor;
      step.reveal = RECT{0, 0, 0, 0};
      break;
    default:  // cut: B at the first step
      break;
  }
  Offset(step.band, -(dx * e) / 2, -(dy * e) / 2);
  Offset(step.reveal, -(dx * e), -(dy * e));
  const auto budget = static_cast<std::uint32_t>((60 / rate) * 256);
  for (std::int32_t j = 0; j <= e; ++j) {
    RestoreSurfaces();
    UpdatePointer();
    Input.Poll();
    ComposeTransitionStep(step, a, b);
    Offset(step.band, dx, dy);
    Offset(step.reveal, dx, dy);
    for (std::int32_t& weight : step.weights) weight += s;
    if (cursor >= 0) Input.SetCursor(cursor);
    PointerCursor();
    IdleScene();
    Present(budget, Settings.frame.sync);
    YieldToWindowThread();
    SyncViewRect();
    FadeAmbientSe(j * 256 / e);
  }
  Present(budget, Settings.frame.sync);
  RestoreAmbientSe();
}
