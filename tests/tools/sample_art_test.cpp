// The playable sample's pixel art: the sources in sample/art parse and build, every figure has
// its four facings and two steps, the maps find every chip they name, and bad sources are
// refused at the line that is wrong.
#include "tools/sample_data/sample_art.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "game/core/world/game_files.h"
#include "tools/map_writers/map_text.h"
#include "tools/sample_data/sample_colours.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_system_chips.h"
#include "tools/window_resources/camp_pictures.h"

namespace {

const std::filesystem::path kArtSources = QRV_SAMPLE_SOURCE;

std::string ArtTestRead(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ArtChipShows(const qrvtools::ChipFields& chip) {
  for (const auto& row : chip.alphas) {
    for (const std::uint8_t a : row) {
      if (a != 0) return true;
    }
  }
  return false;
}

// The 32 x 32 box of pattern p as shown / hidden pixels.
std::string ArtBoxOf(const std::vector<qrvtools::ChipFields>& chips, int p) {
  std::string box;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const auto& chip = chips[static_cast<std::size_t>(4 * p + (y / 16) * 2 + x / 16)];
      box += chip.alphas[y % 16][x % 16] != 0 ? '#' : '.';
    }
  }
  return box;
}

std::string ArtMirrored(const std::string& box) {
  std::string out;
  for (int y = 0; y < 32; ++y) {
    std::string row = box.substr(static_cast<std::size_t>(y * 32), 32);
    out.append(row.rbegin(), row.rend());
  }
  return out;
}

TEST(SampleArt, EveryFigureHasFourFacingsAndTwoSteps) {
  const qrvtools::ArtSource art = qrvtools::ReadArtFile(kArtSources / "art" / "figures.txt");
  const struct {
    const char* name;
    bool walks;
  } figures[] = {{"hero", true},       {"mage", true},      {"ranger", true},    {"villager", true},
                 {"shopkeeper", true}, {"innkeeper", true}, {"sailor", true},    {"slime", true},
                 {"bat", true},        {"boss", true},      {"savestone", true}, {"chest", false},
                 {"chest_open", false}};
  for (const auto& figure : figures) {
    SCOPED_TRACE(figure.name);
    const std::vector<qrvtools::ChipFields> chips = qrvtools::FigureChips(art, figure.name);
    ASSERT_EQ(chips.size(), static_cast<std::size_t>(qrvtools::kFigureChips));
    for (int facing = 0; facing < 4; ++facing) {
      // Every look shows, on the box's bottom row (the actor's two cells).
      EXPECT_TRUE(ArtChipShows(chips[static_cast<std::size_t>(8 * facing + 2)]) ||
                  ArtChipShows(chips[static_cast<std::size_t>(8 * facing + 3)]));
      // The walk's two steps differ; a chest looks the same in both.
      EXPECT_EQ(ArtBoxOf(chips, 2 * facing) != ArtBoxOf(chips, 2 * facing + 1), figure.walks)
          << facing;
    }
    // Facing right is facing left mirrored where the template draws no right.
    EXPECT_EQ(ArtBoxOf(chips, 4), ArtMirrored(ArtBoxOf(chips, 0)));
  }
  const auto shut = qrvtools::FigureChips(art, "chest");
  const auto open = qrvtools::FigureChips(art, "chest_open");
  EXPECT_NE(ArtBoxOf(shut, 6), ArtBoxOf(open, 6));
}

TEST(SampleArt, FiguresDifferInShapeNotOnlyColour) {
  const qrvtools::ArtSource art = qrvtools::ReadArtFile(kArtSources / "art" / "figures.txt");
  // Down, standing: the mage's hat and robe, the shopkeeper's cap against the hero's plain head.
  const auto down = [&](const char* name) { return ArtBoxOf(qrvtools::FigureChips(art, name), 6); };
  EXPECT_NE(down("hero"), down("mage"));
  EXPECT_NE(down("hero"), down("shopkeeper"));
  EXPECT_NE(down("hero"), down("slime"));
  EXPECT_NE(down("slime"), down("bat"));
  EXPECT_EQ(down("hero"), down("villager"));  // told apart by colour
}

// Every chip a map names is drawn: the art keeps the maps valid.
TEST(SampleArt, TheMapsFindEveryChipTheyName) {
  const struct {
    const char* map;
    const char* chips;
  } sets[] = {{"town.txt", "town_chips.txt"}, {"cave.txt", "cave_chips.txt"}};
  for (const auto& set : sets) {
    SCOPED_TRACE(set.map);
    const std::filesystem::path mapPath = kArtSources / "maps" / set.map;
    const qrvtools::MapText map =
        qrvtools::ParseMapText(ArtTestRead(mapPath), mapPath.parent_path());
    const qrvtools::ArtSource art = qrvtools::ReadArtFile(kArtSources / "art" / set.chips);
    const std::vector<qrvtools::MapChipFields> chips = qrvtools::ArtMapChips(art);
    for (const qrvtools::MapFileCellFields& cell : map.spec.cells) {
      if ((cell.flags & qrvtools::kCellLowerComposite) == 0 && cell.lower != 0) {
        ASSERT_LT(cell.lower, chips.size());
      }
      if (cell.upper != 0xFFFF) {
        ASSERT_LT(cell.upper, chips.size());
      }
    }
  }
}

