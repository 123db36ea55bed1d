#pragma once

#include <cstdint>

// The light map's darkness: one value per 16-pixel point of the 528 x 336 view (x = 0, 16, ..,
// 528; y = 0, 16, .., 336), row-major. 0..255 is darkness; below 0 is fully lit.
inline constexpr std::int32_t kLightColumns = 34;
inline constexpr std::int32_t kLightRows = 22;
inline constexpr std::int32_t kLightPoints = kLightColumns * kLightRows;
inline constexpr std::int32_t kLightViewWidth = 528;
inline constexpr std::int32_t kLightViewHeight = 336;
inline constexpr std::int32_t kHalfWidthEntries = 256;

// Entry i: 1.5 times the half chord of a unit circle at s = (i - 127.5) / 128, in 16.16, which
// makes every light an ellipse 1.5 times wider than high.
void FillHalfWidthTable(std::int32_t* table);

// Writes and adds elliptic lights into a grid the owner allocates. Values are 8.8 fixed point
// inside, each stored term shifted right by 8. Radii, centre values and strengths are held to
// +-2^24 (far beyond any view) so that every product fits 64 bits whatever the actors carry;
// centres are used as given (callers pass i32 sums).
class LightGrid {
 public:
  LightGrid() = default;
  LightGrid(std::int32_t* values, const std::int32_t* halfWidths)
      : values_(values), halfWidths_(halfWidths) {}

  bool Ready() const { return values_ != nullptr && halfWidths_ != nullptr; }
  std::int32_t* Values() const { return values_; }
  std::int32_t At(std::int32_t column, std::int32_t row) const {
    return values_[row * kLightColumns + column];
  }

  void Fill(std::int32_t value);
  // Ambient everywhere, then the light about (cx, cy): centreValue at the middle, ambient at the
  // edge. A radius of 0 or less leaves ambient.
  void WriteBaseLight(std::int64_t cx, std::int64_t cy, std::int64_t radius,
                      std::int64_t centreValue, std::int32_t ambient);
  // Adds a light of `strength` at its middle falling to 0 at its edge; radius is the vertical
  // half axis in pixels.
  void AddLight(std::int64_t cx, std::int64_t cy, std::int64_t strength, std::int64_t radius);

 private:
  template <typename Put>
  void Shape(std::int64_t cx, std::int64_t cy, std::int64_t radius, std::int64_t value,
             Put put) const;
  template <typename Put>
  void Row(std::int32_t row, std::int64_t cx, std::int64_t radius, std::int64_t row8,
           std::int64_t k, Put put) const;

  std::int32_t* values_ = nullptr;
  const std::int32_t* halfWidths_ = nullptr;
};
