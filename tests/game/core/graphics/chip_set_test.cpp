// Chip sets: the colour operations, chip copies and the loaders with their room checks.

#include "game/core/graphics/chip_set.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/data/archive.h"
#include "game/core/graphics/scene_kind.h"
#include "game/core/state/game_hooks.h"
#include "tests/game/core/graphics/chip_fixtures.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/recording_hooks.h"
#include "tests/support/stderr_capture.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"

namespace graphicstest {
namespace {

using qrvtools::ChipFields;

// Packs three 5-bit channels into one pixel: red in bits 10 to 14, green in bits 5 to 9, blue in
// bits 0 to 4. Nothing is masked, so each argument has to lie in 0..31 or it spills into its
// neighbour. Bit 15 stays clear; tests that need it set OR in 0x8000 themselves. Rgb(31, 16, 7)
// gives 0x7E07.
std::uint16_t Rgb(int red, int green, int blue) {
  return static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
}

// --- Colour operations on chips in memory ---------------------------------------------------

class ChipColourTest : public RecordingTest {
 protected:
  // A set over `chips`, which it holds all of.
  ChipSet SetOver(std::vector<SpriteChip>& chips) {
    // The set works directly on the vector's storage, which is why the tests read results back
    // from `chips`. The vector must outlive the set and must not be resized while the set is in
    // use.
    ChipSet set;
    set.Attach(chips.data(), nullptr, static_cast<std::int32_t>(chips.size()), 0);
    return set;
  }
};

// One chip has 16 x 16 alpha values, so a single chip holds every possible byte once: value a sits
// in row a / 16, column a % 16.
TEST_F(ChipColourTest, ScaleAlphaTakesTheFloorOfTheAlphaTimes32Over255) {
  ChipFields fields;
  for (int a = 0; a < 256; ++a) fields.alphas[a / 16][a % 16] = static_cast<std::uint8_t>(a);
  std::vector<SpriteChip> chips = ToChips(std::array{fields});
  ChipSet set = SetOver(chips);
  set.ScaleAlpha(0, 1);
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(chips[0].alpha[a / 16][a % 16], a * 32 / 255) << "alpha " << a;
  }
  // Fixed points written as literals, so they do not depend on the formula used in the loop above.
  // 128 * 32 / 255 is 16.06 and becomes 16, 8 * 32 / 255 is just over 1, and 7 * 32 / 255 stays
  // below 1 and becomes 0.
  const struct {
    int from;
    int to;
  } named[] = {{255, 32}, {128, 16}, {8, 1}, {7, 0}};
  for (const auto& c : named) EXPECT_EQ(chips[0].alpha[c.from / 16][c.from % 16], c.to);
}

// The four rows cover bit 15 and bit 0 of the flag in all combinations, which shows that bit 0 has
// no influence. The mask is half set in each row to show that it neither limits the operation nor
// is changed by it.
TEST_F(ChipColourTest, PremultiplyAlphaChangesOnlyRowsWhoseFlagHasBit15) {
  ChipFields fields;
  const std::uint16_t flags[4] = {0x8000, 0x0001, 0x0000, 0x8001};
  for (int r = 0; r < 4; ++r) {
    fields.flags[r] = flags[r];
    fields.masks[r] = 0x00FF;
    fields.pixels[r].fill(Rgb(31, 16, 7));
    fields.alphas[r].fill(128);  // scaled to 16
  }
  std::vector<SpriteChip> chips = ToChips(std::array{fields});
  ChipSet set = SetOver(chips);
  set.PremultiplyAlpha(0, 1);
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    // With the alpha scaled to 16, each channel becomes channel * 16 / 32 rounded down: 31 gives
    // 15, 16 gives 8 and 7 gives 3.
    const std::uint16_t expected = (flags[r] & 0x8000) != 0 ? Rgb(15, 8, 3) : Rgb(31, 16, 7);
    for (const std::uint16_t pixel : chips[0].rows[r].pixels) EXPECT_EQ(pixel, expected);
    EXPECT_EQ(chips[0].rows[r].flag, flags[r]);
    EXPECT_EQ(chips[0].rows[r].mask, 0x00FF);
    // The alpha is scaled in all four rows, including the two whose pixels were left alone.
    EXPECT_EQ(chips[0].alpha[r][0], 16);
  }
}

