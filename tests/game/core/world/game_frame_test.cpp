// The game object's frame operations against the fake screen and the recording neighbours.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/input/cursor_images.h"
#include "game/core/world/game.h"
#include "tests/game/core/world/world_fixture.h"

namespace worldtest {
namespace {

// ---- Clocks -----------------------------------------------------------------------------------

TEST(GameClocks, NextFrameStepIsTheNextMultipleOfTheStep) {
  // The step is 256 / divisor. A value between two multiples goes up to the next, such as 200 to
  // 256 with step 128, and one already on a multiple moves on a whole step, such as 256 to 512
  // with step 256. In the last row 0xFFFFFF80 is followed by 2^32, which wraps to 0.
  const struct {
    int divisor;
    std::uint32_t from;
    std::uint32_t to;
  } cases[] = {{1, 0, 256},   {1, 255, 256}, {1, 256, 512}, {2, 0, 128},        {2, 128, 256},
               {2, 200, 256}, {4, 0, 64},    {4, 63, 64},   {1, 0xFFFFFF80u, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.divisor << ": " << c.from);
    Settings.frame.divisor = c.divisor;
    EXPECT_EQ(Game::NextFrameStep(c.from), c.to);
  }
  // Settings is global and this test has no fixture, so the divisor is put back by hand.
  Settings = SettingsRecord{};
}

class ClockTest : public FieldTest {};

TEST_F(ClockTest, EveryFramesCountsWholeFramesOfTheClock) {
  // With n = 3 the answer is true at 768 = 3 x 256, but false at 896, half a frame later. An n of
  // 0 must answer true without dividing by it. For 0x7FFFFFFF, n x 256 no longer fits in 32 bits,
  // and time 0 must still answer true.
  const struct {
    std::int32_t n;
    std::uint32_t time;
    bool every;
  } cases[] = {{3, 768, true}, {3, 896, false}, {0, 5, true},
               {1, 256, true}, {1, 300, false}, {0x7FFFFFFF, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " at " << c.time);
    game_.state->Time = c.time;
    EXPECT_EQ(game_.EveryFrames(c.n), c.every);
  }
}

TEST_F(ClockTest, EachAdvanceMovesOnlyItsOwnCounter) {
  // Three different starting values, so an advance that touched the wrong counter would be seen.
  game_.frameCounterA = 10;
  game_.frameCounterB = 20;
  game_.state->Time = 30;
  game_.AdvanceFrameA();
  EXPECT_EQ(game_.frameCounterA, 256u);
  EXPECT_EQ(game_.frameCounterB, 20u);
  EXPECT_EQ(game_.state->Time, 30u);
  game_.AdvanceFrameB();
  EXPECT_EQ(game_.frameCounterB, 256u);
  EXPECT_EQ(game_.state->Time, 30u);
  game_.AdvanceClock();
  EXPECT_EQ(game_.state->Time, 256u);
  EXPECT_EQ(game_.frameCounterA, 256u);
}

// ---- Surfaces and redraw ----------------------------------------------------------------------

class RedrawTest : public FieldTest {
 protected:
  // With -1 the screen clear fills with black, which keeps picture loading out of these logs.
  RedrawTest() { game_.backgroundPicture = -1; }
};

TEST_F(RedrawTest, AnIntactScreenIsRedrawnOnlyWhenARepaintWasRequested) {
  // The request is used up by the first call, so the second one logs nothing.
  RepaintRequested = true;
  game_.RestoreSurfaces();
  EXPECT_FALSE(RepaintRequested);
  EXPECT_EQ(Logged({"map Refresh"}), Calls{"map Refresh"});
  Log().Clear();
  game_.RestoreSurfaces();
  EXPECT_EQ(Log().Calls(), Calls{});
}

TEST_F(RedrawTest, LostSurfacesAreRestoredWithTheirLayerPicturesThenRedrawn) {
  // Textures 0 and 2 exist.
  ScreenHandles.textures[2] = ScreenHandles.textures[1];
  // Slot 1 is now a gap between two textures. The log names a texture by its handle, so the one
  // moved to slot 2 still appears as texture1, while its picture is loaded for layer 2.
  ScreenHandles.textures[1] = nullptr;
  game_.layerPictures[0] = 5;
  game_.layerPictures[1] = -1;
  game_.layerPictures[2] = 7;
  // Layer 3 has a picture but no texture, so no load is expected for it.
  game_.layerPictures[3] = 9;
  FakeScreen::lost = true;
  game_.RestoreSurfaces();
  const Calls calls = Log().Calls();
  // Makes sure the eleven entries compared below exist. What the redraw logs after them belongs to
  // the next test.
  ASSERT_GE(calls.size(), 11u);
  EXPECT_EQ(
      Calls(calls.begin(), calls.begin() + 11),
      (Calls{"Restore front", "Restore back", "Restore texture0", "Restore texture1",
             "RestoreTexture", "LoadPicture 0,5", "LoadPicture 2,7", "Restore surface 528x336",
             "Restore surface 512x320", "Restore surface 64x64", "map Refresh"}));
}

TEST_F(RedrawTest, RedrawAllStartsWithTheModesOwnStep) {
  game_.worldMap = &worldMap_;
  // The calls expected before the view is drawn. Modes 1 and 4 also clear the front page in full
  // screen, and mode 0 has no step of its own.
  const struct {
    std::uint32_t mode;
    bool fullScreen;
    Calls first;
  } cases[] = {
      {0, false, {}},
      {1, false, {"map Refresh", "panel Redraw", "FillScreen back 0 0,0,640,480"}},
      {1,
       true,
       {"map Refresh", "panel Redraw", "FillScreen back 0 0,0,640,480",
        "FillScreen front 0 0,0,640,480"}},
      {2, false, {"panel Redraw", "FillScreen back 0 0,0,640,480", "world Draw"}},
      {3, false, {"panel Redraw", "FillScreen back 0 0,0,640,480"}},
      {4, false, {"FillScreen back 0 0,0,640,480"}},
      {4, true, {"FillScreen back 0 0,0,640,480", "FillScreen front 0 0,0,640,480"}},
  };
  // Indexed by mode: only the field (1) and the world map (2) draw a view here, and a hidden field
  // drops it in both.
  const Calls drawn[] = {
      {}, {"map PrepareFrame", "map DrawFrame 0,130"}, {"world Scroll", "world DrawMarks"}, {}, {}};
  for (const bool hidden : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.fullScreen ? " full" : "")
                                      << (hidden ? " hidden" : ""));
      Log().Clear();
      FakeScreen::fullScreen = c.fullScreen;
      game_.mode = c.mode;
      game_.state->SystemFlag = hidden ? 4 : 0;
      windows_.fullRedraw = false;
      // Old values that RedrawAll must set to -1. For the grey, that makes the next picture view
      // draw it again.
      game_.pictureGreyShown = 3;
      Input.records[0].cursorId = 7;
      game_.RedrawAll();
      Calls expected = c.first;
      if (!hidden) expected.insert(expected.end(), drawn[c.mode].begin(), drawn[c.mode].end());
      // The panel comes last in every mode, hidden or not, so in modes 1 to 3 it is redrawn twice.
      expected.push_back("panel Redraw");
      EXPECT_EQ(Log().Calls(), expected);
      EXPECT_TRUE(windows_.fullRedraw);
      EXPECT_EQ(game_.pictureGreyShown, -1);
      EXPECT_EQ(Input.records[0].cursorId, -1);
    }
  }
}

