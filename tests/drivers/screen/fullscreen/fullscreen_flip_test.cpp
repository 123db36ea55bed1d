// Flipping and pacing of the full-screen builds: the clock and the display are scripted, so
// every wait is a number.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>
#include <vector>

#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/pacing.h"
#include "drivers/screen/shared/page_flip.h"
#include "host/messages.h"
#include "host/window.h"
#include "tests/drivers/screen/fullscreen/fullscreen_test_support.h"
#include "tests/drivers/screen/screen_test_support.h"

namespace {

using screentest::FakePresentTarget;
using screentest::SleepRecordingClock;

// Puts a scripted clock and a scripted display under an open screen, so a wait shows up as a
// recorded sleep or an advance of clock_.now and costs no real time.
template <class Layout>
class FullScreenFlip : public screentest::OpenScreen<Layout> {
 protected:
  // The base SetUp runs first because the target is attached to the screen_ it provides; TearDown
  // mirrors this and detaches the target before the base cleans up.
  void SetUp() override {
    screentest::OpenScreen<Layout>::SetUp();
    screen::SetPresentTargetForTest(this->screen_, &target_);
  }
  void TearDown() override {
    screen::SetPresentTargetForTest(this->screen_, nullptr);
    screentest::OpenScreen<Layout>::TearDown();
  }
  std::uint32_t Flip(std::uint32_t* lastTime, std::uint32_t frameTime, std::uint32_t rateDiv,
                     bool useFlip) {
    return this->driver_.Flip(this->screen_, lastTime, frameTime, rateDiv, useFlip);
  }

  // Declaration order matters: scoped_ and target_ both refer to clock_, so it must be built
  // before them and destroyed after them.
  SleepRecordingClock clock_;
  host::ScopedClock scoped_{&clock_};
  FakePresentTarget target_{clock_};
};
TYPED_TEST_SUITE(FullScreenFlip, screentest::Layouts, screentest::LayoutNames);

// The first four rows wake 16, 16, 33 and 50 ms after lastTime, which are multiples of 50/3 ms
// rounded down. A frameTime of 0 sleeps not at all. In the row with 71582789, elapsed x 60 is
// 4294967340, just past 32 bits; the expected 11 matches the unwrapped product: 340 into a step of
// 1000, 660 left, 660 / 60 = 11.
TYPED_TEST(FullScreenFlip, WithoutSyncItPacesAndPresentsLikeTheWindowedBuild) {
  struct Case {
    std::uint32_t rateDiv, frameTime, lastTime, elapsed, slept;
  };
  // The windowed build's rows.
  const Case cases[] = {
      {1, 256, 1000, 10, 6},      {1, 256, 1000, 16, 0},       {1, 256, 1000, 20, 13},
      {1, 256, 1000, 40, 10},     {2, 128, 1000, 9, 7},        {1, 0, 1000, 10, 0},
      {1, 0, 1000, 123456, 0},    {1, 256, 0xFFFFFFF6, 10, 6}, {1, 256, 5000, 71582789, 11},
      {4, 64, 5000, 17895698, 2},
  };
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rateDiv << " " << c.frameTime << " " << c.elapsed);
    // A new seed for each row keeps the picture left by the previous row from passing as this
    // one's result.
    this->FillBack(seed++);
    const std::vector<std::uint16_t> drawn = this->Pixels();
    // Unsigned wrap is intended here: 0xFFFFFFF6 + 10 is 0, so the elapsed time must come from an
    // unsigned subtraction that survives the clock's rollover.
    this->clock_.now = c.lastTime + c.elapsed;
    this->clock_.sleeps.clear();
    std::uint32_t lastTime = c.lastTime;
    EXPECT_EQ(this->Flip(&lastTime, c.frameTime, c.rateDiv, false), 1u);
    EXPECT_EQ(this->clock_.Slept(), c.slept);
    EXPECT_EQ(lastTime, this->clock_.now);
    // Front and back both hold the drawn picture afterwards, so this path copies the page and does
    // not exchange it.
    EXPECT_EQ(this->Pixels(), drawn);
    EXPECT_EQ(this->Pixels(true), drawn);
  }
  EXPECT_EQ(this->target_.shows, 0);
}

