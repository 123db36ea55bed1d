/*
 * Checks how a duel's frame table is read: a block of pictures, each a grid of chips, followed by
 * lists of instructions that serve as scripts. The tests build tables with the script builder,
 * copy the bytes into a block of exact size, and read them back through DuelFrameTable and the
 * scripts it hands out. Much of the weight is on the edges: indices outside the pictures, missing
 * lists, long skips, and tables that are cut short must give empty cells or ended scripts and no
 * read past the end. The sound numbers and the builder's own refusals are tested at the end.
 */
#include "game/battle/duel/duel_frame_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "game/battle/duel/duel_sounds.h"
#include "game/core/graphics/chip_set.h"
#include "tools/battle_writers/duel_script_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A table in a block of exactly its size, so that any read past it trips the address checker.
class DuelTableBlock {
 public:
  explicit DuelTableBlock(const Bytes& bytes)
      : bytes_(std::make_unique<std::uint8_t[]>(bytes.size())), size_(bytes.size()) {
    std::memcpy(bytes_.get(), bytes.data(), bytes.size());
  }
  // The table gets a bare pointer and the size while the block keeps the ownership, so the tests
  // hold the block in a named local for as long as they use the table.
  DuelFrameTable Table() const { return DuelFrameTable(bytes_.get(), size_); }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_;
};

// Takes the script by value, so the caller's own position does not move. After the last
// instruction the script must say it has ended, and a further Next must fail again and not start
// over.
std::vector<DuelInstruction> ReadWholeDuelScript(DuelScript script) {
  std::vector<DuelInstruction> out;
  DuelInstruction instruction;
  while (script.Next(instruction)) out.push_back(instruction);
  EXPECT_TRUE(script.Ended());
  EXPECT_FALSE(script.Next(instruction));
  return out;
}

TEST(DuelFrameTableTest, PicturesAreReadRowByRowAndOnlyInsideTheTable) {
  qrvtools::DuelScriptBuilder builder;
  // A block of 2 by 2 cells at column 30, row 4, numbered from 100, so it touches the picture's
  // right and bottom edges. Picture 31 fills its whole grid of 32 by 6.
  builder.SetPicture(0, qrvtools::BlockDuelPicture(30, 4, 2, 2, 100));
  builder.SetPicture(31, qrvtools::BlockDuelPicture(0, 0, 32, 6, 0x1000));
  // A table needs room for an instruction behind its pictures, so one list is added even though
  // this test reads none.
  builder.NewList().Frame(0, 0, 0, 0);
  const DuelTableBlock block(builder.FrameTable());
  const DuelFrameTable table = block.Table();
  ASSERT_TRUE(table.HasTable());

  // Chips count along a row first. In picture 31, column 5 of row 1 is 1 * 32 + 5 = 37 cells in,
  // and the last cell is 5 * 32 + 31 = 191. Picture 1 was never set and reads as empty.
  const struct {
    int pattern, column, row;
    std::uint16_t chip;
  } cases[] = {
      {0, 30, 4, 100},
      {0, 31, 4, 101},
      {0, 30, 5, 102},
      {0, 31, 5, 103},
      {0, 29, 4, kEmptyCell},
      {1, 30, 4, kEmptyCell},
      {31, 0, 0, 0x1000},
      {31, 31, 5, 0x1000 + 191},
      {31, 5, 1, 0x1000 + 37},
      // Outside the pictures: nothing to draw.
      {-1, 0, 0, kEmptyCell},
      {32, 0, 0, kEmptyCell},
      {40000, 0, 0, kEmptyCell},
      {31, 32, 0, kEmptyCell},
      {31, -1, 0, kEmptyCell},
      {31, 0, 6, kEmptyCell},
      {31, 0, -1, kEmptyCell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "picture " << c.pattern << " at (" << c.column << ", " << c.row << ")");
    EXPECT_EQ(table.PictureChip(c.pattern, c.column, c.row), c.chip);
  }
  // A table made from nothing must answer like an empty picture and not follow its null pointer.
  EXPECT_EQ(DuelFrameTable().PictureChip(0, 0, 0), kEmptyCell);
}

