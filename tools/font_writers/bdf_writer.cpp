/*
 * Produces BDF font text and a fontconfig file for the folder that holds it. BuildBdf writes the
 * font-wide header, then one record per glyph, where BoxWidth sets the width to which HexRow pads
 * every row. WriteBdf puts the same text on disk.
 */
#include "tools/font_writers/bdf_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace qrvtools {
namespace {

int BoxWidth(const BdfGlyph& glyph) {
  std::size_t width = 0;
  for (const std::string& row : glyph.rows) width = std::max(width, row.size());
  return static_cast<int>(width);
}

std::string HexRow(const std::string& row, int width) {
  // Rows are padded to whole bytes, the leftmost pixel in the highest bit: "#.#" at width 3 gives
  // A0, and width 10 takes two bytes. An empty row still yields one byte.
  const int bytes = std::max(1, (width + 7) / 8);
  std::string hex;
  for (int b = 0; b < bytes; ++b) {
    unsigned value = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const std::size_t i = static_cast<std::size_t>(8 * b + bit);
      // Rows shorter than the box are blank past their end.
      if (i < row.size() && row[i] == '#') value |= 0x80u >> bit;
    }
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    hex += text;
  }
  return hex;
}

}  // namespace

std::string BuildBdf(const BdfFont& font) {
  const int size = font.pixelSize;
  std::string out;
  const auto line = [&](const std::string& text) { out += text + "\n"; };
  line("STARTFONT 2.1");
  line("FONT -qrv-" + font.family + "-Medium-R-Normal--" + std::to_string(size) + "-" +
       std::to_string(size * 10) + "-75-75-C-" + std::to_string(size * 10) + "-ISO10646-1");
  line("SIZE " + std::to_string(size) + " 75 75");
  // The box starts at the descent below the baseline: ascent 14 and descent 2 give height 16 and y
  // offset -2.
  line("FONTBOUNDINGBOX " + std::to_string(size) + " " +
       std::to_string(font.ascent + font.descent) + " 0 " + std::to_string(-font.descent));
  // The number must equal the count of property lines up to ENDPROPERTIES.
  line("STARTPROPERTIES 8");
  line("FAMILY_NAME \"" + font.family + "\"");
  line("WEIGHT_NAME \"Medium\"");
  line("SPACING \"C\"");
  line("PIXEL_SIZE " + std::to_string(size));
  line("FONT_ASCENT " + std::to_string(font.ascent));
  line("FONT_DESCENT " + std::to_string(font.descent));
  line("CHARSET_REGISTRY \"ISO10646\"");
  line("CHARSET_ENCODING \"1\"");
  line("ENDPROPERTIES");
  line("CHARS " + std::to_string(font.glyphs.size()));
  for (const BdfGlyph& glyph : font.glyphs) {
    const int width = BoxWidth(glyph);
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(glyph.codePoint));
    line(std::string("STARTCHAR ") + name);
    line("ENCODING " + std::to_string(glyph.codePoint));
    // Scalable width is in thousandths of the pixel size, so advance 8 at size 16 gives 500. The
    // integer division needs a size other than zero.
    line("SWIDTH " + std::to_string(glyph.advance * 1000 / size) + " 0");
    line("DWIDTH " + std::to_string(glyph.advance) + " 0");
    line("BBX " + std::to_string(width) + " " + std::to_string(glyph.rows.size()) + " " +
         std::to_string(glyph.xOffset) + " " + std::to_string(glyph.yOffset));
    line("BITMAP");
    for (const std::string& row : glyph.rows) line(HexRow(row, width));
    line("ENDCHAR");
  }
  line("ENDFONT");
  return out;
}

void WriteBdf(const std::filesystem::path& path, const BdfFont& font) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << BuildBdf(font);
  // Flushing brings buffered write errors to light here; a failed open is caught by the same test.
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string BuildFontConfig(const std::filesystem::path& fontFolder,
                            const std::filesystem::path& cacheFolder) {
  return "<?xml version=\"1.0\"?>\n"
         "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
         "<fontconfig>\n"
         "  <dir>" +
         fontFolder.string() +
         "</dir>\n"
         "  <cachedir>" +
         cacheFolder.string() +
         "</cachedir>\n"
         "</fontconfig>\n";
}

}  // namespace qrvtools
