#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {

// The playable sample's pixel art (sample/art/*.txt): text grids over a palette, one statement
// a line ('#' at a line's start: a comment):
//   colour <letter> <0xRRGGBB>|clear   a palette letter (inside a figure: the figure's own)
//   grid <name> <width> <height>       then <height> rows of <width> palette letters
//   figure <name> <template>           a figure drawn from the template's grids in the colours
//                                      of the colour lines right after it
//   chip <index> <kind> [<alpha>]      then 16 rows of 16 letters: a map chip; kinds opaque,
//                                      wall, light (alpha, default 160) as the layered map's
//                                      presets, or a flag word (0x...)
// A template's grids are <template>.<facing><frame>, facings left, up, right and down, frames 0
// and 1 (the walk's two steps); right, when it is not drawn, is left mirrored.
// Errors throw std::invalid_argument starting "<source>:<line>: ".
struct ArtColour {
  bool clear = false;
  std::uint16_t rgb555 = 0;
};
using ArtPalette = std::map<char, ArtColour>;

struct ArtGrid {
  std::string name;
  int width = 0;
  int height = 0;
  int line = 0;
  std::vector<std::string> rows;
};

struct ArtFigure {
  std::string name;
  std::string templateName;
  int line = 0;
  ArtPalette palette;
};

struct ArtChip {
  int index = 0;
  std::uint32_t flags = 0;
  std::uint8_t alpha = 255;
  int line = 0;
  std::vector<std::string> rows;
};

struct ArtSource {
  std::string name;
  ArtPalette palette;
  std::vector<ArtGrid> grids;
  std::vector<ArtFigure> figures;
  std::vector<ArtChip> chips;

  const ArtGrid* Grid(const std::string& name) const;
  const ArtFigure* Figure(const std::string& name) const;
};

ArtSource ParseArt(const std::string& text, const std::string& sourceName);
ArtSource ReadArtFile(const std::filesystem::path& path);

// A figure stands in a box of two by two chips (32 x 32, the actor's two cells wide), its grid
// centred across and standing on the box's bottom. Pattern 2 * facing + frame (facings 0 left,
// 1 up, 2 right, 3 down, as the actor's pattern number counts them) shows chips 4p .. 4p + 3:
// the box's top left, top right, bottom left and bottom right.
inline constexpr int kFigurePatterns = 8;
inline constexpr int kFigureChips = 4 * kFigurePatterns;
std::vector<ChipFields> FigureChips(const ArtSource& art, const std::string& figure);
// The eight figure patterns, then `rest` (the shared patterns after them, kept as they are).
std::vector<PatternCells> FigurePatterns(const std::vector<PatternCells>& rest);

// The map chips 0 .. highest index of the chip statements; chips not drawn are clear.
std::vector<MapChipFields> ArtMapChips(const ArtSource& art);
// Grid `name` as sprite chips, left to right, top to bottom (sides multiples of 16).
std::vector<ChipFields> GridChips(const ArtSource& art, const std::string& name);
// Pixel (x, y) of grid `name` in the source's palette; clear pixels give `false`.
bool GridPixel(const ArtSource& art, const ArtGrid& grid, int x, int y, std::uint16_t& colour);

// The figure files of the playable sample (archive 0): party members 0, 1 and 2 (their
// character chip files), then the figures the scenes load by their own ids.
inline constexpr FileId kVillagerFigureFile = 0x0180;
inline constexpr FileId kShopkeeperFigureFile = 0x0181;
inline constexpr FileId kChestFigureFile = 0x0182;
inline constexpr FileId kSlimeFigureFile = 0x0183;
inline constexpr FileId kBatFigureFile = 0x0184;
inline constexpr FileId kBossFigureFile = 0x0185;
inline constexpr FileId kInnkeeperFigureFile = 0x0186;
inline constexpr FileId kSailorFigureFile = 0x0187;
inline constexpr FileId kOpenChestFigureFile = 0x0188;
inline constexpr FileId kSaveStoneFigureFile = 0x0189;
// The port's sorted chip set (its scene names it in place of the sample set 0x3002).
inline constexpr FileId kPortChipFile = MakeFileId(3, 0x40);

// Puts the art of sample/art (in `sourceFolder`) over the sample entries: figures, the town's
// and the cave's chips, the window frames, the status panel's pictures and the title picture.
// Throws std::runtime_error or std::invalid_argument naming what does not build.
void AddSampleArtEntries(std::map<FileId, ArchiveEntry>& entries,
                         const std::filesystem::path& sourceFolder);

// Writes the logo movie drawn from the figures (Logo.avi in `dataFolder`): the sample's name
// rising into a night sky, a shine across it, and the hero walking in.
void WriteSampleLogo(const std::filesystem::path& dataFolder,
                     const std::filesystem::path& sourceFolder);

}  // namespace qrvtools
