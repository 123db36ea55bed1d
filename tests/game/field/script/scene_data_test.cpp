// The scene loader over a data folder written on the spot, with a test map and an engine that
// runs a table of test handlers.
#include "game/field/script/scene_data.h"

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/data_error.h"
#include "game/core/base/exceptions.h"
#include "game/core/save/save_file.h"
#include "game/field/maps/scene_maps.h"
#include "game/field/script/script_cursor.h"
#include "game/field/script/script_engine.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/quiet_map.h"
#include "tools/scene_writer/scene_source.h"

namespace worldtest {
namespace {

constexpr FileId kScene = 0x4003;

// The map the loader makes: its Init and scroll calls go into the log.
class LoaderMap final : public qrvtest::QuietMap {
 public:
  void Init() override { Log().Add("map Init"); }
  void AnimateChips() override {}
  POINT CentreOn(std::int32_t x, std::int32_t y) override { return POINT{x, y}; }
  void UpdateScroll() override {}
  const MapCell& CellAt(std::int32_t, std::int32_t) const override { return cell; }
  std::int32_t ProbeHeight(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }
  std::int32_t GetPassMask(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }
  void ScrollToActorCell(const Actor& actor) override {
    Log().Add("map ScrollToActorCell " + Num(actor.X) + "," + Num(actor.Y));
  }
  // CellAt returns a reference to this one cell for every coordinate, so it has to live as long as
  // the map.
  MapCell cell{};
};

// The map factory is a plain function without a context argument, so it reaches the running test's
// list through this pointer, which is null between tests.
std::vector<LoaderMap*>* madeMaps = nullptr;

Map* MakeLoaderMap(std::int32_t kind, POINT) {
  Log().Add("NewSceneMap " + Num(kind));
  // The map lives in the arena, and the list only records its address without owning it.
  auto* map = ArenaNew<LoaderMap>();
  madeMaps->push_back(map);
  return map;
}

// Turns chip, index and ambient sound requests into log lines, so a test can check their order and
// arguments without the real loads.
class LoaderGame final : public Game {
 public:
  void LoadChips(std::int32_t first, std::int32_t file) override {
    Log().Add("LoadChips " + Num(first) + "," + Num(file));
  }
  void LoadIndex(std::int32_t first, std::int32_t file) override {
    Log().Add("LoadIndex " + Num(first) + "," + Num(file));
  }
  void UpdateAmbientSe(bool apply) override {
    Log().Add(std::string("UpdateAmbientSe ") + (apply ? "1" : "0"));
  }
};

// Test handlers: Nop (16) writes its offset into the log, Return (0) ends the thread.
std::uint8_t LogOffset(ScriptEngine& engine, ScriptThread& thread) {
  // Written before Next, so the log shows where the op itself lies.
  Log().Add("ran " + Num(thread.Offset));
  ScriptCursor(engine, thread).Next();
  return 0;
}

std::uint8_t End(ScriptEngine& engine, ScriptThread& thread) {
  engine.StopThread(thread);
  return 1;
}

class TestEngine final : public ScriptEngine {
 public:
  explicit TestEngine(const ScriptOpTable& ops) : ScriptEngine(ops) {}
};

// The fill byte 0x10 is opcode 16, which the fixture binds to LogOffset, so code started inside a
// companion logs where it began.
std::vector<std::uint8_t> Companion(std::size_t n) { return std::vector<std::uint8_t>(n, 0x10); }

class SceneLoaderTest : public ::testing::Test {
 protected:
  SceneLoaderTest() {
    madeMaps = &maps_;
    SetSceneMapFactoryForTests(&MakeLoaderMap);
    table_.Set(16, &LogOffset);
    table_.Set(0, &End);
    game_.SetMode(kModeField);
    game_.scriptEngine = &engine_;
  }
  // The factory hook and madeMaps are globals, and left set they would lead later code to a list
  // that no longer exists.
  ~SceneLoaderTest() override {
    SetSceneMapFactoryForTests(nullptr);
    madeMaps = nullptr;
  }