// ---- Pointer and camera -----------------------------------------------------------------------

class PointerTest : public FieldTest {
 protected:
  // The reference point UpdatePointer handed the input state: the pointer placed there lies
  // at distance 0 from it.
  bool ReferenceIs(POINT point) {
    WorldGlobals::devicePointer = point;
    Input.pointerChanged = true;
    game_.UpdatePointer();
    return Input.pointerDistance == 0;
  }
};

TEST_F(PointerTest, ThePointerIsReadFromTheCameraActor) {
  // Without a scene there is no actor to measure from, and the reference point falls back to 16,0.
  game_.scene = nullptr;
  EXPECT_TRUE(ReferenceIs({16, 0}));
  EXPECT_EQ(game_.pointerCursor, 4);
  game_.scene = &map_;
  map_.SetScroll(100, 50);
  game_.state->ScrollTarget = 3;
  // On screen this gives 300 - 100 + 32 = 232 across and, with the 200 below, 200 - 50 + 16 = 166
  // down.
  game_.state->Actor[3].DispPosX = 300;
  game_.state->Actor[3].DispPosY = 200;
  EXPECT_TRUE(ReferenceIs({232, 166}));
  // A camera actor outside the state's 128 (F1) reads nothing.
  for (const std::int32_t target : {-1, 128, 300}) {
    SCOPED_TRACE(target);
    game_.state->ScrollTarget = target;
    EXPECT_TRUE(ReferenceIs({16, 0}));
  }
}

