#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The input of the spline fuzz target, shared by the target and its seed writer. Little-endian:
//   u8          point count; taken modulo kMaxPoints + 1, then cut to the points that follow
//   u8          bit 0: the caller passes a block (else the arrays come from the arena),
//               bit 1: the count is passed negated
//   16 bytes    per point: x, y as raw 64-bit patterns (NaN, infinities and huge values too)
//   8 bytes     per parameter t, raw, at most kMaxTs; what is left over is ignored

namespace qrvtools {

struct SplineFuzzInput {
  static constexpr std::size_t kMaxPoints = 64;
  static constexpr std::size_t kMaxTs = 64;
  static constexpr std::uint8_t kCallerBlock = 1;
  static constexpr std::uint8_t kNegativeCount = 2;

  std::uint8_t options = 0;
  std::vector<double> points;  // x0, y0, x1, y1, ...
  std::vector<double> ts;
};

namespace spline_input {

inline std::uint64_t ReadBits(std::span<const std::uint8_t> data, std::size_t at) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 8; ++k) bits |= std::uint64_t{data[at + k]} << (8 * k);
  return bits;
}

inline void AppendBits(std::string& out, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (std::size_t k = 0; k < 8; ++k) out.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
}

}  // namespace spline_input

inline SplineFuzzInput ReadSplineFuzzInput(std::span<const std::uint8_t> data) {
  SplineFuzzInput input;
  if (data.size() < 2) return input;
  input.options = data[1];
  const std::size_t asked = data[0] % (SplineFuzzInput::kMaxPoints + 1);
  const std::size_t count = std::min(asked, (data.size() - 2) / 16);
  std::size_t at = 2;
  for (std::size_t k = 0; k < 2 * count; ++k, at += 8) {
    input.points.push_back(std::bit_cast<double>(spline_input::ReadBits(data, at)));
  }
  for (; at + 8 <= data.size() && input.ts.size() < SplineFuzzInput::kMaxTs; at += 8) {
    input.ts.push_back(std::bit_cast<double>(spline_input::ReadBits(data, at)));
  }
  return input;
}

inline std::string BuildSplineFuzzInput(const SplineFuzzInput& input) {
  std::string out;
  out.push_back(static_cast<char>(input.points.size() / 2));
  out.push_back(static_cast<char>(input.options));
  for (const double v : input.points) spline_input::AppendBits(out, v);
  for (const double t : input.ts) spline_input::AppendBits(out, t);
  return out;
}

}  // namespace qrvtools
