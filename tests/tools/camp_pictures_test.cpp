#include "tools/window_resources/camp_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/state/characters.h"
#include "game/core/world/game_files.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_system_chips.h"
#include "tools/window_resources/letter_art.h"
#include "tools/window_resources/picture_labels.h"

namespace camp_pictures_test {
namespace {

int U16At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8;
}

std::int32_t I32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(U16At(bytes, at)) |
                                   static_cast<std::uint32_t>(U16At(bytes, at + 2)) << 16);
}

// One chip's pixel and whether it is shown, from the 832-byte chip layout.
struct ChipPixel {
  int colour;
  bool shown;
};

ChipPixel ChipAt(const std::vector<std::uint8_t>& chips, int chip, int x, int y) {
  const std::size_t row = static_cast<std::size_t>(chip) * 832 + static_cast<std::size_t>(y) * 36;
  const int mask = U16At(chips, row);
  return {U16At(chips, row + 4 + 2 * static_cast<std::size_t>(x)), (mask & (0x8000 >> x)) == 0};
}

// Cell `cell` (visual order) of pattern `pattern`: stored column by column, bottom chip first.
int PatternCell(const std::vector<std::uint8_t>& patterns, int pattern, int cell) {
  const int column = cell % 4;
  const int row = cell / 4;
  return U16At(patterns, static_cast<std::size_t>(pattern) * 32 + 2 * (column * 4 + (3 - row)));
}

const std::vector<std::uint8_t>& SampleEntry(FileId id) {
  static const std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  return entries.at(id).data;
}

// Every camp picture is held by the sample data with its size, its pixels as the colour
// function gives them, and an alpha plane only on the background.
TEST(CampPictures, EntriesMatchTheirColourFunctions) {
  struct Case {
    FileId file;
    int width, height;
  };
  const Case cases[] = {{4108, 144, 192}, {4109, 144, 192}, {4110, 256, 256}, {4111, 256, 256},
                        {4112, 256, 256}, {4113, 256, 256}, {4114, 256, 256}, {4115, 256, 256},
                        {4116, 256, 256}, {4117, 256, 256}, {4118, 256, 256}, {4119, 256, 256},
                        {4120, 256, 256}, {4121, 256, 256}, {4122, 256, 64},  {0x100B, 640, 480}};
  EXPECT_EQ(qrvtools::CampPictureFiles().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t>& image = SampleEntry(c.file);
    EXPECT_EQ(image, qrvtools::CampPicture(c.file));
    ASSERT_EQ(I32At(image, 0), c.width);
    ASSERT_EQ(I32At(image, 4), c.height);
    const std::size_t area = static_cast<std::size_t>(c.width) * c.height;
    const bool alpha = c.file == qrvtools::kCampBackgroundPicture;
    ASSERT_EQ(image.size(), 8 + 2 * area + (alpha ? area : 0));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * c.width + x;
        ASSERT_EQ(U16At(image, 8 + 2 * at), qrvtools::CampPictureColour(c.file, x, y))
            << x << "," << y;
        if (alpha) {
          ASSERT_EQ(image[8 + 2 * area + at], qrvtools::CampPictureAlpha(c.file, x, y));
        }
      }
    }
  }
  EXPECT_TRUE(qrvtools::CampPicture(4123).empty());
  EXPECT_EQ(qrvtools::CampPictureColour(4108, 144, 0), 0);
}

