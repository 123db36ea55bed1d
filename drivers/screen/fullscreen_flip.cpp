// Presenting and frame pacing of the full-screen builds. With frame sync off they present and
// pace exactly like the windowed builds; with it on, a flip exchanges the two pages, shows the
// new front and waits until the display has it, and frames are paced by the refresh period
// measured at start. Every wait for the display is bounded: the display is presented by the
// window thread, which may itself be waiting for the game's lock.

#include <algorithm>

#include "drivers/screen/build_config.h"
#include "drivers/screen/mode/fullscreen_marker.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/pacing.h"
#include "drivers/screen/shared/page_flip.h"
#include "drivers/screen/shared/show_frame.h"
#include "host/clock.h"

namespace screen {

namespace {

constexpr std::uint32_t kFlipWaitMs = 100;
constexpr std::uint32_t kFallbackRefreshMs = 16;
constexpr std::uint32_t kRetryPauseMs = 500;
constexpr int kHandOverTries = 10;
constexpr int kMeasuredFlips = 10;
constexpr std::uint32_t kStallMs = 100;
constexpr std::uint32_t kMeasureLimitMs = 5000;

// Returns once the display has the flipped page, or after kFlipWaitMs: the frame then stays
// with the window and is shown at the window thread's next pump.
bool WaitFlipDone(ScreenRecord* screen) { return WaitPageShown(screen, kFlipWaitMs); }

// A locked page belongs to its holder and is left alone (its flip fails anyway).
void ClearBack(ScreenRecord* screen) {
  ScreenSurface* back = screen->back;
  if (back->locked) return;
  std::fill_n(back->pixels, static_cast<std::size_t>(back->pitch) * back->height, std::uint16_t{0});
}

// Exchanges the pages and shows the new front; false when nothing could be handed over.
bool FlipPages(ScreenRecord* screen) {
  return ExchangePages(screen) && ShowPage(screen, screen->primary->pixels);
}

// Ends a measurement that cannot go on: the display mode's period, else 16 ms.
std::uint32_t Fallback(ScreenRecord* screen) {
  screen->refreshMs = AcceptedRefreshMs(0, PageRefreshHz(screen));
  return screen->refreshMs;
}

}  // namespace

template <class Layout>
std::uint32_t Flip(ScreenRecord* screen, std::uint32_t* lastTime, std::uint32_t frameTime,
                   std::uint32_t rateDiv, bool useFlip) {
  EndScene<Layout>(screen);
  if (!useFlip) {
    if (frameTime != 0) {
      const std::uint32_t sleep = PacingSleepMs(host::NowMs() - *lastTime, frameTime, rateDiv);
      if (sleep != 0) host::SleepMs(sleep);
    }
    *lastTime = host::NowMs();
    ShowBackBuffer(screen);
    return 1;
  }
  const std::uint32_t sleep =
      FlipSleepMs(host::NowMs() - *lastTime, frameTime, rateDiv, screen->refreshMs);
  if (sleep != 0) host::SleepMs(sleep);
  // A locked page cannot flip: the frame is not shown.
  if (FlipPages(screen)) WaitFlipDone(screen);
  *lastTime = host::NowMs();
  return 1;
}

template <class Layout>
bool CheckFrameFall(ScreenRecord* screen, std::uint32_t elapsedMs, std::uint32_t frameTime,
                    std::uint32_t rateDiv, bool useFlip) {
  if (!useFlip) return FrameKeptTime(elapsedMs, frameTime, rateDiv);
  return FlipKeptTime(elapsedMs, frameTime, screen->refreshMs);
}

template <class Layout>
bool SyncPrevFrame(ScreenRecord* screen, const RECT* rect) {
  return CopyFrontToBack(screen, rect);
}

template <class Layout>
std::uint32_t CheckFrameRate(ScreenRecord* screen) {
  // The first hand-over may fail while the display settles; it is not retried for ever, since
  // the game thread holds the game's lock here and a quit could not end it.
  bool handedOver = false;
  for (int i = 0; i < kHandOverTries && !handedOver; ++i) {
    ClearBack(screen);
    handedOver = FlipPages(screen);
    if (!handedOver) host::SleepMs(kRetryPauseMs);
  }
  if (!handedOver) {
    screen->refreshMs = kFallbackRefreshMs;
    return kFallbackRefreshMs;
  }
  if (!WaitFlipDone(screen)) return Fallback(screen);

  const std::uint32_t t0 = host::NowMs();
  std::uint32_t start = t0;
  std::uint32_t last = t0;
  std::uint32_t now = t0;
  int count = 0;
  while (count < kMeasuredFlips) {
    ClearBack(screen);
    if (!FlipPages(screen) || !WaitFlipDone(screen)) return Fallback(screen);
    now = host::NowMs();
    if (now - t0 > kMeasureLimitMs) {
      screen->refreshMs = kFallbackRefreshMs;
      return kFallbackRefreshMs;
    }
    // A stall restarts the count; the flip that ended it starts the new one.
    const bool stalled = now - last >= kStallMs;
    last = now;
    if (stalled) {
      start = now;
      count = 0;
      continue;
    }
    ++count;
  }
  screen->refreshMs = AcceptedRefreshMs((now - start) / kMeasuredFlips, PageRefreshHz(screen));
  return screen->refreshMs;
}

QRV_SCREEN_INSTANTIATE(Flip)
QRV_SCREEN_INSTANTIATE(CheckFrameFall)
QRV_SCREEN_INSTANTIATE(SyncPrevFrame)
QRV_SCREEN_INSTANTIATE(CheckFrameRate)

}  // namespace screen
