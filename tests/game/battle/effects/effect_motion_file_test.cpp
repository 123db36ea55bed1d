/*
 * Checks the reader of effect motion scripts against files assembled in memory, either by a
 * builder that names its scripts or from raw 16-bit words. Parsing goes through one fixture: the
 * bytes are stored in it, a view is laid over them, and ParseScript fills a command block that is
 * then cut to the count it returned. The tests compare opcodes and operands and probe the limits:
 * unknown words, scripts longer than the block, files that stop in mid-command, offsets outside
 * the file. The last two tests read the table that leads from a motion number to unit slots and
 * their scripts.
 */
#include "game/battle/effects/effect_motion_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "tools/battle_writers/effect_motion_builder.h"

namespace {

using qrvtools::EffectMotionBuilder;
using qrvtools::MotionWordPair;

// A unit standing at (100, 50) of the view with its claw 24 open.
constexpr MotionUnitState kMotionFileUnit{100.0, 50.0, 24};

// Writes each word as two bytes, low byte first: 0x7139 gives 39 71 and -1 gives FF FF, since only
// the low 16 bits are kept. Nothing is appended, so the file ends exactly where the word list
// does.
std::vector<std::uint8_t> MotionFileWords(const std::vector<std::int32_t>& words) {
  std::vector<std::uint8_t> bytes;
  for (std::int32_t w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
  }
  return bytes;
}

class EffectMotionFileTest : public ::testing::Test {
 protected:
  // The arena is set up afresh before each test; the tests themselves free none of the splines and
  // timing arrays that commands point to.
  void SetUp() override { ArenaInit(); }

  // Parses `label` of a file holding the builder's scripts.
  std::vector<MotionCommand> Parse(const EffectMotionBuilder& builder, const std::string& label) {
    file_ = builder.Build();
    return ParseAt(builder.ScriptOffset(label));
  }

  // Parses at a byte offset of the bytes now in `file_`. The result is never empty: even a
  // rejected offset must give a single end command.
  std::vector<MotionCommand> ParseAt(std::int32_t offset) {
    const EffectMotionFile view(file_.data(), file_.size());
    // ParseScript is given no block length, so the block must have room for kMotionCommandLimit
    // commands.
    std::vector<MotionCommand> commands(kMotionCommandLimit);
    const std::int32_t count = view.ParseScript(offset, kMotionFileUnit, commands.data());
    // EXPECT and not ASSERT, because a fatal check cannot leave a function that returns a value.
    EXPECT_GE(count, 1);
    EXPECT_LE(count, kMotionCommandLimit);
    commands.resize(static_cast<std::size_t>(count));
    EXPECT_EQ(commands.back().opcode, kMotionEnd);
    return commands;
  }

  static std::vector<std::int32_t> Opcodes(const std::vector<MotionCommand>& commands) {
    std::vector<std::int32_t> opcodes;
    for (const MotionCommand& c : commands) opcodes.push_back(c.opcode);
    return opcodes;
  }

