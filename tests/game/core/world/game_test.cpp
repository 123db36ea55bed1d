// The game object's construction, tables, mode switch and hooks.
#include "game/core/world/game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/exceptions.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/scene_kind.h"
#include "game/core/save/save_file.h"
#include "game/core/world/game_files.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/save_fixture.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/data_tables/table_writers.h"
#include "tools/savegen/save_states.h"

namespace worldtest {
namespace {

// Right and bottom are coordinates, not sizes: the view is 512 wide (528 - 16) and 320 high (336 -
// 16).
constexpr RECT kView = {16, 16, 528, 336};

// Gives pointers of different types one common type, so that their places in the arena can be
// compared.
const std::uint8_t* BytePointer(const void* p) { return static_cast<const std::uint8_t*>(p); }

// ---- Construction and tables ------------------------------------------------------------------

TEST(GameConstruction, ReadsTheTablesMakesTheStateAndInstallsItself) {
  WorldGlobals globals;
  // A conversion that changes every pixel, so the system chips show that they were converted.
  ScreenTable.ConvertPixel = [](ScreenRecord*, std::uint16_t* pixels, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) pixels[i] = static_cast<std::uint16_t>(~pixels[i]);
  };
  // Another set of hooks and tables is installed first, so that the end of the test can tell
  // restoring the previous ones from merely clearing them.
  qrvtest::RecordingHooks outerHooks;
  DataTables outerTables;
  const graphicstest::GraphicsGameDouble outerGraphics;
  SetGameHooks(&outerHooks);
  DataTables::SetCurrent(&outerTables);
  // A request for zero bytes is used to read the arena's current top; what the game allocates has
  // to lie above it.
  void* const bottom = ArenaAlloc(0);
  {
    // The inner block ends the game's life before the checks below it, which look at what its
    // destructor puts back.
    TestGame game;
    EXPECT_EQ(Game::Instance(), &game);
    EXPECT_EQ(CurrentGameHooks(), &game);
    // The graphics hooks are not the game object itself, so the test can only ask that they are
    // set and differ from the outer ones.
    EXPECT_NE(CurrentGraphicsHooks(), &outerGraphics);
    EXPECT_NE(CurrentGraphicsHooks(), nullptr);
    EXPECT_EQ(DataTables::Current(), &game.tables);
    EXPECT_EQ(game.settings, &Settings);
    EXPECT_EQ(game.mode, 0u);
    EXPECT_EQ(game.scene, nullptr);
    EXPECT_EQ(game.glideActor, -1);
    EXPECT_EQ(game.pendingMap, -1);
    EXPECT_EQ(game.pendingLoadSlot, -1);
    EXPECT_EQ(game.hotActor, -1);
    EXPECT_EQ(game.backgroundPicture, -1);
    EXPECT_EQ(game.pictureGreyShown, -1);
    for (const std::int32_t picture : game.layerPictures) EXPECT_EQ(picture, -1);

    // The tables lie in the arena in the order they were read.
    SkillCopy skill{};
    game.GetSkill(skill, 0);
    MagicCopy magic{};
    game.GetMagic(magic, 0);
    ItemCopy item{};
    ASSERT_TRUE(game.GetItemAt(item, 0));
    // Each entry must lie strictly above the one before. For skills, magic and items the name
    // pointer in the copy serves as the address, because it points into the table's text in the
    // arena. The state comes last, after all the tables.
    const std::vector<const std::uint8_t*> order = {BytePointer(bottom),
                                                    BytePointer(game.tables.GetPlace(0)),
                                                    BytePointer(game.GetBattleRecord(0)),
                                                    BytePointer(game.tables.GetCharacter(0)),
                                                    BytePointer(skill.name),
                                                    BytePointer(magic.name),
                                                    BytePointer(item.name),
                                                    BytePointer(game.state)};
    for (std::size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << i;

    ASSERT_NE(game.state, nullptr);
    EXPECT_EQ(game.state->Actor[0].Status, 1);
    EXPECT_EQ(game.state->Actor[0].ChipLine, 0);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(game.overlayCounts1[k], 0);
      EXPECT_EQ(game.overlayLists1[k], nullptr);
      EXPECT_EQ(game.overlayCounts2[k], 0);
      EXPECT_EQ(game.overlayLists2[k], nullptr);
    }
    ASSERT_NE(game.windowManager, nullptr);
    ASSERT_NE(game.systemChips, nullptr);
    EXPECT_EQ(game.systemChips->chipCapacity, 96);
    // Plain colour chips 73 (0x03FF) and 74 (0x4000) after the glyph colours, converted.
    EXPECT_EQ(game.systemChips->chips[73].rows[3].pixels[5], 0xFC00);
    // The conversion inverts 16 bits: 0x03FF becomes 0xFC00 and 0x4000 becomes 0xBFFF. A second
    // pass would turn them back, so these values also show that the chips were not converted
    // twice.
    EXPECT_EQ(game.systemChips->chips[74].rows[3].pixels[5], 0xBFFF);
    // Chip 95 is the last of the 96, so the conversion reached the end of the set.
    EXPECT_TRUE(game.systemChips->convertedChips.IsConverted(95));
    // The mark equals the arena's top once construction is done, so tables, state and system chips
    // lie below it and outlast a mode switch that goes back to it.
    EXPECT_EQ(game.modeMark, ArenaAlloc(0));
  }
  EXPECT_EQ(Game::Instance(), nullptr);
  EXPECT_EQ(CurrentGameHooks(), &outerHooks);
  EXPECT_EQ(CurrentGraphicsHooks(), &outerGraphics);
  EXPECT_EQ(DataTables::Current(), &outerTables);
  // The outer hooks and tables are locals of this test, so the global pointers must let go of them
  // before they are destroyed.
  SetGameHooks(nullptr);
  DataTables::SetCurrent(nullptr);
}

TEST(GameConstruction, APlaceFileOf240BytesHoldsTenPlaces) {
  std::vector<qrvtools::PlaceSpec> places(10);
  for (auto& place : places) place.caption = "";
  qrvtools::TableSet tables = qrvtools::SampleTables();
  tables.places = qrvtools::WritePlaceTable(places);
  // The ten captions are one byte each after the records.
  ASSERT_EQ(tables.places.size(), 250u);
  // Ten records of 24 bytes make 240, and the ten NUL captions made 250. Cutting the captions off
  // leaves a file of records alone.
  tables.places.resize(240);
  // Every caption offset must start a text inside the file: point them at a record's NUL.
  for (int i = 0; i < 10; ++i) {
    // Bytes 22 and 23 of a record hold the caption offset, low byte first. All ten records get the
    // same offset, 21.
    tables.places[i * 24 + 22] = 6 + 15;
    tables.places[i * 24 + 23] = 0;
  }
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(entries, tables);
  WorldGlobals globals(entries);
  TestGame game;
  EXPECT_EQ(game.tables.PlaceCount(), 10);
}

TEST(GameConstruction, ItemLookupsGoThroughTheTables) {
  WorldGlobals globals;
  TestGame game;
  ASSERT_GT(game.tables.ItemCount(), 1);
  // The key is taken from record 1 instead of being written out, so the test holds whatever keys
  // the sample items have. It needs at least two items, which the assertion above ensures.
  const int key = game.tables.GetItemRecordAt(1)->key;
  EXPECT_EQ(game.FindItemIndex(key), 1);
  EXPECT_EQ(game.GetItemRecord(key), game.tables.GetItemRecordAt(1));
  ItemCopy copy{};
  EXPECT_TRUE(game.GetItem(copy, key));
  EXPECT_EQ(copy.key, key);
  EXPECT_EQ(game.FindItemIndex(0x7FFF), -1);
}

TEST(GameConstruction, MagicAndBattlesComeFromTheGamesTables) {
  WorldGlobals globals;
  TestGame game;
  MagicCopy magic{};
  game.GetMagic(magic, 1);
  EXPECT_EQ(magic.EffectKind(), 2);
  EXPECT_STREQ(magic.name, "Heal");
  const BattleRecord* battle = game.GetBattleRecord(2);
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->words[0], 102);
  // Keeps what the bad lookups below may print out of the test's output.
  qrvtest::StderrCapture quiet;
  // The copy still holds "Heal" from the lookup above, so the empty name shows that a bad number
  // overwrites it. A bad battle number is treated differently: it throws.
  game.GetMagic(magic, -1);
  EXPECT_STREQ(magic.name, "");
  EXPECT_THROW(game.GetBattleRecord(6), DataError);
}

