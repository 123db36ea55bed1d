#pragma once

#include <cstdio>
#include <vector>

// Data errors write a line to stderr each; the fuzzer's own output and sanitizer reports still
// reach the original stderr. The lines are thrown away, so they are buffered: a system call for
// each would cost more than the read that failed. A target's LLVMFuzzerInitialize calls this.
inline void QuietStderr(int* argc, char*** argv) {
  std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
  static std::vector<char*> args;
  static char quiet[] = "-close_fd_mask=2";
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, quiet);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}
