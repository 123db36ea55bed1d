#include "drivers/screen/shared/blend_path.h"

#include <atomic>

namespace screen {
namespace {

std::atomic<bool> gPortable{false};
std::atomic<bool> gPortableTransitions{false};

}  // namespace

bool UseSse2ChipBlend() {
#if defined(__SSE2__)
  return !gPortable.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void UsePortableChipBlendForTests(bool portable) { gPortable.store(portable); }

bool UseSse2TransitionRows() {
#if defined(__SSE2__)
  return !gPortableTransitions.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void UsePortableTransitionRowsForTests(bool portable) { gPortableTransitions.store(portable); }

}  // namespace screen
