/*
 * Parses text art into grids, figures and map chips, and cuts these into 16 x 16 chip records.
 * ParseArt does nearly all the checking: names and chip indices are unique, rows have their stated
 * size, and each figure finds its template grids and a colour for their letters. The functions
 * after it lean on that and look grids and colours up again by name and letter, so an ArtSource
 * should come from ParseArt or ReadArtFile. Figures resolve letters in their own palette first,
 * while map chips and plain grids use the shared one alone.
 */
#include "tools/sample_data/sample_art.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "game/core/world/game_files.h"
#include "tools/map_writers/layered_chips.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_maps.h"
#include "tools/sample_data/sample_scenes.h"
#include "tools/sample_data/sample_system_chips.h"
#include "tools/window_resources/window_resources.h"

namespace qrvtools {
namespace {

[[noreturn]] void ArtFail(const std::string& source, int line, const std::string& message) {
  throw std::invalid_argument(source + ":" + std::to_string(line) + ": " + message);
}

// Base 0 takes decimal, 0x hexadecimal and, after a leading 0, octal: "010" is 8. The whole word
// must be used up, so "12px" is refused, although `out` then already holds 12. A value too big for
// long long throws inside and gives false.
bool ArtNumber(const std::string& word, long long& out) {
  if (word.empty()) return false;
  std::size_t used = 0;
  try {
    out = std::stoll(word, &used, 0);
  } catch (const std::exception&) {
    return false;
  }
  return used == word.size();
}

// Each cast keeps the low eight bits of its shift: 0x12AB34 splits into 0x12, 0xAB and 0x34.
std::uint16_t ArtRgb555(long long rgb) {
  return ToRgb555(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb));
}

// Reads `count` rows of exactly `width` letters after line `line`.
std::vector<std::string> ArtGridRows(std::istringstream& lines, const std::string& source,
                                     int& line, int width, int count) {
  // Rows are taken raw, so a '#' or a blank inside a grid counts as a letter, and an empty line is
  // a row of the wrong width. `line` is the caller's counter and moves on with each row read.
  std::vector<std::string> rows;
  std::string raw;
  while (static_cast<int>(rows.size()) < count) {
    if (!std::getline(lines, raw)) ArtFail(source, line, "the grid ends early");
    ++line;
    // ReadArtFile opens in binary mode, so a CRLF line still carries its '\r', which would make
    // the row one letter too wide.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (static_cast<int>(raw.size()) != width) {
      ArtFail(
          source, line,
          "a grid row of " + std::to_string(raw.size()) + " letters, not " + std::to_string(width));
    }
    rows.push_back(raw);
  }
  return rows;
}

// The colour of `letter` in `own` or else in `shared`; null when neither has it.
const ArtColour* ArtLookup(const ArtPalette& own, const ArtPalette& shared, char letter) {
  // The own palette comes first, so a figure can recolour a shared letter without touching other
  // figures.
  if (auto at = own.find(letter); at != own.end()) return &at->second;
  if (auto at = shared.find(letter); at != shared.end()) return &at->second;
  return nullptr;
}

// A 32 x 32 figure box: colours and a shown flag a pixel.
struct ArtBox {
  std::uint16_t pixels[32][32] = {};
  bool shown[32][32] = {};
};

}  // namespace

// The pointer leads into `grids` and is void once that vector grows.
const ArtGrid* ArtSource::Grid(const std::string& gridName) const {
  for (const ArtGrid& grid : grids) {
    if (grid.name == gridName) return &grid;
  }
  return nullptr;
}

const ArtFigure* ArtSource::Figure(const std::string& figureName) const {
  for (const ArtFigure& figure : figures) {
    if (figure.name == figureName) return &figure;
  }
  return nullptr;
}

