// Metaballs are not built yet: until then DrawMetaballs draws nothing.

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"

namespace screen {

template <class Layout>
void DrawMetaballs(MetaballParams) {}

QRV_SCREEN_INSTANTIATE(DrawMetaballs)

}  // namespace screen
