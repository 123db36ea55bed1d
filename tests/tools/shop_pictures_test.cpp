#include "tools/window_resources/shop_pictures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "tools/sample_data/sample_data.h"
#include "tools/window_resources/letter_art.h"
#include "tools/window_resources/picture_labels.h"

namespace shop_pictures_test {
namespace {

int ShopU16At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8;
}

std::int32_t ShopI32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ShopU16At(bytes, at)) |
                                   static_cast<std::uint32_t>(ShopU16At(bytes, at + 2)) << 16);
}

const std::vector<std::uint8_t>& ShopSampleEntry(FileId id) {
  static const std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  return entries.at(id).data;
}

// The sample holds every shop picture at its size, opaque, with the pixels the colour function
// gives.
TEST(ShopPictures, EntriesMatchTheirColourFunctions) {
  struct Case {
    FileId file;
    int width, height;
  };
  const Case cases[] = {
      {4123, 256, 68}, {4124, 10, 188}, {4125, 64, 128}, {4126, 64, 128}, {4127, 64, 32}};
  EXPECT_EQ(qrvtools::ShopPictureFiles().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t>& image = ShopSampleEntry(c.file);
    EXPECT_EQ(image, qrvtools::ShopPicture(c.file));
    ASSERT_EQ(ShopI32At(image, 0), c.width);
    ASSERT_EQ(ShopI32At(image, 4), c.height);
    ASSERT_EQ(image.size(), 8 + 2 * static_cast<std::size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * c.width + x;
        ASSERT_EQ(ShopU16At(image, 8 + 2 * at), qrvtools::ShopPictureColour(c.file, x, y))
            << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(qrvtools::ShopPicture(4122).empty());
  EXPECT_TRUE(qrvtools::ShopPicture(4128).empty());
  EXPECT_EQ(qrvtools::ShopPictureColour(4125, 64, 0), 0);
  EXPECT_EQ(qrvtools::ShopPictureColour(4123, 0, -1), 0);
}

// Every border, inside and ground is a colour of its own across all five pictures (the two mode
// pictures share everything but the lit row insides), so any part drawn in the wrong place shows.
TEST(ShopPictures, EveryPartHasItsOwnColour) {
  std::map<int, std::pair<FileId, int>> owner;  // colour -> (file, part)
  const auto claim = [&owner](FileId file, int part, int colour) {
    const auto [it, fresh] = owner.emplace(colour, std::make_pair(file, part));
    const bool sameMode = (file == 4126 && it->second.first == 4125) && it->second.second == part;
    EXPECT_TRUE(fresh || sameMode) << file << " part " << part << " repeats " << it->second.first
                                   << " part " << it->second.second;
  };
  for (const FileId file : qrvtools::ShopPictureFiles()) {
    SCOPED_TRACE(file);
    const auto boxes = qrvtools::ShopPictureBoxes(file);
    ASSERT_FALSE(boxes.empty());
    for (std::size_t k = 0; k < boxes.size(); ++k) {
      const qrvtools::ShopBox& box = boxes[k];
      // Later boxes may lie under earlier ones at their top-left; the bottom-right corner and the
      // bottom-left one are always their own.
      const int border = qrvtools::ShopPictureColour(file, box.right - 1, box.bottom - 1);
      EXPECT_EQ(qrvtools::ShopPictureColour(file, box.left, box.bottom - 1), border);
      claim(file, 2 * static_cast<int>(k), border);
      const int inside = qrvtools::ShopPictureColour(file, box.right - 2, box.bottom - 2);
      EXPECT_NE(inside, border);
      claim(file, 2 * static_cast<int>(k) + 1, inside);
    }
  }
  // The title's ground and the gold frame.
  claim(4124, 100, qrvtools::ShopPictureColour(4124, 5, 100));
  claim(4124, 101, qrvtools::ShopPictureColour(4124, 0, 0));
  EXPECT_EQ(qrvtools::ShopPictureColour(4124, 9, 187), qrvtools::ShopPictureColour(4124, 0, 0));
}

// The mode column: the four rows the shop clips its rows to, each with its label inside; only
// the highlighted picture lights the rows, and only around the labels.
TEST(ShopPictures, ModeRowsSitWhereTheShopClipsThemAndLightUp) {
  std::vector<qrvtools::ShopBox> rows;
  for (const qrvtools::ShopBox& box : qrvtools::ShopPictureBoxes(qrvtools::kShopModePicture)) {
    if (box.row) rows.push_back(box);
  }
  ASSERT_EQ(rows.size(), 4u);
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(rows[r].left, 0);
    EXPECT_EQ(rows[r].top, 32 * r);
    EXPECT_EQ(rows[r].right, 64);
    EXPECT_EQ(rows[r].bottom, 32 * r + 32);
    const struct {
      int x, y;
      bool lit;
    } points[] = {{4, 32 * r + 4, true},
                  {59, 32 * r + 27, true},
                  {32, 32 * r + 16, false},
                  {0, 32 * r, false},
                  {63, 32 * r + 31, false}};
    for (const auto& p : points) {
      EXPECT_EQ(qrvtools::ShopPictureColour(qrvtools::kShopModePicture, p.x, p.y) !=
                    qrvtools::ShopPictureColour(qrvtools::kShopModeHighlight, p.x, p.y),
                p.lit)
          << p.x << "," << p.y;
    }
  }
}

int ShopLuminance(int colour) {
  return 3 * (colour >> 10 & 31) + 6 * (colour >> 5 & 31) + (colour & 31);
}

// The words on the shop's pictures: the modes in their labels, the panel's header and the
// decoration's board, each whole (all its art's ink inside its label box) and far in colour
// from the box's fill; the highlighted mode picture keeps them where they were.
TEST(ShopPictures, LabelsAreWholeAndStandOut) {
  struct Case {
    FileId file;
    std::size_t box;
    std::string_view text;
  };
  const Case cases[] = {{4125, 0, "BUY"},   {4125, 1, "SELL"}, {4125, 2, "EQUIP"},
                        {4126, 3, "TRADE"}, {4123, 0, "INFO"}, {4127, 0, "PARTY"},
                        {4124, 0, ""},      {4125, 4, ""},     {4123, 2, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.box);
    EXPECT_EQ(qrvtools::ShopBoxLabel(c.file, c.box), c.text);
    if (c.text.empty()) continue;
    const qrvtools::ShopBox& box = qrvtools::ShopPictureBoxes(c.file)[c.box];
    ASSERT_TRUE(qrvtools::LabelFits(c.text, box.right - box.left, box.bottom - box.top));
    const int fill = qrvtools::ShopPictureColour(c.file, box.right - 2, box.bottom - 2);
    int ink = 0;
    for (int y = box.top + 1; y < box.bottom - 1; ++y) {
      for (int x = box.left + 1; x < box.right - 1; ++x) {
        const int colour = qrvtools::ShopPictureColour(c.file, x, y);
        if (colour == fill) continue;
        ++ink;
        EXPECT_GE(std::abs(ShopLuminance(colour) - ShopLuminance(fill)), 128) << x << "," << y;
        if (c.file == qrvtools::kShopModePicture) {
          EXPECT_EQ(qrvtools::ShopPictureColour(qrvtools::kShopModeHighlight, x, y), colour);
        }
      }
    }
    int art = 0;
    for (const char ch : c.text) {
      const auto rows = qrvtools::ArtRows(static_cast<unsigned char>(ch));
      for (int r = 0; r < qrvtools::kLabelHeight; ++r) art += std::popcount(rows[r]);
    }
    EXPECT_EQ(ink, art);
  }
}

// The lower panel's description area starts 14 rows down, where the description panel lies;
// the decoration's hidden rows are one colour found in no shown part.
TEST(ShopPictures, PanelAndDecorationLayout) {
  const auto panel = qrvtools::ShopPictureBoxes(qrvtools::kShopLowerPanelPicture);
  ASSERT_EQ(panel.size(), 3u);
  EXPECT_EQ(panel[2].top, 14);
  EXPECT_EQ(panel[2].bottom, 68);
  EXPECT_EQ(panel[2].right - panel[2].left, 256);
  constexpr FileId kDecoration = qrvtools::kShopDecorationPicture;
  for (int x = 0; x < 64; ++x) {
    EXPECT_NE(qrvtools::ShopPictureColour(kDecoration, x, 15),
              qrvtools::kShopDecorationHiddenColour);
    EXPECT_EQ(qrvtools::ShopPictureColour(kDecoration, x, 16),
              qrvtools::kShopDecorationHiddenColour);
    EXPECT_EQ(qrvtools::ShopPictureColour(kDecoration, x, 31),
              qrvtools::kShopDecorationHiddenColour);
  }
  for (const FileId file : qrvtools::ShopPictureFiles()) {
    if (file == kDecoration) continue;
    for (int y = 0; y < qrvtools::ShopPictureHeight(file); ++y) {
      for (int x = 0; x < qrvtools::ShopPictureWidth(file); ++x) {
        ASSERT_NE(qrvtools::ShopPictureColour(file, x, y), qrvtools::kShopDecorationHiddenColour);
      }
    }
  }
}

}  // namespace
}  // namespace shop_pictures_test