// Each box shows its own border colour on all four sides and another inside; row boxes are
// filled differently in the highlighted picture and alike elsewhere, so the highlight of a row
// shows exactly where the row lies.
TEST(CampPictures, BoxesHaveBordersOfTheirOwnAndRowsLightUp) {
  for (FileId normal = 4108; normal <= 4120; normal += 2) {
    SCOPED_TRACE(normal);
    const FileId lit = normal + 1;
    const auto boxes = qrvtools::CampPictureBoxes(normal);
    ASSERT_FALSE(boxes.empty());
    ASSERT_EQ(boxes.size(), qrvtools::CampPictureBoxes(lit).size());
    std::set<int> colours = {0x7FFF};
    for (const qrvtools::CampBox& box : boxes) {
      // Boxes may overlap an earlier one at their top-left (the tactics rows and grid).
      const int border = qrvtools::CampPictureColour(normal, box.right - 1, box.bottom - 1);
      EXPECT_EQ(qrvtools::CampPictureColour(normal, box.left, box.bottom - 1), border);
      EXPECT_EQ(qrvtools::CampPictureColour(lit, box.right - 1, box.top), border);
      // Inside its bottom-right corner: no label or track reaches there.
      const int inside = qrvtools::CampPictureColour(normal, box.right - 2, box.bottom - 2);
      const int litInside = qrvtools::CampPictureColour(lit, box.right - 2, box.bottom - 2);
      EXPECT_NE(inside, border);
      EXPECT_EQ(litInside != inside, box.row);
      EXPECT_TRUE(colours.insert(border).second) << "border repeated";
      EXPECT_TRUE(colours.insert(inside).second) << "inside repeated";
    }
  }
}

