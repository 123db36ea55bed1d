// image_resource: the input is a draw position and an image or mask-image entry (see
// qrvtools::SplitImageFuzzInput). Bitmap::Attach (prepared through the in-process RGB565
// routines) and MaskImage::Attach must refuse what is malformed with DataError; an accepted
// image is drawn clipped into a canary-guarded 640x480 target and saved to the null device, an
// accepted mask image has every byte of its plane read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/canary_target.h"
#include "fuzz/require.h"
#include "fuzz/rgb565_screen.h"
#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/mask_image.h"
#include "tools/resource_writers/fuzz_inputs.h"

namespace {

CanaryTarget* target = nullptr;

void DrawImage(const qrvtools::ImageFuzzInput& input) {
  // An exact-size copy: a read past the entry's end is seen by the address sanitizer.
  std::vector<std::uint8_t> block(input.entry.begin(), input.entry.end());
  Bitmap bitmap;
  try {
    bitmap.Attach(block.data(), block.size(),
                  (input.flags & qrvtools::ImageFuzzInput::kPrepare) != 0);
  } catch (const DataError&) {
    return;
  }
  Require(bitmap.width > 0 && bitmap.height > 0);
  const RECT clip{0, 0, CanaryTarget::kWidth, CanaryTarget::kHeight};
  bitmap.DrawRect(target->Info(), input.x, input.y, &clip);
  target->RequireUnchangedOutside(clip);
  bitmap.RestorePixels();
  Require(bitmap.SaveBmp("/dev/null"));
}

void ReadMaskImage(const qrvtools::ImageFuzzInput& input) {
  std::vector<std::uint8_t> block(input.entry.begin(), input.entry.end());
  MaskImage image;
  try {
    image.Attach(block.data(), block.size());
  } catch (const DataError&) {
    return;
  }
  const std::size_t area = static_cast<std::size_t>(image.width) * image.height;
  unsigned sum = 0;
  for (std::size_t i = 0; i < area; ++i) sum += image.plane[i];
  Require(sum <= 255 * area);
  Require(image.secondPlane == image.plane + area);
  Require(image.secondPlane <= block.data() + block.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ArenaInit();
  BindRgb565Screen();
  target = new CanaryTarget;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qrvtools::ImageFuzzInput input;
  if (!qrvtools::SplitImageFuzzInput(std::span(data, size), &input)) return 0;
  if ((input.flags & qrvtools::ImageFuzzInput::kMaskImage) != 0) {
    ReadMaskImage(input);
  } else {
    DrawImage(input);
  }
  return 0;
}
