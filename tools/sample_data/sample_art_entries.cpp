// The playable sample's art over the sample entries (the fixtures the tests share keep theirs).
#include <stdexcept>
#include <string>

#include "game/core/world/game_files.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_art.h"
#include "tools/sample_data/sample_maps.h"
#include "tools/sample_data/sample_scenes.h"
#include "tools/sample_data/sample_system_chips.h"
#include "tools/window_resources/window_resources.h"

namespace qrvtools {
namespace {

// A picture of width x height cut from grid `name` in nine: its 16-pixel corners, its edges
// repeated along the sides and its middle repeated inside.
ImageResource ArtNineSlice(const ArtSource& art, const std::string& name, int width, int height) {
  const ArtGrid* grid = art.Grid(name);
  if (grid == nullptr) throw std::invalid_argument(art.name + ": no grid " + name);
  const auto source = [&](int at, int size, int gridSize) {
    if (at < 16) return at;
    if (at >= size - 16) return gridSize - (size - at);
    return 16 + (at - 16) % (gridSize - 32);
  };
  ImageResource image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width * height), 0);
  image.alpha.assign(static_cast<std::size_t>(width * height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint16_t colour = 0;
      const bool shown = GridPixel(art, *grid, source(x, width, grid->width),
                                   source(y, height, grid->height), colour);
      image.pixels[static_cast<std::size_t>(y * width + x)] = colour;
      image.alpha[static_cast<std::size_t>(y * width + x)] = shown ? 255 : 0;
    }
  }
  return image;
}

// Pictures without an alpha plane: clear pixels take the colour `under`.
std::vector<std::uint8_t> ArtOpaqueImage(ImageResource image, std::uint16_t under) {
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.alpha[i] == 0) image.pixels[i] = under;
  }
  image.alpha.clear();
  return BuildImage(image);
}

void ArtAddNew(std::map<FileId, ArchiveEntry>& entries, FileId id,
               std::vector<std::uint8_t> bytes) {
  if (entries.count(id) != 0) {
    throw std::runtime_error("the sample art's file " + std::to_string(id) + " is taken");
  }
  entries[id] = ArchiveEntry::Packed(std::move(bytes));
}

}  // namespace

void AddSampleArtEntries(std::map<FileId, ArchiveEntry>& entries,
                         const std::filesystem::path& sourceFolder) {
  const std::filesystem::path folder = sourceFolder / "art";
  const ArtSource figures = ReadArtFile(folder / "figures.txt");
  // Party members 0..2 are drawn from their characters' chip files; 0's is the shared one.
  const char* const party[] = {"hero", "mage", "ranger"};
  for (int c = 0; c < 3; ++c) {
    entries[kSamplePortraitFiles[c]] =
        ArchiveEntry::Packed(BuildChips(FigureChips(figures, party[c])));
  }
  const struct {
    FileId file;
    const char* name;
  } others[] = {{kVillagerFigureFile, "villager"}, {kShopkeeperFigureFile, "shopkeeper"},
                {kChestFigureFile, "chest"},       {kSlimeFigureFile, "slime"},
                {kBatFigureFile, "bat"},           {kBossFigureFile, "boss"}};
  for (const auto& figure : others) {
    ArtAddNew(entries, figure.file, BuildChips(FigureChips(figures, figure.name)));
  }
  // The figure patterns replace the shared file's first eight; the shadow (8) and the rest
  // stay as they were.
  std::vector<PatternCells> rest(8);
  for (int n = 0; n < 8; ++n) {
    rest[static_cast<std::size_t>(n)].fill(kNoChip);
    rest[static_cast<std::size_t>(n)][12] = static_cast<std::uint16_t>(8 + n);
  }
  for (int column = 1; column < 4; ++column) rest[0][12 + column] = rest[0][12];
  entries[kCommonPatternFile] = ArchiveEntry::Packed(BuildPatterns(FigurePatterns(rest)));

  entries[kTownChipFile] =
      ArchiveEntry::Packed(BuildMapChipFile(ArtMapChips(ReadArtFile(folder / "town_chips.txt"))));
  entries[kSampleMapChipFile] =
      ArchiveEntry::Packed(BuildMapChipFile(ArtMapChips(ReadArtFile(folder / "cave_chips.txt"))));

  const ArtSource windows = ReadArtFile(folder / "windows.txt");
  const std::vector<ChipFields> nine = GridChips(windows, "frame");
  std::vector<ChipFields> frames;
  for (int style = 0; style < 4; ++style) {
    for (const int part : {0, 1, 2, 3, 5, 6, 7, 8})
      frames.push_back(nine[static_cast<std::size_t>(part)]);
  }
  entries[kWindowFrameChipFile] = ArchiveEntry::Packed(BuildChips(frames));
  entries[kPanelMessagePicture] =
      ArchiveEntry::Packed(ArtOpaqueImage(ArtNineSlice(windows, "panel", 512, 80), 0));
  ImageResource cards = ArtNineSlice(windows, "panel", 512, 160);
  const ImageResource lit = ArtNineSlice(windows, "panel_lit", 512, 80);
  std::copy(lit.pixels.begin(), lit.pixels.end(), cards.pixels.begin() + 512 * 80);
  std::copy(lit.alpha.begin(), lit.alpha.end(), cards.alpha.begin() + 512 * 80);
  const ImageResource plain = ArtNineSlice(windows, "panel", 512, 80);
  std::copy(plain.pixels.begin(), plain.pixels.end(), cards.pixels.begin());
  std::copy(plain.alpha.begin(), plain.alpha.end(), cards.alpha.begin());
  entries[kPanelCardPicture] = ArchiveEntry::Packed(ArtOpaqueImage(cards, 0));
}

}  // namespace qrvtools
