#include <gtest/gtest.h>

#include <map>

#include "game/core/base/data_error.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/field/maps/world_map_view.h"
#include "tests/game/core/world/world_fixture.h"
#include "tools/sample_data/sample_data.h"

namespace worldtest {
namespace {

// The view lives on the screen's stack: leaving by an error leaves no pointer to it.
TEST(WorldMapScreenTest, AMissingWorldPictureLeavesNoViewBehind) {
  std::map<FileId, qrvtools::ArchiveEntry> entries = GameEntries();
  entries[qrvtools::kSampleWorldPictureFile] = qrvtools::ArchiveEntry::Raw({1, 2, 3});
  WorldGlobals globals(entries);
  TestGame game;
  game.SetMode(kModeField);
  EXPECT_THROW(game.RunWorldMapScreen(), DataError);
  EXPECT_EQ(game.worldMap, nullptr);
  EXPECT_EQ(game.mode, 2);
}

TEST(WorldMapScreenTest, TheViewLoadsTheSampleWorldAroundTheParty) {
  WorldGlobals globals;
  TestGame game;
  game.SetMode(kModeField);
  game.state->WorldMapX = 767;
  game.state->WorldMapY = 900;
  WorldMapView view;
  view.Init();
  ASSERT_NE(view.picture, nullptr);
  EXPECT_EQ(view.picture->width, 768);
  EXPECT_EQ(view.picture->height, 768);
  EXPECT_EQ(view.marks->chipCount, 8);
  EXPECT_EQ(view.cursorX, 767);
  EXPECT_EQ(view.cursorY, 767);
  EXPECT_EQ(view.viewX, 256);
  EXPECT_EQ(view.viewY, 448);
  EXPECT_EQ(view.captionTown, -1);
}

}  // namespace
}  // namespace worldtest
