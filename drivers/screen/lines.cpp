// Line drawing is not built yet: until then every line routine draws nothing.

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"

namespace screen {

template <class Layout>
void DrawLine(LockInfo*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint16_t,
              std::uint32_t, const RECT*) {}

template <class Layout>
void DrawLines(ScreenRecord*, const PrimitiveList*, bool) {}

template <class Layout>
void DrawConnectLines(ScreenRecord*, const PrimitiveList*, bool) {}

QRV_SCREEN_INSTANTIATE(DrawLine)
QRV_SCREEN_INSTANTIATE(DrawLines)
QRV_SCREEN_INSTANTIATE(DrawConnectLines)

}  // namespace screen
