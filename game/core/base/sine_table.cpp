#include "game/core/base/sine_table.h"

#include <cmath>

std::array<std::int32_t, 256> SineTable;

void BuildSineTable() {
  // Close to, but not exactly, 2π/256; the table is built from exactly this step.
  constexpr double kStep = 0.024543692606171875;
  for (int i = 0; i < 256; ++i) {
    const double product = std::sin(i * kStep) * 65536.0;
    // Half away from zero keeps the table odd: entry 256 - i is minus entry i.
    SineTable[i] = static_cast<std::int32_t>(product >= 0.0 ? product + 0.5 : product - 0.5);
  }
}
