// The software rasteriser of primitive lists is not built yet: until then it draws nothing
// and reports the back buffer as not lockable.

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"

namespace screen {

template <class Layout>
bool DrawPrimitivesEmu(ScreenRecord*, const PrimitiveList*) {
  return false;
}

QRV_SCREEN_INSTANTIATE(DrawPrimitivesEmu)

}  // namespace screen
