#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/resource_writers/image_writer.h"

// The duel's data as the archives hold it: a figure's chip file and its frame table (32
// pictures of 32 x 6 chip numbers, then scripts of 8-byte instructions), and the entries every
// duel reads by fixed number.
//
//   qrvtools::DuelScriptBuilder figure;
//   figure.SetPicture(0, qrvtools::BlockDuelPicture(4, 2, 4, 4, 0));
//   figure.NewList().Frame(0, 0, 0, 5).Sound(1).Hit(2);   // script 0
//   entries[chipFile] = ArchiveEntry::Packed(qrvtools::SolidChips(16));
//   entries[tableFile] = ArchiveEntry::Packed(figure.FrameTable());
namespace qrvtools {

inline constexpr FileId kDuelCommonChipFile = 8447;
inline constexpr FileId kDuelCommonFrameFile = 8448;
inline constexpr FileId kDuelPanelImageFile = 8557;
inline constexpr FileId kDuelPoolChipFile = 8572;

inline constexpr int kDuelPictureColumns = 32;
inline constexpr int kDuelPictureRows = 6;
inline constexpr int kDuelPictureCount = 32;
// Row by row; kNoChip (0xFFFF) is an empty cell.
using DuelPicture = std::array<std::uint16_t, kDuelPictureColumns * kDuelPictureRows>;

// Every cell empty.
DuelPicture EmptyDuelPicture();
// A width x height block at (column, row) numbered firstChip, firstChip + 1, ... row by row,
// the other cells empty. Throws std::invalid_argument for a block outside the picture.
DuelPicture BlockDuelPicture(int column, int row, int width, int height, std::uint16_t firstChip);

class DuelScriptBuilder {
 public:
  DuelScriptBuilder();

  // Throws std::invalid_argument for an index outside 0..31.
  DuelScriptBuilder& SetPicture(int index, const DuelPicture& picture);

  // Starts the next script; the instructions below go to the last one started.
  DuelScriptBuilder& NewList();

  // Any instruction but the end (0xFF, written by FrameTable). Throws std::invalid_argument
  // for opcode 0xFF or before the first NewList.
  DuelScriptBuilder& Op(std::uint8_t opcode, std::uint8_t wait, std::uint16_t arg1 = 0,
                        std::uint16_t arg2 = 0, std::uint16_t arg3 = 0);
  // 0: shows picture `pattern` at the cell offset (x, y), then waits wait + 1 frames.
  DuelScriptBuilder& Frame(int pattern, int x, int y, std::uint8_t wait);
  // 1: hides the object, then waits wait + 1 frames.
  DuelScriptBuilder& Hide(std::uint8_t wait);
  // 2: starts the action's two effect objects.
  DuelScriptBuilder& StartEffects();
  // 3: plays duel sound `number`.
  DuelScriptBuilder& Sound(int number);
  // 4: one hit, with duel sound `number`.
  DuelScriptBuilder& Hit(int number);
  // 5: starts the defender when hits are not shown.
  DuelScriptBuilder& StartDefender();
  // 6: fade level (alpha = level x 2).
  DuelScriptBuilder& Fade(int level);
  // 7..10: a wipe of the object's layer over n columns or rows. Throws std::invalid_argument
  // for another opcode.
  DuelScriptBuilder& Wipe(std::uint8_t opcode, int n);
  // 11: a tint from red, green and blue bytes.
  DuelScriptBuilder& Tint(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // 14: passes over the next n instructions.
  DuelScriptBuilder& Skip(int n);

  // The pictures (12,288 bytes), then every script ended by 0xFF.
  std::vector<std::uint8_t> FrameTable() const;
  // As FrameTable without the last script's end: a damaged table whose last script runs to
  // the end of the entry.
  std::vector<std::uint8_t> FrameTableWithoutLastEnd() const;

 private:
  std::array<DuelPicture, kDuelPictureCount> pictures_;
  std::vector<std::vector<FrameEntry>> lists_;
};

// A figure for either side: pictures 0..3 a 4 x 4 block of chips 0..15 at columns 2, 6, 10
// and 14; script k (k = 0..3, the duel kinds) shows pictures 0..3 two frames each, plays duel
// sound 1, and for kinds other than 2 (the defender's) deals `hits` hits, one every 3 frames.
std::vector<std::uint8_t> SampleDuelFigureTable(int hits);
// The chips of the sample figure (16 solid chips).
std::vector<std::uint8_t> SampleDuelFigureChips();

// The panel image, 544 x 66: the top frame in rows 0..16, the bottom frames in rows 17..32
// (the party attacks) and 33..48 (an enemy attacks), the full hit-point bar in rows 49..65,
// each band a colour of its own.
std::vector<std::uint8_t> DuelPanelImage();

// The entries every duel reads: the common chips and frame table (picture 0 the band's
// backdrop over all 32 x 6 cells, pictures 1..10 the hit flash; script 0 shows picture 0),
// the sprite pool's chips (256 solid chips) and the panel image.
std::map<FileId, ArchiveEntry> DuelCommonEntries();

}  // namespace qrvtools
