// The software cursor's clip rectangle and pixel routines. Drawing the pointer is not built
// yet: until then nothing is drawn or restored and the save buffer stays as it is.

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"

namespace screen {

template <class Layout>
RECT* SetCurClip(ScreenRecord* screen, const RECT* rect) {
  screen->cursorClip = *rect;
  return &screen->cursorClip;
}

template <class Layout>
void DrawCursor(LockInfo*, std::int32_t, std::int32_t, const CursorImage*, CursorImage*) {}

template <class Layout>
void EraseCursor(LockInfo*, std::int32_t, std::int32_t, const CursorImage*, const RECT*) {}

QRV_SCREEN_INSTANTIATE(SetCurClip)
QRV_SCREEN_INSTANTIATE(DrawCursor)
QRV_SCREEN_INSTANTIATE(EraseCursor)

}  // namespace screen
