/*
 * Builds the binary data a duel is drawn from: a frame table of pictures followed by scripts, chip
 * data and a panel image. The builder gathers pictures and instructions in its members; the named
 * instruction methods go through Op, which appends to the script last started, so NewList has to
 * come first. FrameTable only reads that state, so the builder can still be extended afterwards.
 * The free functions use it for a sample figure and the common duel entries.
 */
#include "tools/battle_writers/duel_script_builder.h"

#include <stdexcept>

#include "tools/battle_writers/battle_sheets.h"
#include "tools/resource_writers/chip_writer.h"

namespace qrvtools {
namespace {

constexpr std::uint8_t kDuelEndOpcode = 0xFF;

// Keeps the low 16 bits, so a negative offset is stored in two's complement: -1 becomes 0xFFFF.
std::uint16_t DuelWord(int value) { return static_cast<std::uint16_t>(value); }

}  // namespace

DuelPicture EmptyDuelPicture() {
  DuelPicture picture;
  picture.fill(kNoChip);
  return picture;
}

// Chip numbers run on from row to row: for (2, 2, 4, 4, 0) chips 0..3 go to cells 66..69 and chips
// 4..7 to cells 98..101. A width or height of zero passes the check and gives an empty picture.
DuelPicture BlockDuelPicture(int column, int row, int width, int height, std::uint16_t firstChip) {
  if (column < 0 || row < 0 || width < 0 || height < 0 || column + width > kDuelPictureColumns ||
      row + height > kDuelPictureRows) {
    throw std::invalid_argument("a duel picture block lies outside the 32 x 6 cells");
  }
  DuelPicture picture = EmptyDuelPicture();
  std::uint16_t chip = firstChip;
  for (int r = row; r < row + height; ++r) {
    for (int c = column; c < column + width; ++c) {
      picture[static_cast<std::size_t>(r * kDuelPictureColumns + c)] = chip++;
    }
  }
  return picture;
}

// FrameTable writes all 32 pictures, set or not, so without this fill the unset ones would hold
// indeterminate values.
DuelScriptBuilder::DuelScriptBuilder() { pictures_.fill(EmptyDuelPicture()); }

DuelScriptBuilder& DuelScriptBuilder::SetPicture(int index, const DuelPicture& picture) {
  if (index < 0 || index >= kDuelPictureCount) {
    throw std::invalid_argument("a duel frame table holds pictures 0..31");
  }
  pictures_[static_cast<std::size_t>(index)] = picture;
  return *this;
}

DuelScriptBuilder& DuelScriptBuilder::NewList() {
  lists_.emplace_back();
  return *this;
}

DuelScriptBuilder& DuelScriptBuilder::Op(std::uint8_t opcode, std::uint8_t wait, std::uint16_t arg1,
                                         std::uint16_t arg2, std::uint16_t arg3) {
  if (opcode == kDuelEndOpcode) throw std::invalid_argument("the end of a script is written last");
  if (lists_.empty()) throw std::invalid_argument("an instruction before the first script");
  // Each argument is split low byte first: 0x0123 is stored as 0x23, 0x01. With the opcode and the
  // wait that makes the 8 bytes of one instruction.
  lists_.back().push_back({opcode, wait, static_cast<std::uint8_t>(arg1),
                           static_cast<std::uint8_t>(arg1 >> 8), static_cast<std::uint8_t>(arg2),
                           static_cast<std::uint8_t>(arg2 >> 8), static_cast<std::uint8_t>(arg3),
                           static_cast<std::uint8_t>(arg3 >> 8)});
  return *this;
}

DuelScriptBuilder& DuelScriptBuilder::Frame(int pattern, int x, int y, std::uint8_t wait) {
  return Op(0, wait, DuelWord(pattern), DuelWord(x), DuelWord(y));
}

DuelScriptBuilder& DuelScriptBuilder::Hide(std::uint8_t wait) { return Op(1, wait); }

DuelScriptBuilder& DuelScriptBuilder::StartEffects() { return Op(2, 0); }

DuelScriptBuilder& DuelScriptBuilder::Sound(int number) { return Op(3, 0, DuelWord(number)); }

DuelScriptBuilder& DuelScriptBuilder::Hit(int number) { return Op(4, 0, DuelWord(number)); }

DuelScriptBuilder& DuelScriptBuilder::StartDefender() { return Op(5, 0); }

DuelScriptBuilder& DuelScriptBuilder::Fade(int level) { return Op(6, 0, DuelWord(level)); }

DuelScriptBuilder& DuelScriptBuilder::Wipe(std::uint8_t opcode, int n) {
  if (opcode < 7 || opcode > 10) throw std::invalid_argument("the wipes are opcodes 7..10");
  return Op(opcode, 0, DuelWord(n));
}

DuelScriptBuilder& DuelScriptBuilder::Tint(std::uint8_t red, std::uint8_t green,
                                           std::uint8_t blue) {
  return Op(11, 0, red, green, blue);
}

DuelScriptBuilder& DuelScriptBuilder::Skip(int n) { return Op(14, 0, DuelWord(n)); }

std::vector<std::uint8_t> DuelScriptBuilder::FrameTable() const {
  std::vector<std::uint8_t> fixed;
  // 32 pictures of 192 cells at 2 bytes each come to 12,288 bytes.
  fixed.reserve(kFrameTableFixedBytes);
  for (const DuelPicture& picture : pictures_) {
    for (const std::uint16_t chip : picture) {
      fixed.push_back(static_cast<std::uint8_t>(chip));
      fixed.push_back(static_cast<std::uint8_t>(chip >> 8));
    }
  }
  return BuildFrameTable(fixed, lists_);
}

std::vector<std::uint8_t> DuelScriptBuilder::FrameTableWithoutLastEnd() const {
  std::vector<std::uint8_t> table = FrameTable();
  // The last script's end is the final entry of the table, so cutting one FrameEntry removes just
  // that. Without a script there is no end to cut, and the pictures must stay whole.
  if (!lists_.empty()) table.resize(table.size() - sizeof(FrameEntry));
  return table;
}

std::vector<std::uint8_t> SampleDuelFigureTable(int hits) {
  DuelScriptBuilder figure;
  for (int p = 0; p < 4; ++p) figure.SetPicture(p, BlockDuelPicture(2 + 4 * p, 2, 4, 4, 0));
  for (int kind = 0; kind < 4; ++kind) {
    figure.NewList();
    for (int p = 0; p < 4; ++p) figure.Frame(p, 0, 0, 1);
    figure.Sound(1);
    if (kind == 2) continue;
    // The pictures start over after four hits: with 5 hits the frames show 0, 1, 2, 3, 0. A count
    // of zero or less adds nothing.
    for (int h = 0; h < hits; ++h) figure.Hit(2).Frame(h % 4, 0, 0, 2);
  }
  return figure.FrameTable();
}

std::vector<std::uint8_t> SampleDuelFigureChips() { return SolidChips(16); }

std::vector<std::uint8_t> DuelPanelImage() {
  constexpr int kWidth = 544;
  constexpr int kHeight = 66;
  // Top frame, party-side bottom frame, enemy-side bottom frame, full bar.
  constexpr std::uint16_t kBandColours[4] = {0x2108, 0x4210, 0x2D6B, 0x03E0};
  constexpr int kBandEnds[4] = {17, 33, 49, kHeight};
  ImageResource image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels.resize(static_cast<std::size_t>(kWidth * kHeight));
  int band = 0;
  for (int y = 0; y < kHeight; ++y) {
    // An end is the first row past its band, so row 17 takes the second colour. The last end, 66,
    // is never reached, which keeps band within 0..3.
    if (y == kBandEnds[band]) ++band;
    for (int x = 0; x < kWidth; ++x) {
      // A lighter edge every 16 columns, so that a shifted piece shows.
      const std::uint16_t edge = x % 16 == 0 ? 0x0C63 : 0;
      image.pixels[static_cast<std::size_t>(y * kWidth + x)] =
          static_cast<std::uint16_t>(kBandColours[band] | edge);
    }
  }
  return BuildImage(image);
}

std::map<FileId, ArchiveEntry> DuelCommonEntries() {
  DuelScriptBuilder common;
  DuelPicture backdrop;
  for (std::size_t cell = 0; cell < backdrop.size(); ++cell) {
    backdrop[cell] = static_cast<std::uint16_t>(cell % 16);
  }
  common.SetPicture(0, backdrop);
  // The hit flash: five growing steps for each side, near the defender.
  for (int s = 0; s < 5; ++s) {
    // The width 1 + s / 2 runs 1, 1, 2, 2, 3 while the first chip moves on by one. The last block,
    // 3 x 4 from chip 20, ends at chip 31, the last of the 32 common chips, so a larger flash
    // needs more chips.
    common.SetPicture(1 + s,
                      BlockDuelPicture(24, 1, 1 + s / 2, 4, static_cast<std::uint16_t>(16 + s)));
    common.SetPicture(6 + s,
                      BlockDuelPicture(4, 1, 1 + s / 2, 4, static_cast<std::uint16_t>(16 + s)));
  }
  common.NewList().Frame(0, 0, 0, 0);
  std::map<FileId, ArchiveEntry> entries;
  entries[kDuelCommonChipFile] = ArchiveEntry::Packed(SolidChips(32));
  entries[kDuelCommonFrameFile] = ArchiveEntry::Packed(common.FrameTable());
  entries[kDuelPoolChipFile] = ArchiveEntry::Packed(SolidChips(256));
  entries[kDuelPanelImageFile] = ArchiveEntry::Packed(DuelPanelImage());
  return entries;
}

}  // namespace qrvtools