TEST(SampleArt, TheArtGoesOverThePlayableSampleOnly) {
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  const std::map<FileId, qrvtools::ArchiveEntry> before = entries;
  qrvtools::AddSampleArtEntries(entries, kArtSources);
  for (const FileId id :
       {qrvtools::kVillagerFigureFile, qrvtools::kShopkeeperFigureFile, qrvtools::kChestFigureFile,
        qrvtools::kSlimeFigureFile, qrvtools::kBatFigureFile, qrvtools::kBossFigureFile,
        qrvtools::kInnkeeperFigureFile, qrvtools::kSailorFigureFile, qrvtools::kOpenChestFigureFile,
        qrvtools::kSaveStoneFigureFile, qrvtools::kPortChipFile}) {
    EXPECT_EQ(before.count(id), 0u) << id;
    EXPECT_EQ(entries.count(id), 1u) << id;
  }
  EXPECT_NE(entries.at(kTitlePictureFile).data, before.at(kTitlePictureFile).data);
  // The shared fixtures the tests read stay as they are.
  EXPECT_EQ(qrvtools::SampleEntries().at(kTitlePictureFile).data,
            before.at(kTitlePictureFile).data);
}

// The options page's first rows lie on its picture's top edge: the panel's frame runs on
// unbroken above them and their buttons begin at its inner edge, with their dark top line.
TEST(SampleArt, TheOptionsPageKeepsItsRowsOffThePanelsFrame) {
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddSampleArtEntries(entries, kArtSources);
  constexpr int kSide = 256;
  constexpr int kFrame = 3;
  // Between the first label row and the first choice: no box reaches the frame there.
  constexpr int kClear = 120;
  for (const FileId file : {qrvtools::kOptionsPagePicture, qrvtools::kOptionsPageHighlight}) {
    SCOPED_TRACE(file);
    const std::vector<std::uint8_t>& image = entries.at(file).data;
    ASSERT_EQ(image.size(), 8u + 2u * kSide * kSide);
    const auto at = [&](int x, int y) {
      const std::size_t i = 8 + 2 * static_cast<std::size_t>(y * kSide + x);
      return image[i] | image[i + 1] << 8;
    };
    for (int y = 0; y < kFrame; ++y) {
      for (int x = 16; x < kSide - 16; ++x) ASSERT_EQ(at(x, y), at(kClear, y)) << x << "," << y;
    }
    const auto boxes = qrvtools::CampPictureBoxes(file);
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_LT(boxes[k].top, kFrame) << k;
      for (int x = boxes[k].left; x < boxes[k].right; ++x) {
        EXPECT_EQ(at(x, kFrame), qrvtools::HeldRgb555(1, 1, 4)) << k << ": " << x;
      }
    }
  }
}

TEST(SampleArt, BadSourcesAreRefusedAtTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"colour . clear\ngrid g 2 2\n..\n...\n", "t:4: a grid row of 3 letters, not 2"},
      {"colour . clear\ngrid g 2 2\n..\n.x\n", "t:4: the letter 'x' is not in the palette"},
      {"colour . clear\ngrid g 2 3\n..\n", "t:3: the grid ends early"},
      {"colour a 0x1000000\n", "t:1: not a colour: 0x1000000"},
      {"paint . clear\n", "t:1: unknown statement paint"},
      {"colour . clear\nchip 1 shiny\n", "t:2: unknown chip kind shiny"},
      {"colour . clear\nchip 1 opaque 100\n", "t:2: only a light chip takes an alpha"},
      // A figure's template must have every facing's two steps...
      {"colour . clear\ngrid t.left0 1 1\n.\nfigure f t\n", "t:4: the template has no t.left1"},
      // ... and the figure a colour for every letter of them.
      {"colour . clear\ngrid t.left0 1 1\nq\ngrid t.left1 1 1\n.\ngrid t.up0 1 1\n.\n"
       "grid t.up1 1 1\n.\ngrid t.down0 1 1\n.\ngrid t.down1 1 1\n.\n\nfigure f t\n",
       "t:15: the figure has no colour for 'q' (t.left0 line 3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      qrvtools::ParseArt(c.text, "t");
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
    }
  }
}

}  // namespace
