#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/contracts/screen_records.h"

// Sprite sheets: arrays of 16x16 SpriteChips read from the archives, patterns that arrange 16
// chips into one 64x64 frame, and their drawing through the screen driver's DrawChip family.
// Chip sets live in the arena and are never freed one by one. Game thread only.

// 16 chip numbers of one frame: four columns from the left, each listed bottom chip first.
struct ChipPattern {
  std::uint16_t cells[16];
};
static_assert(sizeof(ChipPattern) == 32);

inline constexpr std::uint16_t kEmptyCell = 0xFFFF;
inline constexpr std::size_t kChipSize = sizeof(SpriteChip);

// Cover masks are rows of five u16 words (80 pixels, bit 15 of the first word leftmost); a set
// bit hides the pixel. A pattern uses 64 rows, a single chip 16.
inline constexpr int kCoverRowWords = 5;
inline constexpr int kPatternCoverRows = 64;
inline constexpr int kChipCoverRows = 16;

// Overlay planes of the C variants are 80 elements a row.
inline constexpr int kOverlayPitch = 80;

// The tables of the chip-set code that reach the driver as cover masks and mask chips: the
// all-clear cover that stands for a null one, the mask chip that hides a whole cell, and the
// scratch covers of the clipped draws.
extern const std::uint16_t kClearCover[kPatternCoverRows * kCoverRowWords];
extern const SpriteChip kHiddenMaskChip;
extern std::uint16_t PatternClipCover[kPatternCoverRows * kCoverRowWords];
extern std::uint16_t ChipClipCover[kChipCoverRows * kCoverRowWords];

// The duel's frame table: a fixed part, then lists of 8-byte entries.
inline constexpr std::size_t kFrameListOffset = 12'288;
inline constexpr std::size_t kFrameListEntrySize = 8;
// The fixed part and at least one list entry.
inline constexpr std::size_t kMinFrameTableSize = kFrameListOffset + kFrameListEntrySize;

// The lists of a frame table and how many bytes follow their start in the entry.
struct FrameLists {
  const std::uint8_t* lists = nullptr;
  std::size_t size = 0;
};

// Which chips of a set hold screen-format pixels: sorted, separate runs [first, end) of chip
// numbers. Conversions come in whole loads and ranges, so a set has few runs; should more than
// kMaxRuns ever arise, the two runs with the smallest gap between them become one.
class ConvertedChips {
 public:
  static constexpr int kMaxRuns = 16;

  void Mark(std::int32_t first, std::int32_t n, bool converted);
  bool IsConverted(std::int32_t chip) const;
  void Clear() { count_ = 0; }

 private:
  struct Run {
    std::int64_t first;
    std::int64_t end;
  };
  Run runs_[kMaxRuns];
  std::int32_t count_ = 0;
};

class ChipSet {
 public:
  // Takes the clip rectangle from the view rectangle; the arrays come from a loader or Attach.
  ChipSet();

  // Uses existing arrays that hold `chipCapacity` chips and `patternCapacity` patterns.
  void Attach(SpriteChip* chipArray, ChipPattern* patternArray, std::int32_t chipCapacity,
              std::int32_t patternCapacity);

  // File ids below 0 mean "none". Entries are read at the arena's mark and kept there.
  void Load(std::int32_t chipFileId, std::int32_t patternFileId, bool prepare);
  // Never prepares while the scene kind is 1.
  void LoadAuto(std::int32_t chipFileId, std::int32_t patternFileId, bool prepare);
  // Reads an entry into the chip array from chip `firstChip` on; returns the number of chips.
  std::int32_t LoadAt(std::int32_t firstChip, std::int32_t fileId, bool prepare);
  // Reads an entry into the pattern array from `firstPattern` on; returns the end of the data.
  std::uint8_t* LoadPatternsAt(std::int32_t firstPattern, std::int32_t fileId);
  // As LoadAt and LoadPatternsAt, but an entry longer than the room left in the array gives
  // only the records that fit instead of being refused.
  std::int32_t LoadAtMost(std::int32_t firstChip, std::int32_t fileId, bool prepare);
  std::uint8_t* LoadPatternsAtMost(std::int32_t firstPattern, std::int32_t fileId);
  // The chips as Load reads them, always prepared, leaving chipCount; then the frame table.
  void LoadWithFrameTable(std::int32_t chipFileId, std::int32_t frameTableFileId);
  FrameLists GetFrameLists() const;

