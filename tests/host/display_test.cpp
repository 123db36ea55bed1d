/*
 * Checks how the QRV_DISPLAY_FORMAT variable selects the pixel format, the desktop depth and the
 * virtual display modes, and which channel masks go with each format. Tests that depend on the
 * variable set it through DisplayFormatEnv, which puts the old state back when its scope ends. The
 * loops change it several times in one process, so the functions under test must follow its
 * current value and not keep the first one.
 */
#include "host/display.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/stderr_capture.h"

namespace {

// Sets or clears QRV_DISPLAY_FORMAT for one test.
class DisplayFormatEnv {
 public:
  // A null value clears the variable, while an empty string sets it to empty. The old value is
  // copied first, because setenv may invalidate the pointer from getenv.
  explicit DisplayFormatEnv(const char* value) {
    if (const char* old = getenv(kName)) previous_ = old;
    if (value != nullptr) {
      setenv(kName, value, 1);
    } else {
      unsetenv(kName);
    }
  }
  ~DisplayFormatEnv() {
    if (previous_) {
      setenv(kName, previous_->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }

 private:
  static constexpr const char* kName = "QRV_DISPLAY_FORMAT";
  // Without a value the variable was unset before, which the destructor tells apart from set but
  // empty.
  std::optional<std::string> previous_;
};

TEST(HostDisplay, FormatComesFromTheEnvironment) {
  struct Case {
    const char* value;
    host::PixelFormat format;
    int bits;
  };
  // Unset and empty both give RGB565. RGB555 has 15 colour bits but still counts as 16 bits per
  // pixel.
  const Case cases[] = {
      {nullptr, host::PixelFormat::kRgb565, 16},      {"", host::PixelFormat::kRgb565, 16},
      {"RGB565", host::PixelFormat::kRgb565, 16},     {"RGB555", host::PixelFormat::kRgb555, 16},
      {"XRGB8888", host::PixelFormat::kXrgb8888, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    DisplayFormatEnv env(c.value);
    EXPECT_EQ(host::DisplayFormat(), c.format);
    EXPECT_EQ(host::DesktopBitsPerPixel(), c.bits);
  }
}

TEST(HostDisplay, UnknownValueCountsAsDefaultWithOneWarning) {
  DisplayFormatEnv env("rgb565x");
  qrvtest::StderrCapture capture;
  EXPECT_EQ(host::DisplayFormat(), host::PixelFormat::kRgb565);
  // The second call would print a second warning if the value were reported on each call.
  EXPECT_EQ(host::DisplayFormat(), host::PixelFormat::kRgb565);
  const std::string text = capture.Text();
  EXPECT_NE(text.find("QRV_DISPLAY_FORMAT=rgb565x"), std::string::npos) << text;
  // The search starts at the first line break, so it finds the name only if a later line repeats
  // it.
  EXPECT_EQ(text.find("QRV_DISPLAY_FORMAT", text.find('\n')), std::string::npos) << text;
}

TEST(HostDisplay, MasksOfEachFormat) {
  struct Case {
    host::PixelFormat format;
    host::ChannelMasks masks;
  };
  const Case cases[] = {
      {host::PixelFormat::kRgb565, {0xF800, 0x07E0, 0x001F}},
      {host::PixelFormat::kRgb555, {0x7C00, 0x03E0, 0x001F}},
      {host::PixelFormat::kXrgb8888, {0xFF0000, 0x00FF00, 0x0000FF}},
  };
  for (const Case& c : cases) {
    const host::ChannelMasks masks = host::FormatMasks(c.format);
    EXPECT_EQ(masks.red, c.masks.red);
    EXPECT_EQ(masks.green, c.masks.green);
    EXPECT_EQ(masks.blue, c.masks.blue);
  }
}

}  // namespace

namespace {

TEST(HostDisplay, VirtualModesFollowTheFormat) {
  using host::PixelFormat;
  struct Case {
    const char* value;
    std::vector<PixelFormat> formats;
  };
  // The 32-bit setting also offers RGB565 as a second mode, and the order matters because modes
  // are compared by index.
  const Case cases[] = {
      {nullptr, {PixelFormat::kRgb565}},
      {"RGB565", {PixelFormat::kRgb565}},
      {"RGB555", {PixelFormat::kRgb555}},
      {"XRGB8888", {PixelFormat::kXrgb8888, PixelFormat::kRgb565}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    DisplayFormatEnv env(c.value);
    const std::vector<host::DisplayMode> modes = host::VirtualDisplayModes();
    // A fatal check, since the loop below would index past the expected formats if there were more
    // modes.
    ASSERT_EQ(modes.size(), c.formats.size());
    for (std::size_t i = 0; i < modes.size(); ++i) {
      EXPECT_EQ(modes[i].width, 640);
      EXPECT_EQ(modes[i].height, 480);
      EXPECT_EQ(modes[i].format, c.formats[i]);
    }
  }
}

}  // namespace
