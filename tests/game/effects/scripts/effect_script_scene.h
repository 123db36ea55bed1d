#pragma once

// Scene effects as a player meets them: a scene file written by the scene writer from scene
// source, whose map comes from the map writer's text form with its effect lines, loaded by the
// game's own scene loader onto the effect bench's map. The entry's init script (assembled with
// the scene) runs as a map entry runs it, the effects are prepared, and further scripts of the
// scene run later on the game's own engine, so that messages reach the effects exactly as
// SendEffectMessage and SendEffectMessageWork send them.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/effects/base/scene_effect.h"
#include "game/effects/factory/effect_factory.h"
#include "game/field/maps/map.h"
#include "game/field/maps/scene_maps.h"
#include "game/field/script/scene_data.h"
#include "game/field/script/script_engine.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/effect_bench.h"
#include "tools/archive/archive_writer.h"
#include "tools/device_writers/sound_resource_writer.h"
#include "tools/map_writers/map_text.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_effects.h"
#include "tools/scene_writer/scene_source.h"

namespace effectscripts {

inline constexpr FileId kScriptSceneFile = 0x4050;
inline constexpr FileId kScriptMapFile = 0x3050;
inline constexpr FileId kScriptSplashSound = 0x702B;

struct ScriptSceneOptions {
  // 0 layered chip map (the sample's layered chips), 1 sorted tile map (the sample's chips).
  std::int32_t sceneKind = 1;
  bool rgb565 = true;
  bool enable3D = false;
  std::uint32_t seed = 1;
  // The leader's cell: the loader scrolls the view to it.
  std::int32_t leaderX = 20;
  std::int32_t leaderY = 12;
};

// The bench's map, which the scene loader loads in place (one bench at a time).
inline Map* scriptSceneMap = nullptr;
inline Map* ScriptSceneMap(std::int32_t, POINT) { return scriptSceneMap; }

class EffectScriptScene : public ::testing::Test {
 protected:
  ~EffectScriptScene() override {
    SetSceneMapFactoryForTests(nullptr);
    scriptSceneMap = nullptr;
  }

  // Writes and enters a scene whose map is `mapText` (map-writer text: its effect lines are the
  // map's effects) and whose code is `code`, which must define `init` (the entry's init
  // script) and every label of `scripts` (run later with RunScript (i)). Ends after the
  // effects' Prepare, as a map entry does.
  void Enter(const std::string& mapText, const std::string& code,
             const std::vector<std::string>& scripts = {}, ScriptSceneOptions options = {}) {
    qrvtest::EffectBenchOptions benchOptions;
    benchOptions.sceneKind = options.sceneKind;
    benchOptions.rgb565 = options.rgb565;
    benchOptions.enable3D = options.enable3D;
    benchOptions.seed = options.seed;
    bench_.reset();
    bench_ = std::make_unique<qrvtest::EffectBench>(benchOptions);
    // The program builds the sine table at start-up.
    BuildSineTable();
    // The real factory makes the effects.
    SetSceneEffectFactoryForTests(nullptr);

    const qrvtools::MapText map = qrvtools::ParseMapText(mapText, ".");
    const bool layered = options.sceneKind == 0;
    // Over the sample game's entries, which stay shared.
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    qrvtools::AddSampleEffectEntries(entries);
    entries[kScriptMapFile] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildMapFile(map.spec));
    // The chains' splash, a moment of silence.
    entries[kScriptSplashSound] = qrvtools::ArchiveEntry::Raw(
        qrvtools::BuildSoundResource(1, std::vector<std::int32_t>(256, 0)));
    for (const FileId companion : {FileId{0x1025}, FileId{0x1026}, FileId{0x2169}}) {
      entries[companion] = qrvtools::ArchiveEntry::Packed({0x00});
    }

    const std::string chipFiles = layered ? "0x3011, 0x3012" : "0x3002, 0x3003";
    const std::string place = std::to_string(options.leaderX) + ", " +
                              std::to_string(options.leaderY) + ", 0, 2, 0, 96, 0, 84";
    std::string source = ".scene " + std::to_string(options.sceneKind) + ", 0x3050, " + chipFiles +
                         ", 0, 0\n.string \"Effects\"\n";
    source += ".entry " + place + ", chips, patterns, init, enter, 0\n";
    for (const std::string& label : scripts) {
      source += ".entry " + place + ", chips, patterns, " + label + ", enter, 0\n";
    }
    source += code +
              "\nenter: Return\n"
              "chips: .chips 0, 0x0034\n"
              "patterns: .patterns 0, 0x0046\n";
    std::vector<std::uint8_t> sceneBytes;
    std::string errors;
    ASSERT_TRUE(qrvtools::BuildSceneFile(source, "effects.qs", sceneBytes, errors)) << errors;
    entries[kScriptSceneFile] = qrvtools::ArchiveEntry::Packed(sceneBytes);
    worldtest::WriteGameEntriesFolder(DataFolder, entries);
    ASSERT_TRUE(LoadArchiveTables());

    // As Game::EnterScene, on the bench's map and effect list.
    scriptSceneMap = &bench_->map();
    SetSceneMapFactoryForTests(&ScriptSceneMap);
    Game& game = bench_->game();
    ASSERT_NE(game.sceneData, nullptr);
    ASSERT_NE(game.scriptEngine, nullptr);
    game.sceneData->Load(static_cast<std::int32_t>(kScriptSceneFile), 0);
    ASSERT_EQ(game.scene, &bench_->map());
    game.scriptEngine->SetCodeBase(game.sceneData->SceneFile());
    game.sceneData->RunInitScript();
    game.sceneData->RunEntryScript();
    game.SceneAfterLoad();
    bench_->PrepareEffects();
  }

  // Runs the init script of entry i + 1 (the i-th label of Enter's `scripts`) at once, as an
  // event does; the result register afterwards.
  std::int32_t RunScript(std::size_t i) {
    Game& game = bench_->game();
    const std::int32_t offset =
        game.sceneData->View().Entry(static_cast<std::int32_t>(i + 1)).initScript;
    game.scriptEngine->Run(offset, 1);
    return game.scriptEngine->result;
  }

  qrvtest::EffectBench& bench() { return *bench_; }
  Game& game() { return bench_->game(); }
  GameState& state() { return *bench_->game().state; }
  std::int32_t effectCount() { return bench_->game().effectCount; }
  SceneEffect* effect(std::int32_t i) { return bench_->game().effects[i]; }

  // The first effect of the list of class T, or null.
  template <class T>
  T* Find() {
    for (std::int32_t i = 0; i < effectCount(); ++i) {
      if (auto* found = dynamic_cast<T*>(effect(i))) return found;
    }
    return nullptr;
  }

 private:
  std::unique_ptr<qrvtest::EffectBench> bench_;
};

// The map text of a plain map (every cell chip 1 on the ground) with these extra lines.
inline std::string PlainMap(const std::string& lines) { return "rect 0 0 128 100 1\n" + lines; }

// "effect <type + 1> p0 .. p15" with the parameters given and zeros after them.
inline std::string EffectLine(std::int32_t type, const std::vector<std::int32_t>& params = {}) {
  std::string line = "effect " + std::to_string(type + 1);
  for (std::size_t k = 0; k < 16; ++k) {
    line += " " + std::to_string(k < params.size() ? params[k] : 0);
  }
  return line + "\n";
}

}  // namespace effectscripts
