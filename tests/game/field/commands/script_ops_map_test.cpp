/*
 * Runs map, linked-map and actor-chip commands against a fake map and checks the values they leave
 * there. Cells are 16 pixels wide and high, and the view is 512 by 320 pixels, or 32 by 20 cells.
 * Scroll commands only start a movement; a separate wait command holds the script until it is
 * over, which the tests bring about by setting the map's duration to 0. The chip tests also write
 * an archive and load chips from it into an attached chip set.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "game/core/data/archive.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/actor_links.h"
#include "tests/game/core/graphics/chip_fixtures.h"
#include "tests/game/field/commands/service_command_fixture.h"
#include "tools/resource_writers/chip_writer.h"

namespace cmdtest {
namespace {

class MapOpsTest : public ServiceCommandTest {
 protected:
  MapOpsTest() {
    // Scroll positions anywhere on the grid.
    map_.SetScrollBounds(0, 0, kMapColumns * 16, kMapRows * 16);
  }

  Actor& ActorRec(int i) { return State().Actor[i]; }
};

// The last cell belongs to the area: with 40 as the last column the area ends at 41 * 16 = 656,
// and less the 512 visible pixels the scroll may reach 144. An area just one screen wide cannot
// scroll, so its maximum is 0.
TEST_F(MapOpsTest, ScrollBoundsTakesInclusiveCells) {
  const struct {
    const char* operands;
    std::int32_t minX, minY, maxScrollX, maxScrollY, maxCellX, maxCellY;
  } cases[] = {
      {"0, 0, 31, 19", 0, 0, 0, 0, 31, 19},  // the pixel rectangle 0..512 x 0..320
      {"2, 3, 40, 30", 32, 48, 41 * 16 - 512, 31 * 16 - 320, 40, 30},
  };
  for (const auto& c : cases) {
    Load(std::string("ScrollBounds ") + c.operands + "\nYield\n");
    Run();
    EXPECT_EQ(map_.minScrollX, c.minX) << c.operands;
    EXPECT_EQ(map_.minScrollY, c.minY) << c.operands;
    EXPECT_EQ(map_.maxScrollX, c.maxScrollX) << c.operands;
    EXPECT_EQ(map_.maxScrollY, c.maxScrollY) << c.operands;
    EXPECT_EQ(map_.maxCellX, c.maxCellX) << c.operands;
    EXPECT_EQ(map_.maxCellY, c.maxCellY) << c.operands;
  }
}

// The middle is cell (15, 10) of the view: an actor at (20, 14) wants (20 - 15) * 16 = 80 and (14
// - 10) * 16 = 64.
TEST_F(MapOpsTest, ScrollToActorPutsTheActorsCellInTheMiddle) {
  const struct { std::int32_t x, y, toX, toY; } cases[] = {{15, 10, 0, 0}, {20, 14, 80, 64}};
  for (const auto& c : cases) {
    ActorRec(1).X = c.x;
    ActorRec(1).Y = c.y;
    map_.SetScroll(160, 160);
    Load("ScrollToActor 1, 4\nYield\n");
    Run();
    EXPECT_EQ(map_.toX, c.toX);
    EXPECT_EQ(map_.toY, c.toY);
  }
}

// X is taken from the top of the stack and Y from below it, so a script pushes Y first.
TEST_F(MapOpsTest, ScrollToTakesTheStackAndWaitScrollWaitsForIt) {
  Load("Push 48\nPush 96\nScrollTo 2\nW: WaitScroll\nE: Yield\n");
  Run();
  EXPECT_EQ(map_.toX, 96);
  EXPECT_EQ(map_.toY, 48);
  ASSERT_TRUE(map_.IsScrolling());
  EXPECT_EQ(thread_.Offset, Sym("W"));
  Run();
  EXPECT_EQ(thread_.Offset, Sym("W"));
  map_.duration = 0;
  Run();
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
}

TEST_F(MapOpsTest, AnimateChipNumbersComposites) {
  // The cell shows the composite before the command runs, so that the command can link it to
  // animation slot 0. Operand 7 means chip 1024 + 7 = 1031, and 3 frames are stored as last frame
  // 2.
  static_cast<Map&>(map_).Cell(4, 5).lower = 1024 + 7;
  Load("AnimateChip 7, 3, 10, 2\nYield\n");
  Run();
  ASSERT_EQ(map_.animCount, 1);
  EXPECT_EQ(map_.anims[0].first, 1031);
  EXPECT_EQ(map_.anims[0].lastFrame, 2);
  EXPECT_EQ(map_.anims[0].step, 1);
  EXPECT_EQ(map_.anims[0].period, 10);
  EXPECT_EQ(map_.anims[0].hold, 2);
  EXPECT_EQ(static_cast<Map&>(map_).Cell(4, 5).animSlot, 0);
}

TEST_F(MapOpsTest, CopyCellsAndFillCellsResetTheMapsCaches) {
  Map& grid = map_;
  for (int x = 0; x < 4; ++x) grid.Cell(x, 0).lower = static_cast<std::uint16_t>(100 + x);
  // The actors' cached cover of the old cells is forgotten.
  SpriteCoverCache cover{};
  cover.key[0] = 5;
  ActorRec(2).spriteCover = &cover;
  Load("CopyCells 0, 0, 10, 20, 3, 1, 1\nYield\n");
  Run();
  // The cover lives on this test's stack, so the actor must let go of it before the test returns.
  ActorRec(2).spriteCover = nullptr;
  EXPECT_EQ(cover.key[0], kInvalidCoverKey);
  EXPECT_EQ(grid.Cell(10, 20).lower, 100);
  EXPECT_EQ(grid.Cell(12, 20).lower, 102);
  EXPECT_EQ(map_.resetCaches, 1);
  for (int y = 0; y < 4; ++y) grid.Cell(5, y).lower = static_cast<std::uint16_t>(200 + y);
  Load("FillCells 5, 0, 30, 40, 2, 2, 1\nYield\n");
  Run();
  // The rectangle column by column from the one source column.
  EXPECT_EQ(grid.Cell(30, 40).lower, 200);
  EXPECT_EQ(grid.Cell(30, 41).lower, 201);
  EXPECT_EQ(grid.Cell(31, 40).lower, 202);
  EXPECT_EQ(grid.Cell(31, 41).lower, 203);
  EXPECT_EQ(map_.resetCaches, 2);
}

TEST_F(MapOpsTest, TheLinkedMapLoadsScrollsAndIsWaitedFor) {
  qrvtest::FakeMap linked;
  linked.SetScrollBounds(0, 0, kMapColumns * 16, kMapRows * 16);
  // Gives the create command a map to load into. The command clears bit 1 of SystemFlag, 7 to 5,
  // and with -1 for both chip files it loads the map alone.
  map_.linkAnswer = &linked;
  State().SystemFlag = 0x7;
  Load(
      "CreateLinkedMap 0x3005, -1, -1\nYield\n"
      "Push 32\nPush 64\nScrollLinkedMap 1\nW: WaitLinkedScroll\nYield\n"
      "CreateLinkedMap 0x3005, 0x3006, 0x3007\nYield\n");
  Run();
  EXPECT_EQ(linked.calls, (std::vector<std::string>{"LoadMap 12293"}));
  EXPECT_EQ(State().SystemFlag, 0x5u);
  Run();
  EXPECT_EQ(linked.toX, 64);
  EXPECT_EQ(linked.toY, 32);
  EXPECT_EQ(thread_.Offset, Sym("W"));
  linked.duration = 0;
  // This run ends the wait and stops at the Yield after it; the next one carries out the last
  // CreateLinkedMap.
  Run();
  Run();
  EXPECT_EQ(linked.calls,
            (std::vector<std::string>{"LoadMap 12293", "LoadMap 12293", "LoadChips 12294,12295"}));
}

// The link is still asked for once, but with no map in answer nothing is loaded, the flag keeps
// bit 1 and the wait passes at once.
TEST_F(MapOpsTest, WithoutALinkedMapTheLinkedMapCommandsDoNothing) {
  State().SystemFlag = 0x7;
  Load("CreateLinkedMap 0x3005, 0x3006, 0x3007\nScrollLinkedMap 1\nWaitLinkedScroll\nE: Yield\n");
  Run();
  EXPECT_EQ(thread_.Offset, Sym("E") + 1);
  EXPECT_EQ(map_.linkCreations, 1);
  EXPECT_TRUE(map_.calls.empty());
  EXPECT_EQ(State().SystemFlag, 0x7u);
}

class ActorChipTest : public MapOpsTest {
 protected:
  static constexpr FileId kChipFile = MakeFileId(5, 1);

  ActorChipTest() : chips_(128) {
    set_.Attach(chips_.data(), nullptr, static_cast<std::int32_t>(chips_.size()), 0);
    game_.actorChips = &set_;
    incoming_ = graphicstest::ResourceChips(3, 40);
    auto entries = worldtest::GameEntries();
    entries[kChipFile] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(incoming_));
    // The folder must be written before the tables are read from it. The check is an EXPECT
    // because ASSERT returns from the function, which a constructor does not allow.
    qrvtools::WriteDataFolder(DataFolder, entries);
    EXPECT_TRUE(LoadArchiveTables());
  }
  // Runs while set_ still exists; the game must not keep a pointer to it once this fixture is
  // gone.
  ~ActorChipTest() override { game_.actorChips = nullptr; }

  std::vector<SpriteChip> chips_;
  ChipSet set_;
  std::vector<qrvtools::ChipFields> incoming_;
};

TEST_F(ActorChipTest, LoadChipsAtConvertsUnlessTheSceneComposesIn555) {
  const std::string script =
      "LoadChipsAt 3, " + std::to_string(static_cast<std::int32_t>(kChipFile)) + ", ";
  // The chips as loaded without tone, for comparing the toned ones.
  game_.sceneKind = 1;
  Load(script + "0\nYield\n");
  Run();
  // A copy, since the later loads overwrite chip 48. Target 3 counts in groups of 16, and the 3
  // loaded chips fill 48 to 50.
  const SpriteChip plain = chips_[48];
  EXPECT_FALSE(set_.convertedChips.IsConverted(48));

  game_.tintOn = true;
  game_.tint = 0x001F0000;
  for (const auto& [kind, converted] :
       {std::pair{1u, false}, {3u, false}, {0u, true}, {2u, true}}) {
    game_.sceneKind = kind;
    Load(script + "1\nYield\n");
    Run();
    EXPECT_EQ(set_.convertedChips.IsConverted(48), converted) << kind;
    EXPECT_EQ(set_.convertedChips.IsConverted(50), converted) << kind;
    EXPECT_FALSE(set_.convertedChips.IsConverted(51)) << kind;
    if (!converted) {
      EXPECT_NE(std::memcmp(&plain, &chips_[48], sizeof(SpriteChip)), 0) << "tinted " << kind;
    }
  }
}

// Each chip is filled with its own index, so a wrong source shows. Group 2 starts at chip 32 and
// group 4 at 64; one group is 16 chips, so chip 80 must not receive chip 48.
TEST_F(ActorChipTest, CopyChipsCopiesGroupsOfSixteen) {
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    std::memset(&chips_[i], static_cast<int>(i & 0xFF), sizeof(SpriteChip));
  }
  Load("CopyChips 4, 2, 1\nYield\n");
  Run();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(std::memcmp(&chips_[64 + i], &chips_[32 + i], sizeof(SpriteChip)), 0) << i;
  }
  EXPECT_NE(std::memcmp(&chips_[80], &chips_[48], sizeof(SpriteChip)), 0);
}

// Every command of the group reads exactly its operands: the thread lands on the next one.
TEST_F(ActorChipTest, EachCommandEndsAtTheNextCommand) {
  const std::string chips = std::to_string(static_cast<std::int32_t>(kChipFile));
  for (const std::string& command :
       {std::string("AnimateChip 1, 2, 3, 4"), std::string("Push 1\nPush 2\nScrollTo 1"),
        std::string("ScrollToActor 1, 2"), std::string("WaitScroll"),
        std::string("ScrollBounds 0, 0, 40, 30"), std::string("CopyCells 0, 0, 1, 1, 1, 1, 0"),
        std::string("FillCells 0, 0, 1, 1, 1, 1, 0"), std::string("CopyChips 1, 0, 1"),
        std::string("CreateLinkedMap 1, 2, 3"), std::string("Push 1\nPush 2\nScrollLinkedMap 1"),
        std::string("WaitLinkedScroll"), "LoadChipsAt 1, " + chips + ", 0"}) {
    // An earlier ScrollTo in this loop leaves a scroll running, and WaitScroll would then stop
    // short of N.
    map_.duration = 0;
    Load(command + "\nN: Yield\n");
    Run();
    EXPECT_EQ(thread_.Offset, Sym("N") + 1) << command;
  }
}

}  // namespace
}  // namespace cmdtest
