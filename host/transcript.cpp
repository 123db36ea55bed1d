/*
 * Appends lines to a file named by an environment variable, and counts the process's threads
 * through /proc. The variable is read again for each line, so an unset or empty one turns logging
 * off at once. WaitForProcessThreads polls the count until it is low enough or time runs out.
 */
#include "host/transcript.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace host {
namespace {

std::mutex gTranscriptMutex;

const char* TranscriptPath() {
  const char* path = std::getenv("QRV_TRANSCRIPT");
  return path != nullptr && path[0] != '\0' ? path : nullptr;
}

bool WithTimes() {
  const char* times = std::getenv("QRV_TRANSCRIPT_TIMES");
  return times != nullptr && times[0] == '1' && times[1] == '\0';
}

std::string TimeStamp() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Microseconds: 2 s and 5000 ns give 2000005.
  return std::to_string(static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000) + " ";
}

}  // namespace

bool TranscriptEnabled() { return TranscriptPath() != nullptr; }

void Transcript(std::string_view line) {
  const char* path = TranscriptPath();
  if (path == nullptr) return;
  std::string text = WithTimes() ? TimeStamp() : std::string();
  text.append(line);
  text.push_back('\n');
  // Keeps a line whole among this process's threads even when write takes it in parts.
  const std::lock_guard lock(gTranscriptMutex);
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

int CountProcessThreads() {
  DIR* folder = opendir("/proc/self/task");
  if (folder == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(folder)) {
    // Each thread has an entry named by its id; this skips "." and "..".
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(folder);
  return count;
}

int WaitForProcessThreads(int count, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const int threads = CountProcessThreads();
    // A failed count (-1) is retried until the deadline. The last count is returned either way, so
    // the caller must compare it to detect a timeout.
    if ((threads >= 0 && threads <= count) || std::chrono::steady_clock::now() >= deadline) {
      return threads;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace host
