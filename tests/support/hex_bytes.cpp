/*
 * Splits each byte into its high and low four bits and looks both up as digits.
 */
#include "tests/support/hex_bytes.h"

#include <cstdint>

namespace qrvtest {

std::string Hex(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (!out.empty()) out += ' ';
    // Where char is signed, bytes from 0x80 up would give a negative index without the cast.
    out += kDigits[static_cast<std::uint8_t>(c) >> 4];
    out += kDigits[static_cast<std::uint8_t>(c) & 15];
  }
  return out;
}

}  // namespace qrvtest
