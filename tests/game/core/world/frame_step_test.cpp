// One frame of the field: the order of its steps, frame skipping and the clock.
#include "game/core/world/frame_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/input/cursor_images.h"
#include "game/core/state/pass_state.h"
#include "tests/game/core/world/world_fixture.h"

namespace worldtest {
namespace {

// Runs FrameStep on a field whose neighbours write to the call log, and reads the order of the
// steps, the skipped frames and the clock from it. The constructor replaces the surface, keyboard
// and pointer routines and takes SharedLock, which stays held while the frames run. Frames passes
// draw_ from one call to the next, so a late present in one frame decides whether the following
// one draws. Pattern turns the log back into one word per frame.
class FrameStepTest : public FieldTest {
 protected:
  FrameStepTest() {
    // With this answer nothing is restored: the first test finds the pointer read directly after
    // this entry.
    ScreenTable.IsSurfaceLost = [](SurfaceHandle* handle) {
      Log().Add("IsSurfaceLost " + FakeScreen::Name(handle));
      return true;
    };
    InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
      Log().Add("poll");
      // No key is down, so input does not change what a frame does.
      std::fill(keys, keys + kKeyboardStateSize, std::uint8_t{0});
      return true;
    };
    ScreenTable.GetCurPos = [](ScreenRecord*, POINT* out) {
      Log().Add("pointer read");
      *out = POINT{0, 0};
      return out;
    };
    // One actor gives the four script threads 0,0 to 0,3 in the log.
    game_.state->ActorCount = 1;
    map_.centre = POINT{4, 8};
    SharedLock.Lock();
    Log().Clear();
  }
  ~FrameStepTest() override {
    // A lock may only be released by the thread that holds it, so this is checked first.
    if (SharedLock.IsHeldByCurrentThread()) SharedLock.Unlock();
  }

  // Runs frames; the draw flag carries over as the game thread's loop keeps it.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) FrameStep(draw_);
  }
  // What each frame did: "draw" or "skip", read from the flips and the frame ends.
  std::vector<std::string> Pattern() const {
    std::vector<std::string> pattern;
    bool flipped = false;
    for (const std::string& call : Log().Calls()) {
      // A Flip marks the frame as drawn and ChangeMap closes it, so a frame without a Flip counts
      // as skipped. This needs ChangeMap to be logged in skipped frames too, and to stay the last
      // step after the flip.
      if (call.starts_with("Flip")) flipped = true;
      if (call == "ChangeMap") {
        pattern.push_back(flipped ? "draw" : "skip");
        flipped = false;
      }
    }
    return pattern;
  }

  bool draw_ = true;
};

TEST_F(FrameStepTest, OneDrawnFrameRunsItsStepsInOrder) {
  // Starting at 1, 2 and 3, the counters all end at 256: an advance goes to the next multiple of
  // the frame step and does not add 256.
  game_.frameCounterA = 1;
  game_.frameCounterB = 2;
  game_.state->Time = 3;
  Frames(1);
  EXPECT_EQ(game_.frameCounterA, 256u);
  EXPECT_EQ(game_.frameCounterB, 256u);
  EXPECT_EQ(game_.state->Time, 256u);
  EXPECT_TRUE(draw_);
  const Calls all = Log().Calls();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], "IsSurfaceLost front");
  EXPECT_EQ(all[1], "pointer read");
  const Calls calls =
      Only(Calls(all.begin() + 2, all.end()),
           {"poll", "RunEventScript", "RunActorThread", "Tick", "UpdateActors", "map", "panel",
            "UpdateAmbientSe", "DrawWindows", "Lock", "DrawCursor", "Unlock", "Flip",
            "CheckFrameFall", "EraseCursor", "UpdateStream", "ChangeMap"});
  // Scripts and updates come before drawing. The pointer goes onto the back buffer just before the
  // flip and comes off after it, each under its own lock. ChangeMap is last, so a map change waits
  // until the frame is finished.
  const std::vector<std::string> expected = {
      "poll",
      "RunEventScript",
      "RunActorThread 0,0",
      "RunActorThread 0,1",
      "RunActorThread 0,2",
      "RunActorThread 0,3",
      "Tick",
      "UpdateActors",
      "map AnimateChips",
      "panel Update",
      "map CentreOn 0,0",
      "UpdateAmbientSe 1",
      "map PrepareFrame",
      "map DrawFrame 0,130",
      "DrawWindows",
      "Lock back",
      "DrawCursor",
      "Unlock back",
      "Flip",
      "CheckFrameFall",
      "Lock back",
      "EraseCursor",
      "Unlock back",
      "UpdateStream object",
      "ChangeMap",
  };
  // The loop indexes expected by the position in calls, so a different size must end the test
  // here.
  ASSERT_EQ(calls.size(), expected.size()) << testing::PrintToString(calls);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Compared by prefix, which leaves out details such as the arguments of Flip.
    EXPECT_TRUE(calls[i].starts_with(expected[i])) << i << ": " << calls[i];
  }
  EXPECT_EQ(Input.cursorId, game_.pointerCursor);
  EXPECT_EQ(map_.scrollX, 4);
  EXPECT_EQ(map_.scrollY, 8);
}