TEST(DuelFrameTableTest, ScriptNIsTheListAfterNListsWithItsInstructionsDecoded) {
  qrvtools::DuelScriptBuilder builder;
  // Frame takes the wait last, while Op takes it right after the opcode; the checks below tell the
  // two orders apart.
  builder.NewList().Frame(3, -2, -1, 7).Sound(23);
  builder.NewList();  // an empty script
  builder.NewList().Tint(0xF8, 0x80, 0x08).Op(13, 9, 0xFFFF, 2, 0x8000).Skip(1);
  const DuelTableBlock block(builder.FrameTable());
  const DuelFrameTable table = block.Table();

  const std::vector<DuelInstruction> first = ReadWholeDuelScript(table.Script(0));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].opcode, 0);
  EXPECT_EQ(first[0].wait, 7);
  EXPECT_EQ(first[0].args[0], 3);
  // Signed counts the parameters from 1 while args counts from 0: the first parameter, 3, is
  // args[0], and the second and third are Signed(2) and Signed(3).
  EXPECT_EQ(first[0].Signed(2), -2);
  EXPECT_EQ(first[0].Signed(3), -1);
  EXPECT_EQ(first[1].opcode, 3);
  EXPECT_EQ(first[1].args[0], 23);

  // An empty list still takes up a number, so the tinting list is script 2 and not script 1.
  EXPECT_EQ(table.Script(1).Size(), 0u);
  EXPECT_TRUE(table.Script(1).Ended());

  const std::vector<DuelInstruction> third = ReadWholeDuelScript(table.Script(2));
  ASSERT_EQ(third.size(), 3u);
  EXPECT_EQ(third[0].opcode, 11);
  EXPECT_EQ(third[0].args[0], 0xF8);
  EXPECT_EQ(third[0].args[1], 0x80);
  EXPECT_EQ(third[0].args[2], 0x08);
  EXPECT_EQ(third[1].opcode, 13);
  EXPECT_EQ(third[1].wait, 9);
  // The raw arguments are unsigned words: 0xFFFF stays 65535 here, while Signed reads the third
  // parameter, 0x8000, as -32768.
  EXPECT_EQ(third[1].args[0], 0xFFFF);
  EXPECT_EQ(third[1].Signed(3), -32768);
  EXPECT_EQ(third[2].opcode, 14);

  // Lists the table does not hold give scripts that have ended before they start.
  for (const int n : {3, 40, 1'000'000, -1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(table.Script(n).Size(), 0u);
    EXPECT_TRUE(table.Script(n).Ended());
  }
  EXPECT_TRUE(DuelFrameTable().Script(0).Ended());
}

TEST(DuelFrameTableTest, SkipsStopAtTheEndOfTheirList) {
  qrvtools::DuelScriptBuilder builder;
  builder.NewList().Skip(500).Frame(1, 0, 0, 0).Frame(2, 0, 0, 0);
  // The 9 marks the neighbouring list: if a skip ran over the end of the first list, this value
  // would turn up there.
  builder.NewList().Frame(9, 0, 0, 0);
  const DuelTableBlock block(builder.FrameTable());
  const DuelFrameTable table = block.Table();

  // Reading the first instruction leaves the position at 1, and the skip is added and held at the
  // list's size of 3. The largest count checks the sum: 1 + 0xFFFFFFFF wraps to 0 in 32 bits,
  // which would send the script back to its start.
  const struct {
    std::uint32_t skip;
    std::size_t position;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {500, 3}, {0xFFFF, 3}, {0xFFFFFFFFu, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skip);
    DuelScript script = table.Script(0);
    DuelInstruction skip;
    ASSERT_TRUE(script.Next(skip));
    // Next only delivers the skip instruction with its count; moving on is left to the caller
    // through Skip, so the loop can try counts other than 500.
    EXPECT_EQ(skip.args[0], 500);
    script.Skip(c.skip);
    EXPECT_EQ(script.Position(), c.position);
    EXPECT_EQ(script.Ended(), c.position == 3);
    // The next list's instructions are never reached from this one.
    DuelInstruction next;
    while (script.Next(next)) EXPECT_NE(next.args[0], 9);
  }
}

TEST(DuelFrameTableTest, AListWithoutItsEndStopsAtTheTableEnd) {
  qrvtools::DuelScriptBuilder builder;
  builder.NewList().Frame(1, 0, 0, 0);
  builder.NewList().Frame(2, 0, 0, 0).Hit(1).Hide(0);
  Bytes bytes = builder.FrameTableWithoutLastEnd();
  {
    const DuelTableBlock block(bytes);
    const DuelFrameTable table = block.Table();
    // Only the last list lacks its end; the first one still stops at its own.
    EXPECT_EQ(ReadWholeDuelScript(table.Script(0)).size(), 1u);
    const std::vector<DuelInstruction> open = ReadWholeDuelScript(table.Script(1));
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[2].opcode, 1);
    // The open list reaches to the end of the table, so there is nothing behind it that could
    // count as script 2.
    EXPECT_EQ(table.Script(2).Size(), 0u);
  }
  // A torn instruction at the end is not read.
  bytes.resize(bytes.size() + 5, 0x11);
  // An instruction is 8 bytes long, so the 5 added bytes are no whole one and the count stays at
  // 3. The longer bytes need a block of their own, since a block is exactly as large as what it
  // was made from.
  const DuelTableBlock torn(bytes);
  EXPECT_EQ(ReadWholeDuelScript(torn.Table().Script(1)).size(), 3u);
  EXPECT_EQ(torn.Table().Script(2).Size(), 0u);
}