// Each result channel is the tint's channel times m / 31, rounded down, where m is the pixel's
// largest channel. For Rgb(5, 15, 0) m is 15, so red is 16 * 15 / 31 = 7, green is 0 and blue is
// 31 * 15 / 31 = 15. The pixel's own hue is lost; m alone carries over.
TEST_F(ChipColourTest, TintScalesTheColourByTheLargestChannel) {
  // The byte order is the reverse of Rgb's arguments, so a mix-up of red and blue would show in
  // the expected values.
  const std::uint8_t colour[3] = {31, 0, 16};  // blue, green, red
  const struct {
    std::uint16_t pixel;
    std::uint16_t tinted;
  } cases[] = {
      {Rgb(10, 20, 31), Rgb(16, 0, 31)},                                    // m = 31
      {Rgb(5, 15, 0), Rgb(7, 0, 15)},                                       // m = 15
      {static_cast<std::uint16_t>(0x8000 | Rgb(5, 15, 0)), Rgb(7, 0, 15)},  // bit 15 cleared
      {Rgb(0, 0, 0), Rgb(0, 0, 0)},
  };
  ChipFields fields;
  fields.masks.fill(0xFFFF);  // masked pixels are tinted too
  for (int k = 0; k < 4; ++k) fields.pixels[k].fill(cases[k].pixel);
  std::vector<SpriteChip> chips = ToChips(std::array{fields, fields});
  ChipSet set = SetOver(chips);
  // Two identical chips are built and only the second is tinted, so the first acts as the control
  // for the range arguments.
  set.Tint(1, 1, colour);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(chips[1].rows[k].pixels[0], cases[k].tinted) << k;
    EXPECT_EQ(chips[1].rows[k].pixels[15], cases[k].tinted) << k;
    EXPECT_EQ(chips[0].rows[k].pixels[0], cases[k].pixel) << "chip 0 is outside the range";
  }
}

