#pragma once

// The commands that reach the game object: a game in field mode on the fake map over a data
// folder written on the spot (its battle table and a two-entry scene given by the test), a
// recording status panel, 128 actors, and an engine with the game's command groups running
// scripts the assembler writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/base/sine_table.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/actor_links.h"
#include "game/field/commands/script_ops.h"
#include "game/field/script/script_engine.h"
#include "game/field/script/script_op_table.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/game/field/commands/assembled_code.h"
#include "tests/support/fake_map.h"
#include "tools/data_tables/table_writers.h"
#include "tools/scene_writer/scene_source.h"
#include "tools/script_asm/script_asm.h"
#include "tools/window_resources/window_resources.h"

namespace scripttest {

inline constexpr FileId kCommandScene = 0x4003;

// The sample data with `battles` as the battle table, a scene of two entries and silent sounds
// up to the member message's 0x701B.
inline std::map<FileId, qrvtools::ArchiveEntry> CommandEntries(
    const std::vector<qrvtools::BattleSpec>& battles) {
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  qrvtools::TableSet tables = qrvtools::SampleTables();
  if (!battles.empty()) tables.battles = qrvtools::WriteBattleTable(battles);
  qrvtools::AddTableEntries(entries, tables);
  std::vector<std::uint8_t> scene;
  std::string errors;
  EXPECT_TRUE(qrvtools::BuildSceneFile(
      ".scene 0, 0, 0, 0, 0, 0\n.entry 1, 2, 0, 0, 0, 0, 0, 0, stop, stop, 0, 0, 0\n"
      ".entry 1, 2, 0, 0, 0, 0, 0, 0, stop, stop, 0, 0, 0\nstop: .u8 0xFF",
      "scene.qs", scene, errors))
      << errors;
  entries[kCommandScene] = qrvtools::ArchiveEntry::Packed(scene);
  for (FileId id = qrvtools::kLastSystemSound + 1; id <= 0x701B; ++id) {
    entries[id] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
  }
  return entries;
}

class GameCommandTest : public cmdsupport::ScriptedTest<::testing::Test> {
 protected:
  static constexpr std::int32_t kOrigin = 16;
  static constexpr int kActors = 128;

  explicit GameCommandTest(const std::vector<qrvtools::BattleSpec>& battles = {})
      : globals_(CommandEntries(battles)) {
    BuildSineTable();
    RegisterFlowOps(table_);
    RegisterActorOps(table_);
    RegisterPartyOps(table_);
    RegisterMoveOps(table_);
    game_.SetMode(kModeField);
    game_.scene = &map_;
    game_.scriptEngine = &engine_;
    game_.statusPanel = &panel_;
    engine_.ResetStack();
    game_.sceneKind = 0;
    game_.actorCount = 0;
    State().ActorCount = 0;
    for (int i = 0; i < kActors; ++i) {
      const ActorDescriptor descriptor{static_cast<std::uint16_t>(i), 1, 0, 0, 0, 0, 0, 0};
      game_.AddActor(descriptor, false);
    }
  }

  GameState& State() { return *game_.state; }
  Actor& ActorRec(int i) { return State().Actor[i]; }

  // Assembles `source` alone at the origin and starts the test thread there.
  void Load(std::string_view source) { LoadAt(source, kOrigin, false, 0); }

  worldtest::WorldGlobals globals_;
  qrvtest::FakeMap map_;
  worldtest::RecordingPanel panel_;
  Game game_;
};

}  // namespace scripttest
