// Chip-set drawing against the recording screen table: which DrawChip member is called with
// which arguments, the pattern walk, the skipped numbers, the clipping limits and the chip grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "tests/game/core/graphics/chip_fixtures.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/resource_writers/chip_writer.h"

namespace graphicstest {
namespace {

using qrvtest::CallArg;
using qrvtest::Int;
using qrvtest::Null;
using qrvtest::Ptr;
using qrvtest::RecordedCall;

constexpr std::uint16_t kNo = qrvtools::kNoChip;
// Sixteen rows of a mask, a flag and 16 pixels, 36 bytes each, and then 256 alpha bytes: 576 + 256
// = 832.
constexpr std::int64_t kChipBytes = 832;

// Takes cells as they are seen, row by row from the top left, and gives the stored order, column
// by column from the bottom.
std::vector<ChipPattern> Patterns(const std::vector<qrvtools::PatternCells>& visual) {
  return RecordsOf<ChipPattern>(qrvtools::BuildPatterns(visual));
}

// The first six arguments every DrawChip member takes.
std::vector<CallArg> Common(std::int32_t x, std::int32_t y, std::int64_t chip, CallArg cover,
                            std::int32_t shift) {
  // The chip is given by number and turned into a byte offset, because the recorder names a
  // pointer by its buffer and the bytes from its start.
  return {Ptr("surface"), Int(x), Int(y), Ptr("chips", chip * kChipBytes), cover, Int(shift)};
}

std::vector<CallArg> Join(std::vector<CallArg> head, const std::vector<CallArg>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Draws through real chip sets into a screen table that only records. Each buffer is registered
// under a name, so an expected pointer can be written as a name and an offset, and a test fails if
// a draw picks the wrong chip, cover or plane.
class ChipDrawTest : public RecordingTest {
 protected:
  ChipDrawTest()
      : chips_(ToChips(ResourceChips(kChipCount, 3))),
        maskChips_(ToChips(ResourceChips(kChipCount, 4))) {
    set_.Attach(chips_.data(), nullptr, kChipCount, 0);
    masks_.Attach(maskChips_.data(), nullptr, kChipCount, 0);
    // The members are all constructed before this body runs, so the registered addresses are
    // final. Tests may change the contents of these buffers but must not resize them.
    recorder_.AddBase("surface", &surface_, sizeof surface_);
    recorder_.AddBase("chips", chips_.data(), chips_.size() * sizeof(SpriteChip));
    recorder_.AddBase("masks", maskChips_.data(), maskChips_.size() * sizeof(SpriteChip));
    recorder_.AddBase("cover", cover_.data(), cover_.size() * 2);
    recorder_.AddBase("clear", kClearCover, sizeof kClearCover);
    recorder_.AddBase("hidden", &kHiddenMaskChip, sizeof kHiddenMaskChip);
    recorder_.AddBase("patternClip", PatternClipCover, sizeof PatternClipCover);
    recorder_.AddBase("chipClip", ChipClipCover, sizeof ChipClipCover);
    recorder_.AddBase("overlayColour", overlayColour_.data(), overlayColour_.size() * 2);
    recorder_.AddBase("overlayWeight", overlayWeight_.data(), overlayWeight_.size());
  }

  // Replaces the patterns and sets pointer and capacity together; the constructor attaches the
  // sets without any pattern, so a test calls this before it draws one.
  void UsePatterns(const std::vector<qrvtools::PatternCells>& visual) {
    patterns_ = Patterns(visual);
    set_.patterns = patterns_.data();
    set_.patternCapacity = static_cast<std::int32_t>(patterns_.size());
  }
  void UseMaskPatterns(const std::vector<qrvtools::PatternCells>& visual) {
    maskPatterns_ = Patterns(visual);
    masks_.patterns = maskPatterns_.data();
    masks_.patternCapacity = static_cast<std::int32_t>(maskPatterns_.size());
  }

  // Passes cover_ on each call, and mask pattern 0 with mask base 0, so mask cells name chips of
  // masks_ directly.
  void DrawPattern(std::int32_t x, std::int32_t y, std::int32_t pattern, std::uint16_t base,
                   std::uint32_t alpha = 0, std::uint32_t fill = 0, bool overlay = false,
                   bool mask = false, std::int32_t shift = 0) {
    set_.DrawPattern(&surface_, x, y, pattern, base, cover_.data(), shift, alpha, fill,
                     overlay ? overlayColour_.data() : nullptr,
                     overlay ? overlayWeight_.data() : nullptr, mask ? &masks_ : nullptr, 0, 0);
  }

  // The highest valid chip number is 19; tests use 20 as the first one past the end.
  static constexpr std::int32_t kChipCount = 20;
  std::vector<SpriteChip> chips_;
  std::vector<SpriteChip> maskChips_;
  std::vector<ChipPattern> patterns_;
  std::vector<ChipPattern> maskPatterns_;
  // Five 16-bit words a row give 80 bits: the 64 columns of a frame and up to 16 of shift.
  std::vector<std::uint16_t> cover_ = std::vector<std::uint16_t>(64 * 5, 0);
  std::vector<std::uint16_t> overlayColour_ = std::vector<std::uint16_t>(80 * 64, 0);
  std::vector<std::uint8_t> overlayWeight_ = std::vector<std::uint8_t>(80 * 64, 0);
  LockInfo surface_{};
  ChipSet set_;
  ChipSet masks_;
};

// --- Variant choice -------------------------------------------------------------------------

TEST_F(ChipDrawTest, PatternOptionsChooseTheMemberAndItsArgumentOrder) {
  // One chip, 3 + base 1, in column 1 second from the top: drawn at (x, y - 32).
  qrvtools::PatternCells cells;
  cells.fill(kNo);
  // With the anchor at (100, 200) this cell lies at x = 100 - 16 + 16 = 100 and y = 200 - 48 + 16
  // = 168.
  cells[1 * 4 + 1] = 3;
  UsePatterns({cells});
  qrvtools::PatternCells maskCells;
  maskCells.fill(kNo);
  maskCells[1 * 4 + 1] = 5;
  UseMaskPatterns({maskCells});

  // Cover row 16 word 1; overlay row 16, element 16 + shift 3.
  const CallArg cover = Ptr("cover", (16 * 5 + 1) * 2);
  const std::int64_t overlay = 16 * 80 + 16 + 3;
  const CallArg a = Int(16);
  const CallArg f = Int(0x0010'0000);
  // Offsets count bytes: element 1299 is byte 2598 in the 16-bit colour plane and byte 1299 in the
  // weight plane.
  const CallArg c1 = Ptr("overlayColour", overlay * 2);
  const CallArg c2 = Ptr("overlayWeight", overlay);
  const CallArg m = Ptr("masks", 5 * kChipBytes);
  // The extra arguments come in the order alpha, fill, overlay colour, overlay weight, mask,
  // whichever are present. A fill of 0x0000'FFFF has no weight and must choose the plain member.
  // The last row repeats the full set with other values, to show that they are passed through.
  const struct {
    std::uint32_t alpha;
    std::uint32_t fill;
    bool overlay;
    bool mask;
    const char* member;
    std::vector<CallArg> extra;
  } cases[] = {
      {0, 0, false, false, "DrawChip", {}},
      {16, 0, false, false, "DrawChipA", {a}},
      {0, 0x0010'0000, false, false, "DrawChipF", {f}},
      {0, 0x0000'FFFF, false, false, "DrawChip", {}},
      {16, 0x0010'0000, false, false, "DrawChipAF", {a, f}},
      {0, 0, true, false, "DrawChipC", {c1, c2}},
      {16, 0, true, false, "DrawChipAC", {a, c1, c2}},
      {0, 0x0010'0000, true, false, "DrawChipFC", {f, c1, c2}},
      {16, 0x0010'0000, true, false, "DrawChipAFC", {a, f, c1, c2}},
      {0, 0, false, true, "DrawChipM", {m}},
      {16, 0, false, true, "DrawChipAM", {a, m}},
      {0, 0x0010'0000, false, true, "DrawChipFM", {f, m}},
      {16, 0x0010'0000, false, true, "DrawChipAFM", {a, f, m}},
      {0, 0, true, true, "DrawChipCM", {c1, c2, m}},
      {16, 0, true, true, "DrawChipACM", {a, c1, c2, m}},
      {0, 0x0010'0000, true, true, "DrawChipFCM", {f, c1, c2, m}},
      {16, 0x0010'0000, true, true, "DrawChipAFCM", {a, f, c1, c2, m}},
      {8, 0x0008'0000, true, true, "DrawChipAFCM", {Int(8), Int(0x0008'0000), c1, c2, m}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    recorder_.Clear();
    DrawPattern(100, 200, 0, 1, c.alpha, c.fill, c.overlay, c.mask, 3);
    const RecordedCall expected{c.member, Join(Common(100, 168, 4, cover, 3), c.extra)};
    EXPECT_EQ(recorder_.Calls(), std::vector{expected});
  }
}

TEST_F(ChipDrawTest, SingleChipOptionsChooseDrawChipADrawChipFOrDrawChip) {
  // A single chip has no combined form: with both options set, alpha wins and the fill is dropped.
  // A null cover is replaced by the clear one.
  const struct {
    std::uint32_t alpha;
    std::uint32_t fill;
    RecordedCall expected;
  } cases[] = {
      {0, 0, {"DrawChip", Common(3, 4, 7, Ptr("clear"), 0)}},
      {16, 0x0010'0000, {"DrawChipA", Join(Common(3, 4, 7, Ptr("clear"), 0), {Int(16)})}},
      {0, 0x0010'0000, {"DrawChipF", Join(Common(3, 4, 7, Ptr("clear"), 0), {Int(0x0010'0000)})}},
      {0, 0x0000'FFFF, {"DrawChip", Common(3, 4, 7, Ptr("clear"), 0)}},
  };
  for (const auto& c : cases) {
    recorder_.Clear();
    set_.Draw(&surface_, 3, 4, 7, nullptr, 0, c.alpha, c.fill);
    EXPECT_EQ(recorder_.Calls(), std::vector{c.expected});
  }
  recorder_.Clear();
  // Draw does no clipping, so the negative x reaches the screen table as it is. Five words into
  // the cover is byte 10.
  set_.Draw(&surface_, -5, 9, 19, cover_.data() + 5, 15, 0, 0);
  EXPECT_EQ(recorder_.Calls(),
            std::vector<RecordedCall>({{"DrawChip", Common(-5, 9, 19, Ptr("cover", 10), 15)}}));
}

// --- Pattern walk ---------------------------------------------------------------------------

TEST_F(ChipDrawTest, ThePatternWalkGoesColumnByColumnFromTheBottomChip) {
  // Visual cell (column c, row r) holds chip 4r + c; row 2, column 3 is empty.
  qrvtools::PatternCells cells;
  // A different chip in each cell makes a wrong order or a swapped row and column visible.
  for (int k = 0; k < 16; ++k) cells[k] = static_cast<std::uint16_t>(k);
  cells[2 * 4 + 3] = kNo;
  UsePatterns({cells});
  DrawPattern(100, 200, 0, 2, 0, 0, true, false, 5);
  std::vector<RecordedCall> expected;
  // The first expected call is for c = 0, r = 3: chip 12 + base 2 = 14 at (84, 200), with the
  // cover at byte 48 * 5 * 2 = 480.
  for (int c = 0; c < 4; ++c) {
    for (int r = 3; r >= 0; --r) {
      // The empty cell makes no call, but the cells after it keep their own positions, covers and
      // overlays.
      if (r == 2 && c == 3) continue;
      const std::int64_t overlay = 16 * r * 80 + 16 * c + 5;
      expected.push_back(
          {"DrawChipC", Join(Common(84 + 16 * c, 152 + 16 * r, 4 * r + c + 2,
                                    Ptr("cover", (16 * r * 5 + c) * 2), 5),
                             {Ptr("overlayColour", overlay * 2), Ptr("overlayWeight", overlay)})});
    }
  }
  EXPECT_EQ(recorder_.Calls(), expected);
}

TEST_F(ChipDrawTest, AnEmptyPatternMakesNoCall) {
  qrvtools::PatternCells empty;
  empty.fill(kNo);
  UsePatterns({empty});
  DrawPattern(100, 200, 0, 0, 16, 0x0010'0000, true, false);
  // This frame overlaps the view rectangle, so it is the empty cells, not the clipping, that
  // prevent a call.
  set_.DrawPatternClipped(&surface_, 20, 70, 0, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 0,
                          0);
  EXPECT_TRUE(recorder_.Calls().empty());
}

TEST_F(ChipDrawTest, EmptyAndOutOfRangeMaskCellsHideTheirCell) {
  qrvtools::PatternCells cells;
  cells.fill(1);
  UsePatterns({cells});
  // Row 3: an empty mask cell, a chip beyond the mask set (base 0), chip 2, chip 0.
  qrvtools::PatternCells maskCells;
  maskCells.fill(kNo);
  maskCells[12] = kNo;
  // The mask set holds chips 0..19, so 20 is the first number outside it.
  maskCells[13] = kChipCount;
  maskCells[14] = 2;
  maskCells[15] = 0;
  UseMaskPatterns({maskCells});
  DrawPattern(100, 200, 0, 0, 0, 0, false, true);
  std::vector<CallArg> bottomRowMasks;
  for (const RecordedCall& call : recorder_.Calls()) {
    ASSERT_EQ(call.name, "DrawChipM");
    // Argument 2 is y, and the bottom row is drawn at the anchor's own y. The walk goes column by
    // column, so the masks are collected from left to right.
    if (call.args[2] == Int(200)) bottomRowMasks.push_back(call.args.back());
  }
  EXPECT_EQ(bottomRowMasks, std::vector<CallArg>({Ptr("hidden"), Ptr("hidden"),
                                                  Ptr("masks", 2 * kChipBytes), Ptr("masks")}));
  // A hidden cell is still drawn, with a mask that hides it. For that reason a bad mask number
  // does not count as a skipped draw, unlike a bad chip number.
  EXPECT_EQ(recorder_.Calls().size(), 16u);
  EXPECT_EQ(set_.skippedDraws, 0);
}

TEST_F(ChipDrawTest, BaseAndNumberAddWithoutWrapping) {
  qrvtools::PatternCells cells;
  cells.fill(kNo);
  cells[12] = 0x20;  // column 0, bottom
  UsePatterns({cells});
  {
    // Chip 0x10010 wrapped to 16 bits would be chip 0x10, which the set holds.
    qrvtest::StderrCapture quiet;
    // 0x20 + 0xFFF0 = 0x10010, far past the 20 chips here, so the cell has to be skipped and
    // counted.
    DrawPattern(100, 200, 0, 0xFFF0);
    EXPECT_TRUE(recorder_.Calls().empty());
    EXPECT_EQ(set_.skippedDraws, 1);
  }
  // Just large enough for 0x10010 to be the last valid chip, so the same sum now has to be drawn.
  std::vector<SpriteChip> many(0x10011);
  ChipSet large;
  large.Attach(many.data(), patterns_.data(), 0x10011, 1);
  recorder_.AddBase("many", many.data(), many.size() * sizeof(SpriteChip));
  large.DrawPattern(&surface_, 100, 200, 0, 0xFFF0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 0,
                    0);
  ASSERT_EQ(recorder_.Calls().size(), 1u);
  EXPECT_EQ(recorder_.Calls()[0].args[3], Ptr("many", 0x10010 * kChipBytes));
}

TEST_F(ChipDrawTest, ACellBeyondTheSheetIsSkippedAndTheOthersDrawn) {
  qrvtools::PatternCells cells;
  cells.fill(kNo);
  // With base 3 this is chip 4.
  cells[0] = 1;
  cells[1] = kChipCount - 3;  // + base 3: one past the last chip
  // With base 3 this is chip 7. It is drawn before the bad cell above it in column 1, because
  // columns run from the bottom up.
  cells[5] = 4;
  UsePatterns({cells});
  qrvtest::StderrCapture capture;
  DrawPattern(100, 200, 0, 3);
  DrawPattern(100, 200, 0, 3);
  const std::string text = capture.Text();
  std::vector<CallArg> drawn;
  for (const RecordedCall& call : recorder_.Calls()) drawn.push_back(call.args[3]);
  EXPECT_EQ(drawn,
            std::vector<CallArg>({Ptr("chips", 4 * kChipBytes), Ptr("chips", 7 * kChipBytes),
                                  Ptr("chips", 4 * kChipBytes), Ptr("chips", 7 * kChipBytes)}));
  // Each of the two draws counts its bad cell, but the message is written only the first time,
  // which keeps a repeated draw from flooding stderr.
  EXPECT_EQ(set_.skippedDraws, 2);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(ChipDrawTest, NumbersBeyondTheArraysMakeNoCall) {
  qrvtools::PatternCells cells;
  cells.fill(0);
  UsePatterns({cells});
  qrvtest::StderrCapture quiet;
  // The set holds one pattern, so 1 is just past the end.
  DrawPattern(100, 200, 1, 0);
  DrawPattern(100, 200, -1, 0);
  // masks_ has no patterns here. The whole pattern is skipped and counted once, rather than drawn
  // without its mask.
  set_.DrawPattern(&surface_, 100, 200, 0, 0, nullptr, 0, 0, 0, nullptr, nullptr, &masks_, 0, 0);
  set_.Draw(&surface_, 0, 0, kChipCount, nullptr, 0, 0, 0);
  set_.Draw(&surface_, 0, 0, -1, nullptr, 0, 0, 0);
  // The first of these two chips would cross the clip rectangle's corner and the second would lie
  // inside it, so the number is checked on both paths.
  set_.DrawClipped(&surface_, 10, 10, kChipCount, nullptr, 0, 0, 0);
  set_.DrawClipped(&surface_, 100, 100, kChipCount, nullptr, 0, 0, 0);
  EXPECT_TRUE(recorder_.Calls().empty());
  // Three patterns, two plain chips and two clipped chips, one count for each call.
  EXPECT_EQ(set_.skippedDraws, 7);
}

// --- Clipping limits ------------------------------------------------------------------------

TEST_F(ChipDrawTest, ClippedDrawsThatMissTheClipRectangleMakeNoCall) {
  qrvtools::PatternCells cells;
  cells.fill(0);
  UsePatterns({cells});
  // The view rectangle is (16, 16)-(528, 336).
  const struct {
    // A frame covers x - 16 .. x + 47 and y - 48 .. y + 15, a chip x .. x + 15 and y .. y + 15. At
    // -31 the frame's last column is 16, the first visible one; at 543 its first column is 527,
    // the last visible one.
    std::int32_t x;
    std::int32_t y;
    bool drawn;
  } frames[] = {{-32, 100, false}, {-31, 100, true}, {543, 100, true}, {544, 100, false},
                {200, 0, false},   {200, 1, true},   {200, 383, true}, {200, 384, false}},
    chips[] = {{0, 100, false}, {1, 100, true}, {527, 100, true}, {528, 100, false},
               {200, 0, false}, {200, 1, true}, {200, 335, true}, {200, 336, false}};
  for (const auto& f : frames) {
    SCOPED_TRACE(testing::Message() << "frame at " << f.x << ", " << f.y);
    recorder_.Clear();
    set_.DrawPatternClipped(&surface_, f.x, f.y, 0, 0, nullptr, 15, 0, 0, nullptr, nullptr, nullptr,
                            0, 0);
    // Only whether something was drawn matters for a pattern, not how many of its cells made a
    // call.
    EXPECT_EQ(recorder_.Calls().empty(), !f.drawn);
  }
  for (const auto& c : chips) {
    SCOPED_TRACE(testing::Message() << "chip at " << c.x << ", " << c.y);
    recorder_.Clear();
    set_.DrawClipped(&surface_, c.x, c.y, 0, nullptr, 15, 0, 0);
    EXPECT_EQ(recorder_.Calls().size(), c.drawn ? 1u : 0u);
  }
}

TEST_F(ChipDrawTest, AFrameInsideTheClipRectanglePassesTheCallersCover) {
  qrvtools::PatternCells cells;
  cells.fill(kNo);
  cells[0] = 0;  // column 0, top row: cover row 0, word 0
  UsePatterns({cells});
  const struct {
    // The frame at (32, 64) covers 16..79 both ways and the one at (480, 320) covers 464..527 by
    // 272..335, so both just fit and need no cover of their own. Each other case sticks out by one
    // pixel on one side.
    std::int32_t x;
    std::int32_t y;
    CallArg cover;
  } cases[] = {
      {32, 64, Ptr("cover")},       {480, 320, Ptr("cover")},       {31, 64, Ptr("patternClip")},
      {32, 63, Ptr("patternClip")}, {481, 320, Ptr("patternClip")}, {480, 321, Ptr("patternClip")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    recorder_.Clear();
    set_.DrawPatternClipped(&surface_, c.x, c.y, 0, 0, cover_.data(), 0, 0, 0, nullptr, nullptr,
                            nullptr, 0, 0);
    ASSERT_EQ(recorder_.Calls().size(), 1u);
    EXPECT_EQ(recorder_.Calls()[0].args[4], c.cover);
  }
}

TEST_F(ChipDrawTest, OnePixelPastTheLeftLimitHidesTheLeftmostFrameColumn) {
  qrvtools::PatternCells cells;
  cells.fill(0);
  UsePatterns({cells});
  for (const int shift : {0, 7, 15}) {
    SCOPED_TRACE(shift);
    // The frame starts at x = 15, one column left of the view, and lies inside it vertically. The
    // cover built for it stays in PatternClipCover until the next clipped draw, so it is checked
    // within the loop.
    set_.DrawPatternClipped(&surface_, 31, 100, 0, 0, nullptr, shift, 0, 0, nullptr, nullptr,
                            nullptr, 0, 0);
    for (int r = 0; r < 64; ++r) {
      const std::uint16_t* row = PatternClipCover + r * 5;
      // A set bit hides a pixel and the highest bit is the leftmost one. The shift moves it right:
      // 0x8000 for 0, 0x0100 for 7 and 0x0001 for 15.
      EXPECT_EQ(row[0], 0x8000 >> shift) << "row " << r;
      for (int w = 1; w < 5; ++w) EXPECT_EQ(row[w], 0) << "row " << r << " word " << w;
    }
  }
}

TEST_F(ChipDrawTest, AClippedChipKeepsTheCallersCoverBitsInsideTheClipRectangle) {
  // The chip at (10, 330): six columns left of the clip rectangle, rows 6.. below it.
  cover_[2 * 5] = 0x0101;
  // Together with the word before it, this gives row 2 cover bits of the caller's own, both under
  // the hidden columns and beside them.
  cover_[2 * 5 + 1] = 0x8000;
  set_.DrawClipped(&surface_, 10, 330, 3, cover_.data(), 4, 16, 0);
  EXPECT_EQ(recorder_.Calls(),
            std::vector<RecordedCall>(
                {{"DrawChipA", Join(Common(10, 330, 3, Ptr("chipClip"), 4), {Int(16)})}}));
  // 0xFFFF0000 << 10 = 0xFC000000, then >> 4: 0x0FC0 0x0000.
  EXPECT_EQ(ChipClipCover[0], 0x0FC0);
  EXPECT_EQ(ChipClipCover[1], 0x0000);
  // The two covers are joined with OR: 0x0FC0 | 0x0101 = 0x0FC1, as bit 8 is already set by the
  // clipping.
  EXPECT_EQ(ChipClipCover[2 * 5], 0x0FC1);
  EXPECT_EQ(ChipClipCover[2 * 5 + 1], 0x8000);
  // Row 6 lies at y = 336, the first below the view, so it and the rows after it are hidden whole.
  // Both words are filled because, with shift 4, the chip's 16 columns reach into the second one.
  for (int r = 6; r < 16; ++r) {
    EXPECT_EQ(ChipClipCover[r * 5], 0xFFFF);
    EXPECT_EQ(ChipClipCover[r * 5 + 1], 0xFFFF);
  }
}

// --- Chip grid ------------------------------------------------------------------------------

class ChipGridTest : public ChipDrawTest {
 protected:
  ChipGridTest() : back_(640 * 480) {
    ScreenHandles.back = &backHandle_;
    recorder_.AddBase("backHandle", &backHandle_, sizeof backHandle_);
    recorder_.AddBase("back", back_.data(), back_.size() * 2);
    // A successful Lock hands out back_ as a 640x480 surface, so the grid has a real buffer to
    // address.
    recorder_.SetLockResult(LockInfo{&backHandle_, 640, 480, 640, back_.data()});
    // A cell of zeros would name chip 0 in each layer, so empty cells need kNo written into every
    // number.
    std::fill(std::begin(cells_), std::end(cells_), EmptyCell());
    for (ChipSet*& set : sets_) set = &set_;
  }
  static ChipGridCell EmptyCell() {
    ChipGridCell cell{};
    std::fill(std::begin(cell.chip), std::end(cell.chip), kNo);
    return cell;
  }

  SurfaceHandle backHandle_{};
  std::vector<std::uint16_t> back_;
  ChipGridCell cells_[kChipGridColumns * kChipGridRows];
  ChipSet* sets_[kChipGridLayers];
};

TEST_F(ChipGridTest, LayersAreComposedInOrderThenEachCellIsDrawn) {
  ChipSet other;
  std::vector<SpriteChip> otherChips(4);
  other.Attach(otherChips.data(), nullptr, 4, 0);
  recorder_.AddBase("other", otherChips.data(), otherChips.size() * sizeof(SpriteChip));
  sets_[5] = &other;
  ChipGridCell& cell = cells_[33];  // row 1, column 1
  cell.chip[0] = 1;
  cell.chip[2] = 2;
  cell.alpha[2] = 8;
  cell.chip[5] = 3;
  cell.fill[5] = 0x0010'0000;
  cell.chip[8] = 4;
  cell.alpha[8] = 4;
  // This layer has both an alpha and a fill; the expected call is DrawChipA alone.
  cell.fill[8] = 0x0020'0000;
  DrawChipGrid(48, 16, sets_, cells_);

  const std::vector<RecordedCall>& calls = recorder_.Calls();
  // One Lock, four composing draws, one map chip for each of the 32 x 6 cells, and one Unlock.
  // Empty cells get their map chip too.
  ASSERT_EQ(calls.size(), 1u + 4u + 192u + 1u);
  EXPECT_EQ(calls.front(), (RecordedCall{"Lock", {Ptr("backHandle"), qrvtest::Ptr("?")}}));
  // The composing draws come just before the map chip of cell 33.
  const CallArg image = calls[35].args[0];
  // Call 0 is the Lock and calls 1..33 are the map chips of cells 0..32, so cell 33 composes in
  // calls 34..37 and is drawn in call 38.
  const std::vector<RecordedCall> composed(calls.begin() + 34, calls.begin() + 38);
  const auto at = [&](std::string member, std::int64_t chip, std::vector<CallArg> extra,
                      const char* base = "chips") {
    // The image belongs to the grid and its address is not known beforehand, so it is taken from
    // one recorded call; the comparison then shows that all four layers draw into the same one.
    return RecordedCall{
        std::move(member),
        Join({image, Int(0), Int(0), Ptr(base, chip * kChipBytes), Ptr("clear"), Int(0)}, extra)};
  };
  EXPECT_EQ(composed,
            std::vector<RecordedCall>({at("DrawChip", 1, {}), at("DrawChipA", 2, {Int(8)}),
                                       at("DrawChipF", 3, {Int(0x0010'0000)}, "other"),
                                       at("DrawChipA", 4, {Int(4)})}));
  std::vector<RecordedCall> mapChips;
  for (const RecordedCall& call : calls) {
    if (call.name == "DrawMapChip") mapChips.push_back(call);
  }
  ASSERT_EQ(mapChips.size(), 192u);
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 32; ++column) {
      const RecordedCall& call = mapChips[row * 32 + column];
      EXPECT_EQ(call.args[0], Ptr("?"));  // the locked back surface, a record of the grid's own
      EXPECT_EQ(call.args[1], Int(48 + 16 * column));
      EXPECT_EQ(call.args[2], Int(16 + 16 * row));
      // One image serves all cells, so each must be composed and drawn before the next is begun.
      EXPECT_EQ(call.args[3], mapChips[0].args[3]);
    }
  }
  EXPECT_EQ(calls.back().name, "Unlock");
}

TEST_F(ChipGridTest, AFailedLockDrawsNothingAndFreesTheImage) {
  cells_[0].chip[0] = 1;
  recorder_.FailLock(true);
  // The arena's top before the call is the reference: an image left allocated would keep it from
  // returning to this value.
  void* const top = ArenaTop();
  DrawChipGrid(0, 0, sets_, cells_);
  // Lock is the only call, so a lock that failed is not followed by an Unlock.
  EXPECT_EQ(recorder_.Calls().size(), 1u);
  EXPECT_EQ(recorder_.Calls()[0].name, "Lock");
  EXPECT_EQ(ArenaTop(), top);
}

}  // namespace
}  // namespace graphicstest
