#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

// Golden images: a 16-bit image written as a binary PPM (channels widened by bit replication)
// and compared with the file kept under tests/golden/. On a mismatch the actual image and a
// difference image (differing pixels white, the rest dimmed) are written into the working
// folder beside the test's output; QRV_UPDATE_GOLDEN=1 rewrites the golden file instead.
namespace qrvtest {

struct Image16 {
  const std::uint16_t* pixels;
  int width;
  int height;
  int pitch;    // pixels
  bool rgb565;  // else RGB555
};

std::string ToPpm(const Image16& image);

::testing::AssertionResult MatchesGolden(const Image16& image, const std::filesystem::path& golden);

}  // namespace qrvtest
