#include "host/random.h"

namespace host {
namespace {
thread_local std::uint32_t gRandomState = 1;
}

void SeedRandom(std::uint32_t seed) { gRandomState = seed; }

int NextRandom() {
  gRandomState = gRandomState * 214013u + 2531011u;
  return static_cast<int>((gRandomState >> 16) & 0x7FFFu);
}

}  // namespace host
