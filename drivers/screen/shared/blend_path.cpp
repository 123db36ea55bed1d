#include "drivers/screen/shared/blend_path.h"

#include <atomic>

namespace screen {
namespace {

std::atomic<bool> gPortable{false};

}  // namespace

bool UseSse2ChipBlend() {
#if defined(__SSE2__)
  return !gPortable.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void UsePortableChipBlendForTests(bool portable) { gPortable.store(portable); }

}  // namespace screen