  // Writes the scene and the companions into the data folder.
  void Write(const std::vector<std::uint8_t>& scene,
             const std::vector<std::uint8_t>& first = Companion(8),
             const std::vector<std::uint8_t>& second = Companion(8),
             const std::vector<std::uint8_t>& third = Companion(8)) {
    // Starts from the standard entries, and assigning by id replaces an entry that is already
    // there. The three companions come back from the loader as numbers 0, 1 and 2 in argument
    // order.
    std::map<FileId, qrvtools::ArchiveEntry> entries = GameEntries();
    entries[kScene] = qrvtools::ArchiveEntry::Packed(scene);
    entries[0x1025] = qrvtools::ArchiveEntry::Packed(first);
    entries[0x1026] = qrvtools::ArchiveEntry::Packed(second);
    entries[0x2169] = qrvtools::ArchiveEntry::Packed(third);
    qrvtools::WriteDataFolder(DataFolder, entries);
    // The archive tables have to be read again after each write of the folder. A failure here
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(LoadArchiveTables());
  }

  std::vector<std::uint8_t> Build(const std::string& source) {
    std::vector<std::uint8_t> bytes;
    std::string errors;
    // A source that does not build marks the test as failed together with the writer's messages,
    // but the bytes are still returned.
    EXPECT_TRUE(qrvtools::BuildSceneFile(source, "scene.qs", bytes, errors)) << errors;
    return bytes;
  }

  // Scene reset and load, as the map change makes them.
  void Load(std::int32_t entry) {
    game_.ResetScene();
    game_.sceneData->Load(static_cast<std::int32_t>(kScene), entry);
    engine_.SetCodeBase(game_.sceneData->SceneFile());
  }

  SceneData& Data() { return *game_.sceneData; }
  GameState& State() { return *game_.state; }