// The rows of each page where the menus place them, relative to the picture.
TEST(CampPictures, RowBoxesSitWhereTheMenusPlaceTheirRows) {
  struct Case {
    FileId file;
    qrvtools::CampBox first;
    std::size_t rows;
  };
  const Case cases[] = {{4108, {0, 160, 144, 192, true}, 6},   {4110, {192, 0, 256, 32, true}, 4},
                        {4112, {149, 2, 198, 21, true}, 2},    {4114, {0, 0, 0, 0, true}, 0},
                        {4116, {108, 22, 147, 43, true}, 4},   {4118, {6, 113, 85, 133, true}, 2},
                        {4120, {128, 224, 240, 252, true}, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<qrvtools::CampBox> rows;
    for (const qrvtools::CampBox& box : qrvtools::CampPictureBoxes(c.file)) {
      if (box.row) rows.push_back(box);
    }
    ASSERT_EQ(rows.size(), c.rows);
    if (rows.empty()) continue;
    const qrvtools::CampBox& last = rows.back();
    EXPECT_EQ(last.left, c.first.left);
    EXPECT_EQ(last.top, c.first.top);
    EXPECT_EQ(last.right, c.first.right);
    EXPECT_EQ(last.bottom, c.first.bottom);
  }
}

int CampLuminance(int colour) {
  return 3 * (colour >> 10 & 31) + 6 * (colour >> 5 & 31) + (colour & 31);
}

// The ink a label's art holds: every pixel of its seven rows above the baseline.
int CampArtInk(std::string_view text) {
  int ink = 0;
  for (const char c : text) {
    const auto rows = qrvtools::ArtRows(static_cast<unsigned char>(c));
    for (int r = 0; r < qrvtools::kLabelHeight; ++r) ink += std::popcount(rows[r]);
  }
  return ink;
}

// The words a player reads on the menu pictures: each label fits its box whole (all its art's
// ink is there, none clipped), centred, in a colour far from the box's fill in both looks, and
// a row's label changes colour with the highlight.
TEST(CampPictures, LabelsAreWholeCentredAndStandOut) {
  struct Case {
    FileId file;
    std::size_t box;
    std::string_view text;
  };
  const Case cases[] = {{4108, 0, "MAGIC"},   {4108, 3, "TACTICS"},    {4108, 5, "OPTIONS"},
                        {4112, 1, "DISCARD"}, {4116, 0, "SAVE"},       {4116, 2, "DELETE"},
                        {4116, 3, "END"},     {4118, 0, "FORMATION"},  {4120, 0, "SCREEN"},
                        {4120, 2, "WIN"},     {4120, 3, "VIDEO MEM"},  {4120, 5, "SYS"},
                        {4120, 7, "x1"},      {4120, 10, "FREE"},      {4120, 14, "MSG SPEED"},
                        {4120, 19, "NONE"},   {4120, 22, "SOUND VOL"}, {4122, 0, "PAGE"},
                        {4122, 10, "10"},     {4122, 21, "10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(qrvtools::CampBoxLabel(c.file, c.box), c.text);
  }
  // Every label of every picture, the cases above among them.
  for (const FileId file : qrvtools::CampPictureFiles()) {
    const auto boxes = qrvtools::CampPictureBoxes(file);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      const std::string_view text = qrvtools::CampBoxLabel(file, k);
      if (text.empty()) continue;
      SCOPED_TRACE(testing::Message() << file << " " << text);
      const qrvtools::CampBox& box = boxes[k];
      ASSERT_TRUE(qrvtools::LabelFits(text, box.right - box.left, box.bottom - box.top));
      const int fill = qrvtools::CampPictureColour(file, box.right - 2, box.bottom - 2);
      // The label's ink lies in its centred rectangle; it is all there.
      const int width = qrvtools::LabelWidth(text);
      const int textLeft = box.left + (box.right - box.left - width) / 2;
      const int textTop = box.top + (box.bottom - box.top - qrvtools::kLabelHeight) / 2;
      int ink = 0;
      int inkX = -1;
      int inkY = -1;
      for (int y = box.top + 1; y < box.bottom - 1; ++y) {
        for (int x = box.left + 1; x < box.right - 1; ++x) {
          const int colour = qrvtools::CampPictureColour(file, x, y);
          if (colour == fill) continue;
          EXPECT_GE(std::abs(CampLuminance(colour) - CampLuminance(fill)), 128) << x << "," << y;
          EXPECT_TRUE(x >= textLeft && x < textLeft + width && y >= textTop &&
                      y < textTop + qrvtools::kLabelHeight)
              << x << "," << y;
          ++ink;
          inkX = x;
          inkY = y;
        }
      }
      EXPECT_EQ(ink, CampArtInk(text));
      const bool normalPage = file >= 4108 && file <= 4120 && file % 2 == 0;
      if (box.row && normalPage && ink > 0) {
        // The highlighted picture inks the same pixel in its own colour.
        EXPECT_NE(qrvtools::CampPictureColour(file + 1, inkX, inkY),
                  qrvtools::CampPictureColour(file, inkX, inkY));
      }
    }
  }
}

// The three sliders carry a one-pixel track where the thumbs' tips run (150..216), in both
// looks, and no words.
TEST(CampPictures, SliderRowsCarryATrack) {
  for (const FileId file : {qrvtools::kOptionsPagePicture, qrvtools::kOptionsPageHighlight}) {
    const auto boxes = qrvtools::CampPictureBoxes(file);
    int sliders = 0;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      if (!qrvtools::CampBoxIsSlider(file, k)) continue;
      ++sliders;
      const qrvtools::CampBox& box = boxes[k];
      SCOPED_TRACE(box.top);
      EXPECT_TRUE(qrvtools::CampBoxLabel(file, k).empty());
      const int fill = qrvtools::CampPictureColour(file, box.right - 2, box.bottom - 2);
      const int y = box.top + 14;
      EXPECT_EQ(qrvtools::CampPictureColour(file, 149, y), fill);
      EXPECT_EQ(qrvtools::CampPictureColour(file, 217, y), fill);
      EXPECT_EQ(qrvtools::CampPictureColour(file, 183, y - 1), fill);
      EXPECT_EQ(qrvtools::CampPictureColour(file, 183, y + 1), fill);
      for (int x = 150; x <= 216; ++x) {
        ASSERT_GE(
            std::abs(CampLuminance(qrvtools::CampPictureColour(file, x, y)) - CampLuminance(fill)),
            128)
            << x;
      }
    }
    EXPECT_EQ(sliders, 3);
  }
}

