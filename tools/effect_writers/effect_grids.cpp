/*
 * Serializes the effects' word grids, glow rows and weather mask into little-endian bytes. The
 * mask's palette is flattened here, and the image writer combines it with the plane.
 */
#include "tools/effect_writers/effect_grids.h"

#include "tools/resource_writers/image_writer.h"

namespace qrvtools {

std::vector<std::uint8_t> BuildWordGrid(std::span<const std::uint16_t> entries) {
  // Rounds up to whole rows, so one entry beyond a full row adds another row, whose remaining
  // words stay 0. No entries give no bytes.
  const std::size_t rows = (entries.size() + kWordGridRowEntries - 1) / kWordGridRowEntries;
  std::vector<std::uint8_t> out(rows * kWordGridRowEntries * 2, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out[2 * i] = static_cast<std::uint8_t>(entries[i]);
    out[2 * i + 1] = static_cast<std::uint8_t>(entries[i] >> 8);
  }
  return out;
}

std::vector<std::uint8_t> BuildGlowRows(std::span<const GlowRow> rows) {
  std::vector<std::uint8_t> out;
  out.reserve(rows.size() * kGlowRowBytes);
  for (const GlowRow& row : rows) out.insert(out.end(), row.begin(), row.end());
  return out;
}

std::vector<std::uint8_t> BuildWeatherMask(std::int32_t width, std::int32_t height,
                                           std::span<const std::uint8_t> plane,
                                           std::span<const WeatherPaletteEntry> palette) {
  std::vector<std::uint8_t> data;
  data.reserve(palette.size() * 4);
  for (const WeatherPaletteEntry& entry : palette) {
    // Four bytes an entry: colour low byte, colour high byte, alpha, spare. Colour 0x7FE0 is
    // stored as E0 7F.
    data.push_back(static_cast<std::uint8_t>(entry.colour));
    data.push_back(static_cast<std::uint8_t>(entry.colour >> 8));
    data.push_back(entry.alpha);
    data.push_back(entry.spare);
  }
  return BuildMaskImage(width, height, plane, data);
}

}  // namespace qrvtools