// A factor of 32 means unchanged. The result is channel * factor / 32 rounded down and held within
// 0..31: 31 * 16 / 32 gives 15, 20 * 64 / 32 gives 40 and is capped at 31, and a negative factor
// gives 0 instead of wrapping into other channels.
TEST_F(ChipColourTest, MultiplyChannelsScalesEachChannelBy32ths) {
  const struct {
    int factor;
    int channelOf20;
    int channelOf31;
  } cases[] = {{32, 20, 31}, {16, 10, 15}, {64, 31, 31}, {0, 0, 0}, {-8, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    ChipFields fields;
    // Bit 15 is set on the way in but absent from the expected values, so the operation has to
    // clear it, even for a factor of 32.
    fields.pixels[0].fill(static_cast<std::uint16_t>(0x8000 | Rgb(20, 20, 20)));
    fields.pixels[1].fill(Rgb(31, 31, 31));
    std::vector<SpriteChip> chips = ToChips(std::array{fields});
    ChipSet set = SetOver(chips);
    // Each factor on its own channel, the others unchanged.
    set.MultiplyChannels(0, 1, c.factor, 32, 32);
    EXPECT_EQ(chips[0].rows[0].pixels[3], Rgb(c.channelOf20, 20, 20));
    EXPECT_EQ(chips[0].rows[1].pixels[3], Rgb(c.channelOf31, 31, 31));
    // The calls work on the same chip one after another, so the red scaled by the first call is
    // still scaled here and the expected pixel gathers one changed channel per call.
    set.MultiplyChannels(0, 1, 32, c.factor, 32);
    EXPECT_EQ(chips[0].rows[0].pixels[3], Rgb(c.channelOf20, c.channelOf20, 20));
    set.MultiplyChannels(0, 1, 32, 32, c.factor);
    EXPECT_EQ(chips[0].rows[0].pixels[3], Rgb(c.channelOf20, c.channelOf20, c.channelOf20));
  }
}

// A range that does not fit is refused as a whole, not clipped: {2, 2} starts on the valid chip 2
// but must leave even that one alone. The last range overflows a 32-bit sum of first and n, so a
// bounds check that adds them without care would let it through.
TEST_F(ChipColourTest, OperationsOutsideTheArrayChangeNothing) {
  std::vector<SpriteChip> chips = ToChips(ResourceChips(3, 5));
  const std::vector<SpriteChip> before = chips;
  ChipSet set = SetOver(chips);
  const std::uint8_t colour[3] = {1, 2, 3};
  const struct {
    std::int32_t first;
    std::int32_t n;
  } ranges[] = {{2, 2}, {-1, 2}, {3, 1}, {0, 0}, {0, -5}, {0x7FFFFFFF, 2}};
  for (const auto& range : ranges) {
    set.PremultiplyAlpha(range.first, range.n);
    set.ConvertPixels(range.first, range.n);
    set.Tint(range.first, range.n, colour);
    // Zero factors would turn any touched pixel black, so a stray write could hardly go unnoticed.
    set.MultiplyChannels(range.first, range.n, 0, 0, 0);
  }
  EXPECT_EQ(std::memcmp(chips.data(), before.data(), chips.size() * sizeof(SpriteChip)), 0);
  // The refused ranges must not reach the game hooks either.
  EXPECT_TRUE(recorder_.Calls().empty());
}

// The copy runs from the lowest chip upwards, and the overlapping case depends on it. Copying 3
// chips from 2 to 3 first puts chip 2 into 3, then the new chip 3 into 4, then the new 4 into 5,
// so all three end up as chip 2. A memmove would give 2, 3, 4 and fail here.
TEST_F(ChipColourTest, CopyChipsIsAForwardByteCopyInsideTheCapacity) {
  const std::vector<SpriteChip> original = ToChips(ResourceChips(8, 11));
  const struct {
    const char* name;
    std::int32_t dst;
    std::int32_t src;
    std::int32_t n;
    std::array<int, 8> sourceOf;  // which original chip each chip holds afterwards
  } cases[] = {
      {"apart", 5, 0, 3, {0, 1, 2, 3, 4, 0, 1, 2}},
      {"overlapping upwards repeats chip src", 3, 2, 3, {0, 1, 2, 2, 2, 2, 6, 7}},
      {"overlapping downwards", 1, 2, 3, {0, 2, 3, 4, 4, 5, 6, 7}},
      {"to the last chip", 7, 0, 1, {0, 1, 2, 3, 4, 5, 6, 0}},
      {"destination past the capacity", 6, 0, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"source past the capacity", 0, 6, 3, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"negative destination", -1, 0, 2, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SpriteChip> chips = original;
    ChipSet set = SetOver(chips);
    // The destination index comes back even when the copy was refused, so the return value does
    // not tell a caller whether anything was copied.
    EXPECT_EQ(set.CopyChips(c.dst, c.src, c.n), c.dst);
    for (int k = 0; k < 8; ++k) {
      EXPECT_TRUE(SameChip(chips[k], original[c.sourceOf[k]])) << "chip " << k;
    }
  }
}

// With four chips, the first copy overruns at the destination and the second at the source. Both
// raise the counter, but only the first refusal of a set prints, which keeps a copy repeated every
// frame from flooding stderr.
TEST_F(ChipColourTest, RefusedCopiesAreCountedWithOneLinePerSet) {
  std::vector<SpriteChip> chips = ToChips(ResourceChips(4, 3));
  ChipSet set = SetOver(chips);
  qrvtest::StderrCapture capture;
  set.CopyChips(3, 0, 2);
  set.CopyChips(0, 3, 2);
  const std::string text = capture.Text();
  EXPECT_EQ(set.skippedDraws, 2);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// --- Loading --------------------------------------------------------------------------------

constexpr FileId kChips = MakeFileId(5, 0);
constexpr FileId kMoreChips = MakeFileId(5, 1);
constexpr FileId kPatterns = MakeFileId(5, 2);
constexpr FileId kFrameTable = MakeFileId(5, 3);

// The loaders take signed ids because a negative one, -1 in these tests, stands for no entry.
std::int32_t Id(FileId id) { return static_cast<std::int32_t>(id); }

// The suite runs once for each screen pixel layout in Layouts, since the expected value of a
// prepared pixel depends on the layout. Members of the base are reached through `this->` because
// the base class depends on the template parameter.
template <class Layout>
class ChipLoadTest : public LayoutTest<Layout> {
 protected:
  // Hooks installed by a test are local to it. Clearing the pointer here keeps it from dangling
  // into the next test when a test is left early by an exception.
  void TearDown() override {
    SetGameHooks(nullptr);
    LayoutTest<Layout>::TearDown();
  }

  // The chips of `fields` as a chip set holds them without preparation.
  static std::vector<SpriteChip> Stored(const std::vector<ChipFields>& fields) {
    return ToChips(fields);
  }

  // Compares with PreparedChip, the fixtures' own model of preparation for the current layout.
  // ExpectStored is its counterpart for chips loaded with preparation off.
  void ExpectPrepared(const SpriteChip* chips, const std::vector<ChipFields>& fields) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
      EXPECT_TRUE(SameChip(chips[k], PreparedChip(fields[k], this->kLayout))) << "chip " << k;
    }
  }
  void ExpectStored(const SpriteChip* chips, const std::vector<ChipFields>& fields) {
    const std::vector<SpriteChip> stored = Stored(fields);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      EXPECT_TRUE(SameChip(chips[k], stored[k])) << "chip " << k;
    }
  }

  // Supplies the entries that the loaders look up by id; a test has to write them before it loads.
  TestArchives archives_;
};
TYPED_TEST_SUITE(ChipLoadTest, Layouts, LayoutNames);

