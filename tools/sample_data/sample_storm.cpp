#include "tools/sample_data/sample_storm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/resource_writers/image_writer.h"

namespace qrvtools {
namespace {

// Soft cloud masses: a few overlapping sine bumps, 0..255. Two windows of the plane are summed,
// so a sum near 510 is where both lie in thick cloud.
std::vector<std::uint8_t> CloudPlane() {
  std::vector<std::uint8_t> plane(kSampleStormCloudWidth * kSampleStormCloudHeight);
  for (int y = 0; y < kSampleStormCloudHeight; ++y) {
    for (int x = 0; x < kSampleStormCloudWidth; ++x) {
      const double a = std::sin(x * 2 * M_PI / 256 * 3) * std::sin(y * 2 * M_PI / 64 * 2);
      const double b = std::sin((x + 2 * y) * 2 * M_PI / 256 * 5);
      const double v = 128 + 90 * a + 37 * b;
      plane[y * kSampleStormCloudWidth + x] =
          static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
    }
  }
  return plane;
}

// Clear sky for small sums, then grey clouds thickening into dark blue-grey storm cloud.
ImageResource ColourStrip() {
  ImageResource strip{512, 1, {}, {}};
  for (int i = 0; i < 512; ++i) {
    const int shade = i < 200 ? 0 : std::min(31, (i - 200) / 10);
    const int grey = std::max(4, 24 - shade / 2);
    strip.pixels.push_back(static_cast<std::uint16_t>(std::max(2, grey - 4) << 10 |
                                                      std::max(2, grey - 3) << 5 | grey));
    strip.alpha.push_back(static_cast<std::uint8_t>(std::min(32, shade + (i < 200 ? 0 : 4))));
  }
  return strip;
}

}  // namespace

void AddSampleStormEntries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kSampleStormCloudFile] = ArchiveEntry::Packed(
      BuildMaskImage(kSampleStormCloudWidth, kSampleStormCloudHeight, CloudPlane()));
  entries[kSampleStormColourFile] = ArchiveEntry::Packed(BuildImage(ColourStrip()));
}

}  // namespace qrvtools
