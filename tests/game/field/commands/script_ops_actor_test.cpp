/*
 * Checks the commands that start, stop and query an actor's threads, read and write its fields,
 * turn it and wait for its movement. Most sources run on the fixture's own thread through Load and
 * Run. Where a command must meet the very thread that executes it, the loaded thread is first
 * copied into one of actor 1's script slots or into the event script, and the engine runs that
 * copy in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/field/commands/command_fixture.h"

namespace scripttest {
namespace {

class ActorOpsTest : public CommandTest {
 protected:
  // Runs `source` on actor 1's thread `slot`.
  void RunOn(int slot, const std::string& source) {
    // Load leaves the started thread in thread_. After the copy the slot is the live thread, so
    // checks must read the slot and not thread_.
    Load(source);
    ActorRec(1).Script[slot] = thread_;
    ActorRec(1).Script[slot].Actor = 1;
    engine_.selfActor = 1;
    engine_.Execute(ActorRec(1).Script[slot], registers_);
  }
  // Writes the field with the expression `set` and returns what GetActorField then reads back.
  // Neither command yields, so one Run covers both.
  std::int32_t Field(const std::string& set, int field, std::int32_t start) {
    Load("SetActorField 1, " + std::to_string(field) + ", [" + set + "]\nGetActorField 1, " +
         std::to_string(field) + "\nYield\n");
    static_cast<void>(start);
    Run();
    return engine_.result;
  }
};

TEST_F(ActorOpsTest, StopActorThreadSparesTheRunningThread) {
  // An offset of 0 means a stopped thread; 500 merely makes each slot count as running.
  for (int s = 0; s < 4; ++s) ScriptThread::Init(&ActorRec(1).Script[s], 500, 0, 1);
  // Slot -1 stands for all slots, but the one executing the command is spared. The pushed 9 shows
  // that its stack survives too.
  RunOn(1, "Push 9\nStopActorThread self, -1\nYield\n");
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0);
  EXPECT_EQ(ActorRec(1).Script[2].Offset, 0);
  EXPECT_EQ(ActorRec(1).Script[3].Offset, 0);
  EXPECT_NE(ActorRec(1).Script[1].Offset, 0);
  EXPECT_EQ(engine_.GetStackValue(ActorRec(1).Script[1], 0), 9);

  ScriptThread::Init(&ActorRec(1).Script[0], 500, 0, 1);
  // Naming its own slot does not stop the thread, and slot 5 does not exist: the script reaches L
  // and slot 0 keeps its 500.
  RunOn(1, "StopActorThread self, 1\nStopActorThread self, 5\nL: Yield\n");
  EXPECT_EQ(ActorRec(1).Script[1].Offset, Sym("L") + 1);
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 500);
}

TEST_F(ActorOpsTest, SlotsAboveThreeChangeNothing) {
  // Slots run from 0 to 3. The commands must still read their operands in full to reach L, and the
  // query answers 0 in place of the 7 set below.
  Load("StartActorThread 1, 4, 100\nStopActorThread 1, 5\nIsActorThreadRunning 1, 9\nL: Yield\n");
  auto before = Snapshot();
  engine_.result = 7;
  Run();
  EXPECT_EQ(engine_.result, 0);
  EXPECT_EQ(thread_.Offset, Sym("L") + 1);
  EXPECT_TRUE(SameState(*before));
}

TEST_F(ActorOpsTest, StartingTheRunningThreadYieldsAndStartsAfresh) {
  // The thread restarts its own slot: the offset becomes 0x200, the two pushed values are dropped
  // and their nodes go back, so all 1024 are free again.
  RunOn(0, "Push 1\nPush 2\nStartActorThread self, 0, 0x200\nNop\n");
  const std::int32_t free = FreeNodes();
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0x200);
  EXPECT_EQ(ActorRec(1).Script[0].StackPointer, -1);
  EXPECT_EQ(free, 1024);

  Load("Push 1\nPush 2\nStartEventScript 0x300\nNop\n");
  // The same holds when the event script replaces itself; in addition the actor recorded in
  // EventChr[0] is released to -1.
  State().EventScript = thread_;
  State().EventChr[0] = 3;
  engine_.Execute(State().EventScript, registers_);
  EXPECT_EQ(State().EventScript.Offset, 0x300);
  EXPECT_EQ(State().EventScript.StackPointer, -1);
  EXPECT_EQ(State().EventChr[0], -1);
  EXPECT_EQ(FreeNodes(), 1024);
}

TEST_F(ActorOpsTest, RestartMoveScriptFromTheFirstThread) {
  // The restart takes the move script's offset, 0x400, into the slot that is executing, and clears
  // event entry 1, which holds actor 1.
  ScriptThread::Init(&ActorRec(1).MoveScript, 0x400, 0, 1);
  State().EventChr[1] = 1;
  State().EventPtn[1] = 5;
  RunOn(0, "RestartMoveScript self\nNop\n");
  EXPECT_EQ(ActorRec(1).Script[0].Offset, 0x400);
  EXPECT_EQ(State().EventChr[1], -1);
  EXPECT_EQ(State().EventPtn[1], -1);
}

TEST_F(ActorOpsTest, ActorFieldsWithTheirOwnRules) {
  // Field 28 is the upper half of Color and field 29 the lower. The upper half reads as 0x8001
  // without a sign, and writing 7 there keeps the lower 0x1234.
  ActorRec(1).Color = static_cast<std::int32_t>(0x80011234u);
  Load(
      "GetActorField 1, 28\nYield\nGetActorField 1, 29\nYield\nSetActorField 1, 28, [7 =]\n"
      "Yield\n");
  Run();
  EXPECT_EQ(engine_.result, 0x8001);
  Run();
  EXPECT_EQ(engine_.result, 0x1234);
  Run();
  EXPECT_EQ(ActorRec(1).Color, 0x00071234);

  // Field 33 shows the status bit 0x20000 as 0 or 1. Multiplying by 1 keeps the bit only if the
  // expression starts from the field's present value.
  ActorRec(1).Status = 0x20000;
  EXPECT_EQ(Field("1 *=", 33, 0), 1);  // starts from 0x20000: non-zero keeps it set
  EXPECT_EQ(Field("0 =", 33, 0), 0);
  EXPECT_EQ(ActorRec(1).Status, 0);
  EXPECT_EQ(Field("1 =", 33, 0), 1);

  thread_.Actor = 6;
  Load("SetActorField 1, 23, [256 =]\nSetActorField 1, 0, [5 +=]\nYield\n");
  thread_.Actor = 6;
  ActorRec(1).X = 10;
  Run();
  // A sync actor of 256 stands for the running thread's own actor, here 6; the 200 below is stored
  // as it is.
  EXPECT_EQ(ActorRec(1).SyncActor, 6);
  EXPECT_EQ(ActorRec(1).X, 15);
  // Field 99 is unknown: reading it leaves the result at 4, and the write, which carries no
  // expression, still ends at L.
  Load("SetActorField 1, 23, [200 =]\nGetActorField 1, 99\nSetActorField 1, 99\nL: Yield\n");
  engine_.result = 4;
  Run();
  EXPECT_EQ(ActorRec(1).SyncActor, 200);
  EXPECT_EQ(engine_.result, 4);
  EXPECT_EQ(thread_.Offset, Sym("L") + 1);
}

TEST_F(ActorOpsTest, StatusBitFifteenResetsTheTransform) {
  // Clearing bit 15 is what resets the transform: 0x8001 ^ 0x8000 and a plain 1 both drop it,
  // while 0x8002 keeps it. The reset matrix has 256 as its one.
  const struct {
    const char* set;
    std::int32_t status;
    bool reset;
  } cases[] = {{"0x8000 ^=", 0x0001, true}, {"1 =", 0x0001, true}, {"0x8002 =", 0x8002, false}};
  for (const auto& c : cases) {
    Actor& a = ActorRec(1);
    a.Status = 0x8001;
    a.Matrix[0] = 3;
    a.Matrix[1] = 4;
    a.Rotate = 2;
    a.Origin[0] = 9;
    Load(std::string("SetActorField 1, 12, [") + c.set + "]\nYield\n");
    Run();
    EXPECT_EQ(a.Status, c.status) << c.set;
    EXPECT_EQ(a.Matrix[0], c.reset ? 256 : 3) << c.set;
    EXPECT_EQ(a.Matrix[1], c.reset ? 0 : 4) << c.set;
    EXPECT_EQ(a.Rotate, c.reset ? 0 : 2) << c.set;
    EXPECT_EQ(a.Origin[0], c.reset ? 0 : 9) << c.set;
  }
}

TEST_F(ActorOpsTest, RotateActor) {
  // A full turn is 256 steps, so 64 is a quarter and 128 a half. Turned angles give 255 where
  // angle 0 gives the exact 256. Rotate receives the number of quarter turns only when q is
  // non-zero.
  const struct {
    std::int32_t a, q;
    std::int32_t m0, m1, m2, m3, rotate;
  } cases[] = {{0, 1, 256, 0, 0, 256, 0},
               {64, 1, 0, -255, 255, 0, 1},
               {64, 0, 0, -255, 255, 0, 0},
               {128, 1, -255, 0, 0, -255, 2}};
  for (const auto& c : cases) {
    // The angle is pushed last and so lies on top of the stack, above q.
    Load("Push " + std::to_string(c.q) + "\nPush " + std::to_string(c.a) +
         "\nRotateActor 1\nYield\n");
    Run();
    const Actor& a = ActorRec(1);
    EXPECT_EQ(a.Matrix[0], c.m0) << c.a;
    EXPECT_EQ(a.Matrix[1], c.m1) << c.a;
    EXPECT_EQ(a.Matrix[2], c.m2) << c.a;
    EXPECT_EQ(a.Matrix[3], c.m3) << c.a;
    EXPECT_EQ(a.Rotate, c.rotate) << c.a;
  }
}

TEST_F(ActorOpsTest, IntervalsAndWaits) {
  State().Time = 1000;
  // The interval is stored in 256ths, 3 becoming 768, and counts from the current time. While it
  // is non-zero the wait leaves the thread at W.
  Load("SetActorInterval 2, 3\nW: WaitActorMove 2\nYield\n");
  Run();
  EXPECT_EQ(ActorRec(2).BaseTime, 1000);
  EXPECT_EQ(ActorRec(2).Interval, 768);
  EXPECT_EQ(thread_.Offset, Sym("W"));
  // Clearing the interval ends the wait. The thread then passes its three bytes and the one-byte
  // Yield, which makes W + 4.
  ActorRec(2).Interval = 0;
  Run();
  EXPECT_EQ(thread_.Offset, Sym("W") + 4);
}

TEST_F(ActorOpsTest, ScriptsOfAnActor) {
  // Setting the move and event scripts starts none of the four threads, so slot 3 answers 0 until
  // StartActorThread fills it. The scripts belong to actor 2, the one named, and not to the
  // caller.
  Load("SetMoveScript 2, 0x120\nSetEventScript 2, 0x140\nIsActorThreadRunning 2, 3\nYield\n");
  Run();
  EXPECT_EQ(ActorRec(2).MoveScript.Offset, 0x120);
  EXPECT_EQ(ActorRec(2).MoveScript.Actor, 2);
  EXPECT_EQ(ActorRec(2).EventScript.Offset, 0x140);
  EXPECT_EQ(engine_.result, 0);
  Load("StartActorThread 2, 3, 0x160\nIsActorThreadRunning 2, 3\nYield\n");
  Run();
  EXPECT_EQ(ActorRec(2).Script[3].Offset, 0x160);
  EXPECT_EQ(engine_.result, 1);
}

}  // namespace
}  // namespace scripttest