TYPED_TEST(ChipLoadTest, LoadCountsWholeChipsAndPreparesOnRequest) {
  const std::vector<ChipFields> fields = ResourceChips(2, 21);
  Bytes entry = qrvtools::BuildChips(fields);
  // The chip count is the entry's size divided by the chip size, rounded down, so the extra 100
  // bytes must not add a third chip.
  entry.resize(entry.size() + 100, 0xAB);  // a tail that is no chip
  const std::vector<qrvtools::PatternCells> cells = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}};
  this->archives_.Write({{kChips, entry}, {kPatterns, qrvtools::BuildPatterns(cells)}});
  for (const bool prepare : {true, false}) {
    SCOPED_TRACE(prepare);
    ChipSet set;
    set.Load(Id(kChips), Id(kPatterns), prepare);
    EXPECT_EQ(set.chipCount, 2);
    EXPECT_EQ(set.chipCapacity, 2);
    EXPECT_EQ(set.patternCapacity, 2);
    if (prepare) {
      this->ExpectPrepared(set.chips, fields);
    } else {
      this->ExpectStored(set.chips, fields);
    }
    // The 16 source values are listed row by row from the top, while a stored pattern runs column
    // by column from the bottom. Row r, column c lands in cell c * 4 + 3 - r: the 12 (row 3,
    // column 0) in cell 0, the 0 in cell 3 and the 13 (row 3, column 1) in cell 4.
    EXPECT_EQ(set.patterns[0].cells[0], 12);  // column 0, bottom chip first
    EXPECT_EQ(set.patterns[0].cells[3], 0);
    EXPECT_EQ(set.patterns[0].cells[4], 13);
  }
}

TYPED_TEST(ChipLoadTest, LoadKeepsTheEntriesInTheArena) {
  this->archives_.Write({{kChips, qrvtools::BuildChips(ResourceChips(3, 1))}});
  // A request for zero bytes returns the arena's current position without moving it, so it serves
  // as a marker before and after the load.
  void* const mark = ArenaAlloc(0);
  ChipSet set;
  set.Load(Id(kChips), -1, true);
  EXPECT_EQ(static_cast<void*>(set.chips), mark);
  EXPECT_EQ(set.patterns, nullptr);
  // The arena has grown by exactly the three chips, so the load leaves no working buffer behind.
  EXPECT_EQ(ArenaAlloc(0), static_cast<std::uint8_t*>(mark) + 3 * kChipSize);
}

