#include "host/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "host/sdl_handles.h"
#include "host/window.h"

namespace {

std::vector<std::pair<WindowHandle, std::uint32_t>> gSeen;

std::intptr_t RecordingProc(WindowHandle window, std::uint32_t message, std::uintptr_t,
                            std::intptr_t) {
  gSeen.emplace_back(window, message);
  return 7;
}

// A small window with the recording procedure; the queue starts empty.
class HostMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    host::WindowParams params;
    params.title = "messages";
    params.width = 64;
    params.height = 48;
    params.proc = &RecordingProc;
    params.frameWidth = 16;
    params.frameHeight = 16;
    window_ = host::CreateWindow(params);
    ASSERT_NE(window_, nullptr);
    Drain();
    gSeen.clear();
  }
  void TearDown() override {
    host::FreeWindow(window_);
    Drain();
  }
  static void Drain() {
    host::Message message;
    while (host::PeekMessage(message, true)) {
    }
  }

  WindowHandle window_ = nullptr;
};

TEST_F(HostMessages, QuitComesOnceTheQueueIsEmpty) {
  host::PostWindowMessage(window_, kWmPaint, 0, 0);
  host::PostQuit(3);
  host::PostThreadMessage(kGameThreadEnded, 0, 0);
  host::Message message;
  ASSERT_TRUE(host::WaitMessage(message));
  EXPECT_EQ(message.message, kWmPaint);
  EXPECT_EQ(host::DispatchMessage(message), 7);
  ASSERT_TRUE(host::WaitMessage(message));
  EXPECT_EQ(message.message, kGameThreadEnded);
  EXPECT_FALSE(host::WaitMessage(message));
  EXPECT_EQ(message.message, kWmQuit);
  EXPECT_EQ(message.wParam, 3u);
  EXPECT_FALSE(host::PeekMessage(message, true));
}

// The window thread sleeps in WaitMessage while another thread hands over messages, frames
// and the quit: each wakes it, messages come in order, every frame the other thread waited
// for is presented, and the quit comes last with nothing left.
TEST_F(HostMessages, WorkPostedWhileTheWindowThreadSleepsWakesIt) {
  std::atomic<int> shown{0};
  std::thread poster([&] {
    for (int n = 0; n < 3; ++n) {
      while (!host::detail::IsWindowThreadWaiting()) std::this_thread::yield();
      host::PostWindowMessage(window_, kWmPaint, static_cast<std::uintptr_t>(n), 0);
      host::PostWindowMessage(window_, kWmKeyUp, static_cast<std::uintptr_t>(n), 0);
    }
    for (int n = 1; n <= 3; ++n) {
      while (!host::detail::IsWindowThreadWaiting()) std::this_thread::yield();
      const std::vector<std::uint16_t> frame(16 * 16, static_cast<std::uint16_t>(0x07E0 + n));
      host::ShowFrame(window_, frame.data());
      // The next frame only once this one is shown, so none is replaced.
      while (host::PresentCount(window_) < n) std::this_thread::yield();
      shown.store(n);
    }
    while (!host::detail::IsWindowThreadWaiting()) std::this_thread::yield();
    host::PostQuit(5);
  });
  std::vector<std::pair<std::uint32_t, std::uintptr_t>> messages;
  host::Message message;
  while (host::WaitMessage(message)) messages.emplace_back(message.message, message.wParam);
  poster.join();
  EXPECT_EQ(message.wParam, 5u);
  EXPECT_EQ(messages, (std::vector<std::pair<std::uint32_t, std::uintptr_t>>{{kWmPaint, 0},
                                                                             {kWmKeyUp, 0},
                                                                             {kWmPaint, 1},
                                                                             {kWmKeyUp, 1},
                                                                             {kWmPaint, 2},
                                                                             {kWmKeyUp, 2}}));
  EXPECT_EQ(shown.load(), 3);
  EXPECT_EQ(host::PresentCount(window_), 3);
  EXPECT_FALSE(host::PeekMessage(message, true));
}

