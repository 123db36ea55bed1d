// Glyph drawing is not built yet: until then DrawFont draws nothing.

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"

namespace screen {

template <class Layout>
void DrawFont(LockInfo*, std::int32_t, std::int32_t, std::int32_t, const SpriteChip*,
              const std::uint8_t*) {}

QRV_SCREEN_INSTANTIATE(DrawFont)

}  // namespace screen