  // The bytes of the file under test. The view takes only a pointer and a size, so these must be
  // set before ParseAt and stay put while it runs.
  std::vector<std::uint8_t> file_;
};

TEST_F(EffectMotionFileTest, EveryOpcodeParsesToItsCommand) {
  // The middle point carries the marker for the unit's own place. Its 777 is ignored and the
  // parsed point is (100, 50), from kMotionFileUnit.
  const std::vector<MotionWordPair> points = {
      {10, 20}, {qrvtools::kMotionOwnPointX, 777}, {30, 40}};
  const std::vector<MotionWordPair> curve = {{0, 0}, {60, 100}};
  const std::vector<MotionWordPair> ramp = {{0, 0}, {20, 50}, {30, 100}};
  EffectMotionBuilder builder;
  builder.Script("main").Path(points).Time(curve).Claw(16, -1).Time(ramp).Claw(-3, 40).Time(curve);
  builder.Wait(5).Call("sub").Loop().Sound(0x7139).End();
  builder.Script("sub").Wait(1).End();
  const std::vector<MotionCommand> commands = Parse(builder, "main");

  // The indices below follow this list: 0 is the path, 2 and 4 are the claw commands, 3 is the
  // timing by `ramp`, 6 the wait, 7 the call, 8 the loop, 9 the sound and 10 the end.
  ASSERT_EQ(Opcodes(commands), (std::vector<std::int32_t>{1, 2, 4, 2, 4, 2, 3, 5, 6, 7, 0}));
  // The path keeps the own point, read at parse time, in place of (-2, y).
  const Spline& path = *commands[0].path;
  ASSERT_EQ(path.count, 3);
  EXPECT_EQ(path.x[1], 100.0);
  EXPECT_EQ(path.y[1], 50.0);
  SplinePoint start{};
  SplinePoint finish{};
  path.Eval(start, 0.0);
  path.Eval(finish, 1.0);
  EXPECT_EQ(start.x, 10.0);
  EXPECT_EQ(start.y, 20.0);
  EXPECT_EQ(finish.x, 30.0);
  EXPECT_EQ(finish.y, 40.0);

  // Timing pairs as (t, percent x 0.01).
  EXPECT_EQ(commands[3].words[1], 3);
  // words[1] counts the timing pairs; words[2] is 0 for a curve that was kept and 1 for one that
  // was dropped.
  EXPECT_EQ(commands[3].words[2], 0);
  ASSERT_NE(commands[3].timing, nullptr);
  EXPECT_EQ(commands[3].timing[1].t, 20.0);
  // The value is a product with 0.01, which has no exact binary form, so this check allows for
  // rounding while the whole-number time is compared exactly.
  EXPECT_DOUBLE_EQ(commands[3].timing[1].value, 0.5);
  EXPECT_DOUBLE_EQ(commands[3].timing[2].value, 1.0);

  // A negative ramp operand is the unit's claw opening at parse time.
  EXPECT_EQ(commands[2].words[0], 16);
  // With the claw at 24, Claw(16, -1) runs from 16 to 24 and Claw(-3, 40) from 24 to 40. Both -1
  // and -3 mean the same.
  EXPECT_EQ(commands[2].words[1], 24);
  EXPECT_EQ(commands[4].words[0], 24);
  EXPECT_EQ(commands[4].words[1], 40);
  EXPECT_EQ(commands[6].words[0], 5);
  // A call keeps the byte offset of its script, the same kind of number ParseAt takes. The called
  // commands are not copied into this block: only one wait appears in the list.
  EXPECT_EQ(commands[7].words[0], builder.ScriptOffset("sub"));
  EXPECT_EQ(commands[9].words[0], 0x7139);
  for (const MotionCommand& c : {commands[8], commands[10]}) {
    EXPECT_EQ(c.words[0], 0);
    EXPECT_EQ(c.words[1], 0);
    EXPECT_EQ(c.words[2], 0);
  }
}

TEST_F(EffectMotionFileTest, WordsThatAreNoOpcodeAreSkippedOneByOne) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> words;
    std::vector<std::int32_t> opcodes;
    std::int32_t firstOperand;
  };
  // In the second row both -5 and 8 are skipped, 8 being one above the highest opcode, and 7 12 is
  // then a sound with operand 12.
  const std::vector<Case> cases = {
      {"alone", {99, 3, 7, 0}, {3, 0}, 7},
      {"negative", {-5, 8, 7, 12, 0}, {7, 0}, 12},
      // The skipped word is not an operand count: the next word is read as an opcode again.
      {"before an operand", {9, 3, 2, 0}, {3, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectMotionBuilder builder;
    builder.Script("s");
    for (std::int32_t w : c.words) builder.Word(w);
    const std::vector<MotionCommand> commands = Parse(builder, "s");
    EXPECT_EQ(Opcodes(commands), c.opcodes);
    EXPECT_EQ(commands[0].words[0], c.firstOperand);
  }
}

TEST_F(EffectMotionFileTest, ParseIsBoundToTheCommandBlockAndTheWordLimit) {
  // 40 commands: the block keeps 29 of them and the end.
  EffectMotionBuilder longScript;
  longScript.Script("s");
  for (int i = 0; i < 40; ++i) longScript.Wait(i);
  longScript.End();
  const std::vector<MotionCommand> commands = Parse(longScript, "s");
  ASSERT_EQ(commands.size(), static_cast<std::size_t>(kMotionCommandLimit));
  // The last place of the block is kept for the end command, so a script that is cut short still
  // ends: wait 28 stands at index 28 and the end right after it.
  EXPECT_EQ(commands[28].opcode, kMotionWait);
  EXPECT_EQ(commands[28].words[0], 28);

  // A command whose opcode lies within the word limit is read; one past it is not.
  for (const auto& [skipped, opcodes] : std::vector<std::pair<int, std::vector<std::int32_t>>>{
           {kMotionScriptWordLimit - 2, {3, 0}}, {kMotionScriptWordLimit, {0}}}) {
    SCOPED_TRACE(skipped);
    EffectMotionBuilder builder;
    builder.Script("s");
    // With limit - 2 fillers the wait's opcode and operand are the last two words inside the
    // limit, and the parser supplies the end itself. With limit fillers the wait starts on the
    // first word outside and is never seen.
    for (int i = 0; i < skipped; ++i) builder.Word(99);
    builder.Wait(4).End();
    EXPECT_EQ(Opcodes(Parse(builder, "s")), opcodes);
  }
}

// Two equal times drop a curve whether they are neighbours or not. The command itself stays in the
// script with opcode 2, a count of 0 and no curve, so the commands around it keep their order.
TEST_F(EffectMotionFileTest, TimingCurvesWithARepeatedTimeAreDropped) {
  struct Case {
    const char* name;
    std::vector<MotionWordPair> curve;
    bool dropped;
  };
  const std::vector<Case> cases = {
      {"distinct", {{0, 0}, {30, 50}, {60, 100}}, false},
      {"one point at zero", {{0, 100}}, false},
      {"empty", {}, false},
      {"neighbours", {{0, 0}, {30, 50}, {30, 100}}, true},
      {"apart", {{10, 0}, {20, 50}, {10, 100}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectMotionBuilder builder;
    builder.Script("s").Path(std::vector<MotionWordPair>{{0, 0}, {10, 10}}).Time(c.curve).End();
    const std::vector<MotionCommand> commands = Parse(builder, "s");
    ASSERT_EQ(Opcodes(commands), (std::vector<std::int32_t>{1, 2, 0}));
    EXPECT_EQ(commands[1].words[2], c.dropped ? 1 : 0);
    EXPECT_EQ(commands[1].words[1], c.dropped ? 0 : static_cast<std::int32_t>(c.curve.size()));
    // The curve is null both when it was dropped and when it was empty; only words[2] tells the
    // two apart.
    EXPECT_EQ(commands[1].timing == nullptr, c.dropped || c.curve.empty());
  }
}

TEST_F(EffectMotionFileTest, ScriptsAreCutWhereTheFileEnds) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> script;
    std::vector<std::int32_t> opcodes;
  };
  // The first row reads wait 1 and sound 5, then gets its end from the parser. In the others the
  // command that lacks a word is dropped whole, so the unfinished path leaves just the wait before
  // it.
  const std::vector<Case> cases = {
      {"no end", {3, 1, 7, 5}, {3, 7, 0}},
      {"path without its -1", {3, 1, 1, 10, 20, 30}, {3, 0}},
      {"timing without its -1", {2, 0, 0}, {0}},
      {"claw without its second operand", {4, 5}, {0}},
      {"sound without its operand", {7}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    file_ = MotionFileWords(c.script);
    EXPECT_EQ(Opcodes(ParseAt(0)), c.opcodes);
  }
  // An offset outside the file gives an empty script.
  file_ = MotionFileWords({3, 1, 0});
  // The file has 6 bytes. Offset 5 leaves one byte, less than a word, and 6 is already the end.
  for (std::int32_t offset : {-2, -1, 5, 6, 7, 1000}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(Opcodes(ParseAt(offset)), (std::vector<std::int32_t>{0}));
  }
}

TEST_F(EffectMotionFileTest, PathsFromDataStayFinite) {
  // Repeated points, a single point and the extremes of 16 bits all give a usable spline.
  const std::vector<std::vector<MotionWordPair>> paths = {
      {}, {{5, 5}}, {{5, 5}, {5, 5}}, {{-32768, 32767}, {32767, -32768}, {-32768, -32768}}};
  for (const auto& points : paths) {
    EffectMotionBuilder builder;
    builder.Script("s").Path(points).Time(std::vector<MotionWordPair>{{0, 0}}).End();
    const std::vector<MotionCommand> commands = Parse(builder, "s");
    // An empty point list must still give a path command with a spline that can be evaluated.
    ASSERT_EQ(commands[0].opcode, kMotionPath);
    for (double at : {0.0, 0.25, 0.5, 1.0}) {
      SplinePoint p{};
      commands[0].path->Eval(p, at);
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
  }
}

TEST_F(EffectMotionFileTest, MotionGroupsNameTheScriptsOfEachSlot) {
  // Groups may share a script, as slots 8 and 9 share "b", and a group without scripts, like slot
  // 13, is still listed.
  EffectMotionBuilder builder;
  builder.Group(0, 8, {"a", "b"}).Group(0, 9, {"b"}).Group(0, 13, {});
  builder.Motion(1);
  builder.Group(2, 0, {"a"}).Group(2, 14, {"a"}).Group(2, -3, {"b"}).Group(2, 10, {"@9999"});
  builder.Group(2, 11, {"b"});
  builder.Script("a").Wait(1).End().Script("b").Sound(0x7139).End();
  file_ = builder.Build();
  const EffectMotionFile view(file_.data(), file_.size());
  const std::int32_t a = builder.ScriptOffset("a");
  const std::int32_t b = builder.ScriptOffset("b");

  auto slots = [&](std::int32_t motion) {
    std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> out;
    for (const MotionGroup& g : view.MotionGroups(motion))
      out.emplace_back(g.unitSlot, g.scriptOffsets);
    return out;
  };
  using Groups = std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>>;
  EXPECT_EQ(slots(0), (Groups{{8, {a, b}}, {9, {b}}, {13, {}}}));
  EXPECT_EQ(slots(1), Groups{});
  // Slot 14 starts nothing; slot -3 ends the list; nothing after it is read.
  EXPECT_EQ(slots(2), (Groups{{0, {a}}}));
  // The header holds three entries: a fourth would lie in the first motion's data.
  EXPECT_EQ(slots(3), Groups{});
  // A motion number out of range looks the same to the caller as a motion without groups: an empty
  // list.
  EXPECT_EQ(slots(-1), Groups{});
  EXPECT_EQ(slots(40000), Groups{});
}

TEST_F(EffectMotionFileTest, BadOffsetsAndShortListsYieldNoScripts) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> words;
    std::int32_t motion;
    std::vector<std::int32_t> slots;
  };
  // A group with a bad script offset is left out and reading goes on: in the first row 200 lies
  // past the 18 bytes, so slot 8 is dropped and slot 9 kept. An unfinished group is dropped too,
  // but a missing end of the list costs nothing. In the row for motion 1, the first entry 2 makes
  // the header one word long, so the 8 after it is list data and not an entry.
  const std::vector<Case> cases = {
      // Header {4, ...}: motion 0's list at byte 4.
      {"offset past the end", {4, 0, 8, 200, -1, 9, 2, -1, -1}, 0, {9}},
      {"negative offset", {4, 0, 8, -7, -1, 9, 2, -1, -1}, 0, {9}},
      {"group runs off the file", {4, 0, 9, 2, -1, 8, 2}, 0, {9}},
      {"list without its end", {4, 0, 9, 2, -1}, 0, {9}},
      {"motion offset past the end", {400, 0}, 0, {}},
      {"header entry inside the header", {2, 8, 2, -1}, 1, {}},
      {"offset pointing into the header", {0, 0}, 0, {}},
      {"one byte", {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    file_ = MotionFileWords(c.words);
    // Words always give an even number of bytes, so the single byte is written by hand; it is too
    // short for even one header entry.
    if (c.words.empty()) file_ = {0x04};
    const EffectMotionFile view(file_.data(), file_.size());
    std::vector<std::int32_t> slots;
    for (const MotionGroup& g : view.MotionGroups(c.motion)) slots.push_back(g.unitSlot);
    EXPECT_EQ(slots, c.slots);
  }
}

}  // namespace