TEST_F(PointerTest, AnImageAWindowChoseThisFrameIsKept) {
  // This image is only the fallback: it is used when cursorId is still -1, and a window's choice
  // goes before it.
  game_.pointerCursor = 3;
  Input.SetCursor(kActivePointer);
  game_.PointerCursor();
  EXPECT_EQ(Input.cursorId, kActivePointer);
  Input.cursorId = -1;
  game_.PointerCursor();
  EXPECT_EQ(Input.cursorId, 3);
}

TEST_F(PointerTest, ActorScriptsRunInOrderUntilAChangeIsPending) {
  // The count covers four places, but the last one is empty, so 3 actors x 4 threads = 12 calls
  // are expected.
  game_.state->ActorCount = 4;
  game_.actors[1] = &game_.state->Actor[1];
  game_.actors[2] = &game_.state->Actor[2];
  // Place 3 is empty: no thread of it runs.
  game_.actors[3] = nullptr;
  game_.RunActorScripts();
  Calls all;
  for (int i = 0; i < 3; ++i) {
    for (int slot = 0; slot < 4; ++slot)
      all.push_back("RunActorThread " + Num(i) + "," + Num(slot));
  }
  EXPECT_EQ(Log().Calls(), all);

  Log().Clear();
  int calls = 0;
  engine_.onActorThread = [&](std::int32_t, std::int32_t) {
    // The fifth call is thread 0 of actor 1. Once it asks for a map change, no further thread may
    // run, not even those of the same actor.
    if (++calls == 5) game_.pendingMap = 8;
  };
  game_.RunActorScripts();
  EXPECT_EQ(Log().Calls(), Calls(all.begin(), all.begin() + 5));

  Log().Clear();
  game_.pendingMap = -1;
  // Slot 0 is a real slot and -1 means none, so this load is already pending and the first thread
  // does not start.
  game_.pendingLoadSlot = 0;
  engine_.onActorThread = nullptr;
  game_.RunActorScripts();
  EXPECT_EQ(Log().Calls(), Calls{});

  game_.pendingLoadSlot = -1;
  // With no threads to run, the call still turns the pointer into the active image for the hot
  // actor.
  game_.state->ActorCount = 0;
  Input.cursorId = -1;
  game_.hotActor = 1;
  game_.RunActorScripts();
  EXPECT_EQ(Input.cursorId, kActivePointer);
}

