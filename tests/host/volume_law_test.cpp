#include "host/volume_law.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(VolumeLaw, LevelsInHundredthsOfADecibel) {
  struct Case {
    std::int32_t volume, level;
  };
  const Case cases[] = {
      {0, -10000},
      {65536, 0},
      {32768, -602},
      {16384, -1204},
      {6554, -1999},
      {100, -5632},
      {1, -9632},
      {65535, 0},
      {2, -9030},
      // Outside the callers' scale: silence below, unity above, never a logarithm of a
      // negative number.
      {-1, -10000},
      {INT32_MIN, -10000},
      {65537, 0},
      {INT32_MAX, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::LevelFromVolume(c.volume), c.level) << c.volume;
  }
}

}  // namespace
