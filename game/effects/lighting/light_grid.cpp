#include "game/effects/lighting/light_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/core/base/rounding.h"

namespace {

constexpr std::int64_t kHeld = std::int64_t{1} << 24;

std::int64_t Held(std::int64_t v) { return std::clamp(v, -kHeld, kHeld); }

std::int64_t CeilDiv16(std::int64_t v) { return -((-v) >> 4); }
// Rounded toward minus infinity; b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return q * b > a ? q - 1 : q;
}

// floor ((start + i x step) / divisor) for i = 0, 1, ..: a quotient and a remainder in
// 0 .. divisor - 1 stepped by additions, exact at every step, so a row costs two divisions
// rather than one a column.
class FloorSteps {
 public:
  FloorSteps(std::int64_t start, std::int64_t step, std::int64_t divisor)
      : quotient_(FloorDiv(start, divisor)),
        remainder_(start - quotient_ * divisor),
        stepQuotient_(FloorDiv(step, divisor)),
        stepRemainder_(step - stepQuotient_ * divisor),
        divisor_(divisor) {}

  std::int64_t Value() const { return quotient_; }
  void Next() {
    quotient_ += stepQuotient_;
    remainder_ += stepRemainder_;
    if (remainder_ >= divisor_) {
      ++quotient_;
      remainder_ -= divisor_;
    }
  }

 private:
  std::int64_t quotient_;
  std::int64_t remainder_;
  std::int64_t stepQuotient_;
  std::int64_t stepRemainder_;
  std::int64_t divisor_;
};

std::int32_t Stored(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void FillHalfWidthTable(std::int32_t* table) {
  for (std::int32_t i = 0; i < kHalfWidthEntries; ++i) {
    const double s = (i - 128 + 0.5) * 0.0078125;
    table[i] = static_cast<std::int32_t>(std::trunc(std::sqrt(1.0 - s * s) * 98304.0));
  }
}

void LightGrid::Fill(std::int32_t value) { std::fill(values_, values_ + kLightPoints, value); }

void LightGrid::WriteBaseLight(std::int64_t cx, std::int64_t cy, std::int64_t radius,
                               std::int64_t centreValue, std::int32_t ambient) {
  Fill(ambient);
  if (radius <= 0) return;
  Shape(cx, cy, radius, Held(Held(centreValue) - ambient),
        [&](std::int32_t i, std::int64_t term) { values_[i] = Stored(ambient + term); });
}

void LightGrid::AddLight(std::int64_t cx, std::int64_t cy, std::int64_t strength,
                         std::int64_t radius) {
  if (radius <= 0) return;
  Shape(cx, cy, radius, Held(strength),
        [&](std::int32_t i, std::int64_t term) { values_[i] = Stored(values_[i] + term); });
}

// Each row and column value is computed from the exact fraction with floor divisions, so a
// point is floor (floor (row value) x share) whatever the radius: per-pixel slopes held in 8.8
// would drift by up to w / 256 units across a wide light.
template <typename Put>
void LightGrid::Shape(std::int64_t cx, std::int64_t cy, std::int64_t radius, std::int64_t value,
                      Put put) const {
  const std::int64_t r = std::min(radius, kHeld);
  const std::int64_t top = cy - r;
  const std::int64_t bottom = cy + r;
  if (top >= kLightViewHeight || bottom < 0) return;
  const std::int64_t firstRow = top < 0 ? 0 : CeilDiv16(top);
  const std::int64_t centreRow = cy < 0 ? 0 : cy >= kLightViewHeight ? kLightRows : CeilDiv16(cy);
  const std::int64_t endRow = bottom >= kLightViewHeight ? kLightRows : FloorDiv16(bottom);
  const std::int64_t value8 = value * 256;
  for (std::int64_t row = firstRow; row < endRow; ++row) {
    const std::int64_t y = 16 * row;
    const std::int64_t part = row < centreRow ? y - top : bottom - y;
    // (y - top) x 128 / r: wide, since y - top reaches 2r.
    const std::int64_t k = FloorDiv(((y - top) * 128), r);
    Row(static_cast<std::int32_t>(row), cx, r, FloorDiv(value8 * part, r), k, put);
  }
}

template <typename Put>
void LightGrid::Row(std::int32_t row, std::int64_t cx, std::int64_t radius, std::int64_t row8,
                    std::int64_t k, Put put) const {
  // Past the bottom the index would leave the table; the last entry is the edge.
  const std::int64_t w =
      (radius * halfWidths_[std::clamp<std::int64_t>(k, 0, kHalfWidthEntries - 1)]) >> 16;
  if (w < 1) return;
  const std::int64_t left = cx - w;
  const std::int64_t right = cx + w;
  if (left >= kLightViewWidth || right < 0) return;
  const std::int64_t firstColumn = left < 0 ? 0 : CeilDiv16(left);
  const std::int64_t centreColumn = cx < 0                  ? 0
                                    : cx >= kLightViewWidth ? kLightColumns
                                                            : CeilDiv16(cx);
  const std::int64_t endColumn = right >= kLightViewWidth ? kLightColumns : FloorDiv16(right);
  // The row value rounded down to whole units is shared out along the row.
  const std::int64_t whole8 = (row8 >> 8) * 256;
  const std::int32_t base = row * kLightColumns;
  if (firstColumn < centreColumn) {
    FloorSteps share(whole8 * (16 * firstColumn - left), whole8 * 16, w);
    for (std::int64_t column = firstColumn; column < centreColumn; ++column, share.Next()) {
      put(base + static_cast<std::int32_t>(column), share.Value() >> 8);
    }
  }
  if (centreColumn < endColumn) {
    FloorSteps share(whole8 * (right - 16 * centreColumn), -whole8 * 16, w);
    for (std::int64_t column = centreColumn; column < endColumn; ++column, share.Next()) {
      put(base + static_cast<std::int32_t>(column), share.Value() >> 8);
    }
  }
}