TEST_F(PointerTest, TheGlideFollowsTheLeaderOnScreen) {
  Actor& leader = game_.state->Actor[0];
  leader.DispPosX = 100;
  leader.DispPosY = 100;
  const struct {
    const char* name;
    bool mouseMode;
    std::uint32_t systemFlag;
    POINT scroll;
    bool shifted;
    POINT to;
    bool centred;
  } cases[] = {
      {"mouse mode", true, 0, {0, 0}, true, {232, 200}, true},
      {"keyboard", false, 0, {0, 0}, false, {}, true},
      // The scripted camera: the map's scroll, not CentreOn.
      {"scripted camera", true, 1, {10, 0}, true, {222, 200}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set back on each pass, since the loop moves the leader by 32 further down.
    leader.DispPosX = 100;
    map_.SetScroll(0, 0);
    // Remembers where the leader stands on screen: 100 - 0 scroll + 16 = 116 on both axes. The
    // glide is measured from this point, so the call has to come before the leader moves.
    game_.SetLeader(0);
    EXPECT_EQ(game_.glideActor, 0);
    EXPECT_EQ(game_.glideOrigin[0], 116);
    EXPECT_EQ(game_.glideOrigin[1], 116);
    // The leader moves 32 to the right, so a pointer at 200 glides to 232. With the map scrolled
    // by 10 in the scripted case the leader moved only 22 on screen, which gives 222.
    leader.DispPosX += 32;
    // The map takes this as its scroll when centred, so centring leaves the view at 0,0 and only
    // the leader's move counts.
    map_.centre = POINT{0, 0};
    map_.SetScroll(c.scroll.x, c.scroll.y);
    game_.state->SystemFlag = c.systemFlag;
    Input.mouseMode = c.mouseMode;
    Input.SetPointer(POINT{200, 200});
    // Cleared so that 400 afterwards can only come from this call. In keyboard mode it stays 0,
    // although the glide is ended all the same.
    Input.glideDuration = 0;
    Log().Clear();
    game_.GlidePointer(true, 400);
    EXPECT_EQ(game_.glideActor, -1);
    EXPECT_EQ(Input.glideDuration, c.shifted ? 400u : 0u);
    if (c.shifted) {
      EXPECT_EQ(Input.glideTo.x, c.to.x);
      EXPECT_EQ(Input.glideTo.y, c.to.y);
    }
    // With SystemFlag 1 the script owns the camera, so the map must not be centred on the leader.
    EXPECT_EQ(Logged({"map CentreOn"}).size(), c.centred ? 1u : 0u);
  }
}

TEST_F(PointerTest, AGlideWithoutAnActorOnlyEnds) {
  // Place 1 has no actor, and -5 and 128 lie outside the 128 places. The glide is dropped without
  // moving the pointer.
  for (const std::int32_t actor : {1, -5, 128}) {
    SCOPED_TRACE(actor);
    game_.glideActor = actor;
    Input.glideDuration = 0;
    game_.GlidePointer(true, 400);
    EXPECT_EQ(game_.glideActor, -1);
    EXPECT_EQ(Input.glideDuration, 0u);
  }
}

TEST_F(PointerTest, TheCameraFollowsItsActorOrTheScript) {
  Actor& actor = game_.state->Actor[0];
  actor.DispPosX = 300;
  actor.DispPosY = 180;
  // CentreOn makes this the map's scroll, so 60,20 below proves that the result of the centring
  // was used.
  map_.centre = POINT{60, 20};
  game_.UpdateCamera(0);
  EXPECT_EQ(Log().Calls(), (Calls{"map CentreOn 300,180", "UpdateAmbientSe 1"}));
  EXPECT_EQ(map_.scrollX, 60);
  EXPECT_EQ(map_.scrollY, 20);

  Log().Clear();
  // With this flag the map moves by its own UpdateScroll and the actor is ignored. The ambient
  // sound is updated after the scroll in both cases.
  game_.state->SystemFlag = 1;
  game_.UpdateCamera(1);
  EXPECT_EQ(Log().Calls(), (Calls{"map UpdateScroll", "UpdateAmbientSe 0"}));
}

TEST_F(PointerTest, ACameraActorNoSceneRegisteredLeavesTheScroll) {
  // Differs from the centre below, so any centring would change it. The sound update still has to
  // run for these targets.
  map_.SetScroll(7, 9);
  map_.centre = POINT{60, 20};
  for (const std::int32_t target : {5, -1, 300}) {
    SCOPED_TRACE(target);
    Log().Clear();
    game_.state->ScrollTarget = target;
    game_.UpdateCamera(0);
    EXPECT_EQ(Log().Calls(), Calls{"UpdateAmbientSe 1"});
    EXPECT_EQ(map_.scrollX, 7);
    EXPECT_EQ(map_.scrollY, 9);
  }
}

// ---- Windows and panel ------------------------------------------------------------------------

class WindowTest : public FieldTest {
 protected:
  WindowTest() {
    // These differ from the mask 16 and root 4 that a page request gives the menu, so the tests
    // can tell replaced, restored and untouched values apart.
    CampMenuEntryMask = 0x5;
    game_.state->RootSelect = 7;
  }
};

TEST_F(WindowTest, PageRequestsOpenTheCampMenuOnceOnTheLastPage) {
  // Page requests 0, 1 and 2 open the menu at start pages 0, 1 and 3. Of several requests the last
  // one counts, so 0 and 2 together open page 3, and the menu runs once.
  const struct {
    std::vector<int> pages;
    int start;
  } cases[] = {{{0}, 0}, {{1}, 1}, {{2}, 3}, {{0, 2}, 3}, {{0, 1, 2}, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    Log().Clear();
    for (const int k : c.pages) game_.menuPageRequest[k] = true;
    game_.UpdateWindows();
    EXPECT_EQ(Log().Calls(),
              (Calls{"Tick", "RunSystemMenu page " + Num(c.start) + " mask 16 root 4"}));
    // The page request lent the menu its own mask and selection, and the earlier values must be
    // back afterwards.
    EXPECT_EQ(CampMenuEntryMask, 0x5);
    EXPECT_EQ(game_.state->RootSelect, 7);
    // The request is over as soon as the menu returns, not only at the next frame.
    EXPECT_EQ(CampMenuStartPage, -1);
    for (const bool request : game_.menuPageRequest) EXPECT_FALSE(request);
  }
}

TEST_F(WindowTest, APlainRequestKeepsWhatTheMenuLeft) {
  game_.menuRequest = true;
  // Runs while the menu is open and changes both values as a player's choice would. A plain
  // request must not restore the old ones over them, unlike a page request.
  game_.onSystemMenu = [this] {
    CampMenuEntryMask = 0x7;
    game_.state->RootSelect = 2;
  };
  game_.UpdateWindows();
  EXPECT_EQ(Log().Calls(), (Calls{"Tick", "RunSystemMenu page -1 mask 5 root 7"}));
  EXPECT_EQ(CampMenuEntryMask, 0x7);
  EXPECT_EQ(game_.state->RootSelect, 2);
  EXPECT_FALSE(game_.menuRequest);

  Log().Clear();
  // The request was cleared by the first update, so the menu does not open again.
  game_.UpdateWindows();
  EXPECT_EQ(Log().Calls(), Calls{"Tick"});
}

TEST_F(WindowTest, ThePanelIsUpdatedInTheFieldTheWorldMapAndTheCampMenu) {
  for (std::uint32_t mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    Log().Clear();
    game_.mode = mode;
    game_.IdleScene();
    // Modes 1, 2 and 3 log one call each; 0, 4 and 5 log none.
    EXPECT_EQ(Log().Calls().size(), mode >= 1 && mode <= 3 ? 1u : 0u);
  }
}

// ---- Drawing and present ----------------------------------------------------------------------

class DrawTest : public FieldTest {};

TEST_F(DrawTest, FillModeFillsTheViewWithTheConvertedColourAlone) {
  // Inverting the bits makes the conversion visible: 0x7FFF is logged as 0x8000 = 32768. A missing
  // or a second conversion would show 32767.
  ScreenTable.ConvertPixel = [](ScreenRecord*, std::uint16_t* pixels, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) pixels[i] = static_cast<std::uint16_t>(~pixels[i]);
  };
  game_.fillMode = true;
  game_.fillColour = 0x7FFF;
  game_.DrawFrame(0, 0x82);
  EXPECT_EQ(Log().Calls(), Calls{"FillScreen back 32768 16,16,528,336"});
  // The stored colour stays unconverted. Converting it in place would change it again on every
  // frame.
  EXPECT_EQ(game_.fillColour, 0x7FFF);
}

TEST_F(DrawTest, TheScreenFlashFillsTheFieldViewInsteadOfTheMapEvenOverAPictureView) {
  ScreenTable.ConvertPixel = [](ScreenRecord*, std::uint16_t* pixels, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) pixels[i] = static_cast<std::uint16_t>(~pixels[i]);
  };
  Bitmap picture;
  // The second row has a picture view open and must still give only the fill: 0x001F inverted is
  // 0xFFE0 = 65504.
  const struct {
    Bitmap* view;
    std::uint16_t colour;
    const char* fill;
  } cases[] = {{nullptr, 0x7FFF, "FillScreen back 32768 16,16,528,336"},
               {&picture, 0x001F, "FillScreen back 65504 16,16,528,336"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    Log().Clear();
    game_.pictureView = c.view;
    game_.screenFlash = 1;
    game_.screenFlashColour = c.colour;
    game_.DrawFrame(0, 0x82);
    EXPECT_EQ(Log().Calls(), Calls{c.fill});
    EXPECT_EQ(game_.screenFlashColour, c.colour);
  }
  // The view has to be closed as well, or the last frame would draw it zoomed and not the plain
  // map.
  game_.pictureView = nullptr;
  // Switched off, the map is back.
  Log().Clear();
  game_.screenFlash = 0;
  game_.DrawFrame(0, 0x82);
  EXPECT_EQ(Log().Calls(), (Calls{"map PrepareFrame", "map DrawFrame 0,130"}));
}

TEST_F(DrawTest, TheFieldDrawsItsMapUnlessAPictureViewIsOpen) {
  game_.DrawFrame(0, 0x82);
  EXPECT_EQ(Log().Calls(), (Calls{"map PrepareFrame", "map DrawFrame 0,130"}));

  Bitmap picture;
  game_.pictureView = &picture;
  game_.pictureViewValue = 2;
  game_.pictureViewMask = 6;
  game_.pictureGrey = 5;
  // In scene kind 0 the grey is redrawn when the shown value (-1) differs from the wanted 5, and 5
  // is then noted as shown. Kind 1 draws no grey and leaves the -1.
  const struct {
    std::uint32_t kind;
    Calls calls;
    std::int32_t shown;
  } cases[] = {{0, {"RedrawPictureGrey", "map DrawFrameZoomed 2,6"}, 5},
               {1, {"map DrawFrameZoomed 2,6"}, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Log().Clear();
    game_.sceneKind = c.kind;
    game_.pictureGreyShown = -1;
    game_.DrawFrame(0, 0x82);
    EXPECT_EQ(Log().Calls(), c.calls);
    EXPECT_EQ(game_.pictureGreyShown, c.shown);
  }
  // Drawn already: no grey redraw.
  Log().Clear();
  game_.sceneKind = 0;
  // Shown and wanted grey are equal now, so only the zoomed map is drawn.
  game_.pictureGreyShown = 5;
  game_.DrawFrame(0, 0x82);
  EXPECT_EQ(Log().Calls(), Calls{"map DrawFrameZoomed 2,6"});
}

TEST_F(DrawTest, TheWorldMapScrollsThenDrawsItsMarks) {
  game_.mode = kModeWorldMap;
  game_.worldMap = &worldMap_;
  game_.DrawFrame(0, 0x82);
  EXPECT_EQ(Log().Calls(), (Calls{"world Scroll", "world DrawMarks"}));
  Log().Clear();
  game_.mode = kModeTitle;
  game_.DrawFrame(0, 0x82);
  EXPECT_EQ(Log().Calls(), Calls{});
}

class PresentTest : public FieldTest {
 protected:
  PresentTest() {
    Input.SetPointer(POINT{100, 100});
    Input.SetCursor(kPlainPointer);
    // The last frame lies 20 ms back, which is the 20 expected in the CheckFrameFall entries.
    FrameClock = host::NowMs() - 20;
  }

  // The cursor at (100, 100) less the plain pointer's hot spot.
  static std::string Cursor(const std::string& call) {
    // Worked out from the hot spot, so the expected position stays right if the pointer's shape
    // data changes.
    const std::optional<CursorShape> shape = CursorShapeOf(kPlainPointer);
    return call + " " + Num(100 - shape->hotSpot.x) + "," + Num(100 - shape->hotSpot.y);
  }
};

TEST_F(PresentTest, WithoutSyncTheCursorIsDrawnAroundTheFlipAndErased) {
  const std::uint32_t now = host::NowMs();
  // Bit 0 makes the first flip late, so this Present answers false. The second flip is on time and
  // answers true.
  FakeScreen::lateFrames = 1;
  EXPECT_FALSE(game_.Present(256, false));
  const Calls calls = Log().Calls();
  ASSERT_EQ(calls.size(), 8u) << testing::PrintToString(calls);
  EXPECT_EQ(calls[0], "Lock back");
  EXPECT_EQ(calls[1], Cursor("DrawCursor"));
  EXPECT_EQ(calls[2], "Unlock back");
  EXPECT_EQ(calls[3], "Flip 256 1 0 at " + Num(now) + " frame clock pause 0");
  EXPECT_EQ(calls[4], "CheckFrameFall 20 256 1 0");
  EXPECT_EQ(calls[5], "Lock back");
  // Without sync the erase is clipped to the whole screen.
  EXPECT_EQ(calls[6], Cursor("EraseCursor") + " 0,0,640,480");
  EXPECT_EQ(calls[7], "Unlock back");
  Log().Clear();
  Input.SetCursor(kPlainPointer);
  EXPECT_TRUE(game_.Present(256, false));
}

TEST_F(PresentTest, WithSyncEachSyncRectangleIsCopiedAndCleaned) {
  FakeScreen::fullScreen = true;
  Settings.frame = FramePair{true, 2};
  const RECT first{10, 10, 50, 50};
  const RECT second{100, 0, 200, 20};
  AddSyncRect(&first);
  AddSyncRect(&second);
  EXPECT_TRUE(game_.Present(128, true));
  const Calls calls = Log().Calls();
  // Leaves out the first four entries: lock, draw, unlock and flip. After them each rectangle is
  // copied from the previous frame and then has the pointer erased within its own bounds, in the
  // order they were added.
  const Calls after(calls.begin() + 4, calls.end());
  EXPECT_EQ(after,
            (Calls{"CheckFrameFall 20 128 2 1", "Lock back", "Unlock back",
                   "SyncPrevFrame 10,10,50,50", "Lock back", Cursor("EraseCursor") + " 10,10,50,50",
                   "Unlock back", "SyncPrevFrame 100,0,200,20", "Lock back",
                   Cursor("EraseCursor") + " 100,0,200,20", "Unlock back"}));
  // The rectangles serve one present; the next frame has to add its own.
  EXPECT_EQ(SyncRectList.count, 0);
}

TEST_F(PresentTest, AFailedLockOnlyFlips) {
  // Both locks fail, the one for drawing and the one for erasing. Nothing may be drawn, erased or
  // unlocked then, but the flip still takes place.
  ScreenTable.Lock = [](SurfaceHandle*, LockInfo*) {
    Log().Add("Lock refused");
    return false;
  };
  game_.Present(256, false);
  EXPECT_EQ(Logged({"DrawCursor", "EraseCursor", "Unlock", "Flip"}).size(), 1u);
  EXPECT_EQ(Logged({"Lock"}).size(), 2u);
}

TEST_F(PresentTest, AHiddenCursorIsNotDrawn) {
  // A level below 0 hides the pointer, so neither the draw nor the erase is logged while the frame
  // is still presented.
  game_.state->CursorDispLevel = -1;
  game_.Present(256, false);
  EXPECT_EQ(Logged({"DrawCursor", "EraseCursor"}), Calls{});
  EXPECT_EQ(Logged({"Flip"}).size(), 1u);
}

TEST_F(PresentTest, ThePresentEndsTheGlide) {
  game_.glideActor = 0;
  game_.Present(256, false);
  EXPECT_EQ(game_.glideActor, -1);
}

class ClearTest : public FieldTest {};

TEST_F(ClearTest, TheBackgroundIsBlackOrThePicture) {
  // The front page is cleared only in full screen and when both pages are asked for. A picture is
  // drawn before the panel, whereas the black fill comes after it.
  const struct {
    std::int32_t picture;
    bool fullScreen;
    bool bothPages;
    Calls calls;
  } cases[] = {
      {-1, false, true, {"panel Redraw", "FillScreen back 0 0,0,640,480"}},
      {-1, true, false, {"panel Redraw", "FillScreen back 0 0,0,640,480"}},
      {-1,
       true,
       true,
       {"panel Redraw", "FillScreen back 0 0,0,640,480", "FillScreen front 0 0,0,640,480"}},
      {0x1000,
       false,
       true,
       {"Lock back", "DrawBitmap back 0,0 640x480 0,0,640,480", "Unlock back", "panel Redraw"}},
      {0x1000,
       true,
       true,
       {"Lock back", "DrawBitmap back 0,0 640x480 0,0,640,480", "Unlock back", "Lock front",
        "DrawBitmap front 0,0 640x480 0,0,640,480", "Unlock front", "panel Redraw"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.picture << (c.fullScreen ? " full" : "") << (c.bothPages ? " both" : ""));
    Log().Clear();
    FakeScreen::fullScreen = c.fullScreen;
    game_.backgroundPicture = c.picture;
    // An old pointer record. It is reset to -1 only when the front page was cleared too, because
    // the pointer drawn there is then gone.
    Input.records[0].cursorId = 7;
    void* const bottom = ArenaAlloc(0);
    game_.ClearScreen(c.bothPages);
    EXPECT_EQ(Log().Calls(), c.calls);
    // The zero-byte allocation shows that the memory used for the picture was given back.
    EXPECT_EQ(ArenaAlloc(0), bottom);
    EXPECT_EQ(Input.records[0].cursorId, c.fullScreen && c.bothPages ? -1 : 7);
  }
}

TEST_F(ClearTest, GoToTitleHidesTheFieldAndEndsTheFrames) {
  game_.backgroundPicture = 0x1000;
  game_.state->SystemFlag = 1;
  game_.GoToTitle();
  // The hiding bit 4 is added to the 1 already set, so 1 | 4 = 5 and the scripted camera's bit is
  // kept.
  EXPECT_EQ(game_.state->SystemFlag, 5u);
  EXPECT_TRUE(ReturnToTitle);
  EXPECT_EQ(game_.backgroundPicture, -1);
}

// ---- Colour state (the pixels are checked in game_colour_test) -------------------------------

class ToneTest : public FieldTest {
 protected:
  ToneTest() {
    actorSet_.Attach(actorChips_.data(), nullptr, 2048, 0);
    markSet_.Attach(markChips_.data(), nullptr, 4, 0);
    game_.actorChips = &actorSet_;
    game_.markChips = &markSet_;
    // One white pixel per chip is enough to see the colour rules; the others stay 0 and are not
    // checked.
    for (SpriteChip& chip : actorChips_) chip.rows[0].pixels[0] = 0x7FFF;
    for (SpriteChip& chip : markChips_) chip.rows[0].pixels[0] = 0x7FFF;
  }

  std::vector<SpriteChip> actorChips_ = std::vector<SpriteChip>(2048);
  std::vector<SpriteChip> markChips_ = std::vector<SpriteChip>(4);
  ChipSet actorSet_;
  ChipSet markSet_;
};

TEST_F(ToneTest, SetTintTintsTheSetsTheMapAndTellsTheEffects) {
  game_.SetTint(0x001F0000);
  EXPECT_TRUE(game_.tintOn);
  EXPECT_EQ(game_.tint, 0x001F0000u);
  // The log shows the tint in decimal: 0x001F0000 = 2031616. The effects get it in the first word
  // of message 1, with the other words 0.
  EXPECT_EQ(Log().Calls(), (Calls{"map Tint 2031616", "SendEffectMessage 1 2031616,0,0,0"}));
  // White under a red tint: red at the largest channel, no green or blue.
  EXPECT_EQ(actorChips_[2047].rows[0].pixels[0], 0x7C00);
  EXPECT_EQ(markChips_[3].rows[0].pixels[0], 0x7C00);
}

TEST_F(ToneTest, SetChannelMultiplyScalesTheSetsTheMapAndTellsTheEffects) {
  game_.SetChannelMultiply(16, 32, 8);
  EXPECT_TRUE(game_.multiplyOn);
  EXPECT_EQ(game_.multiplyRed, 16);
  EXPECT_EQ(game_.multiplyGreen, 32);
  EXPECT_EQ(game_.multiplyBlue, 8);
  // Message 2 carries the three factors in the order red, green, blue.
  EXPECT_EQ(Log().Calls(), (Calls{"map ScaleColours 16,32,8", "SendEffectMessage 2 16,32,8,0"}));
  // 31 x 16 / 32 = 15 red, 31 green, 31 x 8 / 32 = 7 blue.
  EXPECT_EQ(actorChips_[0].rows[0].pixels[0], 15 << 10 | 31 << 5 | 7);
  EXPECT_EQ(markChips_[0].rows[0].pixels[0], 15 << 10 | 31 << 5 | 7);
}

TEST_F(ToneTest, ApplyToneRepeatsTheColourStateOnChipsJustLoaded) {
  // The row with both settings fixes their order. Tint first makes white pure red at 31, and the
  // multiply then gives 31 x 16 / 32 = 15. The other way round, the untouched green of 31 would be
  // the largest channel and the result would be 0x7C00.
  const struct {
    const char* name;
    bool tint;
    bool multiply;
    std::uint16_t pixel;
  } cases[] = {{"tint", true, false, 0x7C00},
               {"multiply", false, true, 15 << 10 | 31 << 5 | 7},
               {"both", true, true, 15 << 10},
               {"neither", false, false, 0x7FFF}};
  // Set as plain fields and not through SetTint or SetChannelMultiply, so no chip changes until
  // ApplyTone runs.
  game_.tint = 0x001F0000;
  game_.multiplyRed = 16;
  game_.multiplyGreen = 32;
  game_.multiplyBlue = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes chips 4 and 5, so white is put back before the next one.
    for (SpriteChip& chip : actorChips_) chip.rows[0].pixels[0] = 0x7FFF;
    game_.tintOn = c.tint;
    game_.multiplyOn = c.multiply;
    game_.ApplyTone(&actorSet_, 4, 2);
    // Start 4 and count 2 cover chips 4 and 5; the neighbours 3 and 6 must keep their white.
    EXPECT_EQ(actorChips_[3].rows[0].pixels[0], 0x7FFF);
    EXPECT_EQ(actorChips_[4].rows[0].pixels[0], c.pixel);
    EXPECT_EQ(actorChips_[5].rows[0].pixels[0], c.pixel);
    EXPECT_EQ(actorChips_[6].rows[0].pixels[0], 0x7FFF);
  }
  // n below 0: every chip of the set.
  for (SpriteChip& chip : actorChips_) chip.rows[0].pixels[0] = 0x7FFF;
  game_.tintOn = true;
  game_.multiplyOn = false;
  game_.ApplyTone(&actorSet_, 0, -1);
  EXPECT_EQ(actorChips_[0].rows[0].pixels[0], 0x7C00);
  EXPECT_EQ(actorChips_[2047].rows[0].pixels[0], 0x7C00);
  // A missing chip set must be accepted and do nothing.
  game_.ApplyTone(nullptr, 0, -1);
}

TEST_F(ToneTest, MissingChipSetsAreSkipped) {
  // With no chip sets and no scene, both calls still have to come back, and no map call may be
  // logged.
  game_.actorChips = nullptr;
  game_.markChips = nullptr;
  game_.scene = nullptr;
  game_.SetTint(0x00010203);
  game_.SetChannelMultiply(1, 2, 3);
  EXPECT_EQ(Logged({"map"}), Calls{});
}

}  // namespace
}  // namespace worldtest
