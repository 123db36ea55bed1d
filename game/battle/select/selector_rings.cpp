// The selectors' rings: the pulsing range disc around the user, the area disc and its centre
// at the cursor, and the disc over the whole field.
#include "game/battle/select/target_selector.h"
#include "game/core/base/sine_table.h"

namespace {

// (sine + 1) scaled to 0..64.
std::int32_t SelectorRingPulse(std::uint32_t angle) {
  return static_cast<std::int32_t>(
      ((static_cast<std::int64_t>(SineTable[angle & 255]) + 65536) * 64) >> 17);
}

}  // namespace

std::int32_t RangeRingPulse(std::uint32_t frameCounterA) {
  return SelectorRingPulse(frameCounterA >> 8);
}

std::int32_t AreaRingPulse(std::uint32_t frames) {
  return SelectorRingPulse(static_cast<std::uint32_t>(static_cast<double>(frames) * 1.2));
}

void TargetSelector::CreateRangeRing() {}
void TargetSelector::CreateAreaRings() {}
void TargetSelector::CreateFieldRing() {}
void TargetSelector::DrawRangeRing() {}
void TargetSelector::DrawAreaRing() {}
void TargetSelector::DrawFieldRing() {}
void TargetSelector::FreeRings() { rangeRing = areaRing = centreRing = nullptr; }