TEST_F(FrameStepTest, ALateFrameIsFollowedByOneThatOnlyUpdates) {
  // Frame 2's present comes late.
  FakeScreen::lateFrames = 1u << 1;
  game_.glideActor = 0;
  Frames(4);
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"draw", "draw", "skip", "draw"}));
  // The skipped frame updated everything and ended the glide.
  EXPECT_EQ(Logged({"UpdateActors"}).size(), 4u);
  EXPECT_EQ(Logged({"RunEventScript"}).size(), 4u);
  EXPECT_EQ(Logged({"map DrawFrame"}).size(), 3u);
  EXPECT_EQ(Logged({"DrawWindows"}).size(), 3u);
  EXPECT_EQ(game_.glideActor, -1);
  // The skipped frame counts too: 4 x 256 = 1024, although only three frames were presented.
  EXPECT_EQ(game_.state->Time, 4u * 256);
}

TEST_F(FrameStepTest, NeverTwoFramesAreSkippedInARow) {
  // Every present is late. A skipped frame presents nothing and so cannot be late itself, which is
  // why the frame after it draws again.
  FakeScreen::lateFrames = ~std::uint64_t{0};
  Frames(6);
  EXPECT_EQ(Pattern(), (std::vector<std::string>{"draw", "skip", "draw", "skip", "draw", "skip"}));
}

TEST_F(FrameStepTest, AHiddenFieldStillDrawsTheWindowsAndPresents) {
  // Value 4 hides the field: the map is neither prepared nor drawn, while the rest of the frame
  // goes on.
  game_.state->SystemFlag = 4;
  Frames(1);
  EXPECT_EQ(Logged({"map PrepareFrame", "map DrawFrame"}), Calls{});
  EXPECT_EQ(Logged({"DrawWindows"}).size(), 1u);
  EXPECT_EQ(Logged({"Flip"}).size(), 1u);
}

TEST_F(FrameStepTest, TheClockAdvancesOneFrameStepPerFrameAlsoWhenSkipped) {
  // Divisor 2 gives a step of 128 and divisor 4 one of 64, so four frames end at 512 and 256.
  for (const int divisor : {2, 4}) {
    SCOPED_TRACE(divisor);
    Settings.frame = FramePair{true, divisor};
    FakeScreen::lateFrames = ~std::uint64_t{0};
    // Both divisors run in one fixture, so counter, clock and log are set back before each run.
    FakeScreen::frameFallChecks = 0;
    game_.state->Time = 0;
    Log().Clear();
    Frames(4);
    EXPECT_EQ(game_.state->Time, 4u * 256 / divisor);
    const Calls flips = Logged({"Flip"});
    // Every present is late, so only frames 1 and 3 of the four reach the flip.
    ASSERT_EQ(flips.size(), 2u);
    EXPECT_TRUE(flips[0].starts_with("Flip " + Num(256 / divisor) + " " + Num(divisor) + " 1"))
        << flips[0];
  }
}

TEST_F(FrameStepTest, ACameraActorNoSceneRegisteredDoesNotStopTheFrame) {
  // Differs from the map's centre of 4,8, so centring by mistake would show in the scroll.
  map_.SetScroll(7, 9);
  // 5 lies inside the actor array but has no actor registered; -1 and 300 lie outside it.
  for (const std::int32_t target : {5, -1, 300}) {
    SCOPED_TRACE(target);
    game_.state->ScrollTarget = target;
    Frames(1);
    EXPECT_EQ(map_.scrollX, 7);
    EXPECT_EQ(map_.scrollY, 9);
  }
}

// The title's frames while the title list is a stand-in: no scene, no script engine, the
// window manager and the panel of the game itself.
TEST(FrameStepTitle, TitleFramesRunWithTheStandInsAndPresent) {
  WorldGlobals globals;
  Game game;
  game.SetMode(kModeTitle);
  // There is no fixture here, so the test takes and releases the lock around the frames itself.
  SharedLock.Lock();
  Log().Clear();
  bool draw = true;
  for (int i = 0; i < 3; ++i) FrameStep(draw);
  SharedLock.Unlock();
  EXPECT_EQ(Logged({"Flip"}).size(), 3u);
  EXPECT_EQ(Logged({"DrawCursor"}).size(), 3u);
}

}  // namespace
}  // namespace worldtest
