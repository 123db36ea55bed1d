/*
 * Checks the log that host::Transcript appends to and the counting of the process's threads. The
 * log goes to the file named by QRV_TRANSCRIPT, and the tests set and unset the variable between
 * calls, so a change has to take effect at the next call. The environment belongs to the whole
 * process, so tests that turn logging on turn it off again. The thread tests take a count first
 * and measure later ones against it.
 */
#include "host/transcript.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

// A file that cannot be opened reads as empty text, so a transcript that was never written fails
// the comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Transcript, AppendsLinesOnlyWhenNamed) {
  qrvtest::TempFolder temp;
  const std::string path = temp.Path() + "/transcript.txt";
  // The environment the tests were started with may already name a transcript.
  unsetenv("QRV_TRANSCRIPT");
  EXPECT_FALSE(host::TranscriptEnabled());
  host::Transcript("lost");

  setenv("QRV_TRANSCRIPT", path.c_str(), 1);
  EXPECT_TRUE(host::TranscriptEnabled());
  host::Transcript("start");
  host::Transcript("thread end 1");
  unsetenv("QRV_TRANSCRIPT");
  host::Transcript("lost too");

  // The file is read while the process still runs, so each line has to be written out by the time
  // its call returns.
  EXPECT_EQ(ReadAll(path), "start\nthread end 1\n");
}

std::int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The division rounds down: 2 s and 1,999 ns give 2,000,001.
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

TEST(Transcript, StampsLinesWithTheMonotonicClockWhenAsked) {
  qrvtest::TempFolder temp;
  const std::string path = temp.Path() + "/transcript.txt";
  setenv("QRV_TRANSCRIPT", path.c_str(), 1);
  setenv("QRV_TRANSCRIPT_TIMES", "1", 1);
  const std::int64_t before = MonotonicMicros();
  host::Transcript("thread start 0");
  const std::int64_t after = MonotonicMicros();
  // The value 0 means no stamps, just as an unset variable does.
  setenv("QRV_TRANSCRIPT_TIMES", "0", 1);
  host::Transcript("frame");
  unsetenv("QRV_TRANSCRIPT_TIMES");
  unsetenv("QRV_TRANSCRIPT");

  std::istringstream lines(ReadAll(path));
  std::int64_t stamp = 0;
  std::string rest;
  lines >> stamp;
  std::getline(lines, rest);
  // Reading the number stops at the space after it, so the rest of the line still begins with that
  // space.
  EXPECT_EQ(rest, " thread start 0");
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  std::getline(lines, rest);
  EXPECT_EQ(rest, "frame");
}

TEST(Transcript, LinesFromThreadsStayWhole) {
  qrvtest::TempFolder temp;
  const std::string path = temp.Path() + "/transcript.txt";
  setenv("QRV_TRANSCRIPT", path.c_str(), 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) host::Transcript("0123456789abcdefghij");
    });
  }
  // The threads must end before unsetenv, since changing the environment while others read it is a
  // data race.
  for (std::thread& thread : threads) thread.join();
  unsetenv("QRV_TRANSCRIPT");

  std::istringstream lines(ReadAll(path));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_EQ(line, "0123456789abcdefghij");
  }
  // Four threads with 50 lines each make 200. A lost line shows here, a mixed one in the
  // comparison above.
  EXPECT_EQ(count, 200);
}

TEST(CountProcessThreads, SeesAThreadComeAndGo) {
  const int before = host::CountProcessThreads();
  ASSERT_GE(before, 1);
  // The extra thread counts while it is running itself, so it is certain to be in the total.
  std::thread extra([&] { EXPECT_EQ(host::CountProcessThreads(), before + 1); });
  extra.join();
  EXPECT_EQ(host::WaitForProcessThreads(before, 500), before);
}

// The system may list a joined thread for a moment; the wait never reports it.
TEST(CountProcessThreads, AJoinedThreadIsNeverCountedByTheWait) {
  const int before = host::CountProcessThreads();
  for (int i = 0; i < 300; ++i) {
    std::thread([] {}).join();
    ASSERT_EQ(host::WaitForProcessThreads(before, 500), before) << "round " << i;
  }
}

TEST(CountProcessThreads, TheWaitEndsWithTheLastCountWhenAThreadStays) {
  const int before = host::CountProcessThreads();
  std::atomic<bool> stop{false};
  std::thread stays([&] {
    while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // The thread stays until stop is set, so the count cannot fall back and the wait has to give up
  // at its limit.
  EXPECT_EQ(host::WaitForProcessThreads(before, 20), before + 1);
  // The flag has to be set before the join, which would otherwise never return.
  stop = true;
  stays.join();
}

}  // namespace
