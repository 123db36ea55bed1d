/*
 * Checks the motion library, one source assembled into two code parts, motions and postures. The
 * first tests work on the bytes: they decode the switch that opens each part and compare its
 * targets with the assembler's labels, then check error lines and the divider between the parts.
 * The fixture then loads both parts into the script engine as companions, starts motions in thread
 * slot 0 and postures in slot 1 of one actor, and steps frame by frame. What counts there is the
 * actor's visible fields, the frame a thread ends in, and that its stack nodes come back.
 */
#include "tools/battle_writers/motion_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/game/field/commands/command_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The Switch at a part's first byte: opcode 3, the expression [(GetLocal 0)], the count, the
// cases {s16 value, u16 target} and the fallback target.
struct Dispatch {
  std::map<int, std::int64_t> cases;
  // Targets are read as unsigned 16-bit values, so -1 cannot be mistaken for one.
  std::int64_t fallback = -1;
};

// Decodes the switch by moving one cursor through the code: after the six head bytes come the
// count, the value and target pairs, and the fallback. A wrong head is reported but reading goes
// on, and at() throws if the code ends early.
Dispatch ReadDispatch(const Bytes& code) {
  const Bytes head = {3, 0x7B, 65, 0, 0, 0xFF};
  EXPECT_TRUE(code.size() > head.size() && std::equal(head.begin(), head.end(), code.begin()));
  std::size_t at = head.size();
  const auto u16 = [&] {
    const int v = code.at(at) | code.at(at + 1) << 8;
    at += 2;
    return v;
  };
  Dispatch d;
  const int n = u16();
  for (int i = 0; i < n; ++i) {
    // Values are signed while targets stay unsigned. The value is read in its own statement
    // because both reads move the same cursor.
    const int value = static_cast<std::int16_t>(u16());
    d.cases[value] = u16();
  }
  d.fallback = u16();
  return d;
}

TEST(MotionLibrary, BothPartsAssembleAndDispatchToTheirRoutines) {
  const qrvtools::MotionLibrary& library = qrvtools::FixtureMotionLibrary();
  const Dispatch motions = ReadDispatch(library.motions);
  const std::map<int, std::string> motionRoutines = {
      {1, "idle"},       {2, "cycle"},      {4, "cycle"},  {7, "once"},     {8, "fade"},
      {256, "collapse"}, {267, "entrance"}, {268, "pose"}, {269, "dismiss"}};
  // Equal counts plus a lookup of each expected value prove that the two sets match; a missing
  // value would make at() throw.
  ASSERT_EQ(motions.cases.size(), motionRoutines.size());
  for (const auto& [motion, label] : motionRoutines) {
    ASSERT_TRUE(library.motionLabels.contains(label)) << label;
    EXPECT_EQ(motions.cases.at(motion), library.motionLabels.at(label)) << motion;
    EXPECT_LT(library.motionLabels.at(label), static_cast<std::int64_t>(library.motions.size()));
  }
  EXPECT_EQ(motions.fallback, library.motionLabels.at("done"));

  const Dispatch postures = ReadDispatch(library.postures);
  const std::map<int, std::string> postureRoutines = {{264, "p_264"}, {5, "p_5"}, {10, "p_10"}};
  ASSERT_EQ(postures.cases.size(), postureRoutines.size());
  for (const auto& [posture, label] : postureRoutines) {
    EXPECT_EQ(postures.cases.at(posture), library.postureLabels.at(label)) << posture;
  }
  EXPECT_EQ(postures.fallback, library.postureLabels.at("p_other"));
  EXPECT_LT(library.postureLabels.at("p_done"), static_cast<std::int64_t>(library.postures.size()));
}

