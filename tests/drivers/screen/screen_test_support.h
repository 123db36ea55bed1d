#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"

namespace screentest {

// Sets (or, with null, clears) one environment value for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// The game's table bound to the in-process routines of one layout.
template <class Layout>
ScreenDriver InProcessDriver() {
  ScreenDriver driver;
  screen::BindInProcess<Layout>(driver);
  return driver;
}

// Names the layouts in typed test names.
struct LayoutNames {
  template <class Layout>
  static std::string GetName(int) {
    return std::is_same_v<Layout, screen::Rgb565> ? "Rgb565" : "Rgb555";
  }
};
using Layouts = ::testing::Types<screen::Rgb565, screen::Rgb555>;

// One call of the recording game procedure.
struct Call {
  WindowHandle window;
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  bool operator==(const Call&) const = default;
};
void PrintTo(const Call& call, std::ostream* out);

// A game window procedure that records every call and answers with `Answer()` (0 unless a test
// installs another answer).
std::intptr_t RecordingProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);
std::vector<Call>& RecordedCalls();
using Answer = std::function<std::intptr_t(const Call&)>;
void SetAnswer(Answer answer);

// Pumps once and dispatches everything queued; stops at the quit message (returned as false,
// true when the queue emptied without one).
bool DispatchPending();
// Takes everything queued, the quit message included, without dispatching it.
void DiscardMessages();

// Fills n pixels with a pattern that depends on `seed`.
void FillCanary(std::uint16_t* pixels, std::size_t n, std::uint32_t seed);
// The pixels of a locked surface, row by row.
std::vector<std::uint16_t> ReadPixels(const LockInfo& lock);

// A fixture with an open screen of one layout: InitScreen(0, 0, RecordingProc, true, enable3D_)
// with the queue emptied and the record of calls cleared. The 3-D path is off unless a derived
// fixture sets enable3D_ in its constructor.
template <class Layout>
class OpenScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordedCalls().clear();
    SetAnswer(nullptr);
    screen_ = driver_.InitScreen(0, 0, &RecordingProc, true, enable3D_);
    ASSERT_NE(screen_, nullptr);
    DiscardMessages();
    RecordedCalls().clear();
  }
  void TearDown() override {
    driver_.ExitScreen(screen_);
    DiscardMessages();
    SetAnswer(nullptr);
  }
  // Fills the back buffer through a lock.
  void FillBack(std::uint32_t seed) {
    SurfaceHandle* back = driver_.GetBack(screen_);
    LockInfo lock{};
    ASSERT_TRUE(driver_.Lock(back, &lock));
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      FillCanary(lock.bits + static_cast<std::size_t>(y) * lock.pitch, lock.width, seed + y);
    }
    driver_.Unlock(&lock);
    driver_.FreeScreen(back);
  }
  // The pixels of the back (or, with `front`, the primary) surface.
  std::vector<std::uint16_t> Pixels(bool front = false) {
    SurfaceHandle* handle = front ? driver_.GetFront(screen_) : driver_.GetBack(screen_);
    LockInfo lock{};
    std::vector<std::uint16_t> pixels;
    if (driver_.Lock(handle, &lock)) {
      pixels = ReadPixels(lock);
      driver_.Unlock(&lock);
    }
    driver_.FreeScreen(handle);
    return pixels;
  }

  ScreenDriver driver_ = InProcessDriver<Layout>();
  ScreenRecord* screen_ = nullptr;
  bool enable3D_ = false;
};

}  // namespace screentest
