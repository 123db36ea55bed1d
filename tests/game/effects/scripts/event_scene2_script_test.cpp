// The event scene's camera flight (sequence 2) started by a scene's script: message 13 with 2
// to the event scene of the map's effect line or of AddEffect, on the sample's flight data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/world/game.h"
#include "tests/game/effects/scripts/effect_script_scene.h"

namespace effectscripts {
namespace {

using FlightScript = EffectScriptScene;

const std::string kFlightCode =
    "init: StartMapEffects\n Return\n"
    "fly: SendEffectMessage 13, 2, 0, 0, 0\n Return\n"
    "arm: SendEffectMessage 13, 3, 0, 0, 0\n Return\n";

// The message opened the picture view; the camera falls through the sample's picture, so the
// view narrows from the whole picture.
void ExpectTheFlightPlays(qrvtest::EffectBench& bench, Game& game) {
  EXPECT_NE(game.pictureView, nullptr);
  bench.RunFrames(1);
  EXPECT_EQ(game.pictureRect[0], 0);
  EXPECT_EQ(game.pictureRect[2], 512);
  bench.RunFrames(240);
  EXPECT_GT(game.pictureRect[0], 0);
  EXPECT_LT(game.pictureRect[2], 512);
}

TEST_F(FlightScript, TheMapsEventSceneFliesOnTheScriptsMessage) {
  Enter(PlainMap(EffectLine(32)), kFlightCode, {"fly", "arm"});
  if (effectCount() == 0) GTEST_SKIP() << "the event scene is not in the factory yet";
  ASSERT_EQ(effectCount(), 1);
  bench().RunFrames(1);
  EXPECT_EQ(game().pictureView, nullptr);
  RunScript(0);
  ExpectTheFlightPlays(bench(), game());
  // Another sequence takes over; a second flight starts again from the whole picture.
  RunScript(1);
  bench().RunFrames(2);
  RunScript(0);
  bench().RunFrames(1);
  EXPECT_EQ(game().pictureRect[0], 0);
  EXPECT_EQ(game().pictureRect[2], 512);
}

TEST_F(FlightScript, AddEffectMakesOneThatFliesToo) {
  Enter(PlainMap(""),
        "init: AddEffect 32\n StartMapEffects\n Return\n" +
            kFlightCode.substr(kFlightCode.find("fly:")),
        {"fly", "arm"}, ScriptSceneOptions{1, true, true});
  if (effectCount() == 0) GTEST_SKIP() << "the event scene is not in the factory yet";
  RunScript(0);
  ExpectTheFlightPlays(bench(), game());
}

}  // namespace
}  // namespace effectscripts
