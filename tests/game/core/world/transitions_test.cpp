// Fades, the flash and the transition engine on the recording screen table: budgets, the skip
// rule, the compose steps' rectangles and weights, the newly drawn view and the ripple.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/world/ripple_grid.h"
#include "game/core/world/view_pictures.h"
#include "tests/game/core/world/scene_fixture.h"
#include "tests/game/core/world/test_effect.h"

namespace worldtest {
namespace {

using qrvtest::FakeScreen;

// Matches by prefix, so a trailing space matters: "Flip 512 " needs the number to end there, while
// "Flip" counts every present.
std::int32_t Count(const Calls& calls, const std::string& prefix) {
  return static_cast<std::int32_t>(Only(calls, {prefix}).size());
}

// The log cut at every Flip: the calls of each presented step, in order.
std::vector<Calls> Steps(const Calls& calls, const std::vector<std::string>& prefixes) {
  // Starts with one open step, and each Flip closes it and opens the next. So n presents give n +
  // 1 entries, the last holding what was logged after the final Flip. Prefixes must not overlap,
  // because a call matching two of them is added twice.
  std::vector<Calls> steps(1);
  for (const std::string& call : calls) {
    if (call.starts_with("Flip")) {
      steps.emplace_back();
      continue;
    }
    for (const std::string& prefix : prefixes) {
      if (call.starts_with(prefix)) steps.back().push_back(call);
    }
  }
  return steps;
}

class TransitionTest : public SceneTest {
 protected:
  // Tests here run with a yield step of 0; the ripple test sets its own, because its length
  // depends on elapsed time.
  TransitionTest() { globals_.Clock().SetYieldStep(0); }
};

// At namespace scope because RecordLevel is passed as a plain function pointer and cannot capture
// anything. Tests that read it clear it first.
std::vector<std::string> callbackLog;

void RecordLevel(std::int32_t level, std::intptr_t a, std::intptr_t b) {
  callbackLog.push_back(Num(level) + " " + Num(a) + " " + Num(b));
}

TEST_F(TransitionTest, FadeScreenCallsBackEveryStepAndDarkensInPlace) {
  callbackLog.clear();
  // Remembered so that the end of the test can check that the fade gave back whatever it took from
  // the arena.
  void* const top = ArenaTop();
  game_.FadeScreen(&RecordLevel, 7, -9);
  ASSERT_EQ(callbackLog.size(), 32u);
  EXPECT_EQ(callbackLog[0], "0 7 -9");
  // The level is i * 256 / 31 rounded down: 8 for step 1, 247 for step 30 and exactly 256 for step
  // 31.
  EXPECT_EQ(callbackLog[1], "8 7 -9");
  EXPECT_EQ(callbackLog[30], "247 7 -9");
  EXPECT_EQ(callbackLog[31], "256 7 -9");
  const Calls calls = Log().Calls();
  const Calls flips = Only(calls, {"Flip"});
  ASSERT_EQ(flips.size(), 32u);
  for (const std::string& flip : flips) EXPECT_TRUE(flip.starts_with("Flip 768 ")) << flip;
  const Calls draws = Only(calls, {"SubCompose"});
  ASSERT_EQ(draws.size(), 32u);
  // The colour grows by 1057 a step, from 0, which changes nothing, to 31 * 1057 = 32767 at the
  // last step.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(draws[i], "SubCompose back 0,0 " + Num(i * 1057));
  // The whole screen is copied once, before the first step.
  EXPECT_EQ(Only(calls, {"DrawBitmap"}), (Calls{"DrawBitmap null 0,0 640x480 0,0,640,480"}));
  EXPECT_EQ(ArenaTop(), top);
}

TEST_F(TransitionTest, FadeScreenFadesTheAmbientChannels) {
  RecordingChannels channels;
  game_.state->SE[0] = 3;
  game_.state->SEVolume[0] = 25600;
  // The save must come while SE[0] is still 3. Setting it to -1 afterwards leaves channel 0 as the
  // one to fade out and stop.
  game_.SaveAmbientSe(true);
  game_.state->SE[0] = -1;
  Log().Clear();
  game_.FadeScreen(nullptr, 0, 0);
  Calls expected;
  for (int i = 0; i < 32; ++i) {
    // The volume falls by 800 a step, from 25600 to 800 at step 31. It does not reach zero by
    // itself, which is why the stop follows.
    expected.push_back("SetChannelVolume 0," + Num(25600 - 25600 * (i * 8) / 256));
    expected.push_back("Remix");
  }
  // The channel is stopped before its volume goes back up to 65536; the other way round, the sound
  // would be heard at full volume for a moment.
  for (const char* call : {"StopChannel 0", "SetChannelVolume 0,65536", "SetChannelVolume 1,65536",
                           "SetChannelVolume 2,65536", "SetChannelVolume 3,65536", "Remix"}) {
    expected.push_back(call);
  }
  EXPECT_EQ(Logged({"SetChannelVolume", "Remix", "StopChannel", "PlayOnChannel"}), expected);
}

TEST_F(TransitionTest, FadeInScreenComesUpFromBlack) {
  game_.FadeInScreen();
  const Calls draws = Logged({"SubCompose"});
  ASSERT_EQ(draws.size(), 32u);
  // The same colours as the fade out in reverse order, ending with 0 so that the last present
  // shows the picture unchanged.
  EXPECT_EQ(draws.front(), "SubCompose back 0,0 " + Num(31 * 1057));
  EXPECT_EQ(draws.back(), "SubCompose back 0,0 0");
  EXPECT_EQ(Count(Log().Calls(), "Flip 768"), 32);
}

TEST_F(TransitionTest, AStepAfterALatePresentIsSkippedButNeverTheLast) {
  struct Run {
    const char* name;
    std::function<void(SceneGame&)> run;
    const char* draw;
  };
  const Run runs[] = {
      {"fade", [](SceneGame& g) { g.FadeScreen(&RecordLevel, 0, 0); }, "SubCompose"},
      {"fade in", [](SceneGame& g) { g.FadeInScreen(); }, "SubCompose"},
      {"flash", [](SceneGame& g) { g.TransitionSlide(-31, 0, 32); }, "Compose"},
  };
  const struct {
    // Bit n makes present n of the run late, counted from 0. Presents and steps drift apart after
    // a skip, since a skipped step presents nothing.
    std::uint64_t late;
    int presents;
  } cases[] = {
      // Present 3 late: step 4 skipped.
      {1u << 3, 31},
      // Presents 3 and 4 late (steps 3 and 5): steps 4 and 6 skipped.
      {(1u << 3) | (1u << 4), 30},
      // The step after present 30 is the last: drawn all the same.
      {1u << 30, 32},
  };
  for (const Run& run : runs) {
    for (const auto& c : cases) {
      Log().Clear();
      callbackLog.clear();
      // The count of checks has to restart with each run, or the bits of lateFrames would refer to
      // presents of an earlier one.
      FakeScreen::frameFallChecks = 0;
      FakeScreen::lateFrames = c.late;
      run.run(game_);
      const Calls calls = Log().Calls();
      EXPECT_EQ(Count(calls, "Flip"), c.presents) << run.name << " " << c.late;
      // The flash may draw with either routine depending on the sign of its level, so both are
      // counted together.
      EXPECT_EQ(static_cast<int>(Only(calls, {"SubCompose back", "AddCompose back"}).size()),
                c.presents)
          << run.name;
      // Every step keeps the input up to date.
      EXPECT_EQ(Count(calls, "CheckFrameFall"), c.presents);
      if (std::string(run.name) == "fade") {
        // The callback also runs for skipped steps: with 31 or 30 presents it is still called 32
        // times, so a caller sees every level.
        EXPECT_EQ(callbackLog.size(), 32u);
      }
    }
  }
}

TEST_F(TransitionTest, FlashFromBlackToTheView) {
  TestEffects effects(game_);
  // An effect is in the list so that any message sent to it would show up as an "e0:" line; the
  // expected calls below contain none.
  effects.Add();
  Log().Clear();
  game_.TransitionSlide(-31, 0, 32);
  const Calls draws = Logged({"SubCompose back", "AddCompose back"});
  ASSERT_EQ(draws.size(), 32u);
  // A negative level is subtracted as its absolute value times 1057, and a level of zero or more
  // is added. That is why the last step, at level 0, appears as AddCompose.
  EXPECT_EQ(draws.front(), "SubCompose back 16,16 " + Num(31 * 1057));
  EXPECT_EQ(draws[16], "SubCompose back 16,16 " + Num(15 * 1057));  // -31 + 31 x 16 / 31
  EXPECT_EQ(draws.back(), "AddCompose back 16,16 0");
  EXPECT_EQ(Count(Log().Calls(), "Flip 512 "), 32);
  // The new view was drawn first, without an effect message.
  EXPECT_EQ(Logged({"UpdateActors", "map CentreOn", "map ResetCaches", "map DrawFrame",
                    "DrawWindows", "e0:"}),
            (Calls{"UpdateActors", "map CentreOn 0,0", "map ResetCaches", "map DrawFrame 0,130",
                   "DrawWindows"}));
}

// With one step there is no distance between first and last to interpolate over, so the end level
// is drawn directly: -5 gives 5 * 1057 subtracted. A count of zero or less draws and presents
// nothing.
TEST_F(TransitionTest, AFlashOfOneStepShowsItsEnd) {
  const struct {
    std::int32_t from, to, count;
    Calls draws;
  } cases[] = {
      {-31, 0, 1, {"AddCompose back 16,16 0"}},
      {-31, -5, 1, {"SubCompose back 16,16 " + Num(5 * 1057)}},
      {-31, 0, 0, {}},
      {-31, 0, -1, {}},
  };
  for (const auto& c : cases) {
    Log().Clear();
    game_.TransitionSlide(c.from, c.to, c.count);
    EXPECT_EQ(Logged({"SubCompose back", "AddCompose back"}), c.draws) << c.count;
    EXPECT_EQ(Count(Log().Calls(), "Flip 512 "), static_cast<int>(c.draws.size()));
  }
}

// Kinds 0, 1 and 4 compose 32 / divisor + 1 steps and kind 8 composes 16 / divisor + 1, so kind 8
// with divisor 2 gives 9. One closing present follows in each case.
TEST_F(TransitionTest, TransitionBudgetsAndSteps) {
  const struct {
    std::int32_t kind, rate, divisor;
    int composed;
    const char* flip;
  } cases[] = {
      {0, 20, 1, 33, "Flip 768 "}, {0, 30, 1, 33, "Flip 512 "}, {1, 20, 1, 33, "Flip 768 "},
      {8, 20, 1, 17, "Flip 768 "}, {8, 20, 2, 9, "Flip 768 "},  {4, 20, 2, 17, "Flip 768 "},
  };
  for (const auto& c : cases) {
    ViewPicture a;
    ViewPicture b;
    Log().Clear();
    // Late presents change nothing: the engine never skips.
    FakeScreen::frameFallChecks = 0;
    FakeScreen::lateFrames = ~std::uint64_t{0};
    game_.RunTransition(c.kind, a.bitmap, b.bitmap, false, c.rate, -1, c.divisor);
    // Counting once with the full prefix and once with "Flip" alone proves that no present used
    // another first number.
    EXPECT_EQ(Count(Log().Calls(), c.flip), c.composed + 1) << c.kind << " " << c.divisor;
    EXPECT_EQ(Count(Log().Calls(), "Flip"), c.composed + 1);
  }
}

TEST_F(TransitionTest, CrossFadeWeights) {
  for (std::int32_t divisor : {1, 2}) {
    ViewPicture a;
    ViewPicture b;
    Log().Clear();
    game_.RunTransition(8, a.bitmap, b.bitmap, false, 20, -1, divisor);
    const Calls blends = Logged({"BltAlpha2"});
    const int steps = divisor == 1 ? 17 : 9;
    ASSERT_EQ(static_cast<int>(blends.size()), steps);
    for (int j = 0; j < steps; ++j) {
      // All four corners share one weight, as the whole view blends evenly. It reaches 256 at the
      // last step for both divisors: 16 * 16 and 8 * 32.
      const std::string w = Num(j * 16 * divisor);
      EXPECT_EQ(blends[j], "BltAlpha2 back 16,16 0,0,512,320 " + w + "," + w + "," + w + "," + w);
    }
    // Even the final step at weight 256 goes through the blend; picture B is not copied over
    // separately.
    EXPECT_TRUE(Logged({"DrawBitmap back"}).empty());
  }
}

TEST_F(TransitionTest, ACutShowsBAtTheFirstStep) {
  ViewPicture a;
  ViewPicture b;
  game_.RunTransition(1, a.bitmap, b.bitmap, true, 20, -1, 1);
  const std::vector<Calls> steps = Steps(Log().Calls(), {"DrawBitmap back", "BltAlpha2", "Blur"});
  ASSERT_EQ(steps.size(), 35u);  // 33 steps, the closing present, after it nothing
  // The blend at weight 0 still runs, but B is then drawn over the full view before the present,
  // so A is not seen.
  EXPECT_EQ(steps[0], (Calls{"Blur null 0,0,512,320", "BltAlpha2 back 16,16 0,0,512,320 0,0,0,0",
                             "DrawBitmap back 16,16 512x320 0,0,512,320"}));
}

// For kind 0 a band as wide as the view moves left by 32 a step, its left edge at 512 - 32 * step.
// At step 8 it spans 256 to 768 and is cut at 512, halfway, so the right weight is 128 instead of
// 256. At step 24 it spans -256 to 256, and the 32 columns it has just left, 256 to 288, are
// filled with B.
TEST_F(TransitionTest, SoftWipeRectanglesAndWeights) {
  const struct {
    // Kind 2 is the same wipe going up, 20 rows a step, with the weights rising from top to
    // bottom. Kind 4 goes right, so its weights are mirrored and the strip of B lies to the left
    // of the band.
    std::int32_t kind;
    int step;
    Calls calls;
  } cases[] = {
      {0, 0, {}},
      {0, 8, {"BltAlpha2 back 272,16 256,0,512,320 0,128,0,128"}},
      {0,
       24,
       {"BltAlpha2 back 16,16 0,0,256,320 128,256,128,256",
        "DrawBitmap back 272,16 512x320 256,0,288,320"}},
      {0, 32, {"DrawBitmap back 16,16 512x320 0,0,32,320"}},
      {2, 8, {"BltAlpha2 back 16,176 0,160,512,320 0,0,128,128"}},
      {2,
       24,
       {"BltAlpha2 back 16,16 0,0,512,160 128,128,256,256",
        "DrawBitmap back 16,176 512x320 0,160,512,180"}},
      {4, 8, {"BltAlpha2 back 16,16 0,0,256,320 128,0,128,0"}},
      {4,
       24,
       {"BltAlpha2 back 272,16 256,0,512,320 256,128,256,128",
        "DrawBitmap back 240,16 512x320 224,0,256,320"}},
  };
  for (const auto& c : cases) {
    ViewPicture a;
    ViewPicture b;
    Log().Clear();
    game_.RunTransition(c.kind, a.bitmap, b.bitmap, false, 20, -1, 1);
    const std::vector<Calls> steps = Steps(Log().Calls(), {"DrawBitmap back", "BltAlpha2"});
    // Guards the indexing below, which goes up to step 32.
    ASSERT_GT(steps.size(), 33u);
    EXPECT_EQ(steps[c.step], c.calls) << c.kind << " step " << c.step;
  }
}

TEST_F(TransitionTest, BlurPrecedesEveryBlend) {
  ViewPicture a;
  ViewPicture b;
  game_.RunTransition(0, a.bitmap, b.bitmap, true, 20, -1, 1);
  const std::vector<Calls> steps = Steps(Log().Calls(), {"BltAlpha2", "Blur"});
  // The blur covers the same band as the blend and comes first, so the blend reads blurred pixels.
  // Blur uses picture coordinates, while the blend's target is moved by the view's offset of 16.
  EXPECT_EQ(steps[8],
            (Calls{"Blur null 256,0,512,320", "BltAlpha2 back 272,16 256,0,512,320 0,128,0,128"}));
}

TEST_F(TransitionTest, TheNewViewIsDrawnInItsOrder) {
  TestEffects effects(game_);
  effects.Add();
  // Bit 4 must be cleared by the transition while bit 1 survives, as checked below.
  game_.state->SystemFlag = 4 | 1;
  map_.SetScroll(0, 0);
  Log().Clear();
  game_.TransitionIn(8, 1, 20, -1, 1);
  const std::vector<std::string> order{"DrawBitmap", "map UpdateScroll", "UpdateActors",
                                       "e0:Message", "map ResetCaches",  "map DrawFrame",
                                       "DrawWindows"};
  const Calls in = Logged(order);
  ASSERT_GE(in.size(), 8u);
  // The 512 x 320 view is copied off the screen twice, before and after the new view is drawn;
  // these are the two pictures to pass between. The effect message comes after the actors' update
  // and before the map is drawn.
  EXPECT_EQ(Calls(in.begin(), in.begin() + 8),
            (Calls{"DrawBitmap null 0,0 640x480 16,16,528,336", "map UpdateScroll", "UpdateActors",
                   "e0:Message(3)", "map ResetCaches", "map DrawFrame 0,130", "DrawWindows",
                   "DrawBitmap null 0,0 640x480 16,16,528,336"}));
  EXPECT_EQ(in[8], "DrawBitmap back 16,16 512x320 0,0,512,320");
  EXPECT_EQ(game_.state->SystemFlag, 1u);

  Log().Clear();
  game_.TransitionOut(8, 0, 20, -1);
  EXPECT_EQ(game_.state->SystemFlag & 4, 4u);
  game_.TransitionCross(8, 0, 20, -1);
  EXPECT_EQ(game_.state->SystemFlag & 4, 0u);
  // The log covers both calls above, so one pair means that TransitionOut updates neither actors
  // nor camera. Here the actors come before the scroll, unlike in TransitionIn.
  const Calls cross = Only(Log().Calls(), {"UpdateActors", "map UpdateScroll"});
  EXPECT_EQ(cross, (Calls{"UpdateActors", "map UpdateScroll"}));

  // No actor or camera update while a picture view is open.
  Bitmap view;
  game_.pictureView = &view;
  Log().Clear();
  game_.TransitionCross(8, 0, 20, -1);
  EXPECT_TRUE(Logged({"UpdateActors", "map UpdateScroll"}).empty());
  // view is a local and ends before game_ does, so the pointer must not be left set.
  game_.pictureView = nullptr;
}

TEST(RippleGridTest, DisplacementsFollowTheFormula) {
  EXPECT_EQ(RippleDisplacement(16, 0, 0.0), 1);
  EXPECT_EQ(RippleDisplacement(16, 0, 0.5), 7);
  EXPECT_EQ(RippleDisplacement(0, 0, 0.0), 0);
  // The result can be negative, which is why the ripple's corners have to be clamped to the
  // picture.
  EXPECT_EQ(RippleDisplacement(0, 0, 0.5), -4);
}

TEST_F(TransitionTest, RippleRunsFourSecondsOfWarpedCells) {
  TestEffects effects(game_);
  effects.Add();
  // The ripple runs by the clock, so time has to advance: 100 ms a step gives 4000 / 100 + 1 = 41
  // steps.
  globals_.Clock().SetYieldStep(100);
  void* const top = ArenaTop();
  Log().Clear();
  game_.RippleTransition(0, -1);
  const Calls calls = Log().Calls();
  const std::vector<Calls> steps = Steps(calls, {"DrawUVChip"});
  // 41 steps at 0, 100, ..., 4000 ms, then the closing present.
  ASSERT_EQ(steps.size(), 43u);
  // Cells are 16 pixels square: 32 across times 20 down makes 640 for the 512 x 320 view.
  for (std::size_t j = 0; j < 41; ++j) ASSERT_EQ(steps[j].size(), 640u) << j;
  EXPECT_TRUE(steps[41].empty());
  // Step 0: t = 0, corners of cell (0, 0) displaced by the grid at (-256, -160), clamped at 0.
  const std::int32_t d00 = RippleDisplacement(-256, -160, 0);
  const std::int32_t d01 = RippleDisplacement(-240, -160, 0);
  const std::int32_t d10 = RippleDisplacement(-256, -144, 0);
  const std::int32_t d11 = RippleDisplacement(-240, -144, 0);
  auto clampX = [](std::int32_t v) { return Num(std::clamp(v, 0, 512)); };
  auto clampY = [](std::int32_t v) { return Num(std::clamp(v, 0, 320)); };
  EXPECT_EQ(steps[0][0], "DrawUVChip 16,16 " + clampX(d00) + "," + clampY(d00) + "," +
                             clampX(16 + d01) + "," + clampY(d01) + "," + clampX(d10) + "," +
                             clampY(16 + d10) + "," + clampX(16 + d11) + "," + clampY(16 + d11) +
                             " 0");
  // The last cell starts at 31 * 16 + 16 = 512 and 19 * 16 + 16 = 320 on the screen.
  EXPECT_TRUE(steps[0][639].starts_with("DrawUVChip 512,320 "));
  // The level follows the elapsed time: 2000 of 4000 ms gives 128, and the last step reaches 256.
  EXPECT_TRUE(steps[20][0].ends_with(" 128"));
  EXPECT_TRUE(steps[40][0].ends_with(" 256"));
  // Message 4 is sent once for each warped step, between a single opening message 3 and a closing
  // message 5.
  EXPECT_EQ(Count(calls, "e0:Message(4)"), 41);
  const Calls messages = Only(calls, {"e0:Message"});
  EXPECT_EQ(messages.front(), "e0:Message(3)");
  EXPECT_EQ(messages.back(), "e0:Message(5)");
  EXPECT_EQ(Count(calls, "Flip 0 "), 42);
  EXPECT_EQ(ArenaTop(), top);
}

}  // namespace
}  // namespace worldtest
