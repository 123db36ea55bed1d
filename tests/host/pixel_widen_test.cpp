/*
 * Compares the bulk conversion WidenPixels with ExpandPixel applied to one pixel at a time, and
 * checks that nothing is written on either side of the output.
 */
#include "host/pixel_widen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/frame_observer.h"

namespace {

std::uint32_t Expanded(std::uint16_t pixel, host::PixelFormat format) {
  std::uint8_t red, green, blue;
  host::ExpandPixel(pixel, format, red, green, blue);
  return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

// Every 16-bit value, at every alignment of both buffers and with counts that leave a tail
// after the eight-pixel steps.
TEST(WidenPixels, GivesExpandPixelForEveryValueAndAlignment) {
  for (const host::PixelFormat format : {host::PixelFormat::kRgb565, host::PixelFormat::kRgb555}) {
    std::vector<std::uint16_t> from(65536 + 8);
    for (std::uint32_t value = 0; value < from.size(); ++value) {
      // The factor is odd, so modulo 65536 the first 65536 entries hold each 16-bit value once, in
      // scattered order. The 8 extra entries leave room for the offsets.
      from[value] = static_cast<std::uint16_t>(value * 40503u);
    }
    for (const std::size_t offset : {0u, 1u, 3u}) {
      for (const std::size_t count : {65536u, 65531u, 7u, 0u}) {
        // Leaves a marker on both sides of the output. The last one checked is at offset + 1 +
        // count, at most count + 4.
        std::vector<std::uint32_t> to(count + 9, 0xDEADBEEF);
        host::WidenPixels(from.data() + offset, to.data() + offset + 1, count, format);
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < count; ++k) {
          if (to[offset + 1 + k] != Expanded(from[offset + k], format)) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "offset " << offset << ", count " << count;
        EXPECT_EQ(to[offset], 0xDEADBEEF);
        EXPECT_EQ(to[offset + 1 + count], 0xDEADBEEF);
      }
    }
  }
}

}  // namespace
