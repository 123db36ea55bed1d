#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// BDF bitmap fonts of our own glyphs, mapped by Unicode (registry ISO10646, encoding 1), so that
// FreeType and fontconfig read them like any installed face of one strike.

namespace qrvtools {

struct BdfGlyph {
  std::uint32_t codePoint = 0;
  // Pen advance in pixels.
  int advance = 0;
  // Rows top first; '#' is ink, any other character blank. The bounding box is as wide as the
  // longest row and as tall as the rows.
  std::vector<std::string> rows;
  // Bounding box origin: left of the pen and above the baseline (negative: below it).
  int xOffset = 0;
  int yOffset = 0;
};

struct BdfFont {
  int pixelSize = 16;
  int ascent = 14;
  int descent = 2;
  std::string family = "QRV Test";
  std::vector<BdfGlyph> glyphs;
};

std::string BuildBdf(const BdfFont& font);
// Throws std::runtime_error when the file cannot be written.
void WriteBdf(const std::filesystem::path& path, const BdfFont& font);

// A fontconfig configuration whose only font folder is `fontFolder`, with its cache in
// `cacheFolder`.
std::string BuildFontConfig(const std::filesystem::path& fontFolder,
                            const std::filesystem::path& cacheFolder);

}  // namespace qrvtools
