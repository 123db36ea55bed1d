// The tile animation placed by a map's effect line and by AddEffect, armed and asked by a
// scene's scripts: the scene fixture's own check on a type that needs only the sample's files.
#include <gtest/gtest.h>

#include "game/effects/tiles/tile_animation.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using TileAnimationScript = EffectScriptScene;

TEST_F(TileAnimationScript, TheMapsLineMakesItTheInitScriptArmsItAndMessagesAnswerWordZero) {
  Enter(PlainMap(EffectLine(15, {0, 8})),
        "init: StartMapEffects\n SendEffectMessage 269, 5, 0, 0, 0\n Return\n"
        "again: SetWork 7, [41 =]\n SendEffectMessageWork 269, 7, 0, 0, 0\n Return\n"
        "lights: SendEffectMessage 8, 1, 2, 3, 4\n Return\n",
        {"again", "lights"});
  ASSERT_EQ(effectCount(), 1);
  auto* animation = Find<TileAnimationEffect>();
  ASSERT_NE(animation, nullptr);
  EXPECT_FALSE(animation->Inert());
  EXPECT_TRUE(animation->Armed());
  EXPECT_TRUE(animation->TileMode());
  EXPECT_EQ(animation->AnimationFile(), 0x6021);
  // Eight frames a second: a frame every 1,920 clock units.
  EXPECT_EQ(animation->Period(), 1'920u);
  const TileAnimationFrame first = animation->Cursor().current;
  bench().RunFrames(8);
  EXPECT_NE(animation->Cursor().current.offset, first.offset);
  // The effect stops 269 and leaves word 0, which the command puts in the result register.
  EXPECT_EQ(RunScript(0), 41);
  // Message 8 from a script carries no light map: nobody answers, the words pass unchanged.
  EXPECT_EQ(RunScript(1), 1);
  bench().RunFrames(2);
}

TEST_F(TileAnimationScript, AddedWithZeroParametersBeforeTheMapsEffectsItStaysInert) {
  Enter(PlainMap(EffectLine(15, {0, 8})),
        "init: AddEffect 15\n StartMapEffects\n SendEffectMessage 269, 5, 0, 0, 0\n Return\n");
  ASSERT_EQ(effectCount(), 2);
  auto* added = dynamic_cast<TileAnimationEffect*>(effect(0));
  auto* placed = dynamic_cast<TileAnimationEffect*>(effect(1));
  ASSERT_NE(added, nullptr);
  ASSERT_NE(placed, nullptr);
  // Zero frames a second is outside the accepted values: the added one never arms, and as the
  // first in the list it still takes the arm message, so the map's effect waits unarmed.
  EXPECT_TRUE(added->Inert());
  EXPECT_FALSE(added->Armed());
  EXPECT_FALSE(placed->Inert());
  EXPECT_FALSE(placed->Armed());
  bench().RunFrames(30);
}

}  // namespace
}  // namespace effectscripts
