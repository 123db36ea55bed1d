/*
 * Turns a line-based text description into the cells, effects, chips and composites that the map
 * file builders take. ParseMapText reads one statement a line; sheet and chip statements append to
 * one chip list, so their order fixes the indices that later statements and cells use. A cells
 * statement switches the parser to reading rows of tokens until "end", with the position held in
 * cellX and cellY. Numbers pass through Number, which adds the line to its errors.
 */
#include "tools/map_writers/map_text.h"

#include <sstream>
#include <stdexcept>

#include "tools/map_writers/layered_chips.h"

namespace qrvtools {

namespace {

// Base 0 lets stoll take decimal, 0x hex and, after a leading 0, octal, so "010" is 8. stoll stops
// quietly at the first character it can't use, so `used` is compared with the length to reject
// "12x". Its invalid_argument and out_of_range are both logic_errors, so the one catch gives every
// failure the line number.
std::int64_t Number(const std::string& token, int line) {
  try {
    std::size_t used = 0;
    const std::int64_t v = std::stoll(token, &used, 0);
    if (used != token.size()) throw std::invalid_argument(token);
    return v;
  } catch (const std::logic_error&) {
    throw std::invalid_argument("line " + std::to_string(line) + ": not a number: " + token);
  }
}

// lower[/upper@level][+extra][#flags][^height]
MapFileCellFields Cell(const std::string& token, int line) {
  MapFileCellFields cell;
  std::string rest = token;
  // Cuts `rest` at the last `mark` and returns what followed it. A missing mark and a mark with
  // nothing after it both return an empty string, and the field then keeps its default.
  const auto take = [&](char mark) -> std::string {
    const std::size_t at = rest.rfind(mark);
    if (at == std::string::npos) return {};
    std::string value = rest.substr(at + 1);
    rest.erase(at);
    return value;
  };
  // The marks are taken from the right end of the grammar to the left, as each cut removes
  // everything behind the mark. "5/7@2+9#1^3" gives height 3, flags 1, extra 9, level 2 and upper
  // 7, and leaves "5" as the lower chip. Marks in another order, such as "5^3#1", fail in Number
  // on "3#1".
  if (const std::string h = take('^'); !h.empty())
    cell.height = static_cast<std::uint8_t>(Number(h, line));
  if (const std::string f = take('#'); !f.empty())
    cell.flags = static_cast<std::uint8_t>(Number(f, line));
  if (const std::string e = take('+'); !e.empty())
    cell.extra = static_cast<std::uint16_t>(Number(e, line));
  if (const std::string level = take('@'); !level.empty()) {
    cell.upperLevel = static_cast<std::uint8_t>(Number(level, line));
  }
  if (const std::string upper = take('/'); !upper.empty()) {
    cell.upper = static_cast<std::uint16_t>(Number(upper, line));
  }
  if (rest.empty()) throw std::invalid_argument("line " + std::to_string(line) + ": no lower chip");
  cell.lower = static_cast<std::uint16_t>(Number(rest, line));
  return cell;
}

// Reads exactly `count` numbers and leaves the rest of the line in the stream: chip reads its
// alpha and rect its cell token from there afterwards.
std::vector<std::int64_t> Numbers(std::istringstream& in, std::size_t count, int line) {
  std::vector<std::int64_t> values;
  std::string token;
  while (values.size() < count && in >> token) values.push_back(Number(token, line));
  if (values.size() != count) {
    throw std::invalid_argument("line " + std::to_string(line) + ": expected " +
                                std::to_string(count) + " numbers");
  }
  return values;
}

}  // namespace

std::vector<MapChipFields> MapChipsFromSheet(const NetpbmImage& sheet) {
  if (sheet.depth != 4 || sheet.width % 16 != 0 || sheet.height % 16 != 0) {
    throw std::invalid_argument("a chip sheet is RGB_ALPHA with sides of multiples of 16");
  }
  std::vector<MapChipFields> chips;
  for (int cy = 0; cy < sheet.height; cy += 16) {
    for (int cx = 0; cx < sheet.width; cx += 16) {
      MapChipFields chip;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const int i = y * 16 + x;
          // Keeps the top five bits of each channel, so pure red (255, 0, 0) becomes 31 << 10 =
          // 0x7C00. Bit 15 stays clear.
          chip.pixels[i] = static_cast<std::uint16_t>((sheet.Sample(cx + x, cy + y, 0) >> 3) << 10 |
                                                      (sheet.Sample(cx + x, cy + y, 1) >> 3) << 5 |
                                                      (sheet.Sample(cx + x, cy + y, 2) >> 3));
          chip.alpha[i] = sheet.Sample(cx + x, cy + y, 3);
        }
      }
      chips.push_back(chip);
    }
  }
  return chips;
}

