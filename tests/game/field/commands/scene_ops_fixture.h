#pragma once

// A game object in field mode over a data folder written on the spot, whose scene file comes
// from scene source: its code runs on the game's own engine with the game's command table. The
// map is the open fake map; transitions and ambient saves go into the log.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/state/script_thread.h"
#include "game/field/maps/scene_maps.h"
#include "game/field/script/scene_data.h"
#include "game/field/script/script_engine.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/fake_map.h"
#include "tools/scene_writer/scene_source.h"

namespace sceneops {

using worldtest::Log;
using worldtest::Num;

constexpr FileId kSceneFile = 0x4003;

// The map every scene load gets: the fixture's own, which outlives the arena's use of it.
inline qrvtest::FakeMap* openMap = nullptr;
inline Map* MakeOpenMap(std::int32_t, POINT) { return openMap; }

class OpsGame final : public Game {
 public:
  void LoadChips(std::int32_t, std::int32_t) override {}
  void LoadIndex(std::int32_t, std::int32_t) override {}
  void UpdateAmbientSe(bool) override {}
  void SaveAmbientSe(bool keep) override {
    Game::SaveAmbientSe(keep);
    Log().Add(std::string("SaveAmbientSe ") + (keep ? "1" : "0"));
  }
  void TransitionCross(std::int32_t kind, std::int32_t a, std::int32_t b, std::int32_t c) override {
    Log().Add("TransitionCross " + Num(kind) + "," + Num(a) + "," + Num(b) + "," + Num(c));
  }
  void TransitionIn(int kind, int a, int b, int c, int d) override {
    Log().Add("TransitionIn " + Num(kind) + "," + Num(a) + "," + Num(b) + "," + Num(c) + "," +
              Num(d));
  }
  void TransitionOut(std::int32_t kind, std::int32_t colour, std::int32_t rate,
                     std::int32_t cursor) override {
    Log().Add("TransitionOut " + Num(kind) + "," + Num(colour) + "," + Num(rate) + "," +
              Num(cursor));
  }
};

class SceneOpsTest : public ::testing::Test {
 protected:
  SceneOpsTest() {
    openMap = map_.get();
    SetSceneMapFactoryForTests(&MakeOpenMap);
    game_.SetMode(kModeField);
  }
  ~SceneOpsTest() override {
    SetSceneMapFactoryForTests(nullptr);
    openMap = nullptr;
  }

  // Writes the scene built from `source` and its empty companions, then loads entry 0. The
  // entry's init script is the test script's start.
  void LoadScene(const std::string& source) {
    std::vector<std::uint8_t> bytes;
    std::string errors;
    ASSERT_TRUE(qrvtools::BuildSceneFile(source, "scene.qs", bytes, errors)) << errors;
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    entries[kSceneFile] = qrvtools::ArchiveEntry::Packed(bytes);
    for (const FileId companion : {FileId{0x1025}, FileId{0x1026}, FileId{0x2169}}) {
      entries[companion] = qrvtools::ArchiveEntry::Packed(std::vector<std::uint8_t>(8, 0));
    }
    worldtest::WriteGameEntriesFolder(DataFolder, entries);
    ASSERT_TRUE(LoadArchiveTables());
    game_.ResetScene();
    game_.sceneData->Load(static_cast<std::int32_t>(kSceneFile), 0);
    Engine().SetCodeBase(game_.sceneData->SceneFile());
    Start(game_.sceneData->View().Entry(0).initScript);
    Log().Clear();
  }

  // The test thread starts at `offset` as actor `actor`'s thread.
  void Start(std::int32_t offset, std::int32_t actor = 0) {
    ScriptThread::Init(&thread_, offset, 0, 0);
    thread_.Actor = actor;
    Engine().selfActor = actor;
  }
  // Runs the test thread until it yields or stops; true when it yielded with code left.
  bool Run() {
    Engine().Execute(thread_, registers_);
    return thread_.Offset != 0;
  }
  // The entry's scripts, as offsets: init (the test's start), entry and move.
  SceneEntry Entry() const { return game_.sceneData->View().Entry(0); }

  ScriptEngine& Engine() { return *game_.scriptEngine; }
  GameState& State() { return *game_.state; }
  Actor& ActorRec(int i) { return game_.state->Actor[i]; }
  qrvtest::FakeMap& SceneMap() { return *static_cast<qrvtest::FakeMap*>(game_.scene); }

  worldtest::WorldGlobals globals_;
  std::unique_ptr<qrvtest::FakeMap> map_ = std::make_unique<qrvtest::FakeMap>();
  OpsGame game_;
  ScriptThread thread_{};
  std::int32_t registers_[4] = {};
};

// A scene of kind 0 with the leader at (20, 30) and the code after the directives; `main` is
// where the test thread starts and `other` the entry script.
inline std::string Scene(const std::string& code, const std::string& extra = "") {
  return ".scene 0, 0x3001, 0x3002, 0x3003, 17, 1\n"
         ".string \"Hill\"\n"
         ".entry 20, 30, 0, 6, 0, 127, 0, 99, chips, patterns, main, other, 0\n" +
         extra + code +
         "\nother: Return\n"
         "chips: .chips 0, 1\n"
         "patterns: .patterns 0, 1\n";
}

}  // namespace sceneops