TEST(GameConstruction, AMagicTextPastTheTableThrowsNamingIt) {
  qrvtools::TableSet tables = qrvtools::SampleTables();
  // Bytes 44 and 45 together, low byte first, make the text offset 0x7FFF, which is 32,767 and
  // lies beyond the end of the sample table.
  tables.magic[44] = static_cast<char>(0xFF);
  tables.magic[45] = static_cast<char>(0x7F);
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(entries, tables);
  WorldGlobals globals(entries);
  try {
    TestGame game;
    ADD_FAILURE() << "constructed";
  } catch (const DataError& error) {
    EXPECT_EQ(error.fileId, kMagicTableFile);
  }
  // The constructor threw, so the game's destructor does not run; the instance pointer has to be
  // clear all the same.
  EXPECT_EQ(Game::Instance(), nullptr);
}

TEST(GameConstruction, ABrokenTableThrowsAndLeavesNothingInstalled) {
  qrvtools::TableSet tables = qrvtools::SampleTables();
  // Characters are read after places and battles, so this cut makes construction fail halfway,
  // with some tables already loaded.
  tables.characters.resize(100);
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::AddTableEntries(entries, tables);
  WorldGlobals globals(entries);
  try {
    TestGame game;
    ADD_FAILURE() << "constructed";
  } catch (const DataError& error) {
    EXPECT_EQ(error.fileId, kCharacterTableFile);
  }
  EXPECT_EQ(Game::Instance(), nullptr);
  EXPECT_EQ(CurrentGameHooks(), nullptr);
  // The places had been read into the failed game's own tables by then. A count of 0 shows that
  // those tables are not the current ones.
  EXPECT_EQ(DataTables::Current()->PlaceCount(), 0);
}

