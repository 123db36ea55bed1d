/*
 * Letters five menu choices into two pictures of the same layout, one plain and one highlighted,
 * and packs each as an archive entry. The text is copied bit by bit from the sample glyph table
 * onto a filled ground. Since only the two colours differ between the pictures, a row of one can
 * stand in for the same row of the other.
 */
#include "tools/sample_data/sample_title.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/core/text/font_setup.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_data.h"

namespace qrvtools {
namespace {

constexpr std::string_view kChoices[5] = {"CONTINUE", "LOAD", "NEW GAME", "OPTIONS", "QUIT"};
constexpr int kGlyphHeight = 16;
constexpr int kGlyphWidth = 8;
constexpr int kFirstRowTop = 8;
// Five rows of 32 after a top margin of 8 end at 168, inside the picture's 176.
constexpr int kRowHeight = 32;

// Letters the choices centred in their rows over a plain ground; the highlight inverts the
// row's band.
std::vector<std::uint8_t> ChoicePicture(bool highlight) {
  const std::vector<std::uint8_t> glyphs =
      MakeGlyphTable(kGlyphHeight, kGlyphTableFirstCode, kGlyphTableLastCode);
  ImageResource image;
  image.width = kTitleListWidth;
  image.height = kTitleListHeight;
  const std::uint16_t ground = highlight ? 0x5EF7 : 0x0C63;
  const std::uint16_t ink = highlight ? 0x0008 : 0x6F7B;
  // The ground fills the whole picture, margins included, not just the bands behind the text.
  image.pixels.assign(static_cast<std::size_t>(image.width * image.height), ground);
  for (int row = 0; row < 5; ++row) {
    const std::string_view text = kChoices[row];
    const int left = (kTitleListWidth - kGlyphWidth * static_cast<int>(text.size())) / 2;
    // Row 0 starts its letters at 8 + 0 + 8 = 16, row 4 at 8 + 128 + 8 = 144.
    const int top = kFirstRowTop + kRowHeight * row + (kRowHeight - kGlyphHeight) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int code = static_cast<unsigned char>(text[i]);
      // A glyph takes 32 bytes, two for each of its 16 rows. Every letter must have a code from
      // kGlyphTableFirstCode up, or the index would wrap.
      const std::size_t at = static_cast<std::size_t>(code - kGlyphTableFirstCode) * 32;
      for (int y = 0; y < kGlyphHeight; ++y) {
        // Only the first byte of the pair is read, which holds the eight columns drawn, leftmost
        // in the top bit.
        const std::uint8_t bits = glyphs[at + 2 * static_cast<std::size_t>(y)];
        for (int x = 0; x < kGlyphWidth; ++x) {
          if ((bits >> (7 - x) & 1) == 0) continue;
          const int px = left + kGlyphWidth * static_cast<int>(i) + x;
          image.pixels[static_cast<std::size_t>((top + y) * image.width + px)] = ink;
        }
      }
    }
  }
  return BuildImage(image);
}

}  // namespace

void AddSampleTitleEntries(std::map<FileId, ArchiveEntry>& entries) {
  entries[kTitleNormalFile] = ArchiveEntry::Packed(ChoicePicture(false));
  entries[kTitleHighlightFile] = ArchiveEntry::Packed(ChoicePicture(true));
}

}  // namespace qrvtools
