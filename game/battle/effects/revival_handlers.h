#pragma once

#include <array>
#include <cstdint>

// A stats word of a raised enemy and the value it takes on when it stands up again.
struct RaisedStatWord {
  int word;
  std::uint16_t value;
};

inline constexpr int kRaisedStatWords = 9;
extern const std::array<RaisedStatWord, kRaisedStatWords> kRaisedStatValues;
