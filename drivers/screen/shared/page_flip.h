#pragma once

#include <cstdint>

#include "drivers/screen/screen_record.h"

// The two pages of the full-screen builds and where a flipped page goes. Both pages are plain
// memory; a flip exchanges their pixel buffers, so handles to the surfaces stay valid and after
// a flip the back page holds the picture of two flips ago.

namespace screen {

// Where the front page is shown. The record's default forwards to its window; tests install a
// scripted one.
class PresentTarget {
 public:
  virtual ~PresentTarget() = default;
  // Hands the page over; false when it cannot be shown (the window is gone).
  virtual bool Show(const std::uint16_t* page) = 0;
  // True once the page handed over last is on the display; false after `timeoutMs`.
  virtual bool WaitShown(std::uint32_t timeoutMs) = 0;
  // The display's refresh rate, 0 when unknown.
  virtual std::uint32_t RefreshHz() = 0;
};

// Null restores the window's own target.
void SetPresentTargetForTest(ScreenRecord* screen, PresentTarget* target);

bool ShowPage(ScreenRecord* screen, const std::uint16_t* page);
bool WaitPageShown(ScreenRecord* screen, std::uint32_t timeoutMs);
std::uint32_t PageRefreshHz(ScreenRecord* screen);

// Exchanges the pixels of the primary and back pages; false, exchanging nothing, while either
// is locked.
bool ExchangePages(ScreenRecord* screen);

// Copies `rect` (null: the whole page) from the front page to the back page. True for an empty
// rectangle, which copies nothing; false, copying nothing, for a rectangle that is not inside
// the page or while either page is locked.
bool CopyFrontToBack(ScreenRecord* screen, const RECT* rect);

}  // namespace screen