// With n = frameTime x rateDiv / 256 refreshes, the wake-up time is (n - 1/2) x refreshMs after
// lastTime. For 512 at 16 ms that is 24, so 5 elapsed leaves 19 to sleep; for 512 with rateDiv 2
// it is 56. A frame of one refresh or less does not sleep, a rateDiv of 0 counts as 1, and a
// refreshMs of 0 counts as 16.
TYPED_TEST(FullScreenFlip, WithSyncItSleepsToHalfARefreshBeforeTheFramesLastOne) {
  struct Case {
    std::uint32_t refreshMs, rateDiv, frameTime, elapsed, slept;
  };
  const Case cases[] = {
      {16, 1, 512, 5, 19}, {16, 1, 512, 24, 0}, {16, 1, 512, 30, 0},
      {16, 1, 256, 0, 0},  {16, 1, 0, 0, 0},    {16, 1, 768, 10, 30},
      {16, 2, 512, 0, 56}, {16, 0, 512, 5, 19}, {0, 1, 512, 5, 19},
  };
  this->target_.presentMs = {3};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.refreshMs << " " << c.rateDiv << " " << c.frameTime << " " << c.elapsed);
    this->screen_->refreshMs = c.refreshMs;
    this->clock_.now = 1000 + c.elapsed;
    this->clock_.sleeps.clear();
    // The target is shared by all rows, so each row compares against the count it started with.
    const int shows = this->target_.shows;
    std::uint32_t lastTime = 1000;
    EXPECT_EQ(this->Flip(&lastTime, c.frameTime, c.rateDiv, true), 1u);
    EXPECT_EQ(this->clock_.Slept(), c.slept);
    // Every row must present exactly once, including those that are already late, such as 30 ms
    // elapsed against a wake-up at 24.
    EXPECT_EQ(this->target_.shows, shows + 1);
    // The clock after the acknowledged present.
    EXPECT_EQ(lastTime, 1000 + c.elapsed + c.slept + 3);
  }
}

// The rows sit in pairs around each limit, the last elapsed time that is kept and the first that
// is not. Without sync the limits are 32, 16 and 8 ms. With sync the limit is half a refresh past
// the frame's refreshes: 2.5 x 16 = 40 for a frameTime of 512, 3.5 x 16 = 56 for 768. A frameTime
// of 100 is still given one whole refresh, so 23 is kept.
TEST(FullScreenFrameFall, KeepsTheWindowedLimitsWithoutSyncAndTheRefreshesWithIt) {
  const ScreenDriver d = screentest::InProcessDriver<screen::Rgb565>();
  // A zeroed record with only refreshMs filled in is enough, since the decision needs no open
  // window.
  ScreenRecord record{};
  record.refreshMs = 16;
  struct Case {
    bool sync;
    std::uint32_t rateDiv, frameTime, elapsed;
    bool kept;
  };
  const Case cases[] = {
      {false, 1, 256, 31, true},  {false, 1, 256, 32, false}, {false, 2, 128, 15, true},
      {false, 2, 128, 16, false}, {false, 4, 64, 7, true},    {false, 4, 64, 8, false},
      {true, 1, 512, 39, true},   {true, 1, 512, 40, false},  {true, 1, 256, 23, true},
      {true, 1, 256, 24, false},  {true, 1, 100, 23, true},   {true, 1, 768, 55, true},
      {true, 1, 768, 56, false},  {true, 2, 512, 39, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d.CheckFrameFall(&record, c.elapsed, c.frameTime, c.rateDiv, c.sync), c.kept)
        << c.sync << " " << c.rateDiv << " " << c.frameTime << " " << c.elapsed;
  }
  // Not measured yet: 16 ms.
  record.refreshMs = 0;
  EXPECT_TRUE(d.CheckFrameFall(&record, 23, 256, 1, true));
  EXPECT_FALSE(d.CheckFrameFall(&record, 24, 256, 1, true));
}

