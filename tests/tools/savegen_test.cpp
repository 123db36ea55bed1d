/*
 * Fills game states with the save generators, sends them through the save stream and back in
 * memory, and then runs the savegen program and the seed writer on temporary folders. The fixture
 * holds four states: one is filled, one is loaded into, one stays cleared, and one is worked out
 * from the filled and the cleared state as what the load must give. A round trip fills, writes,
 * reads into a cleared state and compares with the worked-out one. The program tests judge by exit
 * status, folder entries, file sizes and contents.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "game/core/base/arena.h"
#include "game/core/base/exceptions.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_validation.h"
#include "game/core/state/game_hooks.h"
#include "game/core/state/game_state.h"
#include "tests/game/core/recording_hooks.h"
#include "tests/game/core/save_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/savegen/save_states.h"

namespace {

using qrvtest::SameState;

// The state pointers are never deleted here. ArenaInit runs before they are allocated and again in
// TearDown, so treat them as dead from then on.
class SaveStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArenaInit();
    SetGameHooks(&hooks_);
    tables_ = std::make_unique<qrvtools::InstalledTables>();
    generated_ = NewState();
    loaded_ = NewState();
    expected_ = NewState();
    fresh_ = NewState();
  }

  void TearDown() override {
    // The tables go first, while the hooks and the arena they were installed under are still in
    // place. The hook pointer must be cleared too, since hooks_ dies with the fixture and the
    // global pointer would outlive it.
    tables_.reset();
    SetGameHooks(nullptr);
    ArenaInit();
  }

  static GameState* NewState() {
    GameState* state = AllocState();
    state->Clear();
    return state;
  }

  // Both streams work on memory, so no file is involved. An exception from either call passes to
  // the test.
  static void SaveAndLoad(const GameState& state, GameState& loaded) {
    MemorySink sink;
    WriteSaveStream(sink, state);
    MemorySource source(sink.Bytes());
    // Without this, a field that the stream does not carry would keep its value from the previous
    // seed, and the comparison with cleared values would fail.
    loaded.Clear();
    ReadSaveStream(source, loaded);
  }

  // The state a load of `state` must give: what the text carries, and a cleared state's
  // values everywhere else.
  void Expect(const GameState& state) {
    // Starts from a full copy and then puts cleared values back, so a field that is left out of
    // the save must be listed below or the comparison fails.
    CopyState(*expected_, state);
    GameState& e = *expected_;
    const GameState& cleared = *fresh_;
    e.LearnedChr = cleared.LearnedChr;
    e.LearnedMagic = cleared.LearnedMagic;
    // With an ActorCount of 5, slots 0 to 4 lose just their ShadowZ, and slots from 5 on are
    // cleared whole.
    for (int i = 0; i < kMaxActors; ++i) {
      if (i >= e.ActorCount) {
        e.Actor[i] = cleared.Actor[i];
      } else {
        std::copy(std::begin(cleared.Actor[i].ShadowZ), std::end(cleared.Actor[i].ShadowZ),
                  e.Actor[i].ShadowZ);
      }
    }
    // A count of 1 clears entries 1 to 15; a count of 16 leaves the loop nothing to do.
    for (int i = e.SEVCCount; i < 16; ++i) e.SEVC[i] = cleared.SEVC[i];
    // FindMember gives a negative result for a character outside the party, and a command is
    // expected to survive only for members.
    for (int c = 0; c < kCharacterCount; ++c) {
      if (e.Party.FindMember(c) < 0) e.Party.Command[c] = cleared.Party.Command[c];
    }
  }

  qrvtest::RecordingHooks hooks_;
  std::unique_ptr<qrvtools::InstalledTables> tables_;
  GameState* generated_ = nullptr;
  GameState* loaded_ = nullptr;
  GameState* expected_ = nullptr;
  GameState* fresh_ = nullptr;
};

// 200 random states in ten runs of 20 seeds.
class RoundTripTest : public SaveStatesTest, public ::testing::WithParamInterface<int> {};

TEST_P(RoundTripTest, RandomStatesSurviveASaveAndALoad) {
  // Parameter 0 covers seeds 0 to 19 and parameter 9 covers 180 to 199.
  for (std::uint32_t seed = GetParam() * 20; seed < GetParam() * 20 + 20u; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    qrvtools::FillRandomState(*generated_, seed);
    // Checked before saving, so that a state the generator got wrong is reported by the
    // validator's text and not as a failed load. The text is streamed only when the pointer is not
    // null.
    const char* invalid = FindInvalidSaveField(*generated_);
    ASSERT_EQ(invalid, nullptr) << invalid;
    try {
      SaveAndLoad(*generated_, *loaded_);
    } catch (const FileException& e) {
      FAIL() << "FileException " << e.code;
    }
    Expect(*generated_);
    EXPECT_TRUE(SameState(*loaded_, *expected_));
    // Writing the loaded state again gives the same text.
    EXPECT_TRUE(qrvtools::SaveText(*loaded_) == qrvtools::SaveText(*generated_));
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundTripTest, ::testing::Range(0, 10));

// Uses the same 200 seeds as the round trips, which prove little unless these states reach the
// ends of the ranges.
TEST_F(SaveStatesTest, RandomStatesCoverTheRanges) {
  std::set<int> actors;
  std::set<int> sources;
  std::set<int> kinds;
  std::set<std::size_t> mapNames;
  bool emptySlot = false;
  for (std::uint32_t seed = 0; seed < 200; ++seed) {
    qrvtools::FillRandomState(*generated_, seed);
    actors.insert(generated_->ActorCount);
    sources.insert(generated_->SEVCCount);
    kinds.insert(generated_->Inventory.kinds);
    mapNames.insert(std::string(generated_->MapName).size());
    emptySlot = emptySlot || generated_->Party.Count() < 4;
  }
  // The sets are ordered, so begin is the smallest value seen and rbegin the largest.
  EXPECT_LE(*actors.begin(), 5);
  EXPECT_GE(*actors.rbegin(), 120);
  EXPECT_TRUE(sources.contains(0) && sources.contains(16));
  EXPECT_GE(*kinds.rbegin(), 60);
  EXPECT_TRUE(mapNames.contains(0) && mapNames.contains(15));
  EXPECT_TRUE(emptySlot);
}

TEST_F(SaveStatesTest, TheFullAndTheSmallStateLoad) {
  qrvtools::FillFullState(*generated_);
  EXPECT_EQ(generated_->ActorCount, 128);
  EXPECT_EQ(generated_->SEVCCount, 16);
  EXPECT_EQ(generated_->Inventory.kinds, 72);
  EXPECT_EQ(generated_->FreeStack, -1);
  EXPECT_EQ(std::string(generated_->MapName).size(), 15u);
  SaveAndLoad(*generated_, *loaded_);
  Expect(*generated_);
  EXPECT_TRUE(SameState(*loaded_, *expected_));

  // This pass reuses the states of the full one; loaded_ is cleared inside SaveAndLoad.
  qrvtools::FillSmallState(*generated_);
  EXPECT_EQ(generated_->ActorCount, 1);
  EXPECT_EQ(generated_->SEVCCount, 1);
  SaveAndLoad(*generated_, *loaded_);
  Expect(*generated_);
  EXPECT_TRUE(SameState(*loaded_, *expected_));
}

// Runs savegen on `folder` for seed 1 with every file it writes limited to `maxFileBytes`
// (0: no limit); its exit status, -1 when it did not exit.
int RunSavegen(const std::string& folder, rlim_t maxFileBytes) {
  const pid_t child = fork();
  if (child == 0) {
    // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which kills the process by default. When it is
    // ignored the write fails with an error that the tool can handle, and the ignored signal stays
    // ignored across exec.
    signal(SIGXFSZ, SIG_IGN);
    if (maxFileBytes > 0) {
      const rlimit limit = {maxFileBytes, maxFileBytes};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(QRV_SAVEGEN, QRV_SAVEGEN, folder.c_str(), "1", "1", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and 127 differs from the 0 and 1 the test expects.
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Room for the save but not for its text: the tool fails and leaves no cut text behind, nor
// the text of an earlier run.
TEST(SavegenTool, ADriveWithoutRoomForTheTextLeavesNoCutText) {
  qrvtest::TempFolder whole;
  ASSERT_EQ(RunSavegen(whole.Path(), 0), 0);
  const auto saveSize = std::filesystem::file_size(whole.Path() + "/000.sav");
  const auto textSize = std::filesystem::file_size(whole.Path() + "/000.sav.txt");
  ASSERT_LT(saveSize, textSize);

  qrvtest::TempFolder folder;
  const std::string earlier = "an earlier text";
  std::ofstream(folder.Path() + "/000.sav.txt", std::ios::binary) << earlier;
  // The mean lies below the text's size and not below the save's: sizes of 1000 and 3000 would
  // give a limit of 2000.
  EXPECT_EQ(RunSavegen(folder.Path(), static_cast<rlim_t>(saveSize + textSize) / 2), 1);
  // The whole set is compared, so a leftover temporary file would fail the test as well.
  EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"000.sav", "000.sav.txt"}));
  EXPECT_EQ(std::filesystem::file_size(folder.Path() + "/000.sav"), saveSize);
  std::ifstream text(folder.Path() + "/000.sav.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), {}), earlier);
}

TEST(SaveSeedsTest, WritesTheSeedsOfBothTargets) {
  for (const char* target : {"save_file", "save_text"}) {
    SCOPED_TRACE(target);
    qrvtest::TempFolder folder;
    std::ostringstream errors;
    ASSERT_EQ(qrvtools::RunSeedWriter(target, folder.Path(), errors), 0) << errors.str();
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"actors", "cut", "empty-text", "small"}));
  }
}

}  // namespace
