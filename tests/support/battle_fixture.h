#pragma once

// The battle test harness: a whole battle started the way a field script starts one.
//
// The fixture writes the archives of a qrvtools::BattleArchiveSet (the test's battles, enemy
// kinds, magic and tables) over the sample entries into a temporary data folder, with a scene
// of its own: a 48 x 32 open field at height 2 (cells 1..48, 1..32) inside a blocked border,
// drawn by the map writer's text form, the leader (actor 0) standing in it. It builds a real
// game object in field mode on the in-process screen of one layout, with the game's own
// script engine, window manager and status panel, a fake clock (host::ScopedClock), a seeded
// generator (host::SeedRandom), archive hooks whose retry fails the test, and a keyboard the
// test scripts. Run() executes a scene script of one command, StartBattle (opcode 32), on the
// game's script engine, with the battle entry installed by InstallBattleSystem(), and reads
// back what the battle left: the result register, the arena's bottom, CurrentBattle, the actor
// table, the presents and the notices shown.
//
// How a battle test uses it:
//   qrvtest::BattleFixture fixture;                 // one member (character 0), battle 0
//   fixture.archives().SetBattles({...});          // before Load()
//   fixture.options().command.battle = 0;
//   fixture.Load();                                // writes the data, enters the scene
//   fixture.state().Party.CharacterStatus[0].HP = 0;
//   const qrvtest::BattleRunResult run = fixture.Run();
//   EXPECT_EQ(run.result, 2);
//
// A test that looks inside the running battle sets BattleTesting (battle_test_hooks.h) after
// Load(): onTurnFrame runs at the start of every turn-loop frame (CurrentBattle is the battle),
// maxTurnFrames ends the turn loop with a retreat, and effects puts a test double in place of
// the effect engine; the fixture clears them when it ends. onPresent below sees every frame,
// the opening's too. A test that needs its own entries (sounds, records, pictures) adds them
// with SetEntry() or archives() before Load().
//
// Only one fixture may exist at a time: it installs process-wide tables, the game object's
// instance and the battle entry, and puts them back when it ends. The calling thread is the
// game thread; it holds the shared lock for the fixture's life.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/base/file_id.h"
#include "tools/archive/archive_writer.h"
#include "tools/battle_writers/battle_archive_set.h"

class Game;
struct Actor;
struct GameState;