// Statements are handled in file order. A grid without a dot in its name and a chip are checked as
// soon as they are read, so the shared colours they use must stand above them. Figures are checked
// after the last line, so their templates may follow them.
ArtSource ParseArt(const std::string& text, const std::string& sourceName) {
  ArtSource art;
  art.name = sourceName;
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  // The figure that colour lines currently belong to, or null for the shared palette. It points
  // into art.figures, so it must not outlive the next push_back there.
  ArtFigure* figure = nullptr;
  const auto checkRows = [&](const std::vector<std::string>& rows, int firstLine,
                             const ArtPalette* own) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (const char letter : rows[r]) {
        if (own != nullptr && ArtLookup(*own, art.palette, letter) == nullptr) {
          ArtFail(sourceName, firstLine + static_cast<int>(r) + 1,
                  std::string("the letter '") + letter + "' is not in the palette");
        }
      }
    }
  };
  while (std::getline(lines, raw)) {
    ++line;
    std::istringstream in(raw);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    // Any statement but colour ends the figure's run of colours. Blank and comment lines were
    // skipped before this, so they may stand between them. The reset also drops the pointer before
    // another figure can move the vector's elements.
    if (word != "colour") figure = nullptr;
    if (word == "colour") {
      std::string letter;
      std::string value;
      // The letter must be a single byte, so a multi-byte UTF-8 character is refused.
      if (!(in >> letter >> value) || letter.size() != 1) {
        ArtFail(sourceName, line, "colour needs a letter and 0xRRGGBB or clear");
      }
      // A clear colour keeps rgb555 at 0, the value ArtMapChips copies for its pixels.
      ArtColour colour;
      long long rgb = 0;
      if (value == "clear") {
        colour.clear = true;
      } else if (ArtNumber(value, rgb) && rgb >= 0 && rgb <= 0xFFFFFF) {
        colour.rgb555 = ArtRgb555(rgb);
      } else {
        ArtFail(sourceName, line, "not a colour: " + value);
      }
      (figure != nullptr ? figure->palette : art.palette)[letter[0]] = colour;
    } else if (word == "grid") {
      ArtGrid grid;
      std::string w;
      std::string h;
      long long width = 0;
      long long height = 0;
      if (!(in >> grid.name >> w >> h) || !ArtNumber(w, width) || !ArtNumber(h, height) ||
          width < 1 || height < 1 || width > 640 || height > 480) {
        ArtFail(sourceName, line, "grid needs a name, a width and a height");
      }
      if (art.Grid(grid.name) != nullptr) ArtFail(sourceName, line, "a second grid " + grid.name);
      grid.width = static_cast<int>(width);
      grid.height = static_cast<int>(height);
      // Saved before ArtGridRows moves `line` past the rows; later messages count rows from here.
      grid.line = line;
      grid.rows = ArtGridRows(lines, sourceName, line, grid.width, grid.height);
      // A template's letters are a figure's to colour; other grids use the shared palette.
      if (grid.name.find('.') == std::string::npos) {
        const ArtPalette none;
        checkRows(grid.rows, grid.line, &none);
      }
      art.grids.push_back(std::move(grid));
    } else if (word == "figure") {
      ArtFigure made;
      if (!(in >> made.name >> made.templateName)) {
        ArtFail(sourceName, line, "figure needs a name and a template");
      }
      if (art.Figure(made.name) != nullptr) {
        ArtFail(sourceName, line, "a second figure " + made.name);
      }
      made.line = line;
      art.figures.push_back(std::move(made));
      // Taken after the push, since `made` has been moved from and the element's address is
      // settled only now.
      figure = &art.figures.back();
    } else if (word == "chip") {
      ArtChip chip;
      std::string index;
      std::string kind;
      long long n = 0;
      if (!(in >> index >> kind) || !ArtNumber(index, n) || n < 0 || n > 4095) {
        ArtFail(sourceName, line, "chip needs an index 0..4095 and a kind");
      }
      chip.index = static_cast<int>(n);
      std::string alpha;
      // The read fails when there is no third word, which is how a missing alpha is told from a
      // given one.
      const bool hasAlpha = static_cast<bool>(in >> alpha);
      if (hasAlpha && kind != "light")
        ArtFail(sourceName, line, "only a light chip takes an alpha");
      long long value = 0;
      if (kind == "opaque") {
        chip.flags = 0;
      } else if (kind == "wall") {
        chip.flags = kChipCover | kChipHigh;
      } else if (kind == "light") {
        chip.flags = kChipLight;
        chip.alpha = 160;
        if (hasAlpha) {
          if (!ArtNumber(alpha, value) || value < 0 || value > 255) {
            ArtFail(sourceName, line, "alpha outside 0..255");
          }
          chip.alpha = static_cast<std::uint8_t>(value);
        }
      } else if (ArtNumber(kind, value) && value >= 0 && value <= 0xFFFFFFFFll) {
        // A numeric kind is stored as the flag word unchanged, and alpha stays at its default of
        // 255.
        chip.flags = static_cast<std::uint32_t>(value);
      } else {
        ArtFail(sourceName, line, "unknown chip kind " + kind);
      }
      // Linear search over the chips so far; a repeated index would otherwise silently overwrite
      // the earlier drawing in ArtMapChips.
      for (const ArtChip& other : art.chips) {
        if (other.index == chip.index) ArtFail(sourceName, line, "a second chip " + index);
      }
      chip.line = line;
      chip.rows = ArtGridRows(lines, sourceName, line, 16, 16);
      const ArtPalette none;
      checkRows(chip.rows, chip.line, &none);
      art.chips.push_back(std::move(chip));
    } else {
      ArtFail(sourceName, line, "unknown statement " + word);
    }
  }
  // Every figure's template must be whole and coloured.
  static const char* const kFacings[4] = {"left", "up", "right", "down"};
  for (const ArtFigure& made : art.figures) {
    for (int facing = 0; facing < 4; ++facing) {
      for (int frame = 0; frame < 2; ++frame) {
        const std::string gridName =
            made.templateName + "." + kFacings[facing] + std::to_string(frame);
        const ArtGrid* grid = art.Grid(gridName);
        // Only right may be absent, and each frame is decided alone: right0 can be drawn while
        // right1 falls back to left1. FigureChips makes the same choice and mirrors the rows.
        if (grid == nullptr && facing == 2) {
          grid = art.Grid(made.templateName + ".left" + std::to_string(frame));
        }
        if (grid == nullptr) ArtFail(sourceName, made.line, "the template has no " + gridName);
        // The limit keeps the offsets in FigureChips from going negative and its writes inside the
        // 32 x 32 box.
        if (grid->width > 32 || grid->height > 32) {
          ArtFail(sourceName, grid->line, "a figure's grid is at most 32 x 32");
        }
        for (int r = 0; r < grid->height; ++r) {
          for (const char letter : grid->rows[static_cast<std::size_t>(r)]) {
            if (ArtLookup(made.palette, art.palette, letter) == nullptr) {
              ArtFail(sourceName, made.line,
                      std::string("the figure has no colour for '") + letter + "' (" + gridName +
                          " line " + std::to_string(grid->line + r + 1) + ")");
            }
          }
        }
      }
    }
  }
  return art;
}

