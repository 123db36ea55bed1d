#include "host/pixel_widen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {
namespace {

// Red at bit 11 (RGB565, six bits of green) or 10 (RGB555).
template <bool kRgb565>
std::uint32_t WidenOne(std::uint32_t p) {
  const std::uint32_t red = kRgb565 ? p >> 11 : p >> 10 & 31;
  const std::uint32_t blue = p & 31;
  const std::uint32_t red8 = red << 3 | red >> 2;
  const std::uint32_t blue8 = blue << 3 | blue >> 2;
  std::uint32_t green8;
  if constexpr (kRgb565) {
    const std::uint32_t green = p >> 5 & 63;
    green8 = green << 2 | green >> 4;
  } else {
    const std::uint32_t green = p >> 5 & 31;
    green8 = green << 3 | green >> 2;
  }
  return red8 << 16 | green8 << 8 | blue8;
}

#if defined(__SSE2__)
__m128i Splat(int value) { return _mm_set1_epi16(static_cast<short>(value)); }

// Eight pixels. Bit replication is a multiply: c << 3 | c >> 2 is c * 33 / 4 for five bits,
// c << 2 | c >> 4 is c * 65 / 16 for six. A channel at the top of a lane multiplied high by
// 264 gives its byte; green multiplied low lands in the high byte, above blue's.
template <bool kRgb565>
void WidenEight(const std::uint16_t* from, std::uint32_t* to) {
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i top = Splat(0xF800);
  const __m128i highByte = Splat(0xFF00);
  __m128i red;
  __m128i green;
  if constexpr (kRgb565) {
    red = _mm_mulhi_epu16(_mm_and_si128(p, top), Splat(264));
    // (g << 4) * 65 = g << 10 | g << 4, whose high byte is g << 2 | g >> 4.
    green = _mm_and_si128(
        _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(p, 1), Splat(0x03F0)), Splat(65)), highByte);
  } else {
    red = _mm_mulhi_epu16(_mm_and_si128(_mm_slli_epi16(p, 1), top), Splat(264));
    // (g << 5) * 66 = g << 11 | g << 6, whose high byte is g << 3 | g >> 2.
    green = _mm_and_si128(_mm_mullo_epi16(_mm_and_si128(p, Splat(0x03E0)), Splat(66)), highByte);
  }
  const __m128i blue = _mm_mulhi_epu16(_mm_slli_epi16(p, 11), Splat(264));
  const __m128i low = _mm_or_si128(green, blue);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi16(low, red));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_unpackhi_epi16(low, red));
}
#endif

template <bool kRgb565>
void Widen(const std::uint16_t* from, std::uint32_t* to, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) WidenEight<kRgb565>(from + i, to + i);
#endif
  for (; i < count; ++i) to[i] = WidenOne<kRgb565>(from[i]);
}

}  // namespace

void WidenPixels(const std::uint16_t* from, std::uint32_t* to, std::size_t count,
                 PixelFormat format) {
  if (format == PixelFormat::kRgb555) {
    Widen<false>(from, to, count);
  } else {
    Widen<true>(from, to, count);
  }
}

}  // namespace host
