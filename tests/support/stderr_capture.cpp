/*
 * Redirects descriptor 2 to an unnamed temporary file and reads it back. The constructor saves the
 * old descriptor, Stop() restores it, and Text() reads the file after stopping.
 */
#include "tests/support/stderr_capture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tests/support/temp_folder.h"

namespace qrvtest {

StderrCapture::StderrCapture() {
  std::string pattern = TempRoot() + "/qrvtest-stderr-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  file_ = mkstemp(buffer.data());
  if (file_ < 0) throw std::runtime_error("mkstemp " + pattern + ": " + std::strerror(errno));
  // With its name removed, the file disappears once its last descriptor is closed.
  unlink(buffer.data());
  // Text buffered earlier must still go to the old target.
  std::fflush(stderr);
  saved_ = dup(2);
  if (saved_ < 0 || dup2(file_, 2) < 0) {
    // The close() calls below may overwrite errno.
    const int error = errno;
    if (saved_ >= 0) close(saved_);
    close(file_);
    throw std::runtime_error(std::string("redirecting stderr: ") + std::strerror(error));
  }
}

StderrCapture::~StderrCapture() {
  Stop();
  close(file_);
}

void StderrCapture::Stop() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, 2);
  close(saved_);
  saved_ = -1;
}

std::string StderrCapture::Text() {
  Stop();
  std::string text;
  char chunk[4096];
  off_t offset = 0;
  for (;;) {
    // pread takes its own offset; the descriptor's shared position is left behind the written
    // text.
    const ssize_t n = pread(file_, chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    offset += n;
  }
  return text;
}

}  // namespace qrvtest
