// The pointer position of the windowed builds. The game's own cursor is not built yet: until
// then the position reads as the top-left corner and cannot be set.

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"

namespace screen {

template <class Layout>
POINT* GetCurPos(ScreenRecord*, POINT* out) {
  *out = POINT{0, 0};
  return out;
}

template <class Layout>
bool SetCurPos(ScreenRecord*, const POINT*) {
  return false;
}

QRV_SCREEN_INSTANTIATE(GetCurPos)
QRV_SCREEN_INSTANTIATE(SetCurPos)

}  // namespace screen