ArtSource ReadArtFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return ParseArt(std::string(std::istreambuf_iterator<char>(in), {}), path.string());
}

// Chips come out by facing, then frame, then quarter of the box, so chip 4 * (2 * facing + frame)
// + part is fixed. Down's first frame starts at 4 * (2 * 3 + 0) = 24, a number that other code
// indexes directly.
std::vector<ChipFields> FigureChips(const ArtSource& art, const std::string& figureName) {
  const ArtFigure* figure = art.Figure(figureName);
  if (figure == nullptr) throw std::invalid_argument(art.name + ": no figure " + figureName);
  static const char* const kFacings[4] = {"left", "up", "right", "down"};
  std::vector<ChipFields> chips;
  for (int facing = 0; facing < 4; ++facing) {
    for (int frame = 0; frame < 2; ++frame) {
      const std::string suffix = std::to_string(frame);
      const ArtGrid* grid = art.Grid(figure->templateName + "." + kFacings[facing] + suffix);
      const bool mirrored = grid == nullptr;
      // There is no null test after this: the left grid exists because ParseArt refuses a figure
      // without it.
      if (mirrored) grid = art.Grid(figure->templateName + ".left" + suffix);
      ArtBox box;
      // A grid 21 wide and 28 high gets left 5 and top 4. The odd spare column falls on the right,
      // and the last row always lands on row 31.
      const int left = (32 - grid->width) / 2;
      const int top = 32 - grid->height;
      for (int y = 0; y < grid->height; ++y) {
        for (int x = 0; x < grid->width; ++x) {
          // In a mirrored grid 20 wide, column 0 reads column 19.
          const int from = mirrored ? grid->width - 1 - x : x;
          const char letter =
              grid->rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(from)];
          const ArtColour* colour = ArtLookup(figure->palette, art.palette, letter);
          if (colour == nullptr || colour->clear) continue;
          box.pixels[top + y][left + x] = colour->rgb555;
          box.shown[top + y][left + x] = true;
        }
      }
      for (int part = 0; part < 4; ++part) {
        ChipFields chip;
        // Bit 0 of `part` picks the column and bit 1 the row, so part 2 starts at (0, 16), the
        // bottom left.
        const int ox = (part & 1) * 16;
        const int oy = (part >> 1) * 16;
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 16; ++x) {
            const bool shown = box.shown[oy + y][ox + x];
            chip.pixels[y][x] = shown ? box.pixels[oy + y][ox + x] : 0;
            chip.alphas[y][x] = shown ? 255 : 0;
            // A set mask bit marks a clear pixel, with bit 15 leftmost: x = 3 sets 0x1000. The
            // shift binds tighter than the `|`.
            if (!shown) chip.masks[y] = static_cast<std::uint16_t>(chip.masks[y] | 0x8000 >> x);
          }
        }
        chips.push_back(chip);
      }
    }
  }
  return chips;
}