// The scene kind comes from the installed hooks. Kinds 1 and 3 override a request to prepare,
// while 0 and 2 follow the argument; the {0, false} case shows that those kinds do not force
// preparation either.
TYPED_TEST(ChipLoadTest, LoadAutoNeverPreparesInTheSortedKinds1And3) {
  const std::vector<ChipFields> fields = ResourceChips(2, 8);
  this->archives_.Write({{kChips, qrvtools::BuildChips(fields)}});
  const struct {
    int sceneKind;
    bool prepare;
    bool prepared;
  } cases[] = {{0, true, true}, {1, true, false},  {1, false, false},
               {2, true, true}, {0, false, false}, {3, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scene kind " << c.sceneKind << ", prepare " << c.prepare);
    qrvtest::RecordingHooks hooks;
    hooks.sceneKind = c.sceneKind;
    SetGameHooks(&hooks);
    ChipSet set;
    set.LoadAuto(Id(kChips), -1, c.prepare);
    // The hooks object dies at the end of each pass, so it is uninstalled first.
    SetGameHooks(nullptr);
    if (c.prepared) {
      this->ExpectPrepared(set.chips, fields);
    } else {
      this->ExpectStored(set.chips, fields);
    }
  }
}

TYPED_TEST(ChipLoadTest, LoadAtPreparesExactlyTheChipsItRead) {
  const std::vector<ChipFields> existing = ResourceChips(8, 30);
  const std::vector<ChipFields> incoming = ResourceChips(2, 31);
  this->archives_.Write({{kMoreChips, qrvtools::BuildChips(incoming)}});
  for (const bool prepare : {true, false}) {
    SCOPED_TRACE(prepare);
    std::vector<SpriteChip> chips = ToChips(existing);
    ChipSet set;
    set.Attach(chips.data(), nullptr, 8, 0);
    // A count that differs from the capacity of 8 shows that LoadAt fills slots without adjusting
    // chipCount.
    set.chipCount = 5;
    EXPECT_EQ(set.LoadAt(3, Id(kMoreChips), prepare), 2);
    EXPECT_EQ(set.chipCount, 5);
    const std::vector<SpriteChip> before = ToChips(existing);
    // The two incoming chips go to 3 and 4. The neighbours on both sides must keep their contents,
    // and with preparation on they must not be converted along with the new ones.
    for (const int k : {0, 1, 2, 5, 6, 7}) EXPECT_TRUE(SameChip(chips[k], before[k])) << k;
    if (prepare) {
      this->ExpectPrepared(&chips[3], incoming);
    } else {
      this->ExpectStored(&chips[3], incoming);
    }
  }
}

TYPED_TEST(ChipLoadTest, LoadAtRefusesAnEntryBeyondTheCapacityAndLeavesTheChips) {
  this->archives_.Write({{kMoreChips, qrvtools::BuildChips(ResourceChips(3, 40))}});
  const std::vector<SpriteChip> original = ToChips(ResourceChips(10, 41));
  const struct {
    // The entry holds 3 chips and the set 10, so 7 is the last start that fits. The others cover a
    // partial overrun, a start at the end, a start past it and a negative start.
    std::int32_t first;
    bool accepted;
  } cases[] = {{7, true}, {8, false}, {9, false}, {10, false}, {11, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // Exactly the set's room, so that a write past it is seen by the address sanitizer.
    std::vector<SpriteChip> chips = original;
    ChipSet set;
    set.Attach(chips.data(), nullptr, 10, 0);
    if (c.accepted) {
      EXPECT_EQ(set.LoadAt(c.first, Id(kMoreChips), false), 3);
    } else {
      qrvtest::StderrCapture quiet;
      EXPECT_THROW(set.LoadAt(c.first, Id(kMoreChips), false), DataError);
      // The refusal is all or nothing: at 8 two chips would have fitted, yet not even those may be
      // overwritten.
      EXPECT_EQ(std::memcmp(chips.data(), original.data(), chips.size() * kChipSize), 0);
    }
  }
}

TYPED_TEST(ChipLoadTest, LoadAtMostReadsOnlyWhatFitsTheRoomLeft) {
  const std::vector<ChipFields> incoming = ResourceChips(3, 42);
  this->archives_.Write({{kMoreChips, qrvtools::BuildChips(incoming)}});
  const std::vector<SpriteChip> original = ToChips(ResourceChips(10, 43));
  const struct {
    std::int32_t first;
    // The number read is the smaller of 3 and 10 - first. A start at exactly 10 is valid and reads
    // nothing.
    std::int32_t read;
  } cases[] = {{6, 3}, {7, 3}, {8, 2}, {9, 1}, {10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // Exactly the set's room, so that a write past it is seen by the address sanitizer.
    std::vector<SpriteChip> chips = original;
    ChipSet set;
    set.Attach(chips.data(), nullptr, 10, 0);
    EXPECT_EQ(set.LoadAtMost(c.first, Id(kMoreChips), false), c.read);
    const std::vector<ChipFields> read(incoming.begin(), incoming.begin() + c.read);
    this->ExpectStored(chips.data() + c.first, read);
    EXPECT_EQ(std::memcmp(chips.data(), original.data(), c.first * kChipSize), 0);
  }
  qrvtest::StderrCapture quiet;
  std::vector<SpriteChip> chips = original;
  ChipSet set;
  set.Attach(chips.data(), nullptr, 10, 0);
  // Cutting short applies to the entry's length, not to the start: one past the end position is
  // still an error.
  EXPECT_THROW(set.LoadAtMost(11, Id(kMoreChips), false), DataError);
}

TYPED_TEST(ChipLoadTest, LoadPatternsAtMostReadsOnlyWhatFitsTheRoomLeft) {
  const std::vector<qrvtools::PatternCells> cells(
      3, qrvtools::PatternCells{7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9});
  const Bytes entry = qrvtools::BuildPatterns(cells);
  this->archives_.Write({{kPatterns, entry}});
  std::vector<ChipPattern> patterns(6);
  ChipSet set;
  set.Attach(nullptr, patterns.data(), 0, 6);
  // Two of the three patterns fit after slot 4, and the returned pointer is the end of what was
  // written, not of the whole entry.
  std::uint8_t* end = set.LoadPatternsAtMost(4, Id(kPatterns));
  EXPECT_EQ(end, reinterpret_cast<std::uint8_t*>(patterns.data() + 6));
  EXPECT_EQ(std::memcmp(&patterns[4], entry.data(), 2 * sizeof(ChipPattern)), 0);
  // With no room left nothing is read, and the end equals the start position.
  EXPECT_EQ(set.LoadPatternsAtMost(6, Id(kPatterns)), end);
}

TYPED_TEST(ChipLoadTest, ARefusedReadWithoutStagingRoomStaysInsideTheBlock) {
  this->archives_.Write({{kMoreChips, qrvtools::BuildChips(ResourceChips(3, 40))}});
  std::vector<SpriteChip> chips = ToChips(ResourceChips(10, 41));
  ChipSet set;
  set.Attach(chips.data(), nullptr, 10, 0);
  // Room for the read's own buffer, not for a copy of the entry.
  ArenaAlloc(ArenaFreeBytes() - kPackedReadBufferSize - 512);
  qrvtest::StderrCapture quiet;
  // The 512 bytes left beside the read buffer are less than one chip, whose 256 pixels alone take
  // that much, so the entry cannot be staged in the arena. The refusal must still be a DataError,
  // and as the vector has exactly the set's size, a write past the block is one the address
  // sanitizer can see.
  EXPECT_THROW(set.LoadAt(8, Id(kMoreChips), false), DataError);
  // The same entry then loads at a start that fits, so the refused read has not used up the little
  // arena space that remains.
  EXPECT_EQ(set.LoadAt(7, Id(kMoreChips), false), 3);
}

TYPED_TEST(ChipLoadTest, LoadPatternsAtReturnsTheEndOfTheData) {
  const std::vector<qrvtools::PatternCells> cells(
      3, qrvtools::PatternCells{7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9});
  const Bytes entry = qrvtools::BuildPatterns(cells);
  this->archives_.Write({{kPatterns, entry}});
  std::vector<ChipPattern> patterns(6);
  ChipSet set;
  set.Attach(nullptr, patterns.data(), 0, 6);
  std::uint8_t* end = set.LoadPatternsAt(2, Id(kPatterns));
  // Three patterns from slot 2 end at slot 5, one short of the capacity of 6.
  EXPECT_EQ(end, reinterpret_cast<std::uint8_t*>(patterns.data() + 5));
  EXPECT_EQ(std::memcmp(&patterns[2], entry.data(), entry.size()), 0);
  qrvtest::StderrCapture quiet;
  // 4 + 3 exceeds the capacity of 6, where LoadPatternsAtMost would have cut the entry short; 7
  // already starts beyond the end.
  EXPECT_THROW(set.LoadPatternsAt(4, Id(kPatterns)), DataError);
  EXPECT_THROW(set.LoadPatternsAt(7, Id(kPatterns)), DataError);
}

TYPED_TEST(ChipLoadTest, LoadWithFrameTableAlwaysPreparesAndFindsTheLists) {
  const std::vector<ChipFields> fields = ResourceChips(2, 50);
  const Bytes table = qrvtools::BuildFrameTable(Bytes(100, 3), {{{1, 2, 3, 4, 5, 6, 7, 8}}, {}});
  this->archives_.Write({{kChips, qrvtools::BuildChips(fields)}, {kFrameTable, table}});
  ChipSet set;
  // An arbitrary count, there to show that this loader sets the capacity but leaves chipCount
  // alone, unlike Load, which sets both.
  set.chipCount = 77;
  set.LoadWithFrameTable(Id(kChips), Id(kFrameTable));
  EXPECT_EQ(set.chipCount, 77);
  EXPECT_EQ(set.chipCapacity, 2);
  this->ExpectPrepared(set.chips, fields);
  const FrameLists lists = set.GetFrameLists();
  // The lists are not copied out: the pointer refers into the loaded table, right after its fixed
  // part of 12,288 bytes.
  EXPECT_EQ(lists.lists, set.frameTable + 12'288);
  EXPECT_EQ(lists.size, 24u);
  EXPECT_EQ(std::memcmp(set.frameTable, table.data(), table.size()), 0);
}

TYPED_TEST(ChipLoadTest, AFrameTableShorterThanItsFixedPartAndOneEntryIsRefused) {
  // The smallest valid table is 12,288 + 8 = 12,296 bytes. The first entry is one byte short of
  // that, the second matches it exactly; kMoreChips merely serves as a second id here and holds no
  // chips.
  this->archives_.Write({{kFrameTable, Bytes(12'295, 1)}, {kMoreChips, Bytes(12'296, 2)}});
  ChipSet set;
  {
    qrvtest::StderrCapture quiet;
    void* const mark = ArenaAlloc(0);
    EXPECT_THROW(set.LoadWithFrameTable(-1, Id(kFrameTable)), DataError);
    // A refused table gives its arena space back, and the set must not keep a pointer to it, which
    // the null lists confirm.
    EXPECT_EQ(ArenaAlloc(0), mark);
    EXPECT_EQ(set.GetFrameLists().lists, nullptr);
  }
  set.LoadWithFrameTable(-1, Id(kMoreChips));
  const FrameLists lists = set.GetFrameLists();
  EXPECT_EQ(lists.lists, set.frameTable + 12'288);
  // The size counts the bytes after the fixed part: 12,296 - 12,288 = 8.
  EXPECT_EQ(lists.size, 8u);
}

// Unlike PremultiplyAlpha, the conversion ignores the row flags and does not scale the alpha; it
// changes the pixels and nothing else.
TYPED_TEST(ChipLoadTest, ConvertPixelsConvertsEveryRowAndLeavesTheRest) {
  const std::vector<ChipFields> fields = ResourceChips(2, 60);
  std::vector<SpriteChip> chips = ToChips(fields);
  ChipSet set;
  set.Attach(chips.data(), nullptr, 2, 0);
  set.ConvertPixels(0, 2);
  for (int k = 0; k < 2; ++k) {
    for (int r = 0; r < 16; ++r) {
      EXPECT_EQ(chips[k].rows[r].mask, fields[k].masks[r]);
      EXPECT_EQ(chips[k].rows[r].flag, fields[k].flags[r]);
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(chips[k].rows[r].pixels[i],
                  pixel_model::FromRgb555(this->kLayout, fields[k].pixels[r][i]));
        EXPECT_EQ(chips[k].alpha[r][i], fields[k].alphas[r][i]);
      }
    }
  }
}

// --- Which chips hold screen-format pixels ----------------------------------------------------

// The converted chips among 0..39, as a string of '1' and '.'.
std::string ConvertedMap(const ConvertedChips& marks) {
  std::string map;
  for (int k = 0; k < 40; ++k) map += marks.IsConverted(k) ? '1' : '.';
  return map;
}

// Steps are applied in order to a fresh record, and a later mark wins over an earlier one.
// Clearing 3 and 4 inside 0..9 splits one run into 0..2 and 5..9, while clearing 0..7 removes the
// run at 4 entirely and leaves the one at 10. A count of zero or less changes nothing.
TEST(ConvertedChipsTest, RunsAreJoinedAndCutByTheirMarks) {
  struct Step {
    int first;
    int n;
    bool converted;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    const char* map;
  } cases[] = {
      {"none", {}, "........................................"},
      {"one run", {{2, 3, true}}, "..111..................................."},
      {"touching runs join",
       {{2, 3, true}, {5, 2, true}},
       "..11111................................."},
      {"overlapping runs join",
       {{2, 3, true}, {0, 4, true}},
       "11111..................................."},
      {"a hole", {{0, 10, true}, {3, 2, false}}, "111..11111.............................."},
      {"a run cut away",
       {{4, 2, true}, {10, 2, true}, {0, 8, false}},
       "..........11............................"},
      {"nothing for n 0",
       {{4, 0, true}, {6, -3, true}},
       "........................................"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertedChips marks;
    for (const Step& step : c.steps) marks.Mark(step.first, step.n, step.converted);
    EXPECT_EQ(ConvertedMap(marks), c.map);
  }
}

// The record has limited room, so it is approximate once there are too many runs. The marks at 0,
// 3, ... 45 leave two chips between them, but 45 and 47 only one, so that gap is closed and chip
// 46 counts as converted although it was never marked. The wider gaps stay, and no marked chip is
// lost.
TEST(ConvertedChipsTest, MoreRunsThanItKeepsJoinTheClosestOnes) {
  ConvertedChips marks;
  // Seventeen single chips: sixteen with gaps of two, the last one only one after 45.
  for (int k = 0; k < 16; ++k) marks.Mark(k * 3, 1, true);
  marks.Mark(47, 1, true);
  EXPECT_TRUE(marks.IsConverted(46));
  EXPECT_TRUE(marks.IsConverted(47));
  EXPECT_FALSE(marks.IsConverted(1));
  EXPECT_FALSE(marks.IsConverted(44));
  for (int k = 0; k < 16; ++k) EXPECT_TRUE(marks.IsConverted(k * 3)) << k;
}

// Follows one set through the operations that change the marks; each step builds on the map left
// by the one before.
TYPED_TEST(ChipLoadTest, LoadsAndConversionsMarkTheConvertedChips) {
  this->archives_.Write({{kChips, qrvtools::BuildChips(ResourceChips(6, 60))},
                         {kMoreChips, qrvtools::BuildChips(ResourceChips(2, 61))}});
  ChipSet set;
  set.Load(Id(kChips), -1, true);
  EXPECT_EQ(ConvertedMap(set.convertedChips).substr(0, 8), "111111..");
  // Overwriting chips 1 and 2 with unprepared ones has to clear their marks, or they would be
  // taken for screen-format pixels.
  set.LoadAt(1, Id(kMoreChips), false);
  EXPECT_EQ(ConvertedMap(set.convertedChips).substr(0, 8), "1..111..");
  // A copy carries the marks along with the chips: 1 and 2 are unconverted, so 4 and 5 lose their
  // marks.
  set.CopyChips(4, 1, 2);
  EXPECT_EQ(ConvertedMap(set.convertedChips).substr(0, 8), "1..1....");
  // Two changes are checked together: the conversion marks chip 1, the prepared load marks 4 and
  // 5, and chip 2 stays the gap.
  set.ConvertPixels(1, 1);
  set.LoadAt(4, Id(kMoreChips), true);
  EXPECT_EQ(ConvertedMap(set.convertedChips).substr(0, 8), "11.111..");
  set.Load(Id(kChips), -1, false);
  EXPECT_EQ(ConvertedMap(set.convertedChips).substr(0, 8), "........");
  std::vector<SpriteChip> chips(4);
  // Marks all six chips again, so that the following Attach has something to clear; the marks
  // describe the old storage and mean nothing for the new array.
  set.ConvertPixels(0, 6);
  set.Attach(chips.data(), nullptr, 4, 0);
  EXPECT_EQ(ConvertedMap(set.convertedChips).substr(0, 8), "........");
}

}  // namespace
}  // namespace graphicstest