// Follows two pictures, a and b, through two flips: after the second, b is on the front page and a
// on the back page. The rest of the test relies on that state, because SyncPrevFrame copies from
// front to back and the two pages differ.
TYPED_TEST(FullScreenFlip, PagesExchangeAndSyncPrevFrameCopiesTheFrontsRectangle) {
  this->target_.keepPages = true;
  SurfaceHandle* front = this->driver_.GetFront(this->screen_);
  SurfaceHandle* back = this->driver_.GetBack(this->screen_);
  std::uint32_t lastTime = 0;
  this->FillBack(1);
  const std::vector<std::uint16_t> a = this->Pixels();
  this->Flip(&lastTime, 256, 1, true);
  this->FillBack(2);
  const std::vector<std::uint16_t> b = this->Pixels();
  this->Flip(&lastTime, 256, 1, true);
  EXPECT_EQ(this->Pixels(), a);
  EXPECT_EQ(this->Pixels(true), b);
  ASSERT_EQ(this->target_.shown.size(), 2u);
  EXPECT_EQ(this->target_.shown[0], a);
  EXPECT_EQ(this->target_.shown[1], b);
  // Handles taken before the flips see the exchanged pixels.
  LockInfo lock{};
  // A handle stands for the front or the back role and not for fixed pixels, so the one taken as
  // front now reads b.
  ASSERT_TRUE(this->driver_.Lock(front, &lock));
  EXPECT_EQ(screentest::ReadPixels(lock), b);
  this->driver_.Unlock(&lock);
  // This lock is held on purpose through the next calls and released only after the locked
  // behaviour has been checked.
  ASSERT_TRUE(this->driver_.Lock(back, &lock));
  EXPECT_EQ(screentest::ReadPixels(lock), a);

  // Nothing copies while a page is locked, and a flip exchanges and shows nothing.
  const RECT panel{16, 368, 528, 448};
  EXPECT_FALSE(this->driver_.SyncPrevFrame(this->screen_, &panel));
  // The flip still reports 1 while a page is locked, so the return value does not tell whether
  // anything was shown; the unchanged count of shown pages does.
  EXPECT_EQ(this->Flip(&lastTime, 256, 1, true), 1u);
  EXPECT_EQ(this->target_.shown.size(), 2u);
  this->driver_.Unlock(&lock);
  EXPECT_EQ(this->Pixels(), a);

  struct Case {
    const char* name;
    const RECT* rect;
    bool result;
    bool copies;
  };
  // Left equals right, so there is nothing to copy, and that counts as success.
  const RECT empty{100, 100, 100, 200};
  // Part of this rectangle lies on the 640x480 page, yet the call is refused as a whole and not
  // clipped.
  const RECT outside{600, 400, 700, 500};
  // The panel row has to stay last: its copy remains in the back page, while every row expects to
  // start from an untouched a.
  const Case cases[] = {
      {"empty", &empty, true, false},
      {"outside", &outside, false, false},
      {"panel", &panel, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(this->driver_.SyncPrevFrame(this->screen_, c.rect), c.result);
    std::vector<std::uint16_t> expected = a;
    if (c.copies) {
      // Right and bottom are exclusive, so the panel covers 512 x 80 pixels.
      for (int y = c.rect->top; y < c.rect->bottom; ++y) {
        for (int x = c.rect->left; x < c.rect->right; ++x) expected[y * 640 + x] = b[y * 640 + x];
      }
    }
    EXPECT_EQ(this->Pixels(), expected);
  }
  EXPECT_TRUE(this->driver_.SyncPrevFrame(this->screen_, nullptr));
  EXPECT_EQ(this->Pixels(), b);
  this->driver_.FreeScreen(front);
  this->driver_.FreeScreen(back);
}

// A measured period is used when it is plausible, as with 7, 16 or 17 ms, and one slow present
// among normal ones does not disturb it. For presents of 0 ms, or a lost one, the display's rate
// decides: 1000 / 75 gives 13. With 120 ms presents, or no rate known, the result is 16. A failed
// hand-over is retried after 500 ms, ten times at most.
TYPED_TEST(FullScreenFlip, CheckFrameRateMeasuresTheRefreshPeriod) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> presents;
    std::uint32_t hz;
    int failShows;
    int neverAcknowledged;
    std::uint32_t result;
    std::vector<std::uint32_t> sleeps;
  };
  std::vector<std::uint32_t> stall(20, 16);
  stall[4] = 120;  // the hand-over, three flips, then the stall
  const Case cases[] = {
      {"16 ms", {16}, 0, 0, -1, 16, {}},
      {"17 ms", {17}, 0, 0, -1, 17, {}},
      {"a stall", stall, 0, 0, -1, 16, {}},
      {"120 ms", {120}, 0, 0, -1, 16, {}},
      {"0 ms at 60 Hz", {0}, 60, 0, -1, 16, {}},
      {"0 ms at 75 Hz", {0}, 75, 0, -1, 13, {}},
      {"0 ms, rate unknown", {0}, 0, 0, -1, 16, {}},
      {"7 ms", {7}, 0, 0, -1, 7, {}},
      {"three failed hand-overs", {16}, 0, 3, -1, 16, {500, 500, 500}},
      {"no hand-over", {16}, 0, -1, -1, 16, std::vector<std::uint32_t>(10, 500)},
      {"the third present lost", {16}, 75, 0, 2, 13, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new target for each row starts its counters at zero; the failure and acknowledgement
    // scripts are counted from there.
    FakePresentTarget target(this->clock_);
    target.presentMs = c.presents;
    target.hz = c.hz;
    target.failShows = c.failShows;
    target.neverAcknowledged = c.neverAcknowledged;
    screen::SetPresentTargetForTest(this->screen_, &target);
    this->clock_.sleeps.clear();
    // Cleared so that a period stored by the previous row cannot satisfy the check below.
    this->screen_->refreshMs = 0;
    EXPECT_EQ(this->driver_.CheckFrameRate(this->screen_), c.result);
    EXPECT_EQ(this->screen_->refreshMs, c.result);
    EXPECT_EQ(this->clock_.sleeps, c.sleeps);
    if (std::string(c.name) == "the third present lost") {
      // The measurement stops at the lost present and shows no further page.
      EXPECT_EQ(target.shows, 3);
    }
    if (std::string(c.name) == "120 ms") {
      EXPECT_GT(this->clock_.now, 5000u);
    }
  }
  // The targets of the loop are gone by now, so the screen must point to the fixture's own target
  // again before anything else uses it.
  screen::SetPresentTargetForTest(this->screen_, &this->target_);
}

