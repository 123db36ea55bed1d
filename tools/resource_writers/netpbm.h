#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrvtools {

// A picture read from a Netpbm file: `depth` samples of 0..255 per pixel, rows top first.
struct NetpbmImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  int depth = 0;                      // 1 grey, 2 grey + alpha, 3 RGB, 4 RGB + alpha
  std::vector<std::uint8_t> samples;  // width x height x depth

  std::uint8_t Sample(std::int32_t x, std::int32_t y, int channel) const {
    return samples[(static_cast<std::size_t>(y) * width + x) * depth + channel];
  }
};

// Reads a binary PAM (P7, TUPLTYPE GRAYSCALE, GRAYSCALE_ALPHA, RGB or RGB_ALPHA), PPM (P6) or
// PGM (P5) file image with MAXVAL 255. Throws std::runtime_error naming what is wrong.
NetpbmImage ParseNetpbm(const std::vector<std::uint8_t>& bytes);
NetpbmImage ReadNetpbmFile(const std::string& path);

// The tuple type a PAM header names for `depth` (GRAYSCALE ... RGB_ALPHA).
const char* PamTupleType(int depth);

// Writes `image` as a PAM file image (used by tests of the command-line writers).
std::vector<std::uint8_t> BuildPam(const NetpbmImage& image);

}  // namespace qrvtools