  // Members are destroyed from the bottom up, so game_, which points at engine_, goes before the
  // engine, and globals_ goes last.
  WorldGlobals globals_;
  std::vector<LoaderMap*> maps_;
  ScriptOpTable table_;
  TestEngine engine_{table_};
  LoaderGame game_;
};

// A scene with three actors, two entries and set-up scripts that write their offsets.
constexpr char kSource[] = R"(
.scene 2, 0x3001, 0x3002, 0x3003, 17, 1
.string "Hill"
.entry 5, 3, 2, 4, 0, 20, 0, 12, chips, patterns, init, enter, move
.entry 5, 3, 2, 4, 0x8005, 20, 0x8003, 12, chips, patterns, init, enter, move
.actor 10, 11, 1, 2, 3, 0x20, move, talk
.actor 12, 13, 0, 6, 1, 0, move, 0
.actor 14, 15, 2, 0, 0, 0, 0, talk
init:   Nop
        Return
enter:  Nop
        Return
move:   Return
talk:   Return
chips:  .chips 0, -1, 1, -2, 2, 0x41
patterns: .patterns 0, 3, 1, 71
)";

TEST_F(SceneLoaderTest, TheLeaderAndTheActorsArePlaced) {
  Write(Build(kSource));
  // Member 5 in the first slot and an empty second slot decide the files for chip items -1 and -2
  // below: 57 and 52.
  State().Party.Who[0] = 5;
  State().Party.Who[1] = Party::kEmptySlot;
  // ChipLine must survive the load, while Status keeps only its low 16 bits, so 0x12345 becomes
  // 0x2345.
  State().Actor[0].ChipLine = 7;
  State().Actor[0].Status = 0x12345;
  Load(0);
  ASSERT_EQ(State().ActorCount, 4);
  const Actor& leader = State().Actor[0];
  EXPECT_EQ((std::vector<int>{leader.X, leader.Y, leader.Z, leader.PtnNo, leader.ChipLine,
                              leader.Status}),
            (std::vector<int>{5, 3, 2, 4, 7, 0x2345}));
  // The entry and the first actor both name the label "move", so the leader's and that actor's
  // move scripts must have the same offset.
  const std::uint16_t move = Data().CurrentEntry().moveScript;
  EXPECT_EQ(leader.MoveScript.Offset, move);
  EXPECT_EQ(leader.EventScript.Offset, 0);
  const Actor& first = State().Actor[1];
  EXPECT_EQ((std::vector<int>{first.X, first.Y, first.Z, first.PtnNo, first.ChipLine}),
            (std::vector<int>{10, 11, 1, 2, 3}));
  EXPECT_EQ(first.Script[0].Offset, move);
  // Actors 1 and 3 share the label "talk". The check against 0 afterwards rules out that they
  // agree only because neither was set.
  EXPECT_EQ(first.EventScript.Offset, State().Actor[3].EventScript.Offset);
  EXPECT_NE(first.EventScript.Offset, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(game_.actors[i], &State().Actor[i]);
  // The map is made and initialised before the chips and patterns are loaded, and it scrolls to
  // the leader's cell last. Chip sets start 16 apart and pattern sets 8 apart. Item 0x41 is no
  // party slot and is taken as file 65.
  EXPECT_EQ(
      Logged({"NewSceneMap", "map", "LoadChips", "LoadIndex"}),
      (Calls{"NewSceneMap 2", "map Init", "LoadChips 0,57", "LoadChips 16,52", "LoadChips 32,65",
             "LoadIndex 0,70", "LoadIndex 8,71", "map ScrollToActorCell 5,3"}));
}

TEST_F(SceneLoaderTest, ASceneOfTheLeaderAloneReadsNoActorList) {
  // The source has no actor lines and the file ends right behind the one-byte script, so the count
  // must come from the leader alone.
  Write(
      Build(".scene 0, 0, 0, 0, 0, 0\n.entry 1, 2, 0, 0, 0, 0, 0, 0, stop, stop, 0, 0, 0\n"
            "stop: .u8 0xFF"));
  Load(0);
  EXPECT_EQ(State().ActorCount, 1);
}

TEST_F(SceneLoaderTest, RelativeEntriesCountFromThePreviousLeader) {
  Write(Build(kSource));
  // The old position has to outlast the scene reset inside Load, since entry 1 adds to it: 10 + 5,
  // 20 + 3 and 1 + 2 give (15, 23, 3).
  State().Actor[0].X = 10;
  State().Actor[0].Y = 20;
  State().Actor[0].Z = 1;
  Load(1);
  const Actor& leader = State().Actor[0];
  EXPECT_EQ((std::vector<int>{leader.X, leader.Y, leader.Z}), (std::vector<int>{15, 23, 3}));
  const std::uint8_t* entry = Data().GetEntry(1);
  ASSERT_NE(entry, nullptr);
  // The top bit of this little-endian word is a flag, set in entry 1, and has to be masked off:
  // 0x8005 leaves 5, and 5 * 16 = 80. The next check does the same with 0x8003, giving 48.
  EXPECT_EQ((entry[8] | ((entry[9] & 0x7F) << 8)) * 16, 80);
  EXPECT_EQ((entry[12] | ((entry[13] & 0x7F) << 8)) * 16, 48);
  // An entry number far beyond the file yields null, not an address past the end.
  EXPECT_EQ(Data().GetEntry(5000), nullptr);
}

TEST_F(SceneLoaderTest, TheSceneNumbersGoIntoTheGameState) {
  Write(Build(kSource));
  const PlaceRecord* place = game_.tables.GetPlace(1);
  ASSERT_NE(place, nullptr);
  // A leftover value, to show that the load sets the field back to 0.
  State().AbortScript = 99;
  Load(1);
  // 17 and town 1 come from the .scene line and 12 from the chosen entry. The world position
  // checked below is that of the place record with the town's number.
  EXPECT_EQ(
      (std::vector<int>{State().ScenarioFileNo, State().EntryNo, State().BGMNo, State().BattleBGMNo,
                        State().WinBGMNo, State().LoseBGMNo, State().TownNo, State().AbortScript}),
      (std::vector<int>{static_cast<int>(kScene), 1, 17, 12, 32, 30, 1, 0}));
  EXPECT_STREQ(State().MapName, "Hill");
  EXPECT_EQ(Data().GetString(0), "Hill");
  EXPECT_EQ(State().WorldMapX, place->worldMapX);
  EXPECT_EQ(State().WorldMapY, place->worldMapY);
}

TEST_F(SceneLoaderTest, ATownOutsideThePlaceTableKeepsTheWorldMapPosition) {
  std::string source = kSource;
  // Only the town number at the end of the .scene line changes. 900 has no place record, so TownNo
  // still takes it but the world position has nothing to be set from.
  source.replace(source.find("17, 1\n"), 6, "17, 900\n");
  Write(Build(source));
  State().WorldMapX = 33;
  State().WorldMapY = 44;
  Load(0);
  EXPECT_EQ(State().TownNo, 900);
  EXPECT_EQ(State().WorldMapX, 33);
  EXPECT_EQ(State().WorldMapY, 44);
}

TEST_F(SceneLoaderTest, TheCompanionsLieBehindTheSceneAtTheArenasRounding) {
  std::vector<std::uint8_t> scene = Build(kSource);
  // An odd length makes the rounding visible whatever the built size is.
  scene.resize(301, 0);
  Write(scene, Companion(13), Companion(20), Companion(5));
  Load(0);
  // Each start is rounded up to a multiple of 8: 301 gives 304, 304 + 13 = 317 gives 320, and 320
  // + 20 = 340 gives 344. The end is not rounded, so the code size is 344 + 5 = 349.
  EXPECT_EQ(Data().CompanionOffset(0), 304);
  EXPECT_EQ(Data().CompanionOffset(1), 320);
  EXPECT_EQ(Data().CompanionOffset(2), 344);
  EXPECT_EQ(Data().CodeSize(), 349u);
  // Companion code is addressed from the start of the scene file, so one code base serves the
  // scene and its companions. The thread's offset is therefore 304, the first byte of companion 0.
  engine_.CallActorThread1(State().Actor[1], 1, 5);
  EXPECT_EQ(State().Actor[1].Script[1].Offset, 304);
  Log().Clear();
  game_.RunActorScripts();
  EXPECT_EQ(Logged({"ran"}).front(), "ran 304");
}

TEST_F(SceneLoaderTest, SetUpScriptsRunAndAReloadRunsOnlyTheEntryScript) {
  Write(Build(kSource));
  Load(0);
  // A copy, because the scene is reset and loaded again below while its offsets are still needed
  // for the comparison.
  const SceneEntry entry = Data().CurrentEntry();
  // Nonzero marks, which the first set-up must clear and the later reload must leave alone.
  State().LocalFlag[3] = 9;
  State().Work[7] = 11;
  Log().Clear();
  Data().RunInitScript();
  Data().RunEntryScript();
  EXPECT_EQ(Logged({"ran"}),
            (Calls{"ran " + Num(entry.initScript), "ran " + Num(entry.entryScript)}));
  EXPECT_EQ(State().LocalFlag[3], 0);
  EXPECT_EQ(State().Work[7], 0);

  // A saved game of the scene: its actors as they were, its values kept.
  State().LocalFlag[3] = 5;
  State().Work[7] = 6;
  State().Actor[2].X = 77;
  // The reset drops the actor count, so it is put back by hand, as a loaded save would bring it.
  const std::int32_t count = State().ActorCount;
  game_.ResetScene();
  State().ActorCount = count;
  Log().Clear();
  game_.SyncActorCount();
  // The reload makes a new map, scrolls it to the leader, runs the entry script but not the init
  // script, and then applies the ambient sound. Asking for the scroll line in full keeps "map
  // Init" out of the comparison.
  EXPECT_EQ(Logged({"ran", "NewSceneMap", "map ScrollToActorCell", "UpdateAmbientSe"}),
            (Calls{"NewSceneMap 2", "map ScrollToActorCell 5,3", "ran " + Num(entry.entryScript),
                   "UpdateAmbientSe 1"}));
  EXPECT_EQ(State().LocalFlag[3], 5);
  EXPECT_EQ(State().Work[7], 6);
  EXPECT_EQ(State().Actor[2].X, 77);
  EXPECT_EQ(State().ActorCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(game_.actors[i], &State().Actor[i]);
  // Calling back() on an empty list is undefined, so the test stops here if no map was made.
  ASSERT_FALSE(maps_.empty());
  // The newest map must be told to draw everything again.
  EXPECT_EQ(maps_.back()->redrawAll, 1);
}

TEST_F(SceneLoaderTest, MalformedScenesAreTheSceneFilesDataError) {
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::int32_t entry;
    const char* reason;
  };
  // Stores a 16-bit value low byte first, the order in which the scene file keeps its words.
  auto word = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  const std::vector<Case> cases = {
      {"an entry past the file", [](auto&) {}, 7, "entry 7 lies past the file"},
      {"an actor list past the end",
       [&](auto& b) { word(b, 0x0E, static_cast<std::uint16_t>(b.size() - 20)); }, 0,
       "the actor list runs past the file"},
      {"20 triggers in room for 19",
       [&](auto& b) {
         // At 14 bytes a record, 20 triggers take 280 bytes, while the offset counts back from the
         // end by only 266, the size of 19.
         word(b, 0x12, static_cast<std::uint16_t>(b.size() - 19 * 14));
         word(b, 0x14, 20);
       },
       0, "the trigger list runs past the file"},
      {"no 0 after the last string",
       [&](auto& b) {
         // The string table is made to start at the last byte, which is no longer 0, so the search
         // for a terminator runs into the end of the file.
         b.back() = 'x';
         word(b, 0x16, static_cast<std::uint16_t>(b.size() - 1));
       },
       0, "the string table has no end"},
      {"scene kind 4", [&](auto& b) { word(b, 0x00, 4); }, 0, "scene kind 4 has no map class"},
      {"chip item -5",
       [&](auto& b) {
         // The first entry starts at 0x1C, and the word 16 bytes into it holds the offset of its
         // chip list. The second word of that list is the item of the first pair, here changed
         // from -1 to -5.
         const std::size_t chips = b[0x1C + 16] | (b[0x1C + 17] << 8);
         word(b, chips + 2, static_cast<std::uint16_t>(-5));
       },
       0, "chip load item -5 names no party slot"},
      {"actor count 129", [&](auto& b) { word(b, 0x10, 129); }, 0,
       "actor count 129 is beyond the actor table"},
  };
  for (const Case& c : cases) {
    // Each case damages a freshly built scene, so the damage does not add up.
    std::vector<std::uint8_t> scene = Build(kSource);
    c.damage(scene);
    Write(scene);
    game_.ResetScene();
    // An empty allocation gives the arena's current position. Getting the same address after the
    // failed load shows that the load gave back all it had taken.
    void* const mark = ArenaAlloc(0);
    try {
      game_.sceneData->Load(static_cast<std::int32_t>(kScene), c.entry);
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const DataError& e) {
      EXPECT_EQ(e.fileId, kScene) << c.name;
      EXPECT_EQ(e.reason, c.reason) << c.name;
    }
    EXPECT_EQ(ArenaAlloc(0), mark) << c.name;
    // No half-loaded scene may stay reachable after the error.
    EXPECT_EQ(game_.sceneData->SceneFile(), nullptr) << c.name;
  }
}

TEST_F(SceneLoaderTest, TheSceneNameKeepsWholeCharactersWithinFifteenBytes) {
  struct Case {
    std::string name;
    std::string mapName;
  };
  // The name holds at most 15 bytes, and a two-byte character is never split. After 14 letters it
  // would end at byte 16 and is dropped whole, while after 13 it ends at byte 15 and stays. The
  // doubled backslashes leave the escape for the scene writer to resolve.
  const std::vector<Case> cases = {
      {std::string(40, 'a'), std::string(15, 'a')},
      {std::string(14, 'b') + "\\xB0\\xA1", std::string(14, 'b')},
      {std::string(13, 'c') + "\\xB0\\xA1", std::string(13, 'c') + "\xB0\xA1"},
  };
  for (const Case& c : cases) {
    std::string source = kSource;
    source.replace(source.find("\"Hill\""), 6, "\"" + c.name + "\"");
    Write(Build(source));
    // Compared after the load, so that a long name spilling into the inventory would show.
    const Inventory before = State().Inventory;
    Load(0);
    EXPECT_EQ(std::string(State().MapName), c.mapName);
    EXPECT_EQ(std::memcmp(&before, &State().Inventory, sizeof before), 0);
  }
}

TEST_F(SceneLoaderTest, ASaveWithAnEntryTheSceneLacksIsRefused) {
  Write(Build(kSource));
  Load(0);
  GameState& saved = *AllocTempState();
  saved.CopyFrom(State());
  // The scene has only entries 0 and 1. The same temporary state then goes into slot 4 with entry
  // 1, so the two saves differ only in that number.
  saved.EntryNo = 5000;
  WriteSaveFile(3, saved);
  saved.EntryNo = 1;
  WriteSaveFile(4, saved);
  FreeTempState(&saved);
  // A known value: it must still be 0 after the refused load and become 1 after the good one.
  State().EntryNo = 0;
  try {
    game_.LoadAndApply(3, false);
    ADD_FAILURE() << "loaded";
  } catch (const FileException& e) {
    EXPECT_EQ(e.code, 2);
  }
  EXPECT_EQ(State().EntryNo, 0);
  game_.LoadAndApply(4, false);
  EXPECT_EQ(State().EntryNo, 1);
}

}  // namespace
}  // namespace worldtest