// The box's top half goes to cells 8 and 9 and its bottom half to 12 and 13; pattern 6 thus holds
// chips 24 to 27. The first entry of `rest` becomes pattern 8, and its chip numbers are not
// shifted.
std::vector<PatternCells> FigurePatterns(const std::vector<PatternCells>& rest) {
  std::vector<PatternCells> patterns;
  for (int p = 0; p < kFigurePatterns; ++p) {
    PatternCells cells;
    cells.fill(kNoChip);
    cells[8] = static_cast<std::uint16_t>(4 * p);
    cells[9] = static_cast<std::uint16_t>(4 * p + 1);
    cells[12] = static_cast<std::uint16_t>(4 * p + 2);
    cells[13] = static_cast<std::uint16_t>(4 * p + 3);
    patterns.push_back(cells);
  }
  patterns.insert(patterns.end(), rest.begin(), rest.end());
  return patterns;
}

// The caller must keep x and y inside the grid. `colour` is left untouched on false, so callers
// set it beforehand. A letter missing from the shared palette counts as clear, which can happen in
// a template grid.
bool GridPixel(const ArtSource& art, const ArtGrid& grid, int x, int y, std::uint16_t& colour) {
  const char letter = grid.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
  const auto at = art.palette.find(letter);
  if (at == art.palette.end() || at->second.clear) return false;
  colour = at->second.rgb555;
  return true;
}

std::vector<MapChipFields> ArtMapChips(const ArtSource& art) {
  int count = 0;
  // The highest index sets the size: chips 0 and 5 give six entries, with 1 to 4 left at their
  // defaults. No chips at all give an empty vector.
  for (const ArtChip& chip : art.chips) count = std::max(count, chip.index + 1);
  std::vector<MapChipFields> chips(static_cast<std::size_t>(count));
  for (const ArtChip& drawn : art.chips) {
    MapChipFields& chip = chips[static_cast<std::size_t>(drawn.index)];
    chip.flags = drawn.flags;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // `at` throws on an unknown letter, but ParseArt has already checked each chip row against
        // this palette.
        const auto& colour = art.palette.at(drawn.rows[static_cast<std::size_t>(y)][x]);
        chip.pixels[static_cast<std::size_t>(y * 16 + x)] = colour.rgb555;
        // Map chips carry transparency in alpha alone: a clear pixel gets 0 and the others share
        // the chip's one value, such as 160 for a plain light chip.
        chip.alpha[static_cast<std::size_t>(y * 16 + x)] = colour.clear ? 0 : drawn.alpha;
      }
    }
  }
  return chips;
}

std::vector<ChipFields> GridChips(const ArtSource& art, const std::string& gridName) {
  const ArtGrid* grid = art.Grid(gridName);
  if (grid == nullptr) throw std::invalid_argument(art.name + ": no grid " + gridName);
  // Without this check the loops below would read past the last row or column of a partly filled
  // chip.
  if (grid->width % 16 != 0 || grid->height % 16 != 0) {
    throw std::invalid_argument(art.name + ":" + std::to_string(grid->line) + ": the grid " +
                                gridName + " is not whole chips");
  }
  std::vector<ChipFields> chips;
  // Rows of chips are the outer loop, so a 48 x 48 grid gives nine chips and number 3 starts the
  // second row.
  for (int cy = 0; cy < grid->height; cy += 16) {
    for (int cx = 0; cx < grid->width; cx += 16) {
      ChipFields chip;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          // Starting from 0 gives clear pixels a defined colour, since GridPixel does not write
          // one for them.
          std::uint16_t colour = 0;
          const bool shown = GridPixel(art, *grid, cx + x, cy + y, colour);
          chip.pixels[y][x] = colour;
          chip.alphas[y][x] = shown ? 255 : 0;
          if (!shown) chip.masks[y] = static_cast<std::uint16_t>(chip.masks[y] | 0x8000 >> x);
        }
      }
      chips.push_back(chip);
    }
  }
  return chips;
}

}  // namespace qrvtools
