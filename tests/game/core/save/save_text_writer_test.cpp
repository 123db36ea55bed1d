/*
 * Checks the text that WriteSaveText produces from a GameState, by exact fragments, by counts of
 * blocks and by one whole golden text. Each test starts from a cleared state of the SaveTest
 * fixture, changes a few fields, renders the state through Text and then searches or compares the
 * string. Hex widths, tabs, spaces and blank lines are part of the expectations, so a change of
 * layout alone makes these tests fail.
 */
#include "game/core/save/save_text_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "game/core/base/formatted_output.h"
#include "game/core/state/script_thread.h"
#include "tests/game/core/save_fixture.h"

namespace {

using qrvtest::SaveTest;

class SaveTextWriterTest : public SaveTest {
 protected:
  std::string Text(const GameState& state) {
    StringOutput out;
    WriteSaveText(out, state);
    return out.Text();
  }

  // Each search resumes one byte after the start of the last match, so overlapping matches count
  // separately: "aa" occurs twice in "aaa". The block patterns used below open with a newline,
  // which ties them to the start of a line and keeps longer names that end the same way out of the
  // count.
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  }
};

// One change to a cleared state and the bytes it must produce. The bytes may stand anywhere in the
// text, so a fragment proves its form but not its position.
struct Fragment {
  const char* name;
  std::function<void(GameState&)> change;
  const char* bytes;
};

TEST_F(SaveTextWriterTest, WritesEachLineFormExactly) {
  const Fragment fragments[] = {
      {"scalar", [](GameState& s) { s.SystemFlag = 4; }, "\tSystemFlag          = 0x00000004;\n"},
      {"16-bit Party scalar", [](GameState& s) { s.Party.CharacterStatus[0].Level = 1; },
       "\tLevel               = 0x0001;\n"},
      {"byte scalar of an empty slot", [](GameState&) {}, "\tWho                 = 0x80;\n"},
      {"collapse line", [](GameState& s) { s.CollapseDrug = 1; }, "\tCollapseDrug        = 1;\n"},
      {"map name", [](GameState& s) { std::strcpy(s.MapName, "ab"); },
       "\tMapName             = \"ab\";\n"},
      {"list of words", [](GameState& s) { s.EventChr[0] = s.EventChr[1] = -1; },
       "\tEventChr =\n\t{\n\t\t0xffffffff, 0xffffffff,\n\t};\n\n"},
      {"Party list of 16-bit words",
       [](GameState& s) {
         // Negative 16-bit keys are expected as their own two bytes, 0xffff, and not widened to
         // 0xffffffff like the 32-bit EventChr entries above.
         const std::int16_t keys[] = {-1, 5, -1, -1};
         std::copy(std::begin(keys), std::end(keys), s.Party.CharacterStatus[0].Equipment);
       },
       "\tEquipment =\n\t{\n\t\t0xffff, 0x0005, 0xffff, 0xffff,\n\t};\n\n"},
      {"item list by table index",
       [](GameState& s) {
         // Keys 5 and 9 sit at indexes 1 and 2 of the fixture's item table, yet the expected pairs
         // show the keys themselves, each followed by its count; 10 comes out as 0x0000000a.
         s.Inventory.Add(5, 2, true);
         s.Inventory.Add(9, 10, true);
       },
       "\tItemList =\n\t{ { 0x00000005, 0x00000002 },\n\t\t{ 0x00000009, 0x0000000a },\n\t};\n\n"},
      {"script stack after a reset", [](GameState&) {},
       "\tScriptStack =\n\t{\n\t\t{ 0xffffffff, 0x00000000 }, { 0x00000000, 0x00000000 },"},
      {"thread", [](GameState& s) { ScriptThread::Init(&s.EventScript, 0, 0, 0); },
       "\tEventScript\n\t{\n\t\tStatus              = 0x00000000;\n\t\tBase                = "
       "0x00000000;\n\t\tOffset              = 0x00000000;\n\t\tStackPointer        = "
       "0xffffffff;\n\t\tActor               = 0x00000000;\n\t}\n\n"},
      {"a block after the first", [](GameState&) {}, "\nParty\n{\n\n"},
      {"the end of the Global block", [](GameState&) {},
       "\tMapName             = \"\";\n\n}\n\nParty\n{\n\n"},
  };
  for (const Fragment& f : fragments) {
    SCOPED_TRACE(f.name);
    // A new state for each fragment keeps one change from leaking into the next search.
    GameState* state = NewState();
    f.change(*state);
    const std::string text = Text(*state);
    // A failure prints only the first 400 bytes of the text, so a fragment that belongs further
    // down will not be visible there.
    EXPECT_NE(text.find(f.bytes), std::string::npos) << text.substr(0, 400);
  }
}