  // Chips first .. first + n - 1; nothing when n <= 0 or the range leaves the array.
  void ScaleAlpha(std::int32_t first, std::int32_t n);
  void PremultiplyAlpha(std::int32_t first, std::int32_t n);
  void ConvertPixels(std::int32_t first, std::int32_t n);
  // The RGB555 rules, also on chips in the screen format: those are turned back to RGB555,
  // changed and converted again. colour: three bytes for blue, green and red.
  void Tint(std::int32_t first, std::int32_t n, const std::uint8_t colour[3]);
  void MultiplyChannels(std::int32_t first, std::int32_t n, std::int32_t red, std::int32_t green,
                        std::int32_t blue);
  // A forward byte copy: with dst inside src .. src + n - 1 it repeats chips. Returns dst.
  // The copies keep the pixel format of what they copied.
  std::int32_t CopyChips(std::int32_t dst, std::int32_t src, std::int32_t n);

  // One chip at (x, y) of the surface; a null cover is the all-clear one.
  void Draw(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t chip,
            const std::uint16_t* coverMask, std::int32_t coverShift, std::uint32_t alpha,
            std::uint32_t fill);
  void DrawClipped(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t chip,
                   const std::uint16_t* coverMask, std::int32_t coverShift, std::uint32_t alpha,
                   std::uint32_t fill);
  // One pattern anchored at (x, y): it covers x - 16 .. x + 47 and y - 48 .. y + 15.
  void DrawPattern(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t pattern,
                   std::uint16_t chipBase, const std::uint16_t* coverMask, std::int32_t coverShift,
                   std::uint32_t alpha, std::uint32_t fill, const std::uint16_t* overlayColour,
                   const std::uint8_t* overlayWeight, const ChipSet* maskSet,
                   std::int32_t maskPattern, std::uint16_t maskChipBase);
  void DrawPatternClipped(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t pattern,
                          std::uint16_t chipBase, const std::uint16_t* coverMask,
                          std::int32_t coverShift, std::uint32_t alpha, std::uint32_t fill,
                          const std::uint16_t* overlayColour, const std::uint8_t* overlayWeight,
                          const ChipSet* maskSet, std::int32_t maskPattern,
                          std::uint16_t maskChipBase);

  SpriteChip* chips = nullptr;
  ChipPattern* patterns = nullptr;
  std::uint8_t* frameTable = nullptr;
  // Chips read by Load.
  std::int32_t chipCount = 0;
  // Right and bottom exclusive.
  std::int32_t clipLeft = 0;
  std::int32_t clipTop = 0;
  std::int32_t clipRight = 0;
  std::int32_t clipBottom = 0;
  // What the arrays hold: chip and pattern numbers from data are checked against them.
  std::int32_t chipCapacity = 0;
  std::int32_t patternCapacity = 0;
  std::size_t frameTableSize = 0;
  // Draws and cells skipped for naming a chip or pattern beyond the arrays.
  std::int32_t skippedDraws = 0;
  // Marked by ConvertPixels and prepared loads, cleared by loads without preparation.
  ConvertedChips convertedChips;

 private:
  using PackedReader = std::uint32_t (*)(void* block, std::size_t room, std::uint32_t id);
  std::int32_t ReadChipsAt(std::int32_t firstChip, std::int32_t fileId, bool prepare,
                           PackedReader read);
  std::uint8_t* ReadPatternsAt(std::int32_t firstPattern, std::int32_t fileId, PackedReader read);
  bool HoldsChips(std::int32_t first, std::int32_t n) const;
  // Applies `rule` to every RGB555 pixel of the chips, converted ones in and out of the
  // screen format around it.
  template <typename Rule>
  void ChangePixels(std::int32_t first, std::int32_t n, Rule rule);
  void NoteSkipped(const char* what, std::int64_t number, std::int32_t count = 1);
  void DrawChipEntry(LockInfo* surface, std::int32_t x, std::int32_t y, std::int32_t chip,
                     const std::uint16_t* cover, std::int32_t coverShift, std::uint32_t alpha,
                     std::uint32_t fill);
};

// One cell of a chip grid: per layer a chip number (kEmptyCell: none), alpha and fill.
struct ChipGridCell {
  std::uint16_t chip[9];
  std::uint8_t alpha[9];
  std::uint8_t pad;
  std::int32_t fill[9];
};
static_assert(sizeof(ChipGridCell) == 64);

inline constexpr int kChipGridColumns = 32;
inline constexpr int kChipGridRows = 6;
inline constexpr int kChipGridLayers = 9;

// Composes the nine layers of each of 32 x 6 cells (row by row) and draws each cell as an
// opaque map chip onto the back surface at (x + 16 x column, y + 16 x row).
void DrawChipGrid(std::int32_t x, std::int32_t y, ChipSet* const chipSets[kChipGridLayers],
                  const ChipGridCell* cells);