TEST(GameConstruction, LoadChipsAndLoadIndexFillTheActorSetUnprepared) {
  WorldGlobals globals;
  ScreenTable.ConvertPixel = [](ScreenRecord*, std::uint16_t* pixels, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) pixels[i] = static_cast<std::uint16_t>(~pixels[i]);
  };
  TestGame game;
  std::vector<SpriteChip> chips(200);
  std::vector<ChipPattern> patterns(8);
  ChipSet actorSet;
  // The set works directly on the two vectors, so the loads below can be checked in chips itself.
  // Its limits are 200 chips and 8 patterns.
  actorSet.Attach(chips.data(), patterns.data(), 200, 8);
  game.actorChips = &actorSet;
  game.LoadChips(100, static_cast<std::int32_t>(kSystemChipFile));
  // Chip 74 of the file (0x4000) at chip 174, as the file holds it.
  EXPECT_EQ(chips[174].rows[0].pixels[0], 0x4000);
  // ConvertPixel is installed here too, yet the chip is neither inverted nor marked as converted:
  // these loads leave the conversion for later.
  EXPECT_FALSE(actorSet.convertedChips.IsConverted(174));
  qrvtest::StderrCapture quiet;
  // Start 201 is past the 200 chips, and pattern 9 in the next call is past the 8 patterns; both
  // must throw instead of writing outside the vectors.
  EXPECT_THROW(game.LoadChips(201, static_cast<std::int32_t>(kSystemChipFile)), DataError);
  EXPECT_THROW(game.LoadIndex(9, static_cast<std::int32_t>(kSystemChipFile)), DataError);
}

// ---- Mode switch ------------------------------------------------------------------------------

class ModeTest : public ::testing::Test {
 protected:
  // Swaps the window manager the game made for a recorder, so that window calls land in the same
  // log as the screen calls.
  ModeTest() { game_.windowManager = &windows_; }

  // Members are built in this order and destroyed in reverse, so the game starts after the globals
  // and the recorder exist and ends before they do.
  WorldGlobals globals_;
  RecordingWindows windows_;
  TestGame game_;
};

TEST_F(ModeTest, TitleModeHandsThePictureToTheWindowsAndShowsTheWholeScreen) {
  game_.SetMode(kModeTitle);
  EXPECT_EQ(Log().Calls(), (Calls{"SetCurClip 0,0,640,480", "CreateScreen 640x480 video 1",
                                  "SetBackground 640x480", "SetViewPort 0,0,640,480"}));
  // Title mode leaves nothing in the arena above the mode mark.
  EXPECT_EQ(ArenaAlloc(0), game_.modeMark);
  EXPECT_EQ(game_.mode, 0u);
  EXPECT_EQ(game_.backgroundPicture, -1);
}

