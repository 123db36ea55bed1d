#pragma once

#include <cstdlib>

// A property every input must keep: breaking it aborts, so libFuzzer keeps the input.
inline void Require(bool condition) {
  if (!condition) std::abort();
}