TEST(MotionLibrary, ErrorsNameTheirLineInTheWholeSourceAndTheDividerIsRequired) {
  const std::string source =
      "          Return\n"
      ";;;; companion 0x1025\n"
      "          Return\n"
      "          Bogus 1\n";
  try {
    qrvtools::AssembleMotionLibrary(source, "m.qs");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // Bogus is the second line of the second part but the fourth of the source, so the line count
    // must not restart at the divider.
    EXPECT_NE(std::string(e.what()).find("m.qs:4:"), std::string::npos) << e.what();
  }
  // Only a line of its own divides the parts.
  EXPECT_THROW(qrvtools::AssembleMotionLibrary("; ;;;; companion 0x1025\n Return\n"),
               std::runtime_error);
  // The divider is also accepted with a carriage return before the line end. Return assembles to
  // byte 0 and Nop to 16, which shows which part each line went to.
  const qrvtools::MotionLibrary two =
      qrvtools::AssembleMotionLibrary("  Return\n;;;; companion 0x1025\r\n  Nop\n  Return\n");
  EXPECT_EQ(two.motions, Bytes{0});
  EXPECT_EQ(two.postures, (Bytes{16, 0}));
}

// The motion library as the scene's companions, run by the engine with the game's commands on
// actor 1, one frame at a time.
class MotionRunTest : public scripttest::CommandTest {
 protected:
  static constexpr std::int32_t kMotions = 0x100;
  static constexpr std::int32_t kPostures = 0x800;

  MotionRunTest() {
    const qrvtools::MotionLibrary& library = qrvtools::FixtureMotionLibrary();
    // The motions must fit in the 0x700 bytes before kPostures, or loading the postures would
    // overwrite their end.
    Put(kMotions, library.motions);
    Put(kPostures, library.postures);
    // The postures' offset comes first; both arguments have the same type, so a swap would still
    // compile.
    engine_.SetCompanionOffsets(kPostures, kMotions);
  }

  Actor& Unit() { return ActorRec(1); }
  bool Running(int slot) { return engine_.IsActorThreadRunning(Unit(), slot); }
};

struct MotionCase {
  const char* what;
  std::int32_t motion;
  // For the cycle and once motions these are speed, first pattern and last pattern. Speed 64 shows
  // a new pattern each frame and 32 every second frame, so 32, 2, 3 gives 2, 2, 3, 3, 2, 2.
  std::int32_t a1, a2, a3;
  bool watchBlend;
  std::int32_t startPattern;
  std::vector<std::int32_t> frames;  // the watched field after each frame
  int endFrame;                      // the frame the thread ends in; 0: runs on
};

TEST_F(MotionRunTest, EachMotionShowsItsPatternsAndEndsWhenItShould) {
  // A thread that ends does so one frame after its last step: once from 5 to 7 shows 5, 6, 7 and
  // ends in frame 4 with 7 still set. The fade over 4 frames drops the blend by 8 a frame to 0 and
  // ends in frame 5. Motions 3 and 0 have no case, so they take the fallback and leave the pattern
  // alone.
  const MotionCase cases[] = {
      {"idle keeps the facing", 1, 32, 0, 0, false, 4, {4, 5, 5, 4, 4, 5}, 0},
      {"cycle wraps", 4, 64, 2, 4, false, 0, {2, 3, 4, 2, 3, 4, 2}, 0},
      {"cycle at speed 32", 4, 32, 2, 3, false, 0, {2, 2, 3, 3, 2, 2}, 0},
      {"once", 7, 64, 5, 7, false, 0, {5, 6, 7, 7}, 4},
      {"once at speed 0", 7, 0, 5, 6, false, 0, {5, 6, 6}, 3},
      {"once at speed 32", 7, 32, 5, 6, false, 0, {5, 5, 6, 6, 6}, 5},
      {"fade", 8, 32, 4, 0, true, 0, {24, 16, 8, 0, 0}, 5},
      {"fade of no frames", 8, 32, 0, 0, true, 0, {0}, 1},
      {"collapse",
       256,
       0,
       0,
       0,
       false,
       2,
       {13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 15},
       13},
      {"entry pose", 268, 0, 0, 0, false, 6, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 6}, 11},
      {"pattern cycle of a chant", 2, 64, 16, 18, false, 0, {16, 17, 18, 16, 17, 18, 16}, 0},
      {"unknown", 3, 0, 0, 0, false, 3, {3}, 1},
      {"zero", 0, 0, 0, 0, false, 3, {3}, 1},
  };
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Idle and cycle threads run on after their case, so they must be stopped before the next one
    // starts. The node count checked in later cases would also show nodes that the stop failed to
    // return.
    engine_.StopActorThreads(Unit(), -1);
    Unit().PtnNo = c.startPattern;
    Unit().Blend = 0;
    engine_.CallActorThread(Unit(), 0, c.motion, c.a1, c.a2, c.a3, 0, 0, 0, 0, 0);
    std::vector<std::int32_t> seen;
    int ended = 0;
    for (int frame = 1; frame <= static_cast<int>(c.frames.size()); ++frame) {
      Frame();
      seen.push_back(c.watchBlend ? Unit().Blend : Unit().PtnNo);
      // Keeps the first frame in which the thread is gone; 0 means it outlived the listed frames.
      if (ended == 0 && !Running(0)) ended = frame;
    }
    EXPECT_EQ(seen, c.frames);
    EXPECT_EQ(ended, c.endFrame);
    if (c.endFrame != 0) {
      // Every argument and counter is off the stack again.
      EXPECT_EQ(FreeNodes(), 1024);
    }
    EXPECT_FALSE(engine_.Faulted());
  }
}

