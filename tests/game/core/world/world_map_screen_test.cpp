#include <gtest/gtest.h>

#include "game/core/base/data_error.h"
#include "game/core/world/game.h"
#include "tests/game/core/world/world_fixture.h"

namespace worldtest {
namespace {

class WorldMapScreenTest : public FieldTest {};

// The view lives on the screen's stack: leaving by an error leaves no pointer to it.
TEST_F(WorldMapScreenTest, AMissingWorldPictureLeavesNoViewBehind) {
  EXPECT_THROW(game_.RunWorldMapScreen(), DataError);
  EXPECT_EQ(game_.worldMap, nullptr);
  EXPECT_EQ(game_.mode, 2);
}

}  // namespace
}  // namespace worldtest