TEST(DuelFrameTableTest, ComesFromTheChipSetsFrameTableOrIsNone) {
  Bytes bytes = qrvtools::SampleDuelFigureTable(3);
  ChipSet chips;
  // A chip set without a frame table gives a table that says so, and no error.
  EXPECT_FALSE(DuelFrameTable(chips).HasTable());
  // The chip set only points into `bytes`, which therefore has to live as long as the tables made
  // from it.
  chips.frameTable = bytes.data();
  chips.frameTableSize = bytes.size();
  const DuelFrameTable table(chips);
  ASSERT_TRUE(table.HasTable());
  EXPECT_EQ(table.PictureChip(1, 6, 2), 0);
  // Kinds 0, 1 and 3 deal the hits; the defender's script 2 deals none.
  for (const int kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    int hits = 0;
    // Opcode 4 is the hit. The sample was built with 3, and that is the number of hits expected in
    // each dealing script.
    for (const DuelInstruction& instruction : ReadWholeDuelScript(table.Script(kind))) {
      hits += instruction.opcode == 4;
    }
    EXPECT_EQ(hits, kind == 2 ? 0 : 3);
  }
  // Too short for the pictures and one instruction: no table at all.
  chips.frameTableSize = kMinFrameTableSize - 1;
  // One byte under the minimum is refused whether the table comes from a chip set or from a
  // pointer and size; a null pointer is refused whatever the size.
  EXPECT_FALSE(DuelFrameTable(chips).HasTable());
  EXPECT_FALSE(DuelFrameTable(bytes.data(), kMinFrameTableSize - 1).HasTable());
  EXPECT_FALSE(DuelFrameTable(nullptr, bytes.size()).HasTable());
}

TEST(DuelSoundsTest, TheKnownNumbersPlayTheirSoundsAndEveryOtherNone) {
  static_assert(kDuelSounds.size() == 118);
  // The table has entries 0 to 117, so 117 is a valid index that simply has no sound, unlike 118,
  // which lies outside.
  static_assert(DuelSoundId(1) == 0x7155 && DuelSoundId(117) == kNoDuelSound);
  const struct {
    int number;
    int id;
  } known[] = {{1, 0x7155}, {2, 0x715F}, {3, 0x7160},  {4, 0x706F},
               {8, 0x7161}, {9, 0x7153}, {23, 0x7154}, {24, 0x7024}};
  int named = 0;
  // The loop runs over both ends of the table. A total of 8 equals the number of entries in
  // `known`, so no number outside that list can have a sound.
  for (int n = -5; n < 130; ++n) named += DuelSoundId(n) != kNoDuelSound;
  EXPECT_EQ(named, 8);
  for (const auto& k : known) EXPECT_EQ(DuelSoundId(k.number), k.id) << k.number;
  for (const int n : {-1, 0, 5, 117, 118, 0xFFFF}) EXPECT_EQ(DuelSoundId(n), kNoDuelSound) << n;
}

TEST(DuelScriptBuilderTest, RefusesWhatNoTableCanHold) {
  qrvtools::DuelScriptBuilder builder;
  EXPECT_THROW(builder.Frame(0, 0, 0, 0), std::invalid_argument);  // before the first list
  builder.NewList();
  EXPECT_THROW(builder.Op(0xFF, 0), std::invalid_argument);
  EXPECT_THROW(builder.Wipe(6, 3), std::invalid_argument);
  // Pictures are numbered 0 to 31, so 32 is the first one refused.
  EXPECT_THROW(builder.SetPicture(32, qrvtools::EmptyDuelPicture()), std::invalid_argument);
  // Three columns from column 30 would need column 32, one past the right edge.
  EXPECT_THROW(qrvtools::BlockDuelPicture(30, 0, 3, 1, 0), std::invalid_argument);
  // The refused calls must leave nothing behind: the only thing after the pictures is the 8-byte
  // end of the one empty list.
  EXPECT_EQ(builder.FrameTable().size(), kFrameListOffset + 8);
}

TEST(DuelScriptBuilderTest, TheCommonFrameTableShowsTheBackdropAndHoldsTheFlash) {
  const auto entries = qrvtools::DuelCommonEntries();
  for (const FileId id : {qrvtools::kDuelCommonChipFile, qrvtools::kDuelCommonFrameFile,
                          qrvtools::kDuelPoolChipFile, qrvtools::kDuelPanelImageFile}) {
    // Asserted, because at() in the next line throws for a missing key and would hide which entry
    // was absent.
    ASSERT_TRUE(entries.contains(id)) << id;
    EXPECT_FALSE(entries.at(id).data.empty()) << id;
  }
  const DuelTableBlock block(entries.at(qrvtools::kDuelCommonFrameFile).data);
  const DuelFrameTable table = block.Table();
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 32; ++column) {
      // The backdrop has to cover all 32 by 6 cells, with no hole left in it.
      EXPECT_NE(table.PictureChip(0, column, row), kEmptyCell);
    }
  }
  // One cell is probed per flash picture: column 24 for pictures 1 to 5, and 24 - 20 = 4 for 6 to
  // 10.
  for (int flash = 1; flash <= 10; ++flash)
    EXPECT_NE(table.PictureChip(flash, 24 - (flash > 5) * 20, 1), kEmptyCell) << flash;
  const std::vector<DuelInstruction> backdrop = ReadWholeDuelScript(table.Script(0));
  // Script 0 must be a single frame instruction showing picture 0, the one just found to be full.
  ASSERT_EQ(backdrop.size(), 1u);
  EXPECT_EQ(backdrop[0].opcode, 0);
  EXPECT_EQ(backdrop[0].args[0], 0);
}

}  // namespace
