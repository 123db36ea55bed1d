// The folded CRC-32 against zlib's, for every kernel, at every alignment.
#include "host/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using host::detail::Crc32Kernel;

TEST(Crc32, EveryKernelSumsAsZlibDoes) {
  // Around each kernel's block and minimum sizes, a frame, and a few sizes at random.
  std::vector<std::size_t> sizes = {0,   1,   15,  16,  17,  63,   64,       65,
                                    127, 128, 129, 255, 256, 1000, 4096 + 3, 614400};
  std::mt19937 random(20240613);
  for (int i = 0; i < 4; ++i) sizes.push_back(random() % 20000);
  std::vector<std::uint8_t> bytes(614400 + 15);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  for (const std::size_t size : sizes) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      const std::uint8_t* data = bytes.data() + offset;
      const auto expected = static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(size)));
      for (const Crc32Kernel kernel : {Crc32Kernel::kFold128, Crc32Kernel::kFold512}) {
        ASSERT_EQ(host::detail::Crc32With(kernel, data, size), expected)
            << "size " << size << ", offset " << offset << ", kernel " << static_cast<int>(kernel);
      }
      ASSERT_EQ(host::Crc32(data, size), expected) << "size " << size << ", offset " << offset;
    }
  }
}

}  // namespace
