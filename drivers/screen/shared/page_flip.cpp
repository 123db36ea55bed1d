/*
 * Hands the front page to the display and moves pixels between the two pages. Showing, waiting and
 * the refresh query go to the record's present target when one is set, otherwise to the host
 * window, so the target should not change between a show and its wait. Exchange and copy work on
 * memory alone and show nothing.
 */
#include "drivers/screen/shared/page_flip.h"

#include <algorithm>
#include <utility>

#include "host/window.h"

namespace screen {

void SetPresentTargetForTest(ScreenRecord* screen, PresentTarget* target) {
  screen->presentTarget = target;
}

bool ShowPage(ScreenRecord* screen, const std::uint16_t* page) {
  if (screen->presentTarget != nullptr) return screen->presentTarget->Show(page);
  return host::ShowFrame(screen->hWnd, page);
}

bool WaitPageShown(ScreenRecord* screen, std::uint32_t timeoutMs) {
  if (screen->presentTarget != nullptr) return screen->presentTarget->WaitShown(timeoutMs);
  return host::WaitFrameShown(screen->hWnd, timeoutMs);
}

std::uint32_t PageRefreshHz(ScreenRecord* screen) {
  if (screen->presentTarget != nullptr) return screen->presentTarget->RefreshHz();
  return host::DisplayRefreshHz(screen->hWnd);
}

bool ExchangePages(ScreenRecord* screen) {
  ScreenSurface* front = screen->primary;
  ScreenSurface* back = screen->back;
  if (front->locked || back->locked) return false;
  // Only the pointers move; size and pitch stay with each surface, so both pages need the same
  // layout.
  std::swap(front->pixels, back->pixels);
  // Both counts rise since both pictures changed; ShowBackBuffer compares the primary's count to
  // decide whether it must copy.
  ++front->changes;
  ++back->changes;
  return true;
}

bool CopyFrontToBack(ScreenRecord* screen, const RECT* rect) {
  const ScreenSurface* front = screen->primary;
  ScreenSurface* back = screen->back;
  const RECT whole{0, 0, static_cast<std::int32_t>(back->width),
                   static_cast<std::int32_t>(back->height)};
  const RECT area = rect != nullptr ? *rect : whole;
  // Tested before bounds and locks, so an empty rectangle succeeds even outside the page.
  if (area.left >= area.right || area.top >= area.bottom) return true;
  if (area.left < 0 || area.top < 0 || area.right > whole.right || area.bottom > whole.bottom) {
    return false;
  }
  if (front->locked || back->locked) return false;
  ++back->changes;
  const auto width = static_cast<std::size_t>(area.right - area.left);
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    // Pitch counts pixels: with pitch 640, row 2 and left 10 give 1290.
    const std::size_t offset = static_cast<std::size_t>(y) * back->pitch + area.left;
    std::copy_n(front->pixels + offset, width, back->pixels + offset);
  }
  return true;
}

}  // namespace screen
