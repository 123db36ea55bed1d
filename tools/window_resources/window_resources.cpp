/*
 * Computes test pictures, frame chips and a silent sound from formulas and packs them into
 * resource entries. Each panel picture has a colour function of file and position; PanelPicture
 * looks up its size and hands that function to PictureFromColours, which fills the pixels and
 * builds the image. Nothing is kept between calls, so the same file id gives the same colours
 * every time.
 */
#include "tools/window_resources/window_resources.h"

#include "tools/device_writers/sound_resource_writer.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"

namespace qrvtools {

namespace {

constexpr int kFrameStyles = 4;
constexpr int kChipsPerStyle = 8;

}  // namespace

std::uint16_t FrameChipColour(int chip, int column) {
  // Red: the chip within its style; green: the column; blue: the style.
  const int red = 4 + 3 * (chip % kChipsPerStyle);
  const int green = 8 + column;
  const int blue = 6 + 8 * (chip / kChipsPerStyle);
  // Chip 31 at column 15 gives red 25, green 23 and blue 30, so the 32 chips of the set stay
  // within five bits per channel.
  return static_cast<std::uint16_t>(red << 10 | green << 5 | (blue & 31));
}

std::vector<std::uint8_t> WindowFrameChips() {
  std::vector<ChipFields> chips(kFrameStyles * kChipsPerStyle);
  for (int n = 0; n < static_cast<int>(chips.size()); ++n) {
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 16; ++column) {
        // The row plays no part in the colour, so a chip is 16 vertical stripes.
        chips[n].pixels[row][column] = FrameChipColour(n, column);
      }
      chips[n].alphas[row].fill(255);
    }
  }
  return BuildChips(chips);
}

namespace {

struct PanelSize {
  FileId file;
  std::int32_t width;
  std::int32_t height;
};

// Lookup, picture sizes and the list of files all come from this table; a panel picture without a
// row here yields an empty entry.
constexpr PanelSize kPanelSizes[] = {{kPanelCardPicture, 512, 160},
                                     {kPanelGaugePicture, 288, 54},
                                     {kPanelMoneyPicture, 64, 80},
                                     {kPanelMessagePicture, 512, 80},
                                     {kPanelButtonPicture, 160, 96}};

const PanelSize* FindPanelSize(FileId file) {
  for (const PanelSize& size : kPanelSizes) {
    if (size.file == file) return &size;
  }
  return nullptr;
}

}  // namespace

std::uint16_t PanelPictureColour(FileId file, std::int32_t x, std::int32_t y) {
  const PanelSize* size = FindPanelSize(file);
  if (size == nullptr) return 0;
  // The status panel's gauge parts keep their frame at 240 x 38; the battle's gauge parts
  // (a fifth bar at x 240, frame parts at y 48) lie outside it.
  const bool gaugeParts = file == kPanelGaugePicture;
  // Each limit depends on the other coordinate: above row 38 the right edge is column 239, and
  // left of column 240 the bottom edge is row 37. Elsewhere the full 288 x 54 size applies.
  const std::int32_t frameWidth = gaugeParts && y < 38 ? 240 : size->width;
  const std::int32_t frameHeight = gaugeParts && x < 240 ? 38 : size->height;
  if (x == 0 || y == 0 || x == frameWidth - 1 || y == frameHeight - 1) return 0x7FFF;
  std::int32_t area = 0;
  switch (file) {
    case kPanelCardPicture:
      area = y / 80;  // the two looks
      break;
    case kPanelGaugePicture:
      // Digits (6 wide) in the top 10 rows, parts of 16 (labels) in the middle band, bars of
      // one pixel column each in the bottom band.
      area = y < 16 ? x / 6 : y < 32 ? 40 + x / 6 : y < 48 ? 80 + x : 400 + x / 10;
      break;
    case kPanelButtonPicture:
      // Three areas per button column, one per 32-row state: pixel (70, 40) is in column 1, state
      // 1, so area 4.
      area = (x < 64 ? 0 : x < 112 ? 1 : 2) * 3 + y / 32;
      break;
    default:
      break;
  }
  const std::int32_t seed = static_cast<std::int32_t>(file & 0xFF) * 37 + area * 151;
  // The unsigned product wraps at 32 bits and the shift keeps its top 15. The mask clears the
  // lowest bit of each channel, so no area can take the border's 0x7FFF.
  return static_cast<std::uint16_t>((seed * 2654435761u >> 17) & 0x7BDE);
}

std::vector<std::uint8_t> PanelPicture(FileId file) {
  const PanelSize* size = FindPanelSize(file);
  if (size == nullptr) return {};
  return PictureFromColours(size->width, size->height, [file](std::int32_t x, std::int32_t y) {
    return PanelPictureColour(file, x, y);
  });
}

std::vector<std::uint8_t> PictureFromColours(
    std::int32_t width, std::int32_t height,
    const std::function<std::uint16_t(std::int32_t x, std::int32_t y)>& colourOf) {
  ImageResource image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Pixels are stored row by row from the top; widening y first keeps the index arithmetic in
      // std::size_t.
      image.pixels[static_cast<std::size_t>(y) * width + x] = colourOf(x, y);
    }
  }
  return BuildImage(image);
}

std::vector<FileId> PanelPictureFiles() {
  std::vector<FileId> files;
  for (const PanelSize& size : kPanelSizes) files.push_back(size.file);
  return files;
}

std::vector<std::uint8_t> SilentSystemSound() {
  const std::vector<std::int32_t> samples(64, 0);
  return BuildSoundResource(1, samples);
}

}  // namespace qrvtools
