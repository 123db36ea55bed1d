/*
 * Checks how close requests, signals and a second program instance reach the game as thread
 * messages. The close flag is process-wide state, so the in-process test resets it before and
 * after use. Tests that start the service or raise signals run in a death-test child, whose exit
 * code tells which step failed.
 */
#include "host/process_service.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "host/messages.h"
#include "host/single_instance.h"

namespace {

// Takes queued thread messages until `message` comes or 5 s pass.
bool WaitForThreadMessage(std::uint32_t message) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    host::Message m;
    // Drains the whole queue before sleeping. Messages that do not match are removed and dropped,
    // so a caller waiting for two messages must ask for them in the order they arrive.
    while (host::PeekMessage(m, true)) {
      if (m.window == nullptr && m.message == message) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(ProcessService, RequestCloseSetsTheFlagAndPostsTheRequest) {
  host::ResetCloseRequestForTests();
  EXPECT_FALSE(host::CloseRequested());
  host::RequestClose();
  EXPECT_TRUE(host::CloseRequested());
  EXPECT_TRUE(WaitForThreadMessage(host::kCloseRequest));
  host::ResetCloseRequestForTests();
}

TEST(ProcessService, MessageNumbersFollowTheGameThreadsEnd) {
  EXPECT_EQ(host::kCloseRequest, 0x501u);
  EXPECT_EQ(host::kRaiseRequest, 0x502u);
}

// The signals are blocked before the service starts, as main does; the first one becomes a
// close request and the process lives on.
TEST(ProcessServiceDeathTest, FirstSignalClosesSecondEndsTheProcess) {
  // The threadsafe style runs the test program anew for the child, so no thread of the parent is
  // carried into it by a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        host::BlockCloseSignals();
        if (!host::StartProcessService()) _exit(10);
        kill(getpid(), SIGTERM);
        if (!WaitForThreadMessage(host::kCloseRequest) || !host::CloseRequested()) _exit(11);
        kill(getpid(), SIGINT);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        _exit(12);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

// Exit code 11 would mean that stopping the service was itself taken for a close request.
TEST(ProcessServiceDeathTest, StopsCleanlyWithoutSignals) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        host::BlockCloseSignals();
        if (!host::StartProcessService()) _exit(10);
        host::StopProcessService();
        _exit(host::CloseRequested() ? 11 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The process id in the name keeps parallel test runs from claiming each other's lock. The first
// lock's socket must be watched before the second Acquire, because the raise request is posted
// from what arrives there.
TEST(ProcessServiceDeathTest, ASecondCopyPostsARaiseRequest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        host::BlockCloseSignals();
        if (!host::StartProcessService()) _exit(10);
        const std::string name = "VantorServiceTest." + std::to_string(getpid());
        host::InstanceLock first;
        if (first.Acquire(name) != host::InstanceLock::Claim::kFirst) _exit(11);
        host::WatchInstanceSocket(first.Socket());
        host::InstanceLock second;
        if (second.Acquire(name) != host::InstanceLock::Claim::kNotified) _exit(12);
        if (!WaitForThreadMessage(host::kRaiseRequest)) _exit(13);
        host::StopProcessService();
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