// A measured period of 0 with an unknown rate must still give a usable one: 0 ms elapsed is kept,
// and 24, which is 1.5 x 16, is not.
TEST(FullScreenFrameRate, PacingAfterAZeroMeasurementStillDraws) {
  const ScreenDriver d = screentest::InProcessDriver<screen::Rgb565>();
  ScreenRecord record{};
  record.refreshMs = screen::AcceptedRefreshMs(0, 0);
  EXPECT_TRUE(d.CheckFrameFall(&record, 0, 256, 1, true));
  EXPECT_FALSE(d.CheckFrameFall(&record, 24, 256, 1, true));
}

// The real window as the display.
template <class Layout>
class FullScreenHostFlip : public screentest::OpenScreen<Layout> {};
TYPED_TEST_SUITE(FullScreenHostFlip, screentest::Layouts, screentest::LayoutNames);

// Without a window every hand-over fails. The ten pauses of 500 ms pass on the scripted clock, so
// giving up takes no real time.
TYPED_TEST(FullScreenHostFlip, CheckFrameRateOnAGoneWindowGivesUp) {
  SleepRecordingClock clock;
  const host::ScopedClock scoped(&clock);
  host::DestroyWindow(this->screen_->hWnd);
  EXPECT_EQ(this->driver_.CheckFrameRate(this->screen_), 16u);
  EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>(10, 500));
}