TEST_F(ModeTest, FieldModeMakesTheViewThePanelTheLoaderAndTheScriptEngine) {
  // A field before, with its tables filled: the new one starts empty (F2).
  game_.SetMode(kModeField);
  for (int i = 0; i < kMaxSceneActors; ++i) {
    game_.actors[i] = &game_.state->Actor[i];
    game_.drawList[i] = &game_.state->Actor[i];
  }
  Log().Clear();
  // A wrong view rectangle is put in on purpose, so the checks on ViewRect below can only pass if
  // the switch sets it again.
  ViewRect = RECT{0, 0, 10, 10};
  game_.SetMode(kModeField);
  // The old field's three surfaces are freed before the new ones are made, and the clip is first
  // opened to the whole screen.
  EXPECT_EQ(Log().Calls(), (Calls{"SetCurClip 0,0,640,480", "FreeScreen surface 512x320",
                                  "FreeScreen surface 528x336", "FreeScreen surface 64x64",
                                  "CreateScreen 528x336 video 1", "CreateScreen 512x320 video 1",
                                  "CreateScreen 64x64 video 1", "SetViewPort 16,16,528,336"}));
  EXPECT_EQ(ViewRect.left, kView.left);
  EXPECT_EQ(ViewRect.bottom, kView.bottom);
  EXPECT_EQ(game_.mode, 1u);
  EXPECT_EQ(game_.backgroundPicture, 0x1000);
  // Only actor 0 is in the new actor table; the other entries are null, and the draw list has no
  // entries at all.
  EXPECT_EQ(game_.actors[0], &game_.state->Actor[0]);
  for (int i = 1; i < kMaxSceneActors; ++i) EXPECT_EQ(game_.actors[i], nullptr) << i;
  for (int i = 0; i < kMaxSceneActors; ++i) EXPECT_EQ(game_.drawList[i], nullptr) << i;
  for (const void* made :
       {static_cast<const void*>(game_.statusPanel), static_cast<const void*>(game_.sceneData),
        static_cast<const void*>(game_.scriptEngine)}) {
    // The mode's own objects lie between the mode mark and the scene mark. Since the scene mark is
    // the arena's top, what a scene allocates later goes above them.
    EXPECT_GE(BytePointer(made), BytePointer(game_.modeMark));
    EXPECT_LT(BytePointer(made), BytePointer(game_.sceneMark));
  }
  EXPECT_EQ(game_.sceneMark, ArenaAlloc(0));
  EXPECT_EQ(game_.scene, nullptr);
  EXPECT_EQ(game_.glideActor, -1);
}

TEST_F(ModeTest, WorldMapModeClipsToTheView) {
  game_.SetMode(kModeWorldMap);
  // Compared with field mode, there is no 64x64 surface, and the view is set as a clip rectangle
  // instead of a view port.
  EXPECT_EQ(Log().Calls(), (Calls{"SetCurClip 0,0,640,480", "CreateScreen 528x336 video 1",
                                  "CreateScreen 512x320 video 1", "SetCurClip 16,16,528,336"}));
  EXPECT_EQ(game_.mode, 2u);
  EXPECT_EQ(game_.backgroundPicture, 0x1000);
  EXPECT_NE(game_.statusPanel, nullptr);
  EXPECT_EQ(game_.scriptEngine, nullptr);
}

TEST_F(ModeTest, ModesWithoutASetUpMakeNoSurface) {
  for (const int mode : {3, 4, 5, 9}) {
    SCOPED_TRACE(mode);
    // Going through field mode each time gives the switch something to remove, so the null checks
    // do not pass just because nothing was ever made.
    game_.SetMode(kModeField);
    Log().Clear();
    game_.SetMode(mode);
    EXPECT_EQ(Logged({"CreateScreen", "SetViewPort", "SetBackground"}), Calls{});
    EXPECT_EQ(game_.mode, static_cast<std::uint32_t>(mode));
    EXPECT_EQ(game_.statusPanel, nullptr);
    EXPECT_EQ(game_.sceneData, nullptr);
    EXPECT_EQ(game_.scriptEngine, nullptr);
    EXPECT_EQ(game_.actors, nullptr);
    EXPECT_EQ(game_.drawList, nullptr);
    EXPECT_EQ(ArenaAlloc(0), game_.modeMark);
    EXPECT_EQ(ScreenHandles.view, nullptr);
    EXPECT_EQ(ScreenHandles.layer, nullptr);
  }
}