// The strip's upper half is the highlighted look of the lower one: the same boxes 32 rows
// apart, equal borders, different insides.
TEST(CampPictures, TabStripUpperHalfIsTheHighlightedLook) {
  constexpr FileId kStrip = qrvtools::kCampTabStripPicture;
  const int tabs[][2] = {{22, 5}, {69, 4}, {134, 4}, {214, 4}};
  for (const auto& tab : tabs) {
    const int x = tab[0];
    const int y = tab[1];
    EXPECT_NE(qrvtools::CampPictureColour(kStrip, x, y),
              qrvtools::CampPictureColour(kStrip, x + 1, y + 1));
    EXPECT_NE(qrvtools::CampPictureColour(kStrip, x + 1, y + 1),
              qrvtools::CampPictureColour(kStrip, x + 1, y + 33));
  }
}

// The background: an opaque caption column, then a translucent darkening.
TEST(CampPictures, BackgroundDarkensTheViewBesideAnOpaqueCaptionColumn) {
  constexpr FileId kBackground = qrvtools::kCampBackgroundPicture;
  for (const int y : {0, 24, 479}) {
    EXPECT_EQ(qrvtools::CampPictureAlpha(kBackground, 0, y), 32);
    EXPECT_EQ(qrvtools::CampPictureAlpha(kBackground, 207, y), 32);
    EXPECT_EQ(qrvtools::CampPictureAlpha(kBackground, 208, y), qrvtools::kCampDarkeningAlpha);
    EXPECT_EQ(qrvtools::CampPictureColour(kBackground, 208, y), 0);
    EXPECT_NE(qrvtools::CampPictureColour(kBackground, 100, y), 0);
  }
}

// Faces: pattern c holds chips 4c..4c+3 in the bottom two rows' middle cells, and the chips carry
// the face's quarters; every face has its own ground. Marks: patterns 16..21, one cell.
TEST(CampPictures, MenuPatternsAreFacesAndMarks) {
  const std::vector<std::uint8_t>& chips = SampleEntry(qrvtools::kCampMenuChipFile);
  const std::vector<std::uint8_t>& patterns = SampleEntry(qrvtools::kCampMenuPatternFile);
  ASSERT_EQ(chips.size(), 832u * qrvtools::kCampMenuChips);
  ASSERT_EQ(patterns.size(), 32u * qrvtools::kCampMenuPatterns);
  std::set<int> grounds;
  for (int c = 0; c < qrvtools::kCampMenuFaces; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(grounds.insert(qrvtools::CampMenuFaceGround(c)).second);
    const int cells[4] = {9, 10, 13, 14};
    for (int q = 0; q < 4; ++q) {
      const int chip = PatternCell(patterns, c, cells[q]);
      ASSERT_EQ(chip, 4 * c + q);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const ChipPixel pixel = ChipAt(chips, chip, x, y);
          ASSERT_TRUE(pixel.shown);
          ASSERT_EQ(pixel.colour,
                    qrvtools::CampMenuFaceColour(c, x + 16 * (q % 2), y + 16 * (q / 2)));
        }
      }
    }
    EXPECT_EQ(PatternCell(patterns, c, 0), 0xFFFF);
    EXPECT_EQ(qrvtools::CampMenuFaceColour(c, 16, 16), qrvtools::CampMenuFaceGround(c));
  }
  // A mark has one cell. The shop draws a member's face 16 rows below the member's top-left and
  // the mark 32 below it; a cell (column, row) lies at (16 * column - 16, 16 * row - 48) from
  // the anchor, so the mark must cover the face's lower-right quarter, inside the member's
  // 36 x 48 area.
  for (int m = 16; m <= 21; ++m) {
    SCOPED_TRACE(m);
    int cells = 0;
    for (int cell = 0; cell < 16; ++cell) {
      const int chip = PatternCell(patterns, m, cell);
      if (chip == 0xFFFF) continue;
      ++cells;
      EXPECT_EQ(chip, 56 + (m - 16));
      const int x = 16 * (cell % 4) - 16;
      const int y = 32 + 16 * (cell / 4) - 48;
      EXPECT_EQ(x, 16);
      EXPECT_EQ(y, 16);
    }
    EXPECT_EQ(cells, 1);
  }
  // The better mark is green pointing up, the worse one red pointing down, and their frames
  // move.
  EXPECT_EQ(qrvtools::CampMenuChipColour(56, 7, 2), 0x03E0);
  EXPECT_EQ(qrvtools::CampMenuChipColour(56, 7, 13), 0x03E0);
  EXPECT_NE(qrvtools::CampMenuChipColour(57, 7, 13), 0x03E0);
  EXPECT_EQ(qrvtools::CampMenuChipColour(59, 7, 13), 0x7C00);
  EXPECT_NE(qrvtools::CampMenuChipColour(60, 7, 2), 0x7C00);
}

