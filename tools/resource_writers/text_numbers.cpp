/*
 * Turns text tokens into range-checked numbers and floats back into text. The list readers take
 * tokens from a line's stream and pass each to the single-token readers, and failures go through
 * FailAtLine, which throws with the line number. Callers finish a line with TextLineEnds to refuse
 * leftovers.
 */
#include "tools/resource_writers/text_numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace qrvtools {

void FailAtLine(int line, const std::string& why) {
  throw std::invalid_argument("line " + std::to_string(line) + ": " + why);
}

std::int64_t TextInteger(const std::string& token, int line, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  try {
    std::size_t used = 0;
    // Base 0 lets the prefix choose the base, so "0x10" gives 16.
    value = std::stoll(token, &used, 0);
    if (used != token.size()) throw std::invalid_argument(token);
  } catch (const std::logic_error&) {
    FailAtLine(line, "not a number: " + token);
  }
  if (value < min || value > max) {
    FailAtLine(line, token + " outside " + std::to_string(min) + ".." + std::to_string(max));
  }
  return value;
}

float TextFloat(const std::string& token, int line) {
  // strtof, unlike from_chars, also reads the "nan" and "inf" that FloatText writes.
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it, so an old value would mislead the
  // test below.
  errno = 0;
  const float value = std::strtof(token.c_str(), &end);
  if (token.empty() || end != token.c_str() + token.size())
    FailAtLine(line, "not a number: " + token);
  // Only overflow fails: "1e39" is refused, while a literal "inf" leaves errno alone and a tiny
  // value that underflows is accepted.
  if (errno == ERANGE && std::isinf(value)) FailAtLine(line, token + " outside the float range");
  return value;
}

// The count is tested before the next token is read, so whatever follows the numbers stays in the
// stream for the caller.
std::vector<std::int64_t> TextIntegers(std::istringstream& in, std::size_t count, int line,
                                       std::int64_t min, std::int64_t max) {
  std::vector<std::int64_t> values;
  std::string token;
  while (values.size() < count && in >> token) values.push_back(TextInteger(token, line, min, max));
  if (values.size() != count) FailAtLine(line, "expected " + std::to_string(count) + " numbers");
  return values;
}

std::vector<float> TextFloats(std::istringstream& in, std::size_t count, int line) {
  std::vector<float> values;
  std::string token;
  while (values.size() < count && in >> token) values.push_back(TextFloat(token, line));
  if (values.size() != count) FailAtLine(line, "expected " + std::to_string(count) + " numbers");
  return values;
}

void TextLineEnds(std::istringstream& in, int line) {
  std::string token;
  if (in >> token) FailAtLine(line, "unexpected " + token);
}

std::string FloatText(float value) {
  if (std::isnan(value)) return "nan";
  char buffer[64];
  // The result has no terminating null; result.ptr marks its end.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace qrvtools
