// Screen captures: a PrintScreen release sent to the game's window procedure writes the back
// buffer as Bmp/CaptureNNN.bmp in the working folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/program/window_proc.h"
#include "game/core/state/pass_state.h"
#include "host/window_messages.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"
#include "tests/support/stderr_capture.h"

namespace graphicstest {
namespace {

namespace fs = std::filesystem;

// The number is padded to three digits, so 5 gives Bmp/Capture005.bmp. The path is relative and
// names the test's own folder only while SetUp's change of working folder holds.
std::string CaptureFile(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "Bmp/Capture%03d.bmp", n);
  return name;
}

template <class Layout>
class ScreenCaptureTest : public LayoutTest<Layout> {
 protected:
  static constexpr pixel_model::Layout L = ModelLayout<Layout>();

  void SetUp() override {
    LayoutTest<Layout>::SetUp();
    // The old folder is noted before the move. TearDown goes back to it before folder_ is
    // destroyed, because Windows will not remove a folder that is some process's working folder.
    previous_ = fs::current_path();
    fs::current_path(folder_.Path());
    PauseReasons = 0;
  }
  void TearDown() override {
    fs::current_path(previous_);
    LayoutTest<Layout>::TearDown();
  }

  // Fills the back buffer with random pixels of the layout and returns them.
  std::vector<std::uint16_t> FillBack(std::uint32_t seed) {
    pixel_model::PixelRandom random(seed);
    LockInfo lock{};
    EXPECT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
    std::vector<std::uint16_t> pixels;
    for (std::uint32_t y = 0; y < 480; ++y) {
      for (std::uint32_t x = 0; x < 640; ++x) {
        lock.bits[y * lock.pitch + x] = random.Pixel(L);
        // The value is read back from the surface, so the result is what the buffer really holds.
        // It is packed without the pitch: pixel (x, y) is entry y * 640 + x.
        pixels.push_back(lock.bits[y * lock.pitch + x]);
      }
    }
    ScreenTable.Unlock(&lock);
    return pixels;
  }

  static std::intptr_t PrintScreenReleased() {
    return GameWndProc(nullptr, kWmKeyUp, kVkSnapshot, 0);
  }

  // Leaves a file of one byte, a size no capture has, so a file that was left alone can be told
  // from one written over.
  static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

  qrvtest::TempFolder folder_;
  fs::path previous_;
};
TYPED_TEST_SUITE(ScreenCaptureTest, Layouts, LayoutNames);

TYPED_TEST(ScreenCaptureTest, AFreshFolderGetsCapture000WithTheBackBuffer) {
  const std::vector<std::uint16_t> back = this->FillBack(11);
  EXPECT_EQ(this->PrintScreenReleased(), 0);
  // The capture must leave neither a pause reason nor the shared lock behind, or the game would
  // stay stopped after the key.
  EXPECT_EQ(PauseReasons, 0u);
  EXPECT_FALSE(SharedLock.IsHeldByCurrentThread());
  ASSERT_TRUE(fs::is_directory("Bmp"));
  std::ifstream in(CaptureFile(0), std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 54 bytes are the two bitmap headers, 14 and 40. A row takes 640 * 3 = 1920 bytes, already a
  // multiple of 4, so it has no padding.
  ASSERT_EQ(file.size(), 54u + 480 * 1920);
  // Repeats the top bits at the bottom so that the full range is reached: 31 becomes 248 | 7 = 255
  // and 16 becomes 128 | 4 = 132.
  const auto widen = [](int c) { return static_cast<std::uint8_t>(c << 3 | c >> 2); };
  for (int y = 0; y < 480; ++y) {
    // Bitmap rows are stored bottom up, so y = 0 is the last row of the file. Within a pixel the
    // order is blue, green, red.
    const std::uint8_t* row = file.data() + 54 + (479 - y) * 1920;
    for (int x = 0; x < 640; ++x) {
      // RestorePixel keeps the upper five bits of each channel.
      const pixel_model::Rgb c = pixel_model::Split(this->L, back[y * 640 + x]);
      const std::uint8_t expected[3] = {widen(c.blue), widen(c.green), widen(c.red)};
      ASSERT_TRUE(std::equal(expected, expected + 3, row + 3 * x)) << x << ", " << y;
    }
  }
}

TYPED_TEST(ScreenCaptureTest, TheFirstNameThatCannotBeOpenedIsUsed) {
  this->FillBack(12);
  const struct {
    std::vector<int> present;
    int used;
  } cases[] = {{{0, 1, 2, 3, 4}, 5}, {{0, 1, 3}, 2}, {{1, 2}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used);
    fs::remove_all("Bmp");
    fs::create_directory("Bmp");
    for (const int n : c.present) this->Touch(CaptureFile(n));
    this->PrintScreenReleased();
    EXPECT_EQ(fs::file_size(CaptureFile(c.used)), 54u + 480 * 1920);
    for (const int n : c.present) EXPECT_EQ(fs::file_size(CaptureFile(n)), 1u) << n;
  }
}

TYPED_TEST(ScreenCaptureTest, WithAll999PresentCapture998IsWrittenAgain) {
  this->FillBack(13);
  fs::create_directory("Bmp");
  // With 000 to 998 all taken the search has run out. The last name is written over and no 999 is
  // made.
  for (int n = 0; n <= 998; ++n) this->Touch(CaptureFile(n));
  this->PrintScreenReleased();
  EXPECT_EQ(fs::file_size(CaptureFile(998)), 54u + 480 * 1920);
  EXPECT_EQ(fs::file_size(CaptureFile(997)), 1u);
  EXPECT_FALSE(fs::exists(CaptureFile(999)));
}

TYPED_TEST(ScreenCaptureTest, ABackBufferLockedElsewhereWritesNothing) {
  LockInfo held{};
  // While the test holds the lock, the capture's own attempt fails. The key still counts as
  // handled, and a message is the only trace.
  ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &held));
  qrvtest::StderrCapture capture;
  EXPECT_EQ(this->PrintScreenReleased(), 0);
  const std::string text = capture.Text();
  ScreenTable.Unlock(&held);
  EXPECT_FALSE(fs::exists(CaptureFile(0)));
  EXPECT_NE(text.find("screen capture"), std::string::npos) << text;
  EXPECT_EQ(PauseReasons, 0u);
  EXPECT_FALSE(SharedLock.IsHeldByCurrentThread());
}

TYPED_TEST(ScreenCaptureTest, AFileThatCannotBeWrittenIsReportedOnStderr) {
  // With a plain file of that name in place the folder cannot be made, so opening the capture
  // fails.
  this->Touch("Bmp");  // a file where the folder should be
  qrvtest::StderrCapture capture;
  this->PrintScreenReleased();
  const std::string text = capture.Text();
  EXPECT_TRUE(fs::is_regular_file("Bmp"));
  EXPECT_NE(text.find("Capture000.bmp"), std::string::npos) << text;
  EXPECT_EQ(PauseReasons, 0u);
}

TYPED_TEST(ScreenCaptureTest, WithoutABackHandleNothingHappens) {
  SurfaceHandle* const back = ScreenHandles.back;
  ScreenHandles.back = nullptr;
  qrvtest::StderrCapture quiet;
  this->PrintScreenReleased();
  // Put back before the checks, so the fixture's clean-up finds the handle it expects.
  ScreenHandles.back = back;
  EXPECT_FALSE(fs::exists("Bmp"));
  EXPECT_EQ(PauseReasons, 0u);
}

}  // namespace
}  // namespace graphicstest
