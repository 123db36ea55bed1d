/*
 * Builds a deterministic byte buffer that mixes data of different compressibility: a 16-bit
 * picture, small masked tiles, zero-padded records and plain noise. Each part appends to the same
 * vector and draws from one shared generator, so the order of the parts, and the number of draws
 * each makes, affects the later random values. Changing either changes the payload from there on.
 */
#include "tools/archive/payload.h"

#include <algorithm>
#include <cstddef>

namespace qrvtools {
namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kChipCount = 256;
constexpr int kChipSide = 16;
constexpr int kTextRecords = 2'000;
constexpr std::size_t kTextRecordSize = 64;
constexpr std::size_t kNameSize = 24;
constexpr std::size_t kRandomBytes = 64 * 1024;

// splitmix64 with a fixed seed: the payload is the same everywhere.
class Random {
 public:
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0..n - 1; n must not be 0.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

 private:
  std::uint64_t state_ = 0x5152'5600'2024'0003ull;
};

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// Each channel keeps its low 5 bits, so larger values wrap: panel 7 below asks for red 35 and gets
// 3.
std::uint32_t Rgb555(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (r & 31) << 10 | (g & 31) << 5 | (b & 31);
}

void AppendPicture(std::vector<std::uint8_t>& out, Random& random) {
  PutU32(out, kPictureWidth);
  PutU32(out, kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      std::uint32_t pixel;
      if (y < 160) {
        // Sky-like gradient, a little noise in the low bit.
        pixel = Rgb555(x * 32 / kPictureWidth, y * 32 / 160, 31 - y * 16 / 160) ^
                (random.Below(8) == 0 ? 1u : 0u);
      } else if (y < 320) {
        // Flat areas: panels of one colour.
        const int panel = (x / 80) + (y - 160) / 40 * 8;
        // Panels are 80 by 40 pixels, numbered 0..31 across 4 rows of 8: x = 100, y = 210 gives 1
        // + 1 * 8 = 9.
        pixel = Rgb555(panel * 5, panel * 3 + 4, 20 - panel % 16);
      } else if (y < 360) {
        // A dithered band of two alternating colours.
        pixel = ((x ^ y) & 1) != 0 ? Rgb555(28, 12, 4) : Rgb555(4, 12, 28);
      } else {
        pixel = Rgb555(x / 40, (x + y) / 60, y / 32);
      }
      PutU16(out, pixel);
    }
  }
}

// 16 rows of {transparency mask, translucent-row flag, 16 pixels}, then a 16x16 alpha plane.
void AppendChips(std::vector<std::uint8_t>& out, Random& random) {
  for (int chip = 0; chip < kChipCount; ++chip) {
    // Borders cycle through 1..4, leaving opaque squares of 14 down to 8 pixels a side.
    const int border = 1 + chip % 4;
    const std::uint32_t base = Rgb555(chip % 32, chip / 8, 31 - chip % 32);
    for (int y = 0; y < kChipSide; ++y) {
      const bool rowInside = y >= border && y < kChipSide - border;
      std::uint32_t mask = 0;
      for (int x = 0; x < kChipSide; ++x) {
        // The top bit is the leftmost pixel; a border of 1 gives 0x7FFE on the inner rows.
        if (rowInside && x >= border && x < kChipSide - border) mask |= 0x8000u >> x;
      }
      PutU16(out, mask);
      PutU16(out, rowInside && (y == border || y == kChipSide - border - 1) ? 1 : 0);
      for (int x = 0; x < kChipSide; ++x) {
        const bool opaque = (mask & (0x8000u >> x)) != 0;
        // Draws only for opaque pixels, so border widths also set how far the generator advances.
        PutU16(out, opaque ? base + static_cast<std::uint32_t>(x + y) / 4 + random.Below(2) : 0);
      }
    }
    for (int y = 0; y < kChipSide; ++y) {
      for (int x = 0; x < kChipSide; ++x) {
        const int edge = std::min(std::min(x, kChipSide - 1 - x), std::min(y, kChipSide - 1 - y));
        // Rises inward from the border in steps of 11, capped at 32: a border of 1 gives 0, 11,
        // 22, 32 for edges 0 to 3.
        out.push_back(
            static_cast<std::uint8_t>(edge < border ? 0 : std::min(32, (edge - border + 1) * 11)));
      }
    }
  }
}

// {GBK name of 24 bytes, zero padded; level, hp, mp, attack, defence, price as i32; zeros}.
void AppendTextRecords(std::vector<std::uint8_t>& out, Random& random) {
  for (int record = 0; record < kTextRecords; ++record) {
    const std::size_t start = out.size();
    const std::uint32_t characters = 2 + random.Below(5);
    for (std::uint32_t i = 0; i < characters; ++i) {
      // GB2312 hanzi: lead 0xB0..0xD7, trail 0xA1..0xF9.
      out.push_back(static_cast<std::uint8_t>(0xB0 + random.Below(0xD7 - 0xB0 + 1)));
      // Separate statements fix which draw becomes the lead byte and which the trail.
      out.push_back(static_cast<std::uint8_t>(0xA1 + random.Below(0xF9 - 0xA1 + 1)));
    }
    out.resize(start + kNameSize, 0);
    PutU32(out, 1 + random.Below(50));
    PutU32(out, 100 + random.Below(9000));
    PutU32(out, random.Below(999));
    PutU32(out, 10 + random.Below(200));
    PutU32(out, 10 + random.Below(200));
    PutU32(out, random.Below(20) * 50);
    // Name and six fields take 24 + 24 = 48 bytes; the other 16 become zeros.
    out.resize(start + kTextRecordSize, 0);
  }
}

}  // namespace

std::vector<std::uint8_t> MakeBenchmarkPayload() {
  Random random;
  std::vector<std::uint8_t> out;
  // Covers the total of 614,408 + 212,992 + 128,000 + 65,536 = 1,020,936 bytes without
  // reallocating.
  out.reserve(1'100'000);
  AppendPicture(out, random);
  AppendChips(out, random);
  AppendTextRecords(out, random);
  for (std::size_t i = 0; i < kRandomBytes; ++i) {
    out.push_back(static_cast<std::uint8_t>(random.Next() >> 56));
  }
  return out;
}

}  // namespace qrvtools