MapText ParseMapText(const std::string& text, const std::filesystem::path& folder) {
  MapText out;
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  // -1 means no cells block is open. Otherwise it is the column at which each row of the block
  // starts.
  int cellX = -1;
  int cellY = 0;
  const auto fail = [&](const std::string& why) {
    throw std::invalid_argument("line " + std::to_string(line) + ": " + why);
  };
  const auto put = [&](int x, int y, const MapFileCellFields& cell) {
    if (x < 0 || y < 0 || x >= kMapWriterColumns || y >= kMapWriterRows)
      fail("cell outside the map");
    out.spec.Cell(x, y) = cell;
  };
  while (std::getline(lines, raw)) {
    ++line;
    std::istringstream in(raw);
    std::string word;
    // Blank lines and comments are skipped inside a cells block too, so they don't use up a row.
    if (!(in >> word) || word[0] == '#') continue;
    if (cellX >= 0) {
      if (word == "end") {
        cellX = -1;
        continue;
      }
      // Each row starts again at cellX and may have its own length; cells it doesn't reach keep
      // their earlier values. The first token is already in `word`, hence the do-while.
      int x = cellX;
      do {
        put(x++, cellY, Cell(word, line));
      } while (in >> word);
      ++cellY;
      continue;
    }
    if (word == "sheet") {
      std::string file;
      if (!(in >> file)) fail("sheet needs a file");
      const std::vector<MapChipFields> chips =
          MapChipsFromSheet(ReadNetpbmFile((folder / file).string()));
      out.chips.insert(out.chips.end(), chips.begin(), chips.end());
    } else if (word == "chip") {
      std::string kind;
      if (!(in >> kind)) fail("chip needs a kind");
      const auto colour = static_cast<std::uint16_t>(Numbers(in, 1, line)[0]);
      std::string alpha;
      if (in >> alpha && kind != "light") fail("only a light chip takes an alpha");
      if (kind == "opaque") {
        out.chips.push_back(OpaqueChip(colour));
      } else if (kind == "wall") {
        out.chips.push_back(WallChip(colour));
      } else if (kind == "light") {
        // The range is checked on the 64-bit value, before the cast to a byte could wrap it.
        const std::int64_t a = alpha.empty() ? 160 : Number(alpha, line);
        if (a < 0 || a > 255) fail("alpha outside 0..255");
        out.chips.push_back(LightChip(colour, static_cast<std::uint8_t>(a)));
      } else if (kind == "fading") {
        out.chips.push_back(FadingChip(colour, kChipLight));
      } else if (kind == "hole") {
        out.chips.push_back(HoleChip(colour));
      } else {
        fail("unknown chip kind " + kind);
      }
    } else if (word == "speckle") {
      const auto v = Numbers(in, 3, line);
      // Only chips made by earlier lines can be named; the index counts from 0 over sheet and chip
      // statements together.
      if (v[0] < 0 || static_cast<std::size_t>(v[0]) >= out.chips.size()) fail("no such chip");
      if (v[2] < 1) fail("speckle step below 1");
      MapChipFields& chip = out.chips[static_cast<std::size_t>(v[0])];
      // Runs over the 256 pixels row by row without restarting at a row: step 16 colours the left
      // column, step 3 colours pixels 0, 3, .. 255. A step of 0 would never end, hence the check
      // above.
      for (std::int64_t p = 0; p < 256; p += v[2])
        chip.pixels[static_cast<std::size_t>(p)] = static_cast<std::uint16_t>(v[1]);
    } else if (word == "flags") {
      const auto v = Numbers(in, 2, line);
      if (v[0] < 0 || static_cast<std::size_t>(v[0]) >= out.chips.size()) fail("no such chip");
      out.chips[static_cast<std::size_t>(v[0])].flags = static_cast<std::uint32_t>(v[1]);
    } else if (word == "composite") {
      const auto v = Numbers(in, 15, line);
      CompositeFields composite;
      for (int k = 0; k < 14; ++k) composite.chips[k] = static_cast<std::uint16_t>(v[k]);
      composite.levelMask = static_cast<std::uint16_t>(v[14]);
      out.composites.push_back(composite);
    } else if (word == "cells") {
      const auto v = Numbers(in, 2, line);
      cellX = static_cast<int>(v[0]);
      cellY = static_cast<int>(v[1]);
    } else if (word == "rect") {
      const auto v = Numbers(in, 4, line);
      std::string token;
      if (!(in >> token)) fail("rect needs a cell");
      const MapFileCellFields cell = Cell(token, line);
      // Nothing is clipped here, unlike in MapFileSpec::FillRect: the first cell outside the map
      // throws in put. A width or height of 0 sets no cell.
      for (std::int64_t y = v[1]; y < v[1] + v[3]; ++y) {
        for (std::int64_t x = v[0]; x < v[0] + v[2]; ++x)
          put(static_cast<int>(x), static_cast<int>(y), cell);
      }
    } else if (word == "animated") {
      const auto v = Numbers(in, 6, line);
      out.spec.AddAnimatedBlock(static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                                static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3]),
                                static_cast<std::int32_t>(v[4]), static_cast<std::int32_t>(v[5]));
    } else if (word == "effect") {
      const auto v = Numbers(in, 17, line);
      if (out.spec.effects.size() >= 256) fail("more than 256 effects");
      MapEffectFields entry;
      entry.kind = static_cast<std::int32_t>(v[0]);
      for (int k = 0; k < 16; ++k) entry.params[k] = static_cast<std::int32_t>(v[k + 1]);
      out.spec.effects.push_back(entry);
      // The stated count follows the list, as AddAnimatedBlock also does, so the two kinds of
      // statement can be mixed.
      out.spec.effectCount = static_cast<std::int32_t>(out.spec.effects.size());
    } else {
      fail("unknown statement " + word);
    }
  }
  // The text ended inside a cells block; `line` is then the last line read.
  if (cellX >= 0)
    throw std::invalid_argument("line " + std::to_string(line) + ": cells without end");
  return out;
}

}  // namespace qrvtools