namespace qrvtest {

// The arguments of the one StartBattle command, as the script writes them: music 0x8000 and
// up, victory music below 0 and defeat music 0x8000 and up take the game state's numbers.
struct StartBattleArgs {
  std::int16_t battle = 0;
  std::uint16_t music = 0x8000;
  std::int16_t victoryMusic = -1;
  std::uint16_t defeatMusic = 0x8000;
  std::uint16_t flags = 0;
  // Party slots 0..3, then enemy slots 8..13: -1 walks in (or enters plainly).
  std::array<std::int16_t, 10> params{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// A party member: the character, its formation position and command byte. The status is the
// character table's (HP and MP full) unless the test changes state() after Load().
struct BattleMember {
  std::int32_t character = 0;
  std::int32_t position = 0;
  std::int32_t command = 0;
};

// A field actor of the scene besides the leader, on the field's cells.
struct FieldActorSpec {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t z = 2;
  std::uint16_t direction = 0;
};

struct BattleFixtureOptions {
  // 0 layered chip map (link buffers), 1 sorted tile map.
  std::int32_t sceneKind = 0;
  bool rgb565 = true;
  // The screen opens with the CPU 3-D device (the device path of the effect shapes).
  bool device3D = false;
  std::uint32_t seed = 1;
  std::vector<BattleMember> party{{0, 0, 0}};
  // The leader's cell, walking level and facing (0..7).
  std::uint16_t leaderX = 20;
  std::uint16_t leaderY = 16;
  std::uint16_t leaderZ = 2;
  std::uint16_t leaderDirection = 2;
  std::vector<FieldActorSpec> fieldActors;
  // Extra map text after the field (walls, heights); see tools/map_writers/map_text.h. Chip 1
  // is the ground, chip 2 the wall; a map height h is the walking level h + 1 (the field's
  // "1^1" is level 2), and "2#1^4" is a blocked cell.
  std::string mapText;
  // The scene's way in starts the map's scene effects (StartMapEffects), the effects of
  // mapText's "effect" lines among them.
  bool startMapEffects = false;
  StartBattleArgs command;
  // 0 or more: the command is CheckBattleZone (opcode 83) instead, over a battle zone of this
  // battle (its whole field) with flag `zoneFlag` (0xFFFF: always on). The zone's battle has
  // the game state's music and every entry value -1; its outcome shows in the flag (victory)
  // and the title request (defeat), not in the result register.
  std::int32_t zoneBattle = -1;
  std::uint16_t zoneFlag = 0xFFFF;
  // The game state's music numbers before the battle.
  std::int32_t bgm = 5;
  std::int32_t battleBgm = 6;
  std::int32_t winBgm = 7;
  std::int32_t loseBgm = 8;
};

// A notice the battle showed, with the frame counter A values it was first and last seen at.
struct ShownNotice {
  std::string text;  // GBK bytes
  std::uint32_t firstFrame = 0;
  std::uint32_t lastFrame = 0;
  int presents = 0;
};

// The devices as a test scripts them, once a poll (one poll a battle frame). `keys` are scan
// codes (host/input_records.h, kDik..; bit 7 down) on top of the notice decide;
// `pointerX`/`pointerY` are where the screen reports the pointer from the next read on (the game's
// own pointer moves land here too); the buttons are held at this poll.
struct ScriptedInput {
  int poll = 0;
  std::uint8_t* keys = nullptr;
  std::int32_t pointerX = 0;
  std::int32_t pointerY = 0;
  bool leftButton = false;
  bool rightButton = false;
};

struct BattleRunResult {
  // The game clock (Time) at the last present while the battle existed (the battle puts the
  // clock of the backed-up state back when it ends).
  std::uint32_t lastBattleTime = 0;
  // The script's result register after the command.
  std::int32_t result = -1;
  // ArenaAlloc(0) before the command and after it.
  void* arenaBefore = nullptr;
  void* arenaAfter = nullptr;
  // CurrentBattle after the command.
  const void* currentBattleAfter = nullptr;
  // The game's actor table, draw list and count before and after.
  Actor** actorsBefore = nullptr;
  Actor** actorsAfter = nullptr;
  Actor** drawListBefore = nullptr;
  Actor** drawListAfter = nullptr;
  std::int32_t actorCountBefore = 0;
  std::int32_t actorCountAfter = 0;
  // Presents (screen flips) during the command.
  int presents = 0;
  // The game clock (Time) and the host clock advanced during the command.
  std::uint32_t gameTimeElapsed = 0;
  std::uint32_t clockMsElapsed = 0;
  bool titleRequested = false;
  std::vector<ShownNotice> notices;
};

class BattleFixture {
 public:
  explicit BattleFixture(BattleFixtureOptions options = {});
  ~BattleFixture();
  BattleFixture(const BattleFixture&) = delete;
  BattleFixture& operator=(const BattleFixture&) = delete;

  // Before Load().
  BattleFixtureOptions& options() { return options_; }
  qrvtools::BattleArchiveSet& archives() { return archives_; }
  // Entries over the sample and battle entries (a test's own sounds, records, ...).
  void SetEntry(FileId id, qrvtools::ArchiveEntry entry);

  // Writes the data folder, builds the game object and enters the scene; once.
  void Load();
  bool loaded() const { return game_ != nullptr; }

  // After Load().
  Game& game();
  GameState& state();
  // Runs the StartBattle command of options().command (Load() first when needed).
  BattleRunResult Run();
  // One field frame of the game (FrameStep), as after the script's command.
  void FieldFrame();

  // The keyboard: decide (Return) is down on every second poll while a notice is up that has
  // been presented `presents` times or more (the default 0: a notice that waits for a key
  // ends at once); -1: never.
  void DecideAfterNoticePresents(int presents);

  // The music library's calls since Run() began ("Play object <track> <loop>", "FadeOut object
  // <ms> <stop>", "Stop object"), and the call that starts track `track` looping.
  static std::vector<std::string> MusicCalls();
  static std::string PlayLoopedCall(std::int32_t track);

  // Runs at every present while Run() runs (a test that watches the opening, say).
  std::function<void()> onPresent;
  // Scripted keys, pointer and buttons: runs at every poll of the devices after Load().
  std::function<void(ScriptedInput&)> onInput;

 private:
  // The scene and map the fixture writes.
  std::string SceneSource() const;
  std::string MapSource() const;

  struct Impl;
  BattleFixtureOptions options_;
  qrvtools::BattleArchiveSet archives_;
  std::unique_ptr<Impl> impl_;
  Game* game_ = nullptr;
  std::int32_t commandOffset_ = -1;
};

}  // namespace qrvtest