TEST_F(ModeTest, EverySwitchClearsWhatTheFieldLeft) {
  // The game outlives these locals. The last switch in the loop nulls its pointers to them before
  // they go out of scope.
  RecordingMap map;
  RecordingWorldMap worldMap;
  ChipSet chips;
  Bitmap picture;
  for (const int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    game_.SetMode(kModeField);
    game_.scene = &map;
    game_.actorChips = game_.markChips = game_.commonChips = &chips;
    game_.worldMap = &worldMap;
    game_.tintOn = game_.multiplyOn = game_.fillMode = true;
    game_.pictureView = &picture;
    game_.pictureViewMark = ArenaAlloc(0);
    game_.layerPictures[2] = 7;
    game_.overlayCounts1[1] = 3;
    // The cast only supplies a non-null value; the test compares the pointer with null and does
    // not read through it.
    game_.overlayLists2[3] = reinterpret_cast<OverlaySprite*>(&chips);
    game_.backgroundPicture = 0x1000;
    windows_.frameStyle = 5;
    // Pushes the arena's top up, so that the comparison with the mode mark below shows that the
    // switch took this block back.
    ArenaAlloc(4096);
    Log().Clear();
    game_.SetMode(mode);
    EXPECT_EQ(game_.scene, nullptr);
    EXPECT_EQ(game_.actorChips, nullptr);
    EXPECT_EQ(game_.markChips, nullptr);
    EXPECT_EQ(game_.commonChips, nullptr);
    EXPECT_EQ(game_.worldMap, nullptr);
    EXPECT_FALSE(game_.tintOn);
    EXPECT_FALSE(game_.multiplyOn);
    EXPECT_FALSE(game_.fillMode);
    EXPECT_EQ(game_.pictureView, nullptr);
    EXPECT_EQ(game_.pictureViewMark, nullptr);
    EXPECT_EQ(game_.layerPictures[2], -1);
    EXPECT_EQ(game_.overlayCounts1[1], 0);
    EXPECT_EQ(game_.overlayLists2[3], nullptr);
    EXPECT_EQ(windows_.frameStyle, 0);
    // Only the frees are compared, because the surfaces made afterwards differ from mode to mode.
    const Calls frees = Logged({"FreeScreen"});
    EXPECT_EQ(frees, (Calls{"FreeScreen surface 512x320", "FreeScreen surface 528x336",
                            "FreeScreen surface 64x64"}));
    // Modes 0 and 3 allocate nothing after the clean-up. Field and world map build their own
    // objects above the mark and choose picture 0x1000 again, so these two checks would fail for
    // them.
    if (mode == 0 || mode == 3) {
      EXPECT_EQ(ArenaAlloc(0), game_.modeMark);
      EXPECT_EQ(game_.backgroundPicture, -1);
    }
  }
}

// ---- Hooks and loads --------------------------------------------------------------------------

TEST_F(ModeTest, TheSceneKindAndTheModeReachTheServiceRooms) {
  game_.sceneKind = 3;
  EXPECT_EQ(CurrentSceneKind(), 3);
  game_.SetMode(kModeWorldMap);
  EXPECT_EQ(CurrentGameMode(), 2);
}

