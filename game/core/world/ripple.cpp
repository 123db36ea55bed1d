// The four-second ripple from the present view to a newly drawn one, timed by the wall clock:
// a grid of displaced points warps both pictures cell by cell while B blends in.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/world/effect_messages.h"
#include "game/core/world/game.h"
#include "game/core/world/ripple_grid.h"
#include "game/core/world/transition_compose.h"
#include "game/core/world/view_pictures.h"
#include "host/clock.h"

namespace {

// DrawRippleStep takes time as a fraction, and RippleTransition gets it by multiplying by 0.00025,
// which is 1/4000, so the two numbers have to change together.
constexpr std::uint32_t kRippleMs = 4000;
// The plane of picture B, as DrawUVChip reads it.
constexpr std::size_t kPlanePixels = 0x28000;
constexpr std::int32_t kRippleLeft = 16;
constexpr std::int32_t kRippleTop = 16;

std::int32_t RoundToInt(double v) { return static_cast<std::int32_t>(std::lround(v)); }

}  // namespace

std::int32_t RippleDisplacement(std::int32_t x, std::int32_t y, double t) {
  // The envelope g is 0.1 at t = 0 and t = 1 and peaks at 1.0 at t = 0.5, so the swing grows from
  // 0.8 to 8 pixels and dies down again.
  const double g = 0.45 * (1 - std::cos(2 * std::numbers::pi * t)) + 0.1;
  const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
  // Rings lie 64 pixels apart and run toward the centre as t grows. For example, (16, 0) at t = 0
  // gives 8 * 0.1 * sin(pi / 2) = 0.8, rounded to 1.
  return RoundToInt(8 * g * std::sin(24 * t + r * std::numbers::pi / 32));
}

void DrawRippleStep(const std::uint16_t* planes, std::int32_t* grid, double t) {
  for (std::int32_t r = 0; r < kRippleRows; ++r) {
    for (std::int32_t c = 0; c < kRippleColumns; ++c) {
      grid[r * kRippleColumns + c] = RippleDisplacement(-256 + 16 * c, -160 + 16 * r, t);
    }
  }
  const auto level = static_cast<std::uint32_t>(RoundToInt(t * 256));
  LockInfo back{};
  // Without the lock the grid is already filled for t, but nothing is drawn in this step.
  if (!ScreenTable.Lock(ScreenHandles.back, &back)) return;
  for (std::int32_t r = 0; r + 1 < kRippleRows; ++r) {
    for (std::int32_t c = 0; c + 1 < kRippleColumns; ++c) {
      std::int32_t corners[8];
      const std::int32_t points[4][2] = {{c, r}, {c + 1, r}, {c, r + 1}, {c + 1, r + 1}};
      for (int k = 0; k < 4; ++k) {
        const std::int32_t pc = points[k][0];
        const std::int32_t pr = points[k][1];
        const std::int32_t d = grid[pr * kRippleColumns + pc];
        // The same d moves x and y, which makes the shift diagonal. Clamping keeps border points
        // inside the picture: column 32 with d = 8 would read at 520 and is held at 512. Only
        // these source corners move; the target cells stay on the 16-pixel raster.
        corners[2 * k] = std::clamp(16 * pc + d, 0, kViewWidth);
        corners[2 * k + 1] = std::clamp(16 * pr + d, 0, kViewHeight);
      }
      // At the field view's origin, whatever the view rectangle is.
      ScreenTable.DrawUVChip(&back, kRippleLeft + 16 * c, kRippleTop + 16 * r, planes, corners,
                             level);
    }
  }
  ScreenTable.Unlock(&back);
}

void Game::RippleTransition(std::int32_t, std::int32_t cursor) {
  static_assert(std::size_t{kViewWidth} * kViewHeight == kPlanePixels);
  // One block holds picture A, picture B directly behind it, and then the grid. The bitmaps are
  // laid over the two planes, so what CopyView and DrawNewView store is what DrawRippleStep reads.
  TempBlock block(kPlanePixels * 2 * sizeof(std::uint16_t) +
                  sizeof(std::int32_t) * kRippleRows * kRippleColumns);
  auto* planes = static_cast<std::uint16_t*>(block.Get());
  auto* grid = reinterpret_cast<std::int32_t*>(planes + 2 * kPlanePixels);
  Bitmap a;
  Bitmap b;
  a.Create(kViewWidth, kViewHeight, false, planes);
  b.Create(kViewWidth, kViewHeight, false, planes + kPlanePixels);
  // A has to be taken first, because DrawNewView overwrites the back buffer. The clock starts
  // after both, so preparing the pictures uses up none of the ripple's time.
  CopyView(a);
  DrawNewView(*this, NewViewKind::kIn, b);
  const std::uint32_t start = host::NowMs();
  std::uint32_t elapsed = 0;
  do {
    // The unsigned difference stays right when the clock wraps. The cap makes the last pass run at
    // exactly 4000, so t = 1 and level 256 are reached however slow the frames are.
    elapsed = std::min(host::NowMs() - start, kRippleMs);
    const double t = elapsed * 0.00025;
    RestoreSurfaces();
    UpdatePointer();
    Input.Poll();
    DrawRippleStep(planes, grid, t);
    SendPlainEffectMessage(*this, kRippleFrameMessage);
    if (cursor >= 0) Input.SetCursor(cursor);
    PointerCursor();
    IdleScene();
    Present(0, Settings.frame.sync);
    YieldToWindowThread();
    SyncViewRect();
    FadeAmbientSe(static_cast<std::int32_t>(elapsed * 256 / kRippleMs));
  } while (elapsed < kRippleMs);
  Present(0, Settings.frame.sync);
  RestoreAmbientSe();
  SendPlainEffectMessage(*this, kRippleEndMessage);
}
