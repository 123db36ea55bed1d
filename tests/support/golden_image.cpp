/*
 * Turns a 16-bit image into the bytes of a PPM and compares them with the golden file as a whole,
 * so a changed size counts as a mismatch too. MatchesGolden converts first, then rewrites the
 * golden, returns on equality, or leaves the actual and difference images for the failure message
 * to name.
 */
#include "tests/support/golden_image.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qrvtest {
namespace {

// Repeating the top bits at the bottom makes full intensity 255: 5-bit 31 gives 248 | 7, and 16
// gives 128 | 4 = 132.
std::uint8_t Widen(unsigned value, int bits) {
  return static_cast<std::uint8_t>(bits == 5 ? (value << 3 | value >> 2)
                                             : (value << 2 | value >> 4));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened reads as empty, which MatchesGolden reports as a missing golden.
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// White where the two PPMs of the same header length differ, a dimmed copy elsewhere.
std::string Difference(const std::string& actual, const std::string& expected, std::size_t header) {
  std::string diff = actual;
  for (std::size_t k = header; k + 2 < diff.size(); k += 3) {
    // Pixels beyond the end of the expected file count as different, so a shorter golden shows
    // white there.
    const bool same = k + 2 < expected.size() && actual.compare(k, 3, expected, k, 3) == 0;
    for (std::size_t c = 0; c < 3; ++c) {
      // The cast comes before the division: where char is signed, a byte of 200 would otherwise be
      // -56 and dim to -14 instead of 50.
      diff[k + c] = same ? static_cast<char>(static_cast<std::uint8_t>(actual[k + c]) / 4)
                         : static_cast<char>(0xFF);
    }
  }
  return diff;
}

}  // namespace

std::string ToPpm(const Image16& image) {
  std::string out =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The pitch may be larger than the width; words past the width stay out of the file.
      const std::uint16_t p = image.pixels[static_cast<std::ptrdiff_t>(y) * image.pitch + x];
      if (image.rgb565) {
        out += static_cast<char>(Widen(p >> 11 & 31, 5));
        out += static_cast<char>(Widen(p >> 5 & 63, 6));
      } else {
        out += static_cast<char>(Widen(p >> 10 & 31, 5));
        out += static_cast<char>(Widen(p >> 5 & 31, 5));
      }
      out += static_cast<char>(Widen(p & 31, 5));
    }
  }
  return out;
}

::testing::AssertionResult MatchesGolden(const Image16& image,
                                         const std::filesystem::path& golden) {
  const std::string actual = ToPpm(image);
  if (const char* update = std::getenv("QRV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    WriteFile(golden, actual);
    return ::testing::AssertionSuccess() << "rewrote " << golden;
  }
  const std::string expected = ReadFile(golden);
  if (expected == actual) return ::testing::AssertionSuccess();
  const std::string stem = golden.stem().string();
  const std::filesystem::path actualPath = std::filesystem::current_path() / (stem + ".actual.ppm");
  const std::filesystem::path diffPath = std::filesystem::current_path() / (stem + ".diff.ppm");
  WriteFile(actualPath, actual);
  // What remains after three bytes a pixel is the header: a 2 x 2 image has 23 bytes, 12 of them
  // pixels, so 11.
  const std::size_t header =
      actual.size() - static_cast<std::size_t>(image.width) * image.height * 3;
  WriteFile(diffPath, Difference(actual, expected, header));
  // Tested after the files are written, so that a first run without a golden still leaves an image
  // to look at.
  if (expected.empty()) {
    return ::testing::AssertionFailure()
           << "no golden image at " << golden << " (QRV_UPDATE_GOLDEN=1 writes it); the image is "
           << actualPath;
  }
  return ::testing::AssertionFailure()
         << "the image differs from " << golden << ": see " << actualPath << " and " << diffPath;
}

}  // namespace qrvtest
