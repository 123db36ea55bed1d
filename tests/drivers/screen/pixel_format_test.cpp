/*
 * Checks conversion between 15-bit 5-5-5 pixels and the format each build draws in, in both
 * directions, plus the check of the desktop format. Most tests run once per layout on an open
 * screen and call ConvertPixel and RestorePixel on plain arrays, which the entries change in
 * place. The 5-6-5 build has to move red and green up one bit, while the 5-5-5 build keeps the
 * channels where they are. The last test needs no screen: it changes an environment variable and
 * asks both drivers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "drivers/screen/screen_record.h"
#include "host/display.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

template <class Layout>
class ScreenPixelFormat : public screentest::OpenScreen<Layout> {};
TYPED_TEST_SUITE(ScreenPixelFormat, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(ScreenPixelFormat, ShiftsComeFromTheBuildsOwnFormat) {
  const bool is565 = std::is_same_v<TypeParam, screen::Rgb565>;
  EXPECT_EQ(this->screen_->redShift, is565 ? 11 : 10);
  // Green keeps five bits in the 5-6-5 build too, placed in the upper five of its six, hence a
  // shift of 6 rather than 5.
  EXPECT_EQ(this->screen_->greenShift, is565 ? 6 : 5);
  EXPECT_EQ(this->screen_->blueShift, 0);
}

// All 65536 values are tried. In the 5-6-5 build 0xFFFF becomes 0xFFDF and comes back as 0x7FFF:
// bit 15 has no channel in a 5-5-5 pixel and is lost.
TYPED_TEST(ScreenPixelFormat, ConvertThenRestoreGivesBackEveryPixelWithoutBit15) {
  std::vector<std::uint16_t> pixels(65536);
  for (std::size_t p = 0; p < pixels.size(); ++p) pixels[p] = static_cast<std::uint16_t>(p);
  this->driver_.ConvertPixel(this->screen_, pixels.data(),
                             static_cast<std::int32_t>(pixels.size()));
  if (std::is_same_v<TypeParam, screen::Rgb565>) {
    // Bit 5 is the lowest green bit of 5-6-5, which the five source bits do not fill, so it must
    // be clear.
    for (std::size_t p = 0; p < pixels.size(); ++p) ASSERT_EQ(pixels[p] & 0x0020, 0) << p;
  }
  this->driver_.RestorePixel(this->screen_, pixels.data(),
                             static_cast<std::int32_t>(pixels.size()));
  for (std::size_t p = 0; p < pixels.size(); ++p) ASSERT_EQ(pixels[p], p & 0x7FFF) << p;
}

TYPED_TEST(ScreenPixelFormat, ConvertPlacesEachChannel) {
  const bool is565 = std::is_same_v<TypeParam, screen::Rgb565>;
  // Pure red, green and blue, then 16 in each channel: 16 << 11 | 16 << 6 | 16 is 0x8410 in the
  // 5-6-5 build.
  std::uint16_t pixels[] = {0x7C00, 0x03E0, 0x001F, 0x4210};
  this->driver_.ConvertPixel(this->screen_, pixels, 4);
  if (is565) {
    EXPECT_EQ(pixels[0], 0xF800);
    EXPECT_EQ(pixels[1], 0x07C0);
    EXPECT_EQ(pixels[2], 0x001F);
    EXPECT_EQ(pixels[3], 0x8410);
  } else {
    EXPECT_EQ(pixels[0], 0x7C00);
    EXPECT_EQ(pixels[1], 0x03E0);
    EXPECT_EQ(pixels[2], 0x001F);
    EXPECT_EQ(pixels[3], 0x4210);
  }
}

// Long runs go through the vector steps, a single pixel never does: both give the same pixels,
// bit 15 set or not, at every length around a step's size.
TYPED_TEST(ScreenPixelFormat, RunsConvertAsSinglePixelsDo) {
  using Entry = void (*)(ScreenRecord*, std::uint16_t*, std::int32_t);
  for (const Entry entry : {this->driver_.ConvertPixel, this->driver_.RestorePixel}) {
    for (std::uint32_t start = 0; start < 65536; start += 4099) {
      for (const std::int32_t count : {7, 8, 9, 15, 16, 17, 301}) {
        std::vector<std::uint16_t> run(count);
        for (std::int32_t i = 0; i < count; ++i) {
          // Adding 257 changes both bytes from one pixel to the next, and the cast wraps, so the
          // 301-pixel runs go through more than the full 16-bit range and meet bit 15 in both
          // states.
          run[i] = static_cast<std::uint16_t>(start + static_cast<std::uint32_t>(i) * 257);
        }
        std::vector<std::uint16_t> single = run;
        entry(this->screen_, run.data(), count);
        for (std::uint16_t& pixel : single) entry(this->screen_, &pixel, 1);
        ASSERT_EQ(run, single) << start << " " << count;
      }
    }
  }
}

TYPED_TEST(ScreenPixelFormat, CountOfZeroOrBelowChangesNothing) {
  // The count is signed, so a negative one has to be stopped before it is used as a size or an
  // unsigned loop bound.
  for (const std::int32_t count : {0, -5}) {
    std::vector<std::uint16_t> pixels(16);
    screentest::FillCanary(pixels.data(), pixels.size(), 3);
    const std::vector<std::uint16_t> before = pixels;
    this->driver_.ConvertPixel(this->screen_, pixels.data(), count);
    this->driver_.RestorePixel(this->screen_, pixels.data(), count);
    EXPECT_EQ(pixels, before) << count;
  }
}

TYPED_TEST(ScreenPixelFormat, WindowedBuildIsNotFullScreen) {
  EXPECT_FALSE(this->driver_.IsFullScreen());
}

// Both drivers are made before a format is set, yet their answers change from row to row, so the
// format has to be read at the time of the call. RGB555 still counts as 16 bits per pixel, so the
// depth alone cannot tell the two builds apart.
TEST(ScreenPixelFormatCheck, TrueExactlyForTheBuildsOwnDisplayFormat) {
  const ScreenDriver pa = screentest::InProcessDriver<screen::Rgb565>();
  const ScreenDriver pb = screentest::InProcessDriver<screen::Rgb555>();
  struct Case {
    const char* format;
    bool pa;
    bool pb;
    int bits;
  };
  const Case cases[] = {
      {"RGB565", true, false, 16},
      {"RGB555", false, true, 16},
      {"XRGB8888", false, false, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    screentest::ScopedEnv env("QRV_DISPLAY_FORMAT", c.format);
    EXPECT_EQ(pa.CheckPixelFormat(), c.pa);
    EXPECT_EQ(pb.CheckPixelFormat(), c.pb);
    EXPECT_EQ(host::DesktopBitsPerPixel(), c.bits);
  }
}

}  // namespace
