#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qrvtest {

// The ways a save file was found damaged on disk, made from a good file of some size.
struct DamagedSave {
  const char* name;
  std::string bytes;
};

inline std::vector<DamagedSave> DamagedSaves(const std::string& good) {
  std::string random(good.size(), '\0');
  std::uint32_t x = 2024;
  for (char& byte : random) {
    x = x * 1103515245 + 12345;
    byte = static_cast<char>(x >> 24);
  }
  std::string overwritten = good;
  overwritten.replace(good.size() / 2, 4, "\xFF\xFF\xFF\xFF");
  return {{"random bytes", random},
          {"cut short", good.substr(0, good.size() / 2)},
          {"four bytes overwritten", overwritten},
          {"empty", ""}};
}

}  // namespace qrvtest