TEST_F(MotionRunTest, TheEntranceAndDismissTakeTwentyFrames) {
  engine_.CallActorThread(Unit(), 0, 267, 0, 0, 0, 0, 0, 0, 0, 0);
  std::vector<std::int32_t> patterns;
  for (int frame = 1; frame <= 20; ++frame) {
    Frame();
    patterns.push_back(Unit().PtnNo);
  }
  EXPECT_EQ(patterns, (std::vector<std::int32_t>{16, 16, 16, 16, 16, 17, 17, 17, 17, 17,
                                                 18, 18, 18, 18, 18, 19, 19, 19, 19, 19}));
  // The twentieth frame still belongs to the motion; the thread returns only when it is resumed in
  // the twenty-first.
  EXPECT_TRUE(Running(0));
  Frame();
  EXPECT_FALSE(Running(0));

  engine_.CallActorThread(Unit(), 0, 269, 0, 0, 0, 0, 0, 0, 0, 0);
  Frame();
  EXPECT_EQ(Unit().Blend, 32);
  for (int frame = 2; frame <= 20; ++frame) Frame();
  EXPECT_EQ(Unit().Blend, 1);
  EXPECT_TRUE(Running(0));
  Frame();
  EXPECT_EQ(Unit().Blend, 0);
  EXPECT_FALSE(Running(0));
  EXPECT_EQ(FreeNodes(), 1024);
}

TEST_F(MotionRunTest, PosturesHoldTheirMarkUntilStoppedAndOthersEndAtOnce) {
  // Postures 265 and 278 have no case of their own and reach their marks through the fallback
  // routine, where both equal the posture less 262: 265 gives 3 and 278 gives 16.
  const std::pair<std::int32_t, std::int32_t> held[] = {
      {264, 0}, {5, 1}, {10, 2}, {265, 3}, {278, 16}};
  for (const auto& [posture, mark] : held) {
    SCOPED_TRACE(posture);
    engine_.CallActorThread1(Unit(), 1, posture);
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_EQ(Unit().Emotion, mark);
    EXPECT_TRUE(Running(1));
    engine_.StopActorThreads(Unit(), 1);
    // No frame runs between the stop and this check, so stopping the thread must itself reset the
    // mark.
    EXPECT_EQ(Unit().Emotion, -1);
  }
  // 263 and 279 lie just outside the range 264 to 278, and the others match no case either, so the
  // fallback must end without setting a mark.
  for (std::int32_t posture : {279, 263, 7, 1, -1}) {
    SCOPED_TRACE(posture);
    engine_.CallActorThread1(Unit(), 1, posture);
    Frame();
    EXPECT_FALSE(Running(1));
    EXPECT_EQ(Unit().Emotion, -1);
  }
  EXPECT_EQ(FreeNodes(), 1024);
  EXPECT_FALSE(engine_.Faulted());
}

}  // namespace
