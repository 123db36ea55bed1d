/*
 * Checks how the script engine schedules threads, keeps their stacks and contains their faults. A
 * test writes bytecode at chosen offsets with Put, points actor threads or the event thread at it
 * with StartAt, and advances them with Frame, or calls the engine directly. The test commands
 * append lines to a shared log, so the order and the absence of lines show what ran. Stack nodes
 * come from one pool of 1024, and a FreeNodes count back at 1024 shows that a stopped or finished
 * thread returned its nodes. Fault messages are read from a stderr capture, which has to exist
 * before the frame that faults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/input/input_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/state/script_thread.h"
#include "tests/game/field/script/engine_fixture.h"
#include "tests/support/stderr_capture.h"

namespace scripttest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The third Init argument is always 0 here, so tests that need another Base set it after this
// call.
void StartAt(ScriptThread& thread, std::int32_t offset, std::int32_t actor) {
  ScriptThread::Init(&thread, offset, 0, actor);
}

// Compares whole lines, so the caller must give the full text including the offset, as in
// "yield@40".
bool Logged(const std::string& line) {
  for (const std::string& l : EngineTest::Log()) {
    if (l == line) return true;
  }
  return false;
}

// The kNext behind the stop would leave a log line if it ran, so the empty log shows that the
// thread ended before reaching it. Offset 0 together with a clear bit 0 of Status is the state of
// an ended thread.
TEST_F(EngineTest, StopAndYieldAsTheFirstCommandEndsTheThreadAtOnce) {
  Put(10, {kStopYield, kNext});
  StartAt(ActorRec(1).Script[0], 10, 1);
  Frame();
  const ScriptThread& thread = ActorRec(1).Script[0];
  EXPECT_EQ(thread.Offset, 0);
  EXPECT_EQ(thread.Status & 1, 0);
  EXPECT_TRUE(Log().empty());
}

// A retry ends the thread's turn without moving its offset, so the same command comes first again
// in the next frame. The log also fixes the order: the slots of actor 1 in turn, then actor 2.
TEST_F(EngineTest, ARetryKeepsItsThreadOnTheCommandAndTheOthersRun) {
  Put(10, {kRetry});
  Put(20, {kNext, kYieldNext});
  Put(30, {kYieldNext});
  StartAt(ActorRec(1).Script[0], 10, 1);
  StartAt(ActorRec(1).Script[1], 20, 1);
  StartAt(ActorRec(2).Script[0], 30, 2);
  Frame();
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 10);
  EXPECT_EQ(Log(), (std::vector<std::string>{"retry@10", "next@20 a1 s1", "yield@21", "yield@30"}));
  Log().clear();
  Frame();
  EXPECT_EQ(Log().front(), "retry@10");
}

// The offsets trace the lock: 11 after the first frame, still 11 after the frame with bit 0x10000
// set, and 12 once it is cleared. A locked frame is neither lost nor made up for later.
TEST_F(EngineTest, ALockedActorsThreadsWaitWhereTheyStand) {
  Put(10, {kYieldNext, kYieldNext, kYieldNext});
  for (int slot = 0; slot < 4; ++slot) StartAt(ActorRec(2).Script[slot], 10, 2);
  Frame();
  ActorRec(2).Status |= 0x10000;
  Frame();
  for (const ScriptThread& thread : ActorRec(2).Script) EXPECT_EQ(thread.Offset, 11);
  ActorRec(2).Status &= ~0x10000;
  Frame();
  for (const ScriptThread& thread : ActorRec(2).Script) EXPECT_EQ(thread.Offset, 12);
}

// Raises the actor count from four to six. The pointer table needs entries 4 and 5 as well,
// because the count alone does not give the engine a way to those records.
class EventTest : public EngineTest {
 protected:
  EventTest() {
    State().ActorCount = 6;
    for (int i = 4; i < 6; ++i) actors_[i] = &State().Actor[i];
  }
};

// The nonzero Interval of actor 5 holds the event back for two frames, while actor 3, which stands
// still, is locked from the first. Once Interval is 0 the event runs in that same frame.
TEST_F(EventTest, AnEventWaitsForItsMovingActorAndLocksBothUntilItEnds) {
  Put(10, {kNext, kYieldNext, kStopYield});
  StartAt(State().EventScript, 10, 0);
  State().EventChr[0] = 3;
  State().EventChr[1] = 5;
  ActorRec(5).Interval = 512;
  Frame();
  EXPECT_TRUE(Log().empty());
  EXPECT_NE(ActorRec(3).Status & 0x10000, 0);
  Frame();
  EXPECT_TRUE(Log().empty());
  ActorRec(5).Interval = 0;
  Frame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"next@10 a0 s3", "yield@11"}));
  // After a frame in which the event ran, the lock bit is clear on all six actors, and bit 2 of
  // Status on the threads of the two event actors holds them instead. Those bits go in the frame
  // where the event reaches its stop.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ActorRec(i).Status & 0x10000, 0) << i;
  for (int a : {3, 5}) {
    for (const ScriptThread& thread : ActorRec(a).Script) EXPECT_NE(thread.Status & 2, 0);
  }
  Frame();
  for (int a : {3, 5}) {
    for (const ScriptThread& thread : ActorRec(a).Script) EXPECT_EQ(thread.Status & 2, 0);
  }
}

// The first frame turns PtnNo from 0x13 to 0x15 and yields. The second reaches the stop, and the
// pattern from before the event has to come back exactly.
TEST_F(EventTest, TheEventFacesItsActorAndTurnsItBackAtTheEnd) {
  Put(10, {kYieldNext, kStopYield});
  StartAt(State().EventScript, 10, 0);
  State().EventChr[0] = 3;
  State().EventPtn[0] = 4;
  ActorRec(3).PtnNo = 0x13;
  Frame();
  EXPECT_EQ(ActorRec(3).PtnNo, 0x15);
  Frame();
  EXPECT_EQ(ActorRec(3).PtnNo, 0x13);
}

// Base is set to 16 beforehand so that a cleared Base can be told from one that was never set. An
// empty stack is StackPointer -1, not 0, since 0 is an ordinary node index.
TEST_F(EventTest, TheEndClearsTheEventThreadAndConsumesItsKeys) {
  Put(10, {kPush, 1, 0, 0, 0, kReturn});
  Put(16, {kStopYield});
  StartAt(State().EventScript, 10, 0);
  State().EventScript.Base = 16;
  Input.suppressed = 0;
  Frame();
  const ScriptThread& event = State().EventScript;
  EXPECT_EQ((std::vector<std::int32_t>{event.Status, event.Base, event.Offset, event.StackPointer,
                                       event.Actor}),
            (std::vector<std::int32_t>{0, 0, 0, -1, 0}));
  // Input.suppressed starts at 0, so both bits of the mask must have been set by the end of the
  // event.
  EXPECT_EQ(Input.suppressed & 0x820000, 0x820000u);
  EXPECT_EQ(FreeNodes(), 1024);
}

TEST_F(EventTest, ActorOperandsNameTheStackValueOrTheSelfActor) {
  // stack(0) with 2 on top, then self.
  Put(10, {kPush, 2, 0, 0, 0, kActor, 0xFF, 0xFF, kActor, 0x00, 0x01, kStopYield});
  // Operands are little-endian: FF FF reads the top of the stack, here 2, and 00 01 is the self
  // actor, here 1. The event starts at 18, which is 10 plus the five-byte push and the first
  // three-byte actor command, so it runs the self operand alone.
  StartAt(ActorRec(1).Script[0], 10, 1);
  Frame();
  StartAt(State().EventScript, 18, 0);
  State().EventChr[0] = 3;
  Frame();
  StartAt(State().EventScript, 18, 0);
  // With no event actor set, the self operand of the event falls back to actor 0.
  State().EventChr[0] = -1;
  Frame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"actor 2", "actor 1", "actor 3", "actor 0"}));
}

// Slot 0 holds three nodes and slot 1 two, which leaves 1024 - 5 = 1019 free. Passing -1 stops
// every slot, including the one whose Status is 4.
TEST_F(EngineTest, StopActorThreadsEmptiesEveryStackAndResetsTheEmotion) {
  Put(10, {kPush, 1, 0, 0, 0, kPush, 2, 0, 0, 0, kPush, 3, 0, 0, 0, kYieldNext});
  Put(30, {kPush, 1, 0, 0, 0, kPush, 2, 0, 0, 0, kYieldNext});
  StartAt(ActorRec(1).Script[0], 10, 1);
  StartAt(ActorRec(1).Script[1], 30, 1);
  ActorRec(1).Script[1].Status = 4;
  Frame();
  EXPECT_EQ(FreeNodes(), 1019);
  ActorRec(1).Emotion = 5;
  engine_.StopActorThreads(ActorRec(1), -1);
  EXPECT_EQ(ActorRec(1).Emotion, -1);
  for (const ScriptThread& thread : ActorRec(1).Script) EXPECT_EQ(thread.Offset, 0);
  EXPECT_EQ(FreeNodes(), 1024);
}

// The nine arguments are found with the first one on top, so depth 0 reads 1 and depth 8 reads 9.
// This call starts at the second companion offset with Status 0, while CallActorThread1 uses the
// first offset and Status 4.
TEST_F(EngineTest, CallActorThreadStartsInTheCompanionWithItsArgumentsOnTheStack) {
  engine_.SetCompanionOffsets(0x2A08, 0x2B10);
  Actor& actor = ActorRec(2);
  engine_.CallActorThread(actor, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  ScriptThread& thread = actor.Script[2];
  EXPECT_EQ(thread.Base, 0x2B10);
  EXPECT_EQ(thread.Offset, 0x2B10);
  EXPECT_EQ(thread.Status, 0);
  EXPECT_EQ(thread.Actor, -1);
  for (int depth = 0; depth < 9; ++depth) {
    EXPECT_EQ(engine_.GetStackValue(thread, depth), depth + 1);
  }
  engine_.CallActorThread1(actor, 2, 42);
  EXPECT_EQ(thread.Base, 0x2A08);
  EXPECT_EQ(thread.Status, 4);
  EXPECT_EQ(engine_.GetStackValue(thread, 0), 42);
  // Restarting the slot must give back the nine old nodes before the single new argument is
  // pushed, so exactly one node is in use.
  EXPECT_EQ(FreeNodes(), 1023);
  EXPECT_TRUE(engine_.IsActorThreadRunning(actor, 2));
  EXPECT_FALSE(engine_.IsActorThreadRunning(actor, 4));
  // An actor has slots 0 to 3. A call for slot 4 must take no nodes, so the free count stays where
  // it was.
  engine_.CallActorThread(actor, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(FreeNodes(), 1023);
}

// The immediate run at 40 sees actor 0 and register 0 as 0, although its caller is actor 3 with 5
// in that register. kSelf leaves 77 in register 0, yet the caller still reads 5 afterwards, so the
// run's registers do not leak back. The caller's own 77 is then stored in HiddenWork.
TEST_F(EngineTest, AnImmediateRunHasActorZeroAndFreshRegistersThenTheCallerHasItsOwn) {
  Put(10, {kRun, 40, 0, kActor, 0x00, 0x01, kSelf, kYieldNext});
  Put(40, {kSelf, kActor, 0x00, 0x01, kYieldNext});
  StartAt(ActorRec(3).Script[0], 10, 3);
  ActorRec(3).HiddenWork[0][0] = 5;
  Frame();
  EXPECT_EQ(Log(), (std::vector<std::string>{"self 0 r0 0 imm 1", "actor 0", "yield@44", "actor 3",
                                             "self 3 r0 5 imm 0", "yield@17"}));
  EXPECT_EQ(ActorRec(3).HiddenWork[0][0], 77);
}

// The clock depends on bit 3 of Status, the value 8, and on no other bit tried here: Status 1
// still gives the game clock.
TEST_F(EngineTest, ThreadClockIsTheFrameCounterWithBit3AndTheGameClockWithout) {
  frameCounterA_ = 1234;
  State().Time = 5678;
  ScriptThread thread{};
  thread.Status = 8;
  EXPECT_EQ(engine_.ThreadClock(thread), 1234);
  thread.Status = 1;
  EXPECT_EQ(engine_.ThreadClock(thread), 5678);
}

TEST_F(EngineTest, NothingRunsWhileTheTitleReturnsOrTheThreadIsSuspended) {
  Put(10, {kNext, kStopYield});
  std::int32_t registers[4] = {};
  ScriptThread thread{};
  StartAt(thread, 10, 0);
  ReturnToTitle = true;
  engine_.Execute(thread, registers);
  // The flag is global, so it is cleared before the second call. That way the suspended bit alone
  // has to hold the thread there.
  ReturnToTitle = false;
  thread.Status = 2;
  engine_.Execute(thread, registers);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(thread.Offset, 10);
}

// The array is both input and output: kSelf overwrites entry 0 with 77 in the caller's array,
// while the return value is the last entry, 9.
TEST_F(EngineTest, ExecuteHandsTheRegistersInAndOut) {
  Put(10, {kSelf, kStopYield});
  std::int32_t registers[4] = {3, 0, 0, 9};
  ScriptThread thread{};
  StartAt(thread, 10, 0);
  EXPECT_EQ(engine_.Execute(thread, registers), 9);
  EXPECT_EQ(registers[0], 77);
}

// ---- Faults --------------------------------------------------------------------------------

TEST_F(EngineTest, AnExhaustedStackStopsTheThreadAndWritesNothingElse) {
  // L: push 1; jump L  (1025 pushes reach the empty free list)
  Put(10, {kPush, 1, 0, 0, 0, kJump, 10, 0});
  StartAt(ActorRec(1).Script[0], 10, 1);
  // A full copy of the state taken before the fault, so that the comparison at the end covers
  // every field and not just a chosen few.
  const auto before = std::make_unique<GameState>(State());
  qrvtest::StderrCapture err;
  Frame();
  EXPECT_NE(err.Text().find("script fault: script stack exhausted at offset 0xa (opcode 5)"),
            std::string::npos);
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0);
  EXPECT_EQ(FreeNodes(), 1024);
  // Everything but the stack, the free list and the thread is as it was.
  GameState after = State();
  // The three parts that may differ are copied over from the earlier state, so that any other
  // changed byte makes memcmp fail.
  std::memcpy(after.ScriptStack, before->ScriptStack, sizeof after.ScriptStack);
  after.FreeStack = before->FreeStack;
  after.Actor[1].Script[0] = before->Actor[1].Script[0];
  EXPECT_EQ(std::memcmp(&after, before.get(), sizeof after), 0);
}

TEST_F(EngineTest, ADepthBeyondTheStackReadsZeroAndStopsTheThread) {
  Put(10, {kPush, 1, 0, 0, 0, kPush, 2, 0, 0, 0, kDepth, 3, kNext});
  StartAt(ActorRec(1).Script[0], 10, 1);
  // A nonzero start value, so that the 0 expected below must have been written by the failed read.
  engine_.result = 5;
  qrvtest::StderrCapture err;
  Frame();
  EXPECT_EQ(engine_.result, 0);
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(FreeNodes(), 1024);
  EXPECT_NE(err.Text().find("stack depth beyond the stack"), std::string::npos);
}

// The kNext after the pop must not run on a made-up value, so the thread ends at the fault with
// its offset at 0.
TEST_F(EngineTest, APopOfAnEmptyStackFaults) {
  Put(10, {kPop, kNext});
  StartAt(ActorRec(1).Script[0], 10, 1);
  qrvtest::StderrCapture err;
  Frame();
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0);
  EXPECT_NE(err.Text().find("pop of an empty stack"), std::string::npos);
}

TEST_F(EngineTest, ImmediateRunsGiveBackTheNodesTheirThreadStillHolds) {
  // The trigger calls a subroutine that yields.
  Put(10, {kCall, 14, 0, kStopYield, kYieldNext});
  // Each run ends at a yield inside the subroutine, while the call still holds a node for its
  // return. With 1024 nodes in the pool, losing one a run would empty it well before 2000 runs.
  for (int i = 0; i < 2000; ++i) engine_.Run(10, 0);
  EXPECT_EQ(FreeNodes(), 1024);
}

TEST_F(EngineTest, ReadsOutsideTheCodeStopOnlyTheirThread) {
  // A code block of exactly 200 bytes puts known limits on every read below. Offsets from 200 up
  // are outside, and the text at 190 fills the block to its last byte.
  code_.assign(200, 0xEE);
  Put(10, {kJump, 0xF0, 0xFF, kNext});  // a target of 0xFFF0 in 200 bytes
  Put(190, {kText, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'});  // no 0 before the end
  Put(30, {200, kNext});                                           // opcode 200
  Put(40, {kYieldNext});
  StartAt(ActorRec(0).Script[0], 10, 0);
  StartAt(ActorRec(0).Script[1], 190, 0);
  StartAt(ActorRec(0).Script[2], 30, 0);
  StartAt(ActorRec(0).Script[3], 1000000, 0);
  StartAt(ActorRec(1).Script[0], 40, 1);
  qrvtest::StderrCapture err;
  Frame();  // the jump lands outside; the fault comes when that offset is read
  Frame();
  // The offsets are printed in hex: 190 is 0xbe, 30 is 0x1e and 1000000 is 0xf4240. The opcode
  // reads "none" where the offset itself was outside, since no opcode could be fetched. The jump
  // target FFF0 counts as 65520, not as a negative offset.
  const std::string text = err.Text();
  for (const char* line :
       {"script fault: code offset outside the code at offset 0xfff0 (opcode none)",
        "script fault: text without its end at offset 0xbe (opcode 16)",
        "script fault: opcode without a command at offset 0x1e (opcode 200)",
        "script fault: code offset outside the code at offset 0xf4240 (opcode none)"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  for (const ScriptThread& thread : ActorRec(0).Script) EXPECT_EQ(thread.Offset, 0);
  EXPECT_TRUE(Logged("yield@40"));
}

TEST_F(EventTest, AnEndlessLoopStopsWithinTheFrameAndTheOthersStillRun) {
  Put(10, {kJump, 10, 0});
  Put(20, {kYieldNext});
  Put(30, {kYieldNext});
  // Actor 2 comes before actor 3 in the frame, so the yield at 30 shows that the turn goes on to
  // later actors after the loop is stopped.
  StartAt(ActorRec(2).Script[0], 10, 2);
  StartAt(ActorRec(3).Script[0], 30, 3);
  StartAt(State().EventScript, 20, 0);
  qrvtest::StderrCapture err;
  Frame();
  EXPECT_EQ(ActorRec(2).Script[0].Offset, 0);
  EXPECT_TRUE(Logged("yield@20"));
  EXPECT_TRUE(Logged("yield@30"));
  EXPECT_NE(err.Text().find("commands without a yield"), std::string::npos);
}

TEST_F(EngineTest, ASmallerCommandBudgetStopsALoopAtItsCount) {
  // Two commands a turn: a budget of 8 runs four turns, the ninth command faults.
  engine_.SetCommandBudgetForTests(8);
  Put(10, {kNext, kJump, 10, 0});
  StartAt(ActorRec(1).Script[0], 10, 1);
  qrvtest::StderrCapture err;
  Frame();
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0);
  // Counted by prefix, because the log line goes on with the actor and slot after the offset.
  EXPECT_EQ(std::count_if(Log().begin(), Log().end(),
                          [](const std::string& line) { return line.starts_with("next@10"); }),
            4);
  EXPECT_NE(err.Text().find("commands without a yield"), std::string::npos);
}

TEST_F(EventTest, ALoopThatStartsALoopingRunStopsWithinOneBudgetAndReportsAFewLines) {
  // Thread 1 runs an endless loop on every turn of its own; thread 2 runs a faulting run on
  // every turn. Both chains stop within one budget of commands, each with a few lines.
  Put(10, {kRun, 40, 0, kJump, 10, 0});
  Put(40, {kJump, 40, 0});
  Put(50, {kRun, 0xF0, 0xFF, kJump, 50, 0});
  Put(60, {kYieldNext});
  // Three threads share the frame: one whose run never ends, one whose run faults at once on every
  // turn, and a plain one that must still reach its yield.
  StartAt(ActorRec(1).Script[0], 10, 1);
  StartAt(ActorRec(2).Script[0], 50, 2);
  StartAt(ActorRec(3).Script[0], 60, 3);
  qrvtest::StderrCapture err;
  Frame();
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0);
  EXPECT_EQ(ActorRec(2).Script[0].Offset, 0);
  EXPECT_TRUE(Logged("yield@60"));
  EXPECT_EQ(FreeNodes(), 1024);
  const std::string text = err.Text();
  EXPECT_NE(text.find("commands without a yield"), std::string::npos);
  EXPECT_NE(text.find("code offset outside the code at offset 0xfff0"), std::string::npos);
  EXPECT_NE(text.find("further faults of this run not reported"), std::string::npos);
  // The limit is 17 lines for each of the two failing threads. Without a cap on reports, the
  // faulting run would print a line on every turn until the budget ran out.
  EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 2 * 17);
}

TEST_F(EngineTest, ActorOperandsThatNameNoActorFault) {
  // stack(0) with 500 on the stack; actor 5 with four actors; battle(0) without a battle.
  Put(10, {kPush, 0xF4, 0x01, 0, 0, kActor, 0xFF, 0xFF, kNext});
  Put(30, {kActor, 5, 0, kNext});
  Put(40, {kActor, 0x01, 0x01, kNext});
  // The threads use three slots of one actor, so a fault in one slot must not keep the next from
  // running. The message offsets name the actor command itself: 0xf is 15, just after the
  // five-byte push, and 0x28 is 40.
  StartAt(ActorRec(1).Script[0], 10, 1);
  StartAt(ActorRec(1).Script[1], 30, 1);
  StartAt(ActorRec(1).Script[2], 40, 1);
  qrvtest::StderrCapture err;
  Frame();
  EXPECT_TRUE(Log().empty());
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(ActorRec(1).Script[slot].Offset, 0);
  EXPECT_EQ(FreeNodes(), 1024);
  const std::string text = err.Text();
  EXPECT_NE(text.find("actor operand names no actor at offset 0xf"), std::string::npos);
  EXPECT_NE(text.find("battle actor outside a battle at offset 0x28"), std::string::npos);
}

TEST_F(EngineTest, CommandsNotBuiltStopTheirThreadWithTheirLine) {
  // A table without the test commands, used by a second engine over the fixture's state and code.
  // Opcode 99 therefore has no handler, and both the notice and the thread fault must appear.
  ScriptOpTable plain;
  Engine engine(plain);
  engine.AttachWorld({state_.get(), actors_, &frameCounterA_});
  Put(10, {99, kNext});
  engine.SetCodeRegion(code_.data(), code_.size());
  StartAt(ActorRec(1).Script[0], 10, 1);
  qrvtest::StderrCapture err;
  engine.RunActorThread(1, 0);
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0);
  const std::string text = err.Text();
  EXPECT_NE(text.find("script command 99 is not built"), std::string::npos) << text;
  EXPECT_NE(text.find("script fault: command not built at offset 0xa (opcode 99)"),
            std::string::npos);
}

TEST_F(EngineTest, ALaterFileRunsThroughItsOwnRegion) {
  Put(10, {kStopYield});
  std::vector<std::uint8_t> extra = {kText, 'x', 0, kStopYield};
  std::vector<std::uint8_t> both(code_.size() + 16 + extra.size(), 0);
  std::memcpy(both.data(), code_.data(), code_.size());
  std::memcpy(both.data() + code_.size() + 16, extra.data(), extra.size());
  // Only the first code_.size() bytes belong to the main region, although the buffer goes on. The
  // extra script lies 16 bytes past that end, so it can be reached only while its own region is in
  // place.
  engine_.SetCodeRegion(both.data(), code_.size());
  {
    // The offset of the region is its distance from the start of the main code, so both must lie
    // in one buffer. The inner block ends the region, and the same offset then faults in the last
    // run below.
    ScriptEngine::ScopedCodeRegion region(engine_, both.data() + code_.size() + 16, extra.size());
    ASSERT_EQ(region.Offset(), static_cast<std::int32_t>(code_.size() + 16));
    engine_.Run(region.Offset(), 0);
  }
  EXPECT_EQ(Log(), std::vector<std::string>{"text x"});
  qrvtest::StderrCapture err;
  engine_.Run(static_cast<std::int32_t>(code_.size() + 16), 0);
  EXPECT_NE(err.Text().find("code offset outside the code"), std::string::npos);
}

// Actors are locked in index order and the call gives up at actor 2, leaving 0 and 1 locked and 3
// untouched. A repeated call has to accept the locks already held and finish the rest.
TEST_F(EngineTest, LockingEveryActorStopsAtTheFirstOneThatMoves) {
  ActorRec(2).Interval = 256;
  EXPECT_FALSE(engine_.LockActor(-1));
  for (int i = 0; i < 4; ++i) EXPECT_EQ((ActorRec(i).Status & 0x10000) != 0, i < 2) << i;
  ActorRec(2).Interval = 0;
  EXPECT_TRUE(engine_.LockActor(-1));
  for (int i = 0; i < 4; ++i) EXPECT_NE(ActorRec(i).Status & 0x10000, 0) << i;
}

// The run starts itself before it can yield, so only the nesting bound ends the recursion, and no
// level may keep nodes.
TEST_F(EngineTest, ImmediateRunsThatStartThemselvesStopAtTheirNestingBound) {
  Put(10, {kRun, 10, 0, kYieldNext});
  StartAt(ActorRec(1).Script[0], 10, 1);
  qrvtest::StderrCapture err;
  Frame();
  EXPECT_NE(err.Text().find("immediate runs nested too deep"), std::string::npos);
  EXPECT_EQ(FreeNodes(), 1024);
}

TEST_F(EngineTest, AJumpToOffsetZeroEndsTheThreadAndFreesItsStack) {
  // Push 7, push 0, return: the return pops 0 and lands on offset 0 with 7 still pushed.
  Put(10, {kPush, 7, 0, 0, 0, kPush, 0, 0, 0, 0, kReturn});
  StartAt(ActorRec(1).Script[0], 10, 1);
  // Offset 0 marks an ended thread, so landing there must also free the 7 still on the stack, just
  // as an explicit stop would.
  engine_.RunActorThread(1, 0);
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0);
  EXPECT_EQ(ActorRec(1).Script[0].StackPointer, -1);
  EXPECT_EQ(FreeNodes(), 1024);
}

TEST_F(EngineTest, AnOverflowUnwindsTheWholeChainOfImmediateRuns) {
  // Each level runs itself twice: without the unwinding this makes 2^16 runs.
  Put(10, {kNext, kRun, 10, 0, kRun, 10, 0, kYieldNext});
  // Offsets: kNext at 10, the two runs at 11 and 14, the yield at 17. Only the thread itself gets
  // as far as the yield, which is why it is the last log line and the thread rests at 18.
  StartAt(ActorRec(1).Script[0], 10, 1);
  qrvtest::StderrCapture err;
  engine_.RunActorThread(1, 0);
  int runs = 0;
  for (const std::string& line : Log()) runs += line.starts_with("next@") ? 1 : 0;
  // The thread itself, then one chain of 16 runs for each of its two commands.
  EXPECT_EQ(runs, 1 + 16 + 16);
  EXPECT_EQ(Log().back(), "yield@17");
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 18);
  EXPECT_EQ(FreeNodes(), 1024);

  // The next chain meets the bound again at the same depth.
  Log().clear();
  // A run started from outside counts as the first of the 16 levels. Getting 16 again shows that
  // the depth count went back to its start after the overflow.
  engine_.Run(10, 1);
  runs = 0;
  for (const std::string& line : Log()) runs += line.starts_with("next@") ? 1 : 0;
  EXPECT_EQ(runs, 16);
}

}  // namespace
}  // namespace scripttest