TEST_F(SaveTextWriterTest, StartsWithTheGlobalBlockAndItsFlagsIn64RowsOf8) {
  // The cast wraps at 256, so flags 256 to 511 repeat the values 0 to 255 and rows 32 to 63 look
  // like rows 0 to 31.
  for (int i = 0; i < 512; ++i) state_->GlobalFlag[i] = static_cast<std::uint8_t>(i);
  const std::string text = Text(*state_);
  std::string flags = "Global\n{\n\n\tGlobalFlag =\n\t{";
  for (int row = 0; row < 64; ++row) {
    flags += "\n\t\t";
    for (int i = 0; i < 8; ++i) {
      char element[8];
      // The mask repeats the wrap of the stored bytes: row 32, column 0 is 256, which gives 0x00.
      // An element such as "0xff," takes five characters and a NUL, within the eight reserved.
      std::snprintf(element, sizeof element, "0x%02x,", (row * 8 + i) & 255);
      flags += (i > 0 ? " " : "") + std::string(element);
    }
  }
  // Including the head of the next list pins where the flags end and what follows them.
  flags += "\n\t};\n\n\tLocalFlag =\n";
  // Comparing a prefix of the text, rather than searching it, also proves that nothing is written
  // before the Global block.
  EXPECT_EQ(text.substr(0, flags.size()), flags);
}

TEST_F(SaveTextWriterTest, LeavesOutWhatIsNotKept) {
  // With two actors in use, actor 1 is written, so a missing ShadowZ means the field is left out
  // and not that its actor was skipped.
  state_->ActorCount = 2;
  state_->Actor[1].ShadowZ[3] = 77;
  state_->LoseBGMNo = 3;
  const std::string text = Text(*state_);
  EXPECT_EQ(Count(text, "ItemList"), 0u);  // nothing held
  EXPECT_EQ(Count(text, "ShadowZ"), 0u);
  EXPECT_EQ(Count(text, "LooseBGMNo"), 0u);
  EXPECT_EQ(Count(text, "\tLoseBGMNo           = 0x00000003;\n"), 1u);
}

TEST_F(SaveTextWriterTest, WritesOneBlockPerRecordInUseAndNoMoreThanTheRecordHolds) {
  struct Case {
    int sources;
    int actors;
    std::size_t sevcBlocks;
    std::size_t actorBlocks;
  };
  // The cases cover nothing in use, some in use, exactly full at 16 sources and 128 actors, counts
  // beyond those limits, which must be cut back to them, and negative counts, which must give no
  // blocks.
  for (const Case c : {Case{0, 0, 0, 0}, Case{3, 5, 3, 5}, Case{16, 128, 16, 128},
                       Case{40, 1000, 16, 128}, Case{-1, -5, 0, 0}}) {
    state_->SEVCCount = c.sources;
    state_->ActorCount = c.actors;
    const std::string text = Text(*state_);
    // Party, Member and Menu blocks keep the same number in every case; only SEVC and Actor blocks
    // follow the counts.
    EXPECT_EQ(Count(text, "\nParty\n{"), 14u);
    EXPECT_EQ(Count(text, "\nMember\n{"), 4u);
    EXPECT_EQ(Count(text, "\nSEVC\n{"), c.sevcBlocks);
    EXPECT_EQ(Count(text, "\nActor\n{"), c.actorBlocks);
    EXPECT_EQ(Count(text, "\nMenu\n{"), 1u);
  }
}

