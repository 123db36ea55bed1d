// Presenting and frame pacing of the windowed builds. Flip sleeps the rest of the frame's
// budget, or up to the next boundary of the frame grid when the frame is late, and hands the
// back buffer to the window. The windowed builds have no second page and no refresh to
// measure.

#include "drivers/screen/build_config.h"
#include "drivers/screen/mode/windowed_marker.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/pacing.h"
#include "drivers/screen/shared/show_frame.h"
#include "host/clock.h"
#include "host/window.h"

namespace screen {

namespace {

constexpr std::uint32_t kPlannedRefreshMs = 16;

}  // namespace

template <class Layout>
std::uint32_t Flip(ScreenRecord* screen, std::uint32_t* lastTime, std::uint32_t frameTime,
                   std::uint32_t rateDiv, bool) {
  EndScene<Layout>(screen);
  if (frameTime != 0) {
    const std::uint32_t sleep = PacingSleepMs(host::NowMs() - *lastTime, frameTime, rateDiv);
    if (sleep != 0) host::SleepMs(sleep);
  }
  *lastTime = host::NowMs();
  ShowBackBuffer(screen);
  return 1;
}

template <class Layout>
bool CheckFrameFall(ScreenRecord*, std::uint32_t elapsedMs, std::uint32_t frameTime,
                    std::uint32_t rateDiv, bool) {
  return FrameKeptTime(elapsedMs, frameTime, rateDiv);
}

template <class Layout>
bool SyncPrevFrame(ScreenRecord*, const RECT*) {
  return true;
}

template <class Layout>
std::uint32_t CheckFrameRate(ScreenRecord*) {
  return kPlannedRefreshMs;
}

QRV_SCREEN_INSTANTIATE(Flip)
QRV_SCREEN_INSTANTIATE(CheckFrameFall)
QRV_SCREEN_INSTANTIATE(SyncPrevFrame)
QRV_SCREEN_INSTANTIATE(CheckFrameRate)

}  // namespace screen
