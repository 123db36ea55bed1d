// Seeds of the image_resource and chip_sheet fuzz targets, written with the resource writers.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/fuzz_inputs.h"
#include "tools/resource_writers/image_writer.h"

namespace {

using qrvtools::ChipDrawCall;
using qrvtools::ImageFuzzInput;

// An image whose pixels run through every channel, with or without an alpha plane.
qrvtools::ImageResource Gradient(std::int32_t width, std::int32_t height, bool withAlpha) {
  qrvtools::ImageResource image;
  image.width = width;
  image.height = height;
  for (std::int32_t i = 0; i < width * height; ++i) {
    // Each step of 0x0421 adds one to all three 5-bit channels, and i / 3 lets the lowest run
    // ahead: i = 3 gives 0x0C63 + 1 = 0x0C64. The mask keeps the top bit clear.
    image.pixels.push_back(static_cast<std::uint16_t>((i * 0x0421 + i / 3) & 0x7FFF));
    // Cycles through 0 to 32. Without alpha the plane stays empty rather than being filled with a
    // constant.
    if (withAlpha) image.alpha.push_back(static_cast<std::uint8_t>(i % 33));
  }
  return image;
}

// The head is taken by value and extended, so the caller's own bytes do not change.
Bytes Concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

void WriteImageSeeds(const std::filesystem::path& folder) {
  const Bytes plain = qrvtools::BuildImage(Gradient(4, 3, false));
  const Bytes withAlpha = qrvtools::BuildImage(Gradient(17, 5, true));
  const Bytes large = qrvtools::BuildImage(Gradient(64, 40, true));
  // One byte for each position of the 4 x 3 masks below; a change of their size must change this
  // count too.
  const Bytes plane(12, 0x40);
  const Bytes mask = qrvtools::BuildMaskImage(4, 3, plane);
  const Bytes maskWithTable = qrvtools::BuildMaskImage(4, 3, plane, Bytes(1024, 0x21));
  // At (-8, -2) the 17 x 5 image has nine columns and three rows left at coordinates from zero up.
  // The short entries lose just their last byte. The sizes of "image-huge" multiply to 2^31, one
  // more than a signed 32-bit integer holds, with only 64 bytes behind the header.
  const struct {
    const char* name;
    std::uint8_t flags;
    std::int32_t x;
    std::int32_t y;
    Bytes entry;
  } seeds[] = {
      {"image-inside", 0, 100, 80, plain},
      {"image-prepared", ImageFuzzInput::kPrepare, 10, 10, withAlpha},
      {"image-left-top", ImageFuzzInput::kPrepare, -8, -2, withAlpha},
      {"image-right-bottom", 0, 620, 470, large},
      {"image-far-away", 0, 100000, -100000, plain},
      {"image-short", 0, 0, 0, Bytes(plain.begin(), plain.end() - 1)},
      {"image-negative-width", 0, 0, 0, Concat(qrvtools::BuildImageHeader(-1, 3), Bytes(32, 1))},
      {"image-huge", 0, 0, 0, Concat(qrvtools::BuildImageHeader(0x10000, 0x8000), Bytes(64, 1))},
      {"mask-plain", ImageFuzzInput::kMaskImage, 0, 0, mask},
      {"mask-with-table", ImageFuzzInput::kMaskImage, 0, 0, maskWithTable},
      {"mask-short", ImageFuzzInput::kMaskImage, 0, 0, Bytes(mask.begin(), mask.end() - 1)},
  };
  for (const auto& seed : seeds) {
    qrvtools::WriteSeed(
        folder, seed.name,
        AsText(qrvtools::BuildImageFuzzInput(seed.flags, seed.x, seed.y, seed.entry)));
  }
}

// Four chips: opaque, translucent rows, scattered holes, all hidden.
std::vector<qrvtools::ChipFields> SampleChips() {
  std::vector<qrvtools::ChipFields> chips(4);
  for (int k = 0; k < 4; ++k) {
    for (int r = 0; r < 16; ++r) {
      for (int i = 0; i < 16; ++i) {
        // The factor of k gives each chip its own range of colours. The largest sum here is
        // 0x749A, so the mask changes nothing yet, but a fifth chip would pass 0x7FFF.
        chips[k].pixels[r][i] = static_cast<std::uint16_t>((k * 0x1234 + r * 0x0421 + i) & 0x7FFF);
        // In chip 1 the 256 pixels take each alpha from 0 to 255 once.
        chips[k].alphas[r][i] = static_cast<std::uint8_t>(k == 1 ? (r * 16 + i) : 255);
      }
    }
  }
  chips[1].flags.fill(0x8000);
  // A mask has one bit for each of a row's 16 pixels. The shift moves the holes from row to row,
  // through 0x5A5A, 0x2D2D, 0x1696 and 0x0B4B, and repeats every four rows.
  for (int r = 0; r < 16; ++r) chips[2].masks[r] = static_cast<std::uint16_t>(0x5A5A >> (r % 4));
  chips[3].masks.fill(0xFFFF);
  return chips;
}

void WriteChipSheetSeeds(const std::filesystem::path& folder) {
  const Bytes chips = qrvtools::BuildChips(SampleChips());
  constexpr std::uint16_t kNo = qrvtools::kNoChip;
  // The sheet has four chips, so 0 to 3 are the valid numbers and 4 is the first one past it. The
  // second pattern mixes in cells without a chip, including a run of five.
  const std::array<qrvtools::PatternCells, 3> patternCells = {{
      {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2},
      {kNo, 0, kNo, 1, 2, kNo, 3, kNo, kNo, kNo, kNo, kNo, 0, 1, 2, 3},
      // Numbers beyond the sheet.
      {4, 5, 0x7FFF, kNo, 0, 1, 2, 3, 0xFFFE, 0, 1, 2, 3, 0, 1, 2},
  }};
  const Bytes patterns = qrvtools::BuildPatterns(patternCells);
  std::vector<ChipDrawCall> edges;
  // Around every limit of the clip rectangle (16, 16)-(528, 336).
  for (const std::int32_t x : {-32, -31, 0, 15, 16, 31, 32, 512, 513, 527, 528, 543, 544}) {
    // The mask gives 0 to 15 for negative x as well: -31 gives 1 and 527 gives 15. With y held at
    // 100, inside the clip, only the left and right limits come into play.
    edges.push_back({0, 0, x, 100, static_cast<std::uint8_t>(x & 15), 0, 0});
  }
  // Here x stays at 200, inside the clip, so only the top and bottom limits are tried.
  for (const std::int32_t y : {0, 1, 15, 16, 63, 64, 320, 321, 335, 336, 383, 384}) {
    edges.push_back({1, 1, 200, y, 7, 16, 0x0010'7C1F});
  }
  // The last call sits at (527, 335), the last pixel inside the clip, whose right and bottom edges
  // are exclusive. The same calls are reused below with less and less data behind them.
  const std::vector<ChipDrawCall> options = {
      {0, 0, 100, 100, 0, 0, 0},
      {0, 2, 101, 99, 15, 8, 0x0008'1234},
      {1, 0, 17, 17, 3, 32, 0},
      {2, 0, 300, 200, 0, 0, 0x0020'FFFF},
      {2, 0xFFF0, 300, 200, 0, 0, 0},
      {7, 0, 50, 50, 0, 0, 0},
      {0, 0, 527, 335, 15, 31, 0x001F'7FFF},
  };
  // "partial-chip" ends 100 bytes into the third chip, though the patterns still name chips 2 and
  // 3. The last two seeds drop the patterns and then the chips as well, while the draw calls stay.
  const struct {
    const char* name;
    Bytes input;
  } seeds[] = {
      {"edges", qrvtools::BuildChipSheetFuzzInput(chips, patterns, edges)},
      {"options", qrvtools::BuildChipSheetFuzzInput(chips, patterns, options)},
      {"partial-chip",
       qrvtools::BuildChipSheetFuzzInput(std::span(chips).first(2 * qrvtools::kChipBytes + 100),
                                         patterns, options)},
      {"no-patterns", qrvtools::BuildChipSheetFuzzInput(chips, {}, options)},
      {"empty", qrvtools::BuildChipSheetFuzzInput({}, {}, options)},
  };
  for (const auto& seed : seeds) qrvtools::WriteSeed(folder, seed.name, AsText(seed.input));
}

}  // namespace

QRV_SEED_WRITER("image_resource", WriteImageSeeds);
QRV_SEED_WRITER("chip_sheet", WriteChipSheetSeeds);