TEST_F(ModeTest, TheDrawingRoomReadsTheClockTheActorsAndTheScene) {
  GraphicsHooks* const hooks = CurrentGraphicsHooks();
  ASSERT_NE(hooks, nullptr);
  game_.frameCounterA = 4096;
  game_.actorCount = 5;
  EXPECT_EQ(hooks->FrameCounterA(), 4096u);
  EXPECT_EQ(hooks->ActorCount(), 5);
  POINT at{};
  game_.scene = nullptr;
  // Without a scene there is no scroll position to convert with, so the hook reports failure.
  EXPECT_FALSE(hooks->MapToScreen(10, 20, &at));
  RecordingMap map;
  map.scrollX = 100;
  map.scrollY = 50;
  game_.scene = &map;
  ASSERT_TRUE(hooks->MapToScreen(10, 20, &at));
  // The screen position is the view's corner plus the map position minus the scroll: x is left -
  // 90 and y is top - 30. A point outside the view still counts as converted.
  EXPECT_EQ(at.x, ViewRect.left + 10 - 100);
  EXPECT_EQ(at.y, ViewRect.top + 20 - 50);
  // The map is destroyed at the end of this test, before the game is, so the game must not keep
  // pointing to it.
  game_.scene = nullptr;
}

// The live state of a field whose tables a save can name, and slot 4 holding another game.
class LoadTest : public ::testing::Test {
 protected:
  LoadTest() {
    // The mode switch has to come first: it clears the scene and makes its own panel and scene
    // data, and would undo the recorders set below.
    game_.SetMode(kModeField);
    game_.windowManager = &windows_;
    game_.statusPanel = &panel_;
    game_.sceneData = &sceneData_;
    game_.scene = &map_;
    game_.state->Clear();
    saved_ = AllocState();
    saved_->Clear();
    saved_->Dalm = 500;
    saved_->BGMNo = 12;
    saved_->ActorCount = 2;
    saved_->Actor[1].SyncActor = -1;
    WriteSaveFile(4, *saved_);
    // The live game gets 1 where the saved one has 500, so a load that did nothing would be
    // noticed.
    game_.state->Dalm = 1;
    Log().Clear();
  }

  // Static because it runs while the first member is being initialised, before the rest of the
  // fixture exists.
  static std::map<FileId, qrvtools::ArchiveEntry> SaveEntries() {
    std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
    qrvtools::AddTableEntries(entries, qrvtools::SaveTables());
    return entries;
  }

  WorldGlobals globals_{SaveEntries()};
  RecordingWindows windows_;
  RecordingPanel panel_;
  RecordingSceneData sceneData_;
  RecordingMap map_;
  TestGame game_;
  GameState* saved_ = nullptr;
};

TEST_F(LoadTest, LoadAndApplyMakesTheSlotTheLiveGameThroughTheGame) {
  // With true, the load also saves the ambient sound, runs the transition and starts the saved
  // music, number 12. The scene is reloaded before the draw list is built from it and the map
  // caches are reset.
  game_.LoadAndApply(4, true);
  EXPECT_EQ(Log().Calls(),
            (Calls{"SaveAmbientSe 1", "ResetScene", "scene Reload", "BuildDrawList",
                   "map ResetCaches", "TransitionIn 8,1,20,-1,1", "panel Reset", PlayLooped(12)}));
  EXPECT_TRUE(qrvtest::SameState(*game_.state, *saved_));
  EXPECT_EQ(game_.actorCount, 2);
}

TEST_F(LoadTest, ABrokenSlotThrowsWithTheLiveStateUnchanged) {
  // Slot 5 gets a header line followed by a single stray byte, and slot 6 is not written at all.
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // load.
  std::ofstream(*SaveFileName(5), std::ios::binary) << "QRVC 1 \"\"\n\nX";
  GameState* before = AllocState();
  CopyState(*before, *game_.state);
  for (const int slot : {5, 6}) {
    SCOPED_TRACE(slot);
    EXPECT_THROW(game_.LoadAndApply(slot, true), FileException);
    EXPECT_TRUE(qrvtest::SameState(*game_.state, *before));
  }
  // The empty log shows that a failed load stops before it touches sound, scene, map or panel.
  EXPECT_EQ(Log().Calls(), Calls{});
}

TEST_F(LoadTest, ApplyLoadedStateWithoutATransitionKeepsTheMusic) {
  // Here the state comes straight from memory, not from a slot. With false, the ambient sound,
  // transition and music calls drop out, and the scene, draw list, caches and panel are still
  // renewed in the same order.
  game_.ApplyLoadedState(*saved_, false);
  EXPECT_EQ(Log().Calls(), (Calls{"ResetScene", "scene Reload", "BuildDrawList", "map ResetCaches",
                                  "panel Reset"}));
  EXPECT_EQ(game_.state->Dalm, 500);
}

}  // namespace
}  // namespace worldtest