TEST_F(SaveTextWriterTest, WritesCommandZeroForASlotWithoutACharacter) {
  // All four slots hold 9, but only slot 0 has a character. Slot 1 has an impossible one and slots
  // 2 and 3 are still empty after the clear, which makes one 0x09 and three 0x00.
  std::fill(std::begin(state_->Party.Command), std::end(state_->Party.Command), 9);
  state_->Party.Who[0] = 3;
  state_->Party.Who[1] = 20;  // no character: a damaged state in memory
  const std::string text = Text(*state_);
  EXPECT_EQ(Count(text, "\tCommand             = 0x09;\n"), 1u);
  EXPECT_EQ(Count(text, "\tCommand             = 0x00;\n"), 3u);
}

// A small state with a value in every kind of field, its text kept under tests/golden/.
// QRV_UPDATE_GOLDEN=1 rewrites the file instead of comparing.
TEST_F(SaveTextWriterTest, MatchesTheGoldenTextOfASmallState) {
  GameState& s = *state_;
  s.GlobalFlag[1] = 0x80;
  s.LocalFlag[31] = 0x01;
  s.Work[255] = -2;
  s.SystemFlag = 5;
  s.Dalm = 1234;
  s.Time = 0x1000;
  s.TownNo = 2;
  s.BGMNo = 7;
  s.SE[1] = 12;
  std::strcpy(s.MapName, "\xB2\xDD\xD4\xAD map");
  s.Inventory.Add(5, 2, true);
  s.Inventory.Add(400, 1, true);
  s.Party.Who[0] = 1;
  // Slot 1 has no character, so this 3 is written as zero, by the rule of the test above.
  s.Party.Command[1] = 3;
  s.Party.MemberLevel[0] = 12;
  s.Party.CharacterStatus[1].Equipment[2] = 9;
  s.SEVCCount = 1;
  s.SEVC[0] = {2, 10, 20, 30, 40, 50, 60, 32768};
  s.ActorCount = 1;
  Actor& a = s.Actor[0];
  a.X = 4;
  a.Matrix[0] = a.Matrix[3] = 256;
  a.SyncActor = -1;
  ScriptThread::Init(&a.Script[0], 0x120, 1, -1);
  ScriptThread::Init(&a.MoveScript, 0x120, 0, -1);
  a.HiddenWork[0][1] = 6;
  // The free list now starts at 1022 because node 1023 belongs to the actor's first script. Its
  // StackPointer is set after Init, since Init leaves it at -1.
  s.FreeStack = 1022;
  a.Script[0].StackPointer = 1023;  // the top node pushed
  s.ScriptStack[1023] = {-1, 42};
  s.MagicTop[27] = 3;
  s.CollapseWeapon = 1;
  s.BattleTop[0] = -1;
  const std::string text = Text(s);

  const std::filesystem::path golden =
      std::filesystem::path(QRV_GOLDEN_DIR) / "save_text/small_state.txt";
  // Only the exact value 1 rewrites the file; an unset variable or any other value compares.
  if (const char* update = std::getenv("QRV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // skip. Binary mode, here and in the read, keeps the bytes free of newline translation.
    std::ofstream(golden, std::ios::binary) << text;
    // The skip leaves the test here, so a run that rewrites the file is reported as skipped and
    // not as passed.
    GTEST_SKIP() << "rewrote " << golden;
  }
  std::ifstream file(golden, std::ios::binary);
  ASSERT_TRUE(file) << "no golden text at " << golden << " (QRV_UPDATE_GOLDEN=1 writes it)";
  std::ostringstream expected;
  expected << file.rdbuf();
  // A mismatch reports only the path and not the two long texts.
  EXPECT_TRUE(text == expected.str()) << "the save text differs from " << golden;
}

}  // namespace