// A frame the same as the one the window shows counts as presented at once, without a
// request to the window thread; after a resize or a window event, which may have changed what
// the window shows, the same frame goes through the window thread again, and so does any other
// frame.
TEST_F(HostMessages, TheFrameTheWindowShowsAlreadyNeedsNoPresent) {
  const auto showFromAnotherThread = [this](std::uint16_t colour) {
    const std::vector<std::uint16_t> frame(16 * 16, colour);
    std::thread([&] { host::ShowFrame(window_, frame.data()); }).join();
  };
  const auto pump = [] {
    host::Message message;
    host::PeekMessage(message, false);
  };
  showFromAnotherThread(0x001F);
  EXPECT_EQ(host::PresentCount(window_), 0);
  pump();
  EXPECT_EQ(host::PresentCount(window_), 1);
  showFromAnotherThread(0x001F);
  EXPECT_EQ(host::PresentCount(window_), 2);

  ASSERT_TRUE(host::SetClientSize(window_, 80, 60));
  pump();
  showFromAnotherThread(0x001F);
  EXPECT_EQ(host::PresentCount(window_), 2);
  pump();
  EXPECT_EQ(host::PresentCount(window_), 3);

  showFromAnotherThread(0xF800);
  EXPECT_EQ(host::PresentCount(window_), 3);
  pump();
  EXPECT_EQ(host::PresentCount(window_), 4);
}

// ShowFrame tells whether a frame is the one handed over before, so a caller can keep its own
// copy of it: not for the first frame, a changed one, or after a frame the window thread showed
// itself (which bypasses the slot the comparison uses).
TEST_F(HostMessages, ShowFrameTellsAFrameTheSameAsTheLastOne) {
  const auto show = [this](std::uint16_t colour, bool fromWindowThread) {
    const std::vector<std::uint16_t> frame(16 * 16, colour);
    bool same = true;
    if (fromWindowThread) {
      EXPECT_TRUE(host::ShowFrame(window_, frame.data(), same));
    } else {
      std::thread([&] { EXPECT_TRUE(host::ShowFrame(window_, frame.data(), same)); }).join();
    }
    return same;
  };
  const struct {
    std::uint16_t colour;
    bool fromWindowThread;
    bool same;
  } steps[] = {
      {0x0000, false, false}, {0x0000, false, true}, {0x001F, false, false},
      {0x001F, false, true},  {0x001F, true, false}, {0x001F, false, false},
      {0x001F, false, true},  {0xF800, true, false}, {0x001F, false, false},
  };
  for (std::size_t n = 0; n < std::size(steps); ++n) {
    EXPECT_EQ(show(steps[n].colour, steps[n].fromWindowThread), steps[n].same) << n;
  }
  host::DestroyWindow(window_);
  const std::vector<std::uint16_t> frame(16 * 16, 0x001F);
  bool same = true;
  EXPECT_FALSE(host::ShowFrame(window_, frame.data(), same));
  EXPECT_FALSE(same);
}

TEST_F(HostMessages, PeekWithoutRemoveLeavesTheMessage) {
  host::PostWindowMessage(window_, kWmPaint, 0, 0);
  host::Message message;
  ASSERT_TRUE(host::PeekMessage(message, false));
  ASSERT_TRUE(host::PeekMessage(message, true));
  EXPECT_EQ(message.message, kWmPaint);
  EXPECT_FALSE(host::PeekMessage(message, true));
}

TEST_F(HostMessages, DestroyDeliversOneDestroyAndDropsTheWindowsMessages) {
  host::PostWindowMessage(window_, kWmPaint, 0, 0);
  host::PostThreadMessage(kGameThreadEnded, 0, 0);
  host::DestroyWindow(window_);
  host::DestroyWindow(window_);
  EXPECT_EQ(gSeen, (std::vector<std::pair<WindowHandle, std::uint32_t>>{{window_, kWmDestroy}}));
  EXPECT_FALSE(host::IsWindowAlive(window_));
  EXPECT_FALSE(host::PostWindowMessage(window_, kWmPaint, 0, 0));
  EXPECT_EQ(host::SendWindowMessage(window_, kWmPaint, 0, 0), 0);
  host::Message message;
  ASSERT_TRUE(host::PeekMessage(message, true));
  EXPECT_EQ(message.message, kGameThreadEnded);
  EXPECT_FALSE(host::PeekMessage(message, true));
  EXPECT_EQ(host::LiveSdlObjects(host::SdlObject::kWindow), 0);
}

}  // namespace
