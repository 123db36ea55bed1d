#include "drivers/screen/shared/pacing.h"

namespace screen {
namespace {

// Milliseconds of a frame budget, truncated: t units last t x 1000 / 15360 ms.
std::uint64_t BudgetMs(std::uint32_t frameTime) {
  return static_cast<std::uint64_t>(frameTime) * 1000 / 15360;
}

// Frames per second at the divisor; a divisor of 0 counts as 1 rather than dividing by 0.
std::uint64_t FramesPerSecond(std::uint32_t rateDiv) {
  return static_cast<std::uint64_t>(rateDiv == 0 ? 1 : rateDiv) * 60;
}

}  // namespace

std::uint32_t PacingSleepMs(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv) {
  const std::uint64_t budget = BudgetMs(frameTime);
  if (elapsed < budget) return static_cast<std::uint32_t>(budget - elapsed);
  const std::uint64_t rate = FramesPerSecond(rateDiv);
  const std::uint64_t k = static_cast<std::uint64_t>(elapsed) * rate / 1000 + 1;
  return static_cast<std::uint32_t>(k * 1000 / rate - elapsed);
}

bool FrameKeptTime(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv) {
  return elapsed < 1000 / FramesPerSecond(rateDiv) + BudgetMs(frameTime);
}

}  // namespace screen
