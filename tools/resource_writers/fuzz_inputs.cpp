/*
 * Builds and splits the inputs of two fuzz targets: one image with a position, and a chip sheet
 * with patterns and a list of draw calls. Numbers are little-endian in both. The builders are
 * strict and throw on draw calls outside the accepted ranges, while the chip-sheet splitter folds
 * arbitrary bytes into those same ranges. A call that the builder accepts therefore reads back
 * unchanged, and the limits in the two functions must be changed together.
 */
#include "tools/resource_writers/fuzz_inputs.h"

#include <algorithm>
#include <stdexcept>

namespace qrvtools {

namespace {

constexpr std::int32_t kLowestX = -64;
constexpr std::int32_t kXRange = 720;
constexpr std::int32_t kLowestY = -64;
constexpr std::int32_t kYRange = 560;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::uint32_t Get16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }

std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | Get16(p + 2) << 16; }

// Stores a position as its distance from the lowest one, so the result is never negative and, with
// the ranges above, fits 16 bits. An x may run from -64 to 655; x = 0 is stored as 64.
std::uint32_t Offset(std::int32_t value, std::int32_t lowest, std::int32_t range) {
  if (value < lowest || value >= lowest + range) {
    throw std::invalid_argument("a draw position outside the fuzz target's range");
  }
  return static_cast<std::uint32_t>(value - lowest);
}

}  // namespace

std::vector<std::uint8_t> BuildImageFuzzInput(std::uint8_t flags, std::int32_t x, std::int32_t y,
                                              std::span<const std::uint8_t> entry) {
  std::vector<std::uint8_t> out{flags};
  // Negative positions travel as their two's complement bits, and no range is checked here, unlike
  // for chip draw calls.
  Put32(out, static_cast<std::uint32_t>(x));
  Put32(out, static_cast<std::uint32_t>(y));
  out.insert(out.end(), entry.begin(), entry.end());
  return out;
}

bool SplitImageFuzzInput(std::span<const std::uint8_t> data, ImageFuzzInput* out) {
  // The flags byte and two 32-bit positions make nine bytes; a shorter input leaves *out
  // untouched.
  if (data.size() < 9) return false;
  out->flags = data[0];
  out->x = static_cast<std::int32_t>(Get32(data.data() + 1));
  out->y = static_cast<std::int32_t>(Get32(data.data() + 5));
  out->entry = data.subspan(9);
  return true;
}

std::vector<std::uint8_t> BuildChipSheetFuzzInput(std::span<const std::uint8_t> chips,
                                                  std::span<const std::uint8_t> patterns,
                                                  std::span<const ChipDrawCall> calls) {
  std::vector<std::uint8_t> out;
  Put32(out, static_cast<std::uint32_t>(chips.size()));
  Put32(out, static_cast<std::uint32_t>(patterns.size()));
  out.insert(out.end(), chips.begin(), chips.end());
  out.insert(out.end(), patterns.begin(), patterns.end());
  for (const ChipDrawCall& call : calls) {
    if (call.coverShift > 15 || call.alpha > 32 || (call.fill >> 16) > 32) {
      throw std::invalid_argument("a draw option outside the drawing contract");
    }
    Put16(out, call.pattern);
    Put16(out, call.chipBase);
    Put16(out, Offset(call.x, kLowestX, kXRange));
    Put16(out, Offset(call.y, kLowestY, kYRange));
    out.push_back(call.coverShift);
    out.push_back(call.alpha);
    Put32(out, call.fill);
  }
  return out;
}

ChipSheetFuzzInput SplitChipSheetFuzzInput(std::span<const std::uint8_t> data) {
  ChipSheetFuzzInput input;
  if (data.size() < 8) return input;
  const std::size_t chipBytes = Get32(data.data());
  const std::size_t patternBytes = Get32(data.data() + 4);
  std::span<const std::uint8_t> rest = data.subspan(8);
  // Sizes beyond the input are cut to what is left. With 20 bytes and a claimed chip size of 100,
  // the chips take the 12 bytes after the head, and no patterns or calls remain.
  input.chips = rest.first(std::min(chipBytes, rest.size()));
  rest = rest.subspan(input.chips.size());
  input.patterns = rest.first(std::min(patternBytes, rest.size()));
  rest = rest.subspan(input.patterns.size());
  // Leftover bytes too few for a whole call are ignored.
  for (; rest.size() >= kChipDrawCallBytes; rest = rest.subspan(kChipDrawCallBytes)) {
    const std::uint8_t* p = rest.data();
    ChipDrawCall call;
    call.pattern = static_cast<std::uint16_t>(Get16(p));
    call.chipBase = static_cast<std::uint16_t>(Get16(p + 2));
    // The remainder undoes Offset for stored values below 720 and wraps the others: 64 gives x =
    // 0, and 720 gives -64 again.
    call.x = kLowestX + static_cast<std::int32_t>(Get16(p + 4) % kXRange);
    call.y = kLowestY + static_cast<std::int32_t>(Get16(p + 6) % kYRange);
    call.coverShift = static_cast<std::uint8_t>(p[8] & 15);
    call.alpha = static_cast<std::uint8_t>(p[9] % 33);
    const std::uint32_t fill = Get32(p + 10);
    // The low half is kept as it is, and the high half is reduced to 0..32, the range the builder
    // accepts: 0x0040FFFF becomes 0x001FFFFF, as 64 mod 33 is 31.
    call.fill = (fill & 0xFFFF) | ((fill >> 16) % 33) << 16;
    input.calls.push_back(call);
  }
  return input;
}

}  // namespace qrvtools
