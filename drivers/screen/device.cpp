// The device entry points every build shares: the window handle, the display mode, and the
// conversions between the stored RGB555 pixels and the screen format.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "drivers/screen/build_config.h"
#include "drivers/screen/mode/core_mode.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"

namespace screen {

template <class Layout>
WindowHandle GetHWnd(ScreenRecord* screen) {
  return screen->hWnd;
}

template <class Layout>
bool IsFullScreen() {
  return qrv_screen_core_mode != 0;
}

template <class Layout>
void ConvertPixel(ScreenRecord* screen, std::uint16_t* pixels, std::int32_t count) {
  // The shifts are read once, not for every pixel (a pixel's store could change them as far as
  // the compiler knows); the same below.
  const std::int32_t red = screen->redShift;
  const std::int32_t green = screen->greenShift;
  const std::int32_t blue = screen->blueShift;
  std::int32_t i = 0;
#if defined(__SSE2__)
  // Eight pixels a step; a shift of 16 or more leaves 0 in a lane, as the truncation to 16 bits
  // does below.
  const __m128i channel = _mm_set1_epi16(31);
  const __m128i toRed = _mm_cvtsi32_si128(red);
  const __m128i toGreen = _mm_cvtsi32_si128(green);
  const __m128i toBlue = _mm_cvtsi32_si128(blue);
  for (; i + 8 <= count; i += 8) {
    auto* const place = reinterpret_cast<__m128i*>(pixels + i);
    const __m128i p = _mm_loadu_si128(place);
    const __m128i r = _mm_sll_epi16(_mm_and_si128(_mm_srli_epi16(p, 10), channel), toRed);
    const __m128i g = _mm_sll_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), channel), toGreen);
    const __m128i b = _mm_sll_epi16(_mm_and_si128(p, channel), toBlue);
    _mm_storeu_si128(place, _mm_or_si128(_mm_or_si128(r, g), b));
  }
#endif
  for (; i < count; ++i) {
    const unsigned p = pixels[i];
    pixels[i] = static_cast<std::uint16_t>(((p >> 10) & 31) << red | ((p >> 5) & 31) << green |
                                           (p & 31) << blue);
  }
}

template <class Layout>
void RestorePixel(ScreenRecord* screen, std::uint16_t* pixels, std::int32_t count) {
  const std::int32_t red = screen->redShift;
  const std::int32_t green = screen->greenShift;
  const std::int32_t blue = screen->blueShift;
  std::int32_t i = 0;
#if defined(__SSE2__)
  const __m128i channel = _mm_set1_epi16(31);
  const __m128i fromRed = _mm_cvtsi32_si128(red);
  const __m128i fromGreen = _mm_cvtsi32_si128(green);
  const __m128i fromBlue = _mm_cvtsi32_si128(blue);
  for (; i + 8 <= count; i += 8) {
    auto* const place = reinterpret_cast<__m128i*>(pixels + i);
    const __m128i p = _mm_loadu_si128(place);
    const __m128i r = _mm_slli_epi16(_mm_and_si128(_mm_srl_epi16(p, fromRed), channel), 10);
    const __m128i g = _mm_slli_epi16(_mm_and_si128(_mm_srl_epi16(p, fromGreen), channel), 5);
    const __m128i b = _mm_and_si128(_mm_srl_epi16(p, fromBlue), channel);
    _mm_storeu_si128(place, _mm_or_si128(_mm_or_si128(r, g), b));
  }
#endif
  for (; i < count; ++i) {
    const unsigned p = pixels[i];
    pixels[i] = static_cast<std::uint16_t>(((p >> red) & 31) << 10 | ((p >> green) & 31) << 5 |
                                           ((p >> blue) & 31));
  }
}

QRV_SCREEN_INSTANTIATE(GetHWnd)
QRV_SCREEN_INSTANTIATE(IsFullScreen)
QRV_SCREEN_INSTANTIATE(ConvertPixel)
QRV_SCREEN_INSTANTIATE(RestorePixel)

}  // namespace screen
