/*
 * Turns the text description of the effect archive into packed entries keyed by file id.
 * ParseEffectText hands the lines in order to a Parser, which holds at most one open entry: an
 * opening statement closes the entry before it, the statements under it only collect pictures,
 * values and options, and closing turns these into bytes and stores them in the map. Masks, images
 * and raw files take a single line and are stored at once. Finish has to be called last, because
 * it closes the final entry and gives the map away.
 */
#include "tools/effect_writers/effect_text.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/effect_writers/effect_archive.h"
#include "tools/effect_writers/effect_grids.h"
#include "tools/effect_writers/tile_animation_writer.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/resource_writers/netpbm.h"
#include "tools/resource_writers/text_numbers.h"

namespace qrvtools {

namespace {

constexpr std::int64_t kMaxI32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMinI32 = std::numeric_limits<std::int32_t>::min();

// The entry being described; closed when the next entry starts or the text ends.
struct OpenEntry {
  // kNone is the state before the first entry and after each one-line entry, so statements that
  // need an open entry are refused there.
  enum class Kind { kNone, kTileAnimation, kWordGrid, kGlowRows, kChipRecords };
  Kind kind = Kind::kNone;
  FileId id = 0;
  std::vector<TileAnimationPicture> frames;
  // Kept as a flat position until the entry closes, because the deltas they alter exist only once
  // all frames are known. Frame 2, tile 5 is stored as 2 x 640 + 5 = 1285.
  std::vector<std::pair<std::size_t, std::int16_t>> badEntries;  // frame x 640 + tile
  // Frame index and the count to write for it, also held back until the deltas exist.
  std::vector<std::pair<std::size_t, std::int32_t>> chipCounts;
  TileAnimationOptions options;
  std::vector<std::uint16_t> words;
  std::vector<std::uint8_t> bytes;
  std::vector<MapChipFields> chips;
};

class Parser {
 public:
  explicit Parser(std::filesystem::path folder) : folder_(std::move(folder)) {}

