/*
 * Picks the widest blend loops that the build and processor support, then lets two process-wide
 * atomic switches, which tests set, narrow the choice on each later query.
 */
#include "drivers/screen/shared/blend_path.h"

#include <algorithm>
#include <atomic>

namespace screen {
namespace {

std::atomic<bool> gPortable{false};
std::atomic<RowLoops> gRowLimit{RowLoops::kAvx2};

RowLoops AvailableRowLoops() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return RowLoops::kAvx2;
#endif
#if defined(__SSE2__)
  return RowLoops::kSse2;
#else
  return RowLoops::kPortable;
#endif
}

}  // namespace

bool UseSse2ChipBlend() {
#if defined(__SSE2__)
  return !gPortable.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void UsePortableChipBlendForTests(bool portable) { gPortable.store(portable); }

RowLoops TransitionRowLoops() {
  // The minimum works because the enumerators run from narrowest to widest; the initial limit of
  // kAvx2 therefore restricts nothing.
  return std::min(AvailableRowLoops(), gRowLimit.load(std::memory_order_relaxed));
}

void LimitTransitionRowLoopsForTests(RowLoops widest) { gRowLimit.store(widest); }

}  // namespace screen