// The flip runs on a second thread while this one, the window thread, only sleeps. The present
// count therefore stays put until DiscardMessages pumps, and then rises by exactly one.
TYPED_TEST(FullScreenHostFlip, AFlipFromTheGameThreadNeverWaitsForTheWindowThread) {
  this->FillBack(5);
  const std::vector<std::uint16_t> drawn = this->Pixels();
  const int before = host::PresentCount(this->screen_->hWnd);
  std::atomic<bool> done{false};
  std::thread game([&] {
    std::uint32_t lastTime = 0;
    this->driver_.Flip(this->screen_, &lastTime, 256, 1, true);
    done.store(true);
  });
  // The window thread does not pump until the flip returned (the guard only keeps a broken
  // flip from hanging the test).
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done.load() && std::chrono::steady_clock::now() < guard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(done.load());
  game.join();
  EXPECT_EQ(host::PresentCount(this->screen_->hWnd), before);
  screentest::DiscardMessages();
  EXPECT_EQ(host::PresentCount(this->screen_->hWnd), before + 1);
  EXPECT_EQ(this->Pixels(true), drawn);
}

}  // namespace

namespace {

template <class Layout>
class FullScreenFlip3D : public FullScreenFlip<Layout> {
 protected:
  // Set in the constructor because gtest runs it before SetUp, where the screen is opened.
  FullScreenFlip3D() { this->enable3D_ = true; }
};
TYPED_TEST_SUITE(FullScreenFlip3D, screentest::Layouts, screentest::LayoutNames);

// After a page exchange the device draws into the new back page, not the page being shown.
TYPED_TEST(FullScreenFlip3D, AListAfterAFlipLandsOnTheNewBackPage) {
  ASSERT_TRUE(this->driver_.GetEnable3D(this->screen_));
  this->target_.keepPages = true;
  std::uint32_t lastTime = 0;
  this->FillBack(1);
  this->Flip(&lastTime, 256, 1, true);
  this->FillBack(2);
  // Both pages are read before the draw, so that a triangle landing on the wrong page shows up as
  // a change in the front one.
  const std::vector<std::uint16_t> shown = this->Pixels(true);
  const std::vector<std::uint16_t> back = this->Pixels();
  D3DTLVERTEX triangle[3] = {{10, 10, 0.5F, 1, 0xFFFFFFFF, 0, 0, 0},
                             {110, 10, 0.5F, 1, 0xFFFFFFFF, 0, 0, 0},
                             {10, 110, 0.5F, 1, 0xFFFFFFFF, 0, 0, 0}};
  PrimitiveList list{0, 1, 1, -1, 3, 0, 2, 1, triangle, nullptr};
  EXPECT_EQ(this->driver_.DrawPrimitives(this->screen_, &list), 0);
  const std::vector<std::uint16_t> drawn = this->Pixels();
  EXPECT_EQ(this->Pixels(true), shown);
  // Rgb555 leaves the top bit of the pixel unused, so its white is 0x7FFF.
  const std::uint16_t white = std::is_same_v<TypeParam, screen::Rgb565> ? 0xFFFF : 0x7FFF;
  // The triangle's long side runs along x + y = 120, so (20, 20) lies inside it and (200, 200)
  // well outside.
  EXPECT_EQ(drawn[20 * 640 + 20], white);
  EXPECT_EQ(drawn[200 * 640 + 200], back[200 * 640 + 200]);
  this->driver_.EndScene(this->screen_);
}

}  // namespace