  void Statement(const std::string& keyword, std::istringstream& in, int line) {
    line_ = line;
    if (keyword == "tile-animation") {
      Open(OpenEntry::Kind::kTileAnimation, in);
    } else if (keyword == "frame") {
      Need(OpenEntry::Kind::kTileAnimation, keyword);
      std::string file;
      if (in >> file) {
        open_.frames.push_back(FrameFromPicture(ReadNetpbmFile((folder_ / file).string())));
      } else {
        // The conditional yields a temporary, so the last picture is copied before push_back can
        // reallocate the vector. Rectangles that follow paint on the copy, which lets a frame be
        // described by its changes alone.
        open_.frames.push_back(open_.frames.empty() ? TileAnimationPicture{} : open_.frames.back());
      }
    } else if (keyword == "rect") {
      Need(OpenEntry::Kind::kTileAnimation, keyword);
      if (open_.frames.empty()) FailAtLine(line_, "rect before the first frame");
      // Positions outside the frame are accepted, since Fill clips them; the range also keeps x +
      // width far from int overflow.
      const auto v = TextIntegers(in, 4, line_, -4096, 4096);
      const auto colour = TextIntegers(in, 1, line_, 0, 0xFFFF);
      open_.frames.back().Fill(static_cast<int>(v[0]), static_cast<int>(v[1]),
                               static_cast<int>(v[2]), static_cast<int>(v[3]),
                               static_cast<std::uint16_t>(colour[0]));
    } else if (keyword == "entry") {
      Need(OpenEntry::Kind::kTileAnimation, keyword);
      // Whether the frame exists is checked when the entry closes, so this statement may come
      // before the frame it names.
      const auto frame = TextIntegers(in, 1, line_, 0, 65'535)[0];
      const auto tile = TextIntegers(in, 1, line_, 0, kTileAnimationTiles - 1)[0];
      const auto value = TextIntegers(in, 1, line_, -32'768, 32'767)[0];
      open_.badEntries.emplace_back(static_cast<std::size_t>(frame * kTileAnimationTiles + tile),
                                    static_cast<std::int16_t>(value));
    } else if (keyword == "chip-count") {
      Need(OpenEntry::Kind::kTileAnimation, keyword);
      const auto frame = TextIntegers(in, 1, line_, 0, 65'535)[0];
      const auto n = TextIntegers(in, 1, line_, kMinI32, kMaxI32)[0];
      open_.chipCounts.emplace_back(static_cast<std::size_t>(frame), static_cast<std::int32_t>(n));
    } else if (keyword == "no-end-marker") {
      Need(OpenEntry::Kind::kTileAnimation, keyword);
      open_.options.endMarker = false;
    } else if (keyword == "word-grid") {
      Open(OpenEntry::Kind::kWordGrid, in);
      // resize fills with zeros, and set can only overwrite within this size, never extend it.
      open_.words.resize(static_cast<std::size_t>(TextIntegers(in, 1, line_, 0, 1 << 20)[0]));
    } else if (keyword == "glow-rows") {
      Open(OpenEntry::Kind::kGlowRows, in);
      // The argument counts rows while set counts bytes: 3 rows give 192 bytes, with indices 0 to
      // 191.
      open_.bytes.resize(static_cast<std::size_t>(TextIntegers(in, 1, line_, 0, 4096)[0]) *
                         kGlowRowBytes);
    } else if (keyword == "set") {
      Set(in);
    } else if (keyword == "chip-records") {
      Open(OpenEntry::Kind::kChipRecords, in);
    } else if (keyword == "chip") {
      Need(OpenEntry::Kind::kChipRecords, keyword);
      const auto colour = TextIntegers(in, 1, line_, 0, 0xFFFF)[0];
      std::string alpha;
      const auto a = in >> alpha ? TextInteger(alpha, line_, 0, 255) : 255;
      open_.chips.push_back(
          MapChipFields::Solid(static_cast<std::uint16_t>(colour), static_cast<std::uint8_t>(a)));
    } else if (keyword == "mask") {
      // Closing first also ends the group of the entry before, so a later frame, set or chip
      // cannot slip back into it.
      Close();
      const FileId id = Id(in);
      const NetpbmImage plane = Picture(in);
      const NetpbmImage palette = Picture(in);
      entries_[id] = ArchiveEntry::Packed(MaskFromPictures(plane, palette));
    } else if (keyword == "image") {
      Close();
      const FileId id = Id(in);
      const NetpbmImage picture = Picture(in);
      std::string alpha;
      // The optional last word has to be exactly "alpha"; without it the alpha plane is not asked
      // for.
      const bool keepAlpha = static_cast<bool>(in >> alpha);
      if (keepAlpha && alpha != "alpha") FailAtLine(line_, "unexpected " + alpha);
      entries_[id] = ArchiveEntry::Packed(BuildImage(ImageFromNetpbm(picture, keepAlpha)));
    } else if (keyword == "raw") {
      Close();
      const FileId id = Id(in);
      std::string file;
      if (!(in >> file)) FailAtLine(line_, "raw needs a file");
      std::ifstream bytes(folder_ / file, std::ios::binary);
      if (!bytes) FailAtLine(line_, "cannot read " + file);
      // Stream buffer iterators read unformatted, so bytes that look like white space are kept;
      // binary mode likewise prevents line-end translation.
      entries_[id] = ArchiveEntry::Packed(std::vector<std::uint8_t>(
          (std::istreambuf_iterator<char>(bytes)), std::istreambuf_iterator<char>()));
    } else {
      FailAtLine(line_, "unknown statement " + keyword);
    }
    TextLineEnds(in, line_);
  }

  std::map<FileId, ArchiveEntry> Finish() {
    // No further statement will close the last entry, so it is built here. The map is moved out,
    // which makes this the parser's final call.
    Close();
    return std::move(entries_);
  }

 private:
  FileId Id(std::istringstream& in) {
    const auto id = TextIntegers(in, 1, line_, 0, 0xFFFF'FFFF)[0];
    if (ArchiveOf(static_cast<FileId>(id)) != kEffectArchive) {
      FailAtLine(line_, "not a file of EFFECT.dat (0x6000 .. 0x6FFF)");
    }
    // The map holds closed entries only, so callers run Close before Id; otherwise an id repeated
    // by the very next entry would pass unnoticed.
    if (entries_.count(static_cast<FileId>(id)) != 0) FailAtLine(line_, "the file is given twice");
    return static_cast<FileId>(id);
  }

  NetpbmImage Picture(std::istringstream& in) {
    std::string file;
    if (!(in >> file)) FailAtLine(line_, "a picture file is missing");
    // A reader's error knows the file but not the description line, so it is raised again with the
    // line number. No return follows the catch, so this relies on FailAtLine throwing.
    try {
      return ReadNetpbmFile((folder_ / file).string());
    } catch (const std::runtime_error& error) {
      FailAtLine(line_, error.what());
    }
  }

  TileAnimationPicture FrameFromPicture(const NetpbmImage& picture) {
    // The size must match exactly because the loop writes into a buffer already sized 512 x 320; a
    // larger picture would run past its end. A fourth channel is allowed and ignored.
    if (picture.width != kTileAnimationWidth || picture.height != kTileAnimationHeight ||
        picture.depth < 3) {
      FailAtLine(line_, "a frame is an RGB picture of 512 x 320");
    }
    TileAnimationPicture frame;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        frame.pixels[static_cast<std::size_t>(y) * kTileAnimationWidth + x] =
            ToRgb555(picture.Sample(x, y, 0), picture.Sample(x, y, 1), picture.Sample(x, y, 2));
      }
    }
    return frame;
  }

  std::vector<std::uint8_t> MaskFromPictures(const NetpbmImage& plane, const NetpbmImage& palette) {
    if (plane.depth != 1) FailAtLine(line_, "the mask plane is a grey picture");
    // The loop below reads one pixel of row 0 for each of the 512 entries, so a narrower picture
    // would lack samples.
    if (palette.depth != 4 || palette.width != static_cast<int>(kWeatherPaletteEntries)) {
      FailAtLine(line_, "the palette is an RGB_ALPHA picture 512 wide");
    }
    std::vector<WeatherPaletteEntry> entries(kWeatherPaletteEntries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const int x = static_cast<int>(i);
      entries[i].colour =
          ToRgb555(palette.Sample(x, 0, 0), palette.Sample(x, 0, 1), palette.Sample(x, 0, 2));
      entries[i].alpha = palette.Sample(x, 0, 3);
    }
    return BuildWeatherMask(plane.width, plane.height, plane.samples, entries);
  }

  void Open(OpenEntry::Kind kind, std::istringstream& in) {
    // Close must come before the id is read, for the duplicate check, and before open_ is filled,
    // as it resets the whole structure.
    Close();
    open_.id = Id(in);
    open_.kind = kind;
  }

  void Need(OpenEntry::Kind kind, const std::string& keyword) {
    if (open_.kind != kind) FailAtLine(line_, keyword + " outside its entry");
  }

  void Set(std::istringstream& in) {
    // This one flag picks both the buffer and the largest value, 0xFFFF for words and 0xFF for
    // bytes, so the casts below lose nothing.
    const bool words = open_.kind == OpenEntry::Kind::kWordGrid;
    if (!words && open_.kind != OpenEntry::Kind::kGlowRows) {
      FailAtLine(line_, "set outside a word grid or glow rows");
    }
    const std::size_t size = words ? open_.words.size() : open_.bytes.size();
    auto index = static_cast<std::size_t>(TextIntegers(in, 1, line_, 0, 1 << 24)[0]);
    std::string token;
    bool any = false;
    while (in >> token) {
      // Checked before each write, so a list may end exactly at the last element. In a grid of 640
      // words, "set 638 1 2 3" fills 638 and 639 and fails on the third value.
      if (index >= size) FailAtLine(line_, "set past the end of the entry");
      const auto value = TextInteger(token, line_, 0, words ? 0xFFFF : 0xFF);
      if (words) {
        open_.words[index++] = static_cast<std::uint16_t>(value);
      } else {
        open_.bytes[index++] = static_cast<std::uint8_t>(value);
      }
      any = true;
    }
    if (!any) FailAtLine(line_, "set needs values");
  }

  // Builds the open entry's bytes according to its kind and files them under its id. With nothing
  // open it does nothing, so calling it twice in a row is harmless.
  void Close() {
    switch (open_.kind) {
      case OpenEntry::Kind::kNone:
        return;
      case OpenEntry::Kind::kTileAnimation:
        entries_[open_.id] = ArchiveEntry::Packed(TileAnimationBytes());
        break;
      case OpenEntry::Kind::kWordGrid:
        entries_[open_.id] = ArchiveEntry::Packed(BuildWordGrid(open_.words));
        break;
      case OpenEntry::Kind::kGlowRows:
        entries_[open_.id] = ArchiveEntry::Packed(open_.bytes);
        break;
      case OpenEntry::Kind::kChipRecords:
        entries_[open_.id] = ArchiveEntry::Packed(BuildMapChipFile(open_.chips));
        break;
    }
    // A fresh structure returns the kind to kNone and drops frames, overrides and options, so a
    // no-end-marker does not carry over to the next animation.
    open_ = OpenEntry{};
  }

  std::vector<std::uint8_t> TileAnimationBytes() {
    // The overrides come after the deltas are computed, so they replace computed values and the
    // chip lists stay as they were.
    std::vector<TileAnimationDelta> deltas = TileAnimationDeltas(open_.frames);
    for (const auto& [at, value] : open_.badEntries) {
      // Division and remainder undo the packing: 1285 gives frame 2, tile 5. When a tile is given
      // twice, the later statement wins.
      if (at / kTileAnimationTiles >= deltas.size()) FailAtLine(line_, "entry of a missing frame");
      deltas[at / kTileAnimationTiles].entries[at % kTileAnimationTiles] = value;
    }
    for (const auto& [frame, n] : open_.chipCounts) {
      // Only the written count changes; the frame's chips are still all written, whatever n says.
      if (frame >= deltas.size()) FailAtLine(line_, "chip-count of a missing frame");
      deltas[frame].chipCountWord = n;
    }
    return WriteTileAnimation(deltas, open_.options);
  }

  std::filesystem::path folder_;
  int line_ = 0;
  OpenEntry open_;
  std::map<FileId, ArchiveEntry> entries_;
};

}  // namespace

std::map<FileId, ArchiveEntry> ParseEffectText(const std::string& text,
                                               const std::filesystem::path& folder) {
  Parser parser(folder);
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Comments and blank lines are counted too, so reported numbers match those of a text editor.
    ++number;
    // Only a '#' in the first column starts a comment; after a space it would be read as an
    // unknown keyword.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string keyword;
    // A line of white space alone passes the test above but holds no keyword.
    if (!(in >> keyword)) continue;
    parser.Statement(keyword, in, number);
  }
  return parser.Finish();
}

}  // namespace qrvtools
