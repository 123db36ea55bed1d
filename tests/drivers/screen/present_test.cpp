/*
 * Follows a flipped frame from the back buffer to the front page, the frame observer and finally
 * the window. The test thread owns the window, so a flip made there presents at once, while a flip
 * from another thread leaves the frame waiting until the test thread pumps messages. FrameRecorder
 * sees frames as they are handed over and ExpectShown reads what the window presented, which lets
 * the tests tell the two stages apart. Further tests cover scaling, a locked back buffer, a
 * destroyed window, a changed front page and the dump files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/frame_observer.h"
#include "host/messages.h"
#include "host/window.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

struct RecordedFrame {
  std::vector<std::uint16_t> pixels;
  host::PixelFormat format;
  std::uint64_t sequence;
};

// Every frame handed to a window, in order; thread-safe, since frames come from the game thread.
class FrameRecorder {
 public:
  FrameRecorder() {
    // Restarts the numbering, so the first frame seen by this recorder has sequence 1.
    host::ResetFrameSequence();
    // The callback holds this, so the recorder must stay at one address while installed; the
    // destructor removes the callback before the members go.
    host::SetFrameObserver([this](const host::Frame& frame) {
      std::lock_guard lock(mutex_);
      frames_.push_back(
          {std::vector<std::uint16_t>(frame.pixels, frame.pixels + frame.width * frame.height),
           frame.format, frame.sequence});
    });
  }
  ~FrameRecorder() { host::SetFrameObserver(nullptr); }
  std::vector<RecordedFrame> Frames() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock; a reference would let the caller read the vector while
    // another thread appends to it.
    return frames_;
  }

 private:
  std::mutex mutex_;
  std::vector<RecordedFrame> frames_;
};

std::uint32_t Expand(std::uint16_t pixel, host::PixelFormat format) {
  std::uint8_t r, g, b;
  host::ExpandPixel(pixel, format, r, g, b);
  // Packs the channels as opaque ARGB, the form ExpectShown compares with; a white 0xFFFF in 5-6-5
  // becomes 0xFFFFFFFF.
  return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

template <class Layout>
class ScreenPresent : public screentest::OpenScreen<Layout> {
 protected:
  void SetUp() override {
    screentest::OpenScreen<Layout>::SetUp();
    host::SetPresentCapture(true);
  }
  void TearDown() override {
    host::SetPresentCapture(false);
    screentest::OpenScreen<Layout>::TearDown();
  }
  WindowHandle Window() { return this->driver_.GetHWnd(this->screen_); }
  // Runs one flip on a thread of its own and joins it before returning, so result needs no lock
  // and successive flips keep their order. A frameTime of 0 means the flip does not wait.
  std::uint32_t FlipFromGameThread() {
    std::uint32_t result = 0;
    std::thread game([&] {
      std::uint32_t lastTime = 0;
      result = this->driver_.Flip(this->screen_, &lastTime, 0, 1, false);
    });
    game.join();
    return result;
  }
  // Looks at the message queue once on the calling thread, which must be the window's; this is the
  // point where a waiting frame gets presented.
  void Pump() {
    host::Message message;
    host::PeekMessage(message, false);
  }
  // The presented picture is `frame` with every pixel widened by bit replication and drawn as
  // a scale x scale block.
  void ExpectShown(const std::vector<std::uint16_t>& frame, int scale = 1) {
    host::PresentedImage image;
    ASSERT_TRUE(host::LastPresentedImage(Window(), image));
    ASSERT_EQ(image.width, 640 * scale);
    ASSERT_EQ(image.height, 480 * scale);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // Integer division maps a block back to its source pixel: at scale 2, position (5, 3)
        // reads column 2 of row 1, index 642.
        const std::uint16_t pixel = frame[(y / scale) * 640 + x / scale];
        ASSERT_EQ(image.argb[y * image.width + x], Expand(pixel, Layout::kHostFormat))
            << x << "," << y;
      }
    }
  }
};
TYPED_TEST_SUITE(ScreenPresent, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(ScreenPresent, FrameFromTheGameThreadIsShownAtTheNextPump) {
  FrameRecorder recorder;
  this->FillBack(21);
  const std::vector<std::uint16_t> back = this->Pixels();
  EXPECT_EQ(this->FlipFromGameThread(), 1u);
  const std::vector<RecordedFrame> frames = recorder.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].pixels, back);
  EXPECT_EQ(frames[0].format, TypeParam::kHostFormat);
  EXPECT_EQ(frames[0].sequence, 1u);
  // The front page already holds the frame before the window has shown anything; the present count
  // moves only with the pump.
  EXPECT_EQ(this->Pixels(true), back);
  EXPECT_EQ(host::PresentCount(this->Window()), 0);
  this->Pump();
  EXPECT_EQ(host::PresentCount(this->Window()), 1);
  this->ExpectShown(back);
}

TYPED_TEST(ScreenPresent, FramesNotShownYetAreReplacedNotQueued) {
  FrameRecorder recorder;
  std::vector<std::uint16_t> last;
  for (std::uint32_t i = 0; i < 5; ++i) {
    this->FillBack(100 + i);
    last = this->Pixels();
    EXPECT_EQ(this->FlipFromGameThread(), 1u);
  }
  EXPECT_EQ(recorder.Frames().size(), 5u);
  this->Pump();
  // The second pump would present an older frame if the five had been queued, and the count would
  // then exceed 1.
  this->Pump();
  EXPECT_EQ(host::PresentCount(this->Window()), 1);
  this->ExpectShown(last);
}

TYPED_TEST(ScreenPresent, RepaintOnTheWindowThreadPresentsAtOnce) {
  this->FillBack(5);
  std::uint32_t lastTime = 0;
  EXPECT_EQ(this->driver_.Flip(this->screen_, &lastTime, 0, 1, false), 1u);
  EXPECT_EQ(host::PresentCount(this->Window()), 1);
  this->ExpectShown(this->Pixels());
}

TYPED_TEST(ScreenPresent, LargerWindowShowsEveryPixelAsABlock) {
  // Exactly twice 640 x 480, so the scale is a whole number and each source pixel covers a 2 x 2
  // block.
  ASSERT_TRUE(this->driver_.SetWindowSize(this->screen_, 1280, 960));
  this->FillBack(77);
  std::uint32_t lastTime = 0;
  this->driver_.Flip(this->screen_, &lastTime, 0, 1, false);
  this->ExpectShown(this->Pixels(), 2);
}

// Flip still answers 1 when it has nothing to show, from either thread, so callers cannot take
// that value as proof of a presented frame.
TYPED_TEST(ScreenPresent, NothingIsShownWhileTheBackBufferIsLockedOrTheWindowIsGone) {
  FrameRecorder recorder;
  SurfaceHandle* back = this->driver_.GetBack(this->screen_);
  LockInfo lock{};
  ASSERT_TRUE(this->driver_.Lock(back, &lock));
  // A marker in the locked buffer: had either flip copied the page, the front page's first pixel
  // would be 0x1234 instead of 0.
  lock.bits[0] = 0x1234;
  std::uint32_t lastTime = 0;
  EXPECT_EQ(this->driver_.Flip(this->screen_, &lastTime, 0, 1, false), 1u);
  EXPECT_EQ(this->FlipFromGameThread(), 1u);
  this->driver_.Unlock(&lock);
  this->driver_.FreeScreen(back);
  // Pumped after the unlock, to show that the flips made under the lock were dropped and not
  // merely put off.
  this->Pump();
  EXPECT_TRUE(recorder.Frames().empty());
  EXPECT_EQ(host::PresentCount(this->Window()), 0);
  EXPECT_EQ(this->Pixels(true)[0], 0);

  host::DestroyWindow(this->Window());
  EXPECT_EQ(this->driver_.Flip(this->screen_, &lastTime, 0, 1, false), 1u);
  EXPECT_EQ(this->FlipFromGameThread(), 1u);
  this->Pump();
  EXPECT_TRUE(recorder.Frames().empty());
}

// A still screen hands over the same frame again; the front page must still end up holding it
// when something changed the front page in between.
TYPED_TEST(ScreenPresent, TheFrontPageHoldsTheFrameAlsoWhenTheScreenStandsStill) {
  auto& d = this->driver_;
  ScreenRecord* const screen = this->screen_;
  // Each row is one way to change the front page between two flips of the same back buffer; the
  // first changes nothing and serves as the baseline.
  const struct {
    const char* name;
    std::function<void(SurfaceHandle* front, SurfaceHandle* spare)> touch;
  } cases[] = {
      {"nothing", [](SurfaceHandle*, SurfaceHandle*) {}},
      {"fill", [&](SurfaceHandle* front, SurfaceHandle*) { d.FillScreen(front, 0x1234, nullptr); }},
      {"blit",
       [&](SurfaceHandle* front, SurfaceHandle* spare) { d.Blt(front, 8, 8, spare, nullptr); }},
      {"stretch",
       [&](SurfaceHandle* front, SurfaceHandle* spare) {
         EXPECT_EQ(d.BltStretch(front, nullptr, spare, nullptr), kScreenOk);
       }},
      {"lock",
       [&](SurfaceHandle* front, SurfaceHandle*) {
         LockInfo lock{};
         ASSERT_TRUE(d.Lock(front, &lock));
         // Inverting the pixel guarantees a change whatever value it had, which a fixed value
         // would not.
         lock.bits[0] = static_cast<std::uint16_t>(~lock.bits[0]);
         d.Unlock(&lock);
       }},
      {"restore", [&](SurfaceHandle* front, SurfaceHandle*) { d.Restore(front); }},
  };
  SurfaceHandle* front = d.GetFront(screen);
  SurfaceHandle* spare = d.CreateScreen(screen, 16, 16, false);
  ASSERT_NE(spare, nullptr);
  std::uint32_t seed = 500;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new seed per row, so a front page left over from the previous row does not pass for the
    // right one.
    this->FillBack(seed++);
    const std::vector<std::uint16_t> back = this->Pixels();
    EXPECT_EQ(this->FlipFromGameThread(), 1u);
    c.touch(front, spare);
    // The back buffer has not changed since the first flip, so skipping the copy for an unchanged
    // frame is valid only if the front page is also untouched.
    EXPECT_EQ(this->FlipFromGameThread(), 1u);
    EXPECT_EQ(this->Pixels(true), back);
  }
  d.FreeScreen(spare);
  d.FreeScreen(front);
}

// Opened in binary mode so no byte is translated. A file that cannot be opened gives an empty
// vector, which the size check in the dump test reports.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

TYPED_TEST(ScreenPresent, FramesAreDumpedAsPpmFiles) {
  qrvtest::TempFolder folder;
  screentest::ScopedEnv dump("QRV_FRAME_DUMP_DIR", folder.Path().c_str());
  // File names carry the frame sequence, so restarting it makes the two flips write
  // frame-000001.ppm and frame-000002.ppm.
  host::ResetFrameSequence();
  std::vector<std::vector<std::uint16_t>> shown;
  for (std::uint32_t i = 0; i < 2; ++i) {
    this->FillBack(300 + i);
    shown.push_back(this->Pixels());
    std::uint32_t lastTime = 0;
    this->driver_.Flip(this->screen_, &lastTime, 0, 1, false);
  }
  const std::string header = "P6\n640 480\n255\n";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::vector<std::uint8_t> file =
        ReadFile(folder.Path() + "/frame-00000" + std::to_string(i + 1) + ".ppm");
    // The header is 15 bytes and the pixels take 640 x 480 x 3 = 921600, so a complete file has
    // 921615 bytes.
    ASSERT_EQ(file.size(), header.size() + 640 * 480 * 3) << i;
    EXPECT_EQ(std::string(file.begin(), file.begin() + header.size()), header);
    for (std::size_t p = 0; p < shown[i].size(); ++p) {
      const std::uint32_t argb = Expand(shown[i][p], TypeParam::kHostFormat);
      // Three bytes per pixel in the order red, green, blue, with no row padding: pixel 640, the
      // first of the second row, starts at 15 + 1920 = 1935.
      const std::uint8_t* rgb = &file[header.size() + p * 3];
      ASSERT_EQ(rgb[0], (argb >> 16) & 0xFF) << p;
      ASSERT_EQ(rgb[1], (argb >> 8) & 0xFF) << p;
      ASSERT_EQ(rgb[2], argb & 0xFF) << p;
    }
  }
}

}  // namespace
