#pragma once

#include <string>

namespace qrvtest {

// Sends everything written to file descriptor 2 into a temporary file until Stop().
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Restores file descriptor 2; further calls do nothing.
  void Stop();
  // What was written so far; stops the capture first.
  std::string Text();

 private:
  int saved_ = -1;
  int file_ = -1;
};

}  // namespace qrvtest
