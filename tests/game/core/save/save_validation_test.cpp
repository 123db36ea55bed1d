/*
 * Checks FindInvalidSaveField, which returns the name of the field it refuses or null for a state
 * it accepts, and checks that a load acts on that answer. One test walks a table of single
 * changes, each applied to a fresh cleared state. The others cover cleared states under different
 * hooks and tables, a stream that is written and must then be refused on reading, and the scene
 * file check, whose answer depends on whether archive tables are loaded.
 */
#include "game/core/save/save_validation.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "game/core/base/exceptions.h"
#include "game/core/base/file_id.h"
#include "game/core/data/archive.h"
#include "game/core/save/save_file.h"
#include "tests/game/core/save_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tools/archive/archive_writer.h"

namespace {

using qrvtest::SaveTest;

// One change to a cleared state and the verdict expected for it. The name only labels a failure,
// while refusedAs must equal the returned text in full, so "Script StackPointer" does not match
// "MoveScript StackPointer".
struct Rule {
  const char* name;
  std::function<void(GameState&)> change;
  const char* refusedAs;  // null: accepted
};

// Takes nodes 1023 and 1022 off the free list and gives the chain 1022 -> 1023 to the event
// thread, which runs.
void UseTwoNodes(GameState& s) {
  // A cleared free list runs downwards, 1023 to 1022 and so on to 0, so starting it at 1021 drops
  // exactly the two top nodes.
  s.FreeStack = 1021;
  // Both links must be rewritten, because after a clear they point downwards: 1023 would still
  // lead back to 1022 and the chain would never end.
  s.ScriptStack[1022].next = 1023;
  s.ScriptStack[1023].next = -1;
  // A nonzero Offset is what makes the thread count as running; a clear leaves it at 0.
  s.EventScript.Offset = 0x40;
  s.EventScript.StackPointer = 1022;
}

// Gives the state one actor whose first script runs. A stackPointer of -1 means an empty stack,
// and any other value is the node where its chain begins.
void OneRunningActor(GameState& s, std::int32_t stackPointer) {
  s.ActorCount = 1;
  s.Actor[0].Script[0].Offset = 0x80;
  s.Actor[0].Script[0].StackPointer = stackPointer;
}

class SaveValidationTest : public SaveTest {};

TEST_F(SaveValidationTest, RefusesEachRuleJustOutsideAndAcceptsItsEdge) {
  const Rule rules[] = {
      {"a cleared state", [](GameState&) {}, nullptr},
      {"Who 14", [](GameState& s) { s.Party.Who[1] = 14; }, "Who"},
      {"Who 0x81", [](GameState& s) { s.Party.Who[3] = 0x81; }, "Who"},
      {"Who 13", [](GameState& s) { s.Party.Who[1] = 13; }, nullptr},
      {"TownNo = place count", [](GameState& s) { s.TownNo = 10; }, "TownNo"},
      {"TownNo -1", [](GameState& s) { s.TownNo = -1; }, "TownNo"},
      {"TownNo = place count - 1", [](GameState& s) { s.TownNo = 9; }, nullptr},
      // The ambient update looks only for sources of channels 0..3: any other is never heard.
      {"Channel 4",
       [](GameState& s) {
         s.SEVCCount = 1;
         s.SEVC[0].Channel = 4;
       },
       nullptr},
      {"Channel 3",
       [](GameState& s) {
         s.SEVCCount = 1;
         s.SEVC[0].Channel = 3;
       },
       nullptr},
      {"Channel 4 of a source not in use",
       [](GameState& s) {
         s.SEVCCount = 1;
         s.SEVC[1].Channel = 4;
       },
       nullptr},
      // Every use of an equipped key looks it up and skips a key the table lacks.
      {"Equipment key 7 not in the table",
       [](GameState& s) { s.Party.CharacterStatus[13].Equipment[3] = 7; }, nullptr},
      {"Equipment key 9 and -1",
       [](GameState& s) {
         s.Party.CharacterStatus[0].Equipment[0] = 9;
         s.Party.CharacterStatus[0].Equipment[1] = -1;
       },
       nullptr},
      // Scripts store any camera target, sync actor and part; every reader checks them.
      {"ScrollTarget 128", [](GameState& s) { s.ScrollTarget = 128; }, nullptr},
      {"ScrollTarget -5", [](GameState& s) { s.ScrollTarget = -5; }, nullptr},
      {"ScrollTarget 127", [](GameState& s) { s.ScrollTarget = 127; }, nullptr},
      {"EventChr -2", [](GameState& s) { s.EventChr[1] = -2; }, "EventChr"},
      {"EventChr -1 and 127",
       [](GameState& s) {
         s.EventChr[0] = -1;
         s.EventChr[1] = 127;
       },
       nullptr},
      {"SyncActor 128 on actor 0 in use",
       [](GameState& s) {
         s.ActorCount = 1;
         s.Actor[0].SyncActor = 128;
       },
       nullptr},
      {"SyncActor 128 on actor 5 not in use",
       [](GameState& s) {
         s.ActorCount = 1;
         s.Actor[5].SyncActor = 128;
       },
       nullptr},
      {"PartNo 5", [](GameState& s) { s.PartNo = 5; }, nullptr},
      {"PartNo -9", [](GameState& s) { s.PartNo = -9; }, nullptr},
      {"PartNo 4", [](GameState& s) { s.PartNo = 4; }, nullptr},
      {"FreeStack 1024", [](GameState& s) { s.FreeStack = 1024; }, "FreeStack"},
      {"FreeStack -1", [](GameState& s) { s.FreeStack = -1; }, nullptr},
      {"a next of 1024", [](GameState& s) { s.ScriptStack[0].next = 1024; }, "ScriptStack next"},
      {"a cycle on the free list", [](GameState& s) { s.ScriptStack[5].next = 10; },
       "ScriptStack free list"},
      {"a running thread's chain reaches a free node", [](GameState& s) { OneRunningActor(s, 5); },
       "Script StackPointer"},
      {"two running threads share a node",
       [](GameState& s) {
         // The event thread holds 1022 and 1023. The actor starts at 1023, a different first node,
         // but reaches one that is already taken, and the refusal names the actor's thread.
         UseTwoNodes(s);
         OneRunningActor(s, 1023);
       },
       "Script StackPointer"},
      {"a running thread with a chain of its own",
       [](GameState& s) {
         // An empty stack holds no node, so two running threads can stand side by side without
         // sharing one.
         UseTwoNodes(s);
         OneRunningActor(s, -1);
       },
       nullptr},
      {"an idle thread's stack pointer is not used",
       [](GameState& s) {
         // Node 5 is on the free list, which is refused for a running thread above. Here Offset
         // stays 0, so the chain is not followed.
         s.ActorCount = 1;
         s.Actor[0].EventScript.StackPointer = 5;
       },
       nullptr},
      {"an idle thread's stack pointer out of range",
       [](GameState& s) {
         // The nodes end at 1023. The range rule holds even for an idle thread, although its chain
         // is not followed.
         s.ActorCount = 1;
         s.Actor[0].MoveScript.StackPointer = 1024;
       },
       "MoveScript StackPointer"},
  };
  for (const Rule& rule : rules) {
    SCOPED_TRACE(rule.name);
    // A new state for each rule, so that an earlier bad value cannot be what gets refused.
    GameState* state = NewState();
    rule.change(*state);
    const char* refused = FindInvalidSaveField(*state);
    if (rule.refusedAs == nullptr) {
      // The message is built only when the check fails, and refused is not null then.
      EXPECT_EQ(refused, nullptr) << refused;
    } else {
      // EXPECT_STREQ takes a null pointer as a mismatch, so a state wrongly accepted fails here
      // without a crash.
      EXPECT_STREQ(refused, rule.refusedAs);
    }
  }
}

// At the title a cleared party keeps zeroed statuses (equipment key 0), and a game may have no
// items or places at all: each cleared state is one the game holds live, so it must load.
TEST_F(SaveValidationTest, EveryClearedStatePassesInEveryModeAndWithEmptyTables) {
  const struct {
    const char* name;
    bool hooks;
    int mode;
  } modes[] = {{"field", true, kModeField}, {"title", true, kModeTitle}, {"no game", false, 0}};
  // The full tables must come first, because the empty ones stay installed for the rest of the
  // test.
  for (const bool emptyTables : {false, true}) {
    if (emptyTables) {
      files_.items = qrvtools::WriteItemTable({});
      files_.places = qrvtools::WritePlaceTable({});
      Install();
      // Without this check a table that kept its old rows would make the second pass repeat the
      // first unnoticed.
      ASSERT_EQ(tables_.ItemCount(), 0);
      ASSERT_EQ(tables_.PlaceCount(), 0);
    }
    for (const auto& m : modes) {
      SCOPED_TRACE(std::string(m.name) + (emptyTables ? ", empty tables" : ""));
      hooks_.mode = m.mode;
      SetGameHooks(m.hooks ? &hooks_ : nullptr);
      // The state is cleared only after the hooks are set, because what a clear puts into the
      // party depends on the mode.
      GameState* state = NewState();
      const char* refused = FindInvalidSaveField(*state);
      EXPECT_EQ(refused, nullptr) << refused;
    }
  }
}

TEST_F(SaveValidationTest, ALoadRefusesAStateThatFailsACheck) {
  // Town 3 is valid among the ten places of the fixture, which leaves FreeStack, one past the last
  // node, as the only reason to refuse.
  state_->TownNo = 3;
  state_->FreeStack = 1024;
  MemorySink sink;
  // Writing does not refuse the state; the check under test is the one made on reading.
  WriteSaveStream(sink, *state_);
  MemorySource source(sink.Bytes());
  GameState* loaded = NewState();
  qrvtest::StderrCapture capture;
  try {
    ReadSaveStream(source, *loaded);
    // Reached only if the read did not throw. It records a failure without throwing, so the
    // handler below does not run.
    ADD_FAILURE() << "accepted";
  } catch (const FileException& e) {
    EXPECT_EQ(e.code, 2);
  }
  // The capture starts after the write and must hold this one line and nothing else.
  EXPECT_EQ(capture.Text(), "save refused: invalid FreeStack\n");
}

TEST_F(SaveValidationTest, ChecksTheSceneFileAgainstTheSceneArchiveOnceItIsLoaded) {
  // This same id is refused further down, once the tables are loaded; before that there is nothing
  // to check it against.
  state_->ScenarioFileNo = MakeFileId(4, 3);
  EXPECT_EQ(FindInvalidSaveField(*state_), nullptr);  // no archive tables yet

  DataFolder = folder_.Path() + "/Lib";
  // The archive gets a single, empty entry at (4, 2). The cases then accept (4, 0) as well, and
  // refuse (4, 3), which lies just past it, and (3, 0), which is of another archive. Of the two
  // negative values only -1 passes.
  qrvtools::WriteDataFolder(DataFolder, {{MakeFileId(4, 2), qrvtools::ArchiveEntry::Empty()}});
  ASSERT_TRUE(LoadArchiveTables());
  const struct {
    std::int32_t file;
    bool valid;
  } cases[] = {{-1, true},
               {static_cast<std::int32_t>(MakeFileId(4, 0)), true},
               {static_cast<std::int32_t>(MakeFileId(4, 2)), true},
               {static_cast<std::int32_t>(MakeFileId(4, 3)), false},
               {static_cast<std::int32_t>(MakeFileId(3, 0)), false},
               {-2, false}};
  for (const auto& c : cases) {
    state_->ScenarioFileNo = c.file;
    EXPECT_EQ(FindInvalidSaveField(*state_) == nullptr, c.valid) << c.file;
  }
  // Nothing creates this folder, so the load must report failure.
  DataFolder = folder_.Path() + "/none";
  EXPECT_FALSE(LoadArchiveTables());
}

}  // namespace
