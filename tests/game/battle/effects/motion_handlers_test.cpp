#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/effects/effect_motion_file.h"
#include "tests/game/battle/effects/motion_fixture.h"
#include "tools/battle_writers/effect_motion_builder.h"

namespace {

using motiontest::kScrollX;
using motiontest::kScrollY;
using qrvtools::EffectMotionBuilder;
using qrvtools::MotionWordPair;

using MotionHandlersTest = motiontest::MotionTest;

// Straight along x over 8 frames: x = 100 + 32 e at elapsed frame e, y stays 60.
const std::vector<MotionWordPair> kStraightPath = {{100, 60}, {356, 60}};
const std::vector<MotionWordPair> kEightFrames = {{0, 0}, {8, 100}};

TEST_F(MotionHandlersTest, PathsWriteTheScrollPlusTheSplinePointOneFrameAtATime) {
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"walk"});
  builder.Script("walk").Path(kStraightPath).Time(kEightFrames).End();
  Start(builder.Build());
  EffectActor& root = StartMotion(0);

  // Frame 1 starts and parses the script; frames 2..9 walk it; frame 10 passes the curve's end,
  // frame 11 ends the script and frame 12 the motion.
  std::vector<std::int32_t> xs;
  std::vector<std::int32_t> ys;
  for (int frame = 1; frame <= 12; ++frame) {
    Frame();
    xs.push_back(UnitActor(8).DispPosX);
    ys.push_back(UnitActor(8).DispPosY);
  }
  std::vector<std::int32_t> expected = {308};
  for (int e = 1; e <= 8; ++e) expected.push_back(kScrollX + 100 + 32 * e);
  for (int i = 0; i < 3; ++i) expected.push_back(expected.back());
  EXPECT_EQ(xs, expected);
  EXPECT_EQ(ys, (std::vector<std::int32_t>{108, 76, 76, 76, 76, 76, 76, 76, 76, 76, 76, 76}));
  EXPECT_EQ(ys[1], kScrollY + 60);
  EXPECT_TRUE((root.flags & kEffectFree) != 0);
}

}  // namespace
