/*
 * Pads text to the field width and sends it byte by byte through Put; integers become digits first
 * and then take the same path.
 */
#include "game/core/base/formatted_output.h"

void FormattedOutput::WriteString(std::string_view text) {
  // Text longer than the width is written whole, not cut.
  const int padding =
      width_ > static_cast<int>(text.size()) ? width_ - static_cast<int>(text.size()) : 0;
  width_ = 0;
  if (!left_) {
    for (int i = 0; i < padding; ++i) Put(static_cast<std::uint8_t>(fill_));
  }
  for (const char c : text) Put(static_cast<std::uint8_t>(c));
  if (left_) {
    for (int i = 0; i < padding; ++i) Put(static_cast<std::uint8_t>(fill_));
  }
}

void FormattedOutput::WriteInt(std::int32_t value) {
  // Filled from the end; the longest result, -2147483648, has 11 characters.
  char digits[12];
  char* end = digits + sizeof digits;
  char* p = end;
  if (base_ == 16) {
    auto bits = static_cast<std::uint32_t>(value);
    do {
      *--p = "0123456789abcdef"[bits & 15];
      bits >>= 4;
    } while (bits != 0);
  } else {
    // Through 64 bits, so that the most negative value has a magnitude.
    std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    // The sign counts as text, so -42 right-justified in width 5 with fill '0' gives 00-42.
    if (value < 0) *--p = '-';
  }
  WriteString(std::string_view(p, static_cast<std::size_t>(end - p)));
}
