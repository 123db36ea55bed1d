#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The inputs of the image_resource and chip_sheet fuzz targets, shared by the targets and the
// seed writers so that both read the bytes the same way.

namespace qrvtools {

// image_resource: u8 flags, i32 x, i32 y (little-endian), then the entry.
struct ImageFuzzInput {
  static constexpr std::uint8_t kMaskImage = 1;  // the entry is a mask image
  static constexpr std::uint8_t kPrepare = 2;    // attach with preparation
  std::uint8_t flags = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::span<const std::uint8_t> entry;
};
std::vector<std::uint8_t> BuildImageFuzzInput(std::uint8_t flags, std::int32_t x, std::int32_t y,
                                              std::span<const std::uint8_t> entry);
// Inputs shorter than the 9-byte head give nothing.
bool SplitImageFuzzInput(std::span<const std::uint8_t> data, ImageFuzzInput* out);

// One draw of the chip_sheet target, already brought into the ranges the drawing contract
// allows: x in -64 .. 655, y in -64 .. 495, cover shift 0 .. 15, alpha 0 .. 32, fill level
// 0 .. 32.
struct ChipDrawCall {
  std::uint16_t pattern = 0;
  std::uint16_t chipBase = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t coverShift = 0;
  std::uint8_t alpha = 0;
  std::uint32_t fill = 0;
};
inline constexpr std::size_t kChipDrawCallBytes = 14;

// chip_sheet: u32 chip bytes, u32 pattern bytes, the chip entry, the pattern entry, then the
// draws of 14 bytes each. Lengths beyond the input are cut to what is there.
struct ChipSheetFuzzInput {
  std::span<const std::uint8_t> chips;
  std::span<const std::uint8_t> patterns;
  std::vector<ChipDrawCall> calls;
};
std::vector<std::uint8_t> BuildChipSheetFuzzInput(std::span<const std::uint8_t> chips,
                                                  std::span<const std::uint8_t> patterns,
                                                  std::span<const ChipDrawCall> calls);
ChipSheetFuzzInput SplitChipSheetFuzzInput(std::span<const std::uint8_t> data);

}  // namespace qrvtools
