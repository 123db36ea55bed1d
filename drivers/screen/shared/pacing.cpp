/*
 * Turns elapsed milliseconds into sleep times and on-time verdicts, using integer arithmetic
 * without stored state. One pair of functions works from the frame budget and the 60 Hz rate, the
 * other from a refresh period.
 */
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

constexpr std::uint64_t kDefaultRefreshMs = 16;

std::uint64_t RefreshOrDefault(std::uint32_t refreshMs) {
  return refreshMs == 0 ? kDefaultRefreshMs : refreshMs;
}

bool Plausible(std::uint64_t ms) { return ms >= 4 && ms <= 50; }

}  // namespace

std::uint32_t PacingSleepMs(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv) {
  const std::uint64_t budget = BudgetMs(frameTime);
  if (elapsed < budget) return static_cast<std::uint32_t>(budget - elapsed);
  const std::uint64_t rate = FramesPerSecond(rateDiv);
  // The + 1 picks a multiple past elapsed, so the truncated subtraction cannot go below zero: at
  // 20 ms and divisor 1, k is 2 and the sleep is 33 - 20 = 13 ms.
  const std::uint64_t k = static_cast<std::uint64_t>(elapsed) * rate / 1000 + 1;
  return static_cast<std::uint32_t>(k * 1000 / rate - elapsed);
}

bool FrameKeptTime(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv) {
  return elapsed < 1000 / FramesPerSecond(rateDiv) + BudgetMs(frameTime);
}

std::uint32_t FlipSleepMs(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t rateDiv,
                          std::uint32_t refreshMs) {
  // Capping at 256 keeps 256 / divisor at least 1, so the next division is never by zero.
  const std::uint32_t divisor = rateDiv == 0 ? 1 : (rateDiv > 256 ? 256 : rateDiv);
  const std::uint64_t n = frameTime / (256 / divisor);
  if (n <= 1) return 0;
  const std::uint64_t period = RefreshOrDefault(refreshMs);
  // For n = 2 and a 16 ms period the target is 24 ms, so 10 ms elapsed leaves 14 to sleep.
  const std::uint64_t target = period * n - period / 2;
  return elapsed <= target ? static_cast<std::uint32_t>(target - elapsed) : 0;
}

bool FlipKeptTime(std::uint32_t elapsed, std::uint32_t frameTime, std::uint32_t refreshMs) {
  const std::uint64_t n = frameTime > 255 ? frameTime / 256 : 1;
  const std::uint64_t period = RefreshOrDefault(refreshMs);
  return elapsed < period * n + period / 2;
}

std::uint32_t AcceptedRefreshMs(std::uint32_t measuredMs, std::uint32_t refreshHz) {
  if (Plausible(measuredMs)) return measuredMs;
  // The zero test must come first, as it guards the division; 300 Hz gives 3 ms and falls through
  // to the default.
  if (refreshHz > 0 && Plausible(1000 / refreshHz)) return 1000 / refreshHz;
  return static_cast<std::uint32_t>(kDefaultRefreshMs);
}

}  // namespace screen