// The menu symbols among the system chips show their ink and hide the rest; the text colours
// and the other shapes stay.
TEST(CampPictures, SystemChipsHoldTheMenuSymbols) {
  const std::vector<std::uint8_t>& chips = SampleEntry(kSystemChipFile);
  ASSERT_EQ(chips.size(), 832u * 96);
  for (int n = 0; n < 96; ++n) {
    if (!qrvtools::IsMenuSymbolChip(n)) continue;
    SCOPED_TRACE(n);
    int ink = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const ChipPixel pixel = ChipAt(chips, n, x, y);
        ASSERT_EQ(pixel.shown, qrvtools::MenuSymbolInk(n, x, y));
        if (pixel.shown) {
          ++ink;
          ASSERT_EQ(pixel.colour, qrvtools::MenuSymbolColour(n));
        }
      }
    }
    EXPECT_GT(ink, 4);
  }
  // The marks point their way: ink narrows towards the tip.
  const auto column = [](int chip, int x) {
    int n = 0;
    for (int y = 0; y < 16; ++y) n += qrvtools::MenuSymbolInk(chip, x, y) ? 1 : 0;
    return n;
  };
  const auto row = [](int chip, int y) {
    int n = 0;
    for (int x = 0; x < 16; ++x) n += qrvtools::MenuSymbolInk(chip, x, y) ? 1 : 0;
    return n;
  };
  EXPECT_GT(column(14, 4), column(14, 11)) << "collapsed points right";
  EXPECT_GT(row(15, 4), row(15, 11)) << "expanded points down";
  EXPECT_LT(row(25, 4), row(25, 11)) << "up";
  EXPECT_LT(row(28, 3), row(28, 6)) << "better: an arrow up";
  EXPECT_GT(row(29, 9), row(29, 12)) << "worse: an arrow down";
  EXPECT_FALSE(qrvtools::IsMenuSymbolChip(64));
  EXPECT_FALSE(qrvtools::IsMenuSymbolChip(72));
  // A use pip fits in 4 pixels, so pips drawn 4 apart never touch.
  for (int y = 0; y < 16; ++y) {
    for (int x = 3; x < 16; ++x) {
      EXPECT_FALSE(qrvtools::MenuSymbolInk(78, x, y));
      EXPECT_FALSE(qrvtools::MenuSymbolInk(79, x, y));
    }
  }
}

// Every character that can join has a portrait chip file of at least 8 chips (the pickers draw
// patterns 6 and 7 of pattern file 70) framed in its own colour.
TEST(CampPictures, EveryCharacterHasAPortrait) {
  ASSERT_EQ(std::size(qrvtools::kSamplePortraitFiles), static_cast<std::size_t>(kCharacterCount));
  EXPECT_GE(SampleEntry(kCommonPatternFile).size(), 32u * 8);
  EXPECT_EQ(kCommonPatternFile, 70u);
  for (int c = 0; c < kCharacterCount; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(static_cast<int>(qrvtools::kSamplePortraitFiles[c]), GetCharacterPortrait(c));
    const std::vector<std::uint8_t>& chips = SampleEntry(qrvtools::kSamplePortraitFiles[c]);
    ASSERT_GE(chips.size(), 832u * 8);
    if (c > 0) {
      EXPECT_EQ(ChipAt(chips, 6, 0, 5).colour, qrvtools::SamplePortraitFrameColour(c));
    }
  }
}

}  // namespace
}  // namespace camp_pictures_test
