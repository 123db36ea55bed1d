/*
 * Plays the credits on the game thread. Run takes the scroll position from the clock, so a slow
 * machine drops positions instead of running longer, and Frame draws, flips and yields once for
 * each position. DrawFrame composes the window from a sharp middle and blurred edge rows.
 */
#include "game/core/program/staff_roll.h"

#include <algorithm>
#include <cstring>

#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/program/game_thread.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "host/clock.h"
#include "host/thread.h"

namespace {

constexpr std::uint32_t kFrameBudget = 256;

}  // namespace

StaffRoll::StaffRoll() { picture.Load(kCreditsFile, true); }

void StaffRoll::Run(Game& game) {
  const std::uint32_t start = host::NowMs();
  const std::int32_t h = picture.height;
  const std::int32_t last = h - kWindowRows;
  // y starts at -384, with the picture wholly below the window. An empty picture gives last = -384
  // and skips the loop.
  while (y < last) {
    const std::int64_t elapsed = host::NowMs() - start;
    // Adding half the divisor rounds to the nearest row. With h = 3300, after 165000 ms the
    // quotient is 1650 and y is 1266; at 330000 ms y is 2916, which equals last.
    y = static_cast<std::int32_t>((elapsed * h * 2 + kScrollMs) / (2 * kScrollMs)) - kWindowRows;
    // A late frame must not scroll past the picture's last window.
    if (h >= kWindowRows) y = std::min(y, last);
    Frame(game);
  }
  const std::uint32_t holdStart = host::NowMs();
  while (host::NowMs() - holdStart < kHoldMs) Frame(game);
  game.FadeScreen(nullptr, 0, 0);
  game.state->SystemFlag |= kFieldHidden;
}

void StaffRoll::Frame(Game& game) {
  game.RestoreSurfaces();
  Input.Poll();
  Input.UpdatePointer(0, 0);
  DrawFrame();
  LockInfo lock{};
  if (ScreenTable.Lock(ScreenHandles.back, &lock)) {
    Input.DrawCursor(&lock, true);
    ScreenTable.Unlock(&lock);
  }
  host::SetCurrentThreadPriority(host::ThreadPriority::kNormal);
  ScreenTable.Flip(ScreenHandles.screen, &FrameClock, kFrameBudget, 1, true);
  // Lasts until YieldToWindowThread sets the priority back to normal.
  host::SetCurrentThreadPriority(host::ThreadPriority::kAboveNormal);
  Input.SwapCursorRecords();
  if (ScreenTable.Lock(ScreenHandles.back, &lock)) {
    // The cursor was drawn into the back buffer itself, so it is taken out again after the flip.
    Input.EraseCursor(&lock, 0, &kWholeScreen);
    ScreenTable.Unlock(&lock);
  }
  // The loops in Run have no quit test of their own: on a quit request this call does not return.
  YieldToWindowThread();
}

void StaffRoll::DrawFrame() {
  const RECT window{0, kWindowTop, kScreenWidth, kWindowTop + kWindowRows};
  ScreenTable.FillScreen(ScreenHandles.back, 0, &window);
  LockInfo lock{};
  if (!ScreenTable.Lock(ScreenHandles.back, &lock)) return;
  // One soft-edge row: picture row `row` blurred over 2^k pixels into screen row `screenRow`.
  // Rows outside the picture stay black.
  const auto edgeRow = [&](std::int32_t screenRow, std::int32_t row, std::int32_t k) {
    if (row < 0 || row >= picture.height || screenRow >= static_cast<std::int32_t>(lock.height)) {
      return;
    }
    const std::int32_t count =
        std::min({kScreenWidth, picture.width - x, static_cast<std::int32_t>(lock.width)});
    if (count <= 0 || x < 0) return;
    // The pitch counts 16-bit pixels, not bytes.
    std::uint16_t* dst = lock.bits + static_cast<std::size_t>(screenRow) * lock.pitch;
    const std::uint16_t* src = picture.pixels + static_cast<std::size_t>(row) * picture.width + x;
    const std::int32_t window = 1 << k;
    // For k = 8 the blur spans 256 pixels and the row needs at least 512; for k = 1 it needs 4.
    if ((count & ~1) >= 2 * std::max(window & ~1, 2)) {
      ScreenTable.HorizontalFocus(dst, count, src, window);
    } else {
      // Too narrow to blur: the row as it is.
      std::memcpy(dst, src, sizeof(std::uint16_t) * static_cast<std::size_t>(count));
    }
  };
  // The blur shrinks from 256 pixels at the outermost row to 2 beside the middle; the bottom loop
  // mirrors it.
  for (std::int32_t i = 0; i < kEdgeRows; ++i) edgeRow(kWindowTop + i, y + i, kEdgeRows - i);
  const RECT middle{0, kWindowTop + kEdgeRows, kScreenWidth, kWindowTop + kWindowRows - kEdgeRows};
  // Puts picture row y at screen row 48, in line with the edge rows.
  picture.DrawRect(&lock, -x, kWindowTop - y, &middle);
  for (std::int32_t i = 0; i < kEdgeRows; ++i) {
    edgeRow(kWindowTop + kWindowRows - kEdgeRows + i, y + kWindowRows - kEdgeRows + i, i + 1);
  }
  ScreenTable.Unlock(&lock);
}

// The ending's credits.
void Game::StaffRoll() {
  // Marks the arena's position; the inner braces destroy the roll before the release.
  void* const mark = ArenaAlloc(0);
  {
    ::StaffRoll roll;
    roll.Run(*this);
  }
  ArenaRelease(mark);
}
