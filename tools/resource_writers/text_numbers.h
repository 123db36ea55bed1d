#pragma once

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

// Number reading and writing shared by the mesh and track text forms.

namespace qrvtools {

// The range of an i32 field, as the readers' bounds.
inline constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void FailAtLine(int line, const std::string& why);

// An integer in min..max, decimal or 0x hex.
std::int64_t TextInteger(const std::string& token, int line, std::int64_t min, std::int64_t max);
float TextFloat(const std::string& token, int line);

// Exactly `count` more tokens of the line as integers in min..max (or floats).
std::vector<std::int64_t> TextIntegers(std::istringstream& in, std::size_t count, int line,
                                       std::int64_t min, std::int64_t max);
std::vector<float> TextFloats(std::istringstream& in, std::size_t count, int line);
// Fails when the line has more tokens.
void TextLineEnds(std::istringstream& in, int line);

// The shortest form that reads back as the same float (NaN payloads aside).
std::string FloatText(float value);

}  // namespace qrvtools
