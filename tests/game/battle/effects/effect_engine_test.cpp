#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "game/battle/turns/battle_turns.h"
#include "game/battle/turns/turn_support.h"
#include "game/core/state/game_state.h"
#include "tests/game/battle/effects/effects_fixture.h"
#include "tests/support/stderr_capture.h"

namespace {

using namespace effecttest;

using EngineContractTest = EffectsTest;

// The handler runs once a frame; when it ends, the actor and its whole tree go in that tick,
// the children unvisited, and the owner gets its wait once.
TEST_F(EngineContractTest, AFinishedRootFreesItsTreeAndNotifiesOnce) {
  EffectActor& root = StartRecorded();
  EffectActor* first = Engine().CreateChild(root, nullptr, RecordingEngine::Handler(), 7, 0);
  EffectActor* second = Engine().CreateChild(root, nullptr, RecordingEngine::Handler(), 8, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  root.children[0] = first;
  root.children[1] = second;
  EXPECT_EQ(first->parent, &root);
  const std::int32_t rootIndex = Engine().IndexOf(root);
  Engine().endIndex = rootIndex;
  Engine().endOnCall = 3;
  EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors - 3);

  Engine().Tick();
  Engine().Tick();
  EXPECT_EQ(Engine().CallsOf(rootIndex), 2);
  EXPECT_EQ(Engine().CallsOf(Engine().IndexOf(*first)), 2);
  EXPECT_EQ(Unit(4).atWait, 0);

  Engine().Tick();
  EXPECT_EQ(Engine().CallsOf(rootIndex), 3);
  // The children were not visited in the frame the root ended.
  EXPECT_EQ(Engine().CallsOf(Engine().IndexOf(*first)), 2);
  EXPECT_EQ(Engine().CallsOf(Engine().IndexOf(*second)), 2);
  EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
  EXPECT_NE(root.flags & kEffectFree, 0u);
  EXPECT_NE(first->flags & kEffectFree, 0u);
  EXPECT_EQ(Unit(4).atWait, kEngineWait);

  Unit(4).atWait = 0;
  for (int i = 0; i < 3; ++i) Engine().Tick();
  EXPECT_EQ(Engine().CallsOf(rootIndex), 3);
  EXPECT_EQ(Unit(4).atWait, 0);
}

TEST_F(EngineContractTest, APausedActorsClockAndWaitStand) {
  Engine().waitFrames = 2;
  EffectActor& actor = StartRecorded();
  Engine().Tick();
  ASSERT_EQ(Engine().calls.size(), 1u);
  actor.flags |= kEffectPaused;
  const std::uint32_t clock = actor.clock;
  for (int i = 0; i < 5; ++i) Engine().Tick();
  EXPECT_EQ(actor.clock, clock);
  EXPECT_EQ(Engine().calls.size(), 1u);
  actor.flags &= ~kEffectPaused;
  Engine().Tick();
  EXPECT_EQ(Engine().calls.size(), 1u);
  Engine().Tick();
  EXPECT_EQ(Engine().calls.size(), 2u);
}

TEST_F(EngineContractTest, AtDivisorTwoTheClockStepsByHalfFramesToTheNextMultiple) {
  Settings.frame.divisor = 2;
  EffectActor& actor = StartRecorded();
  EXPECT_EQ(actor.clock, 0u);
  Engine().Tick();
  EXPECT_EQ(actor.clock, 128u);
  Engine().Tick();
  EXPECT_EQ(actor.clock, 256u);
  actor.clock = 100;
  Engine().Tick();
  EXPECT_EQ(actor.clock, 128u);
}

// A deferred actor advances by the game time since the last deferred tick, modulo a step + 1.
TEST_F(EngineContractTest, ADeferredClockFollowsTheGameTimeUpToOneStep) {
  EffectActor& actor = StartRecorded(kEffectTopLevel | kEffectDeferred);
  const struct {
    std::uint32_t elapsed;
    std::uint32_t advance;
  } cases[] = {{256, 256}, {257, 0}, {100, 100}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    Engine().clockStamp = State().Time;
    State().Time += c.elapsed;
    const std::uint32_t before = actor.clock;
    Engine().TickDeferred();
    EXPECT_EQ(actor.clock - before, c.advance);
    EXPECT_EQ(Engine().clockStamp, State().Time);
  }
  // The frame's own tick leaves it alone.
  const std::uint32_t before = actor.clock;
  Engine().Tick();
  EXPECT_EQ(actor.clock, before);
}

TEST_F(EngineContractTest, WaitingNoFramesRunsAgainNextFrame) {
  Engine().waitFrames = 0;
  StartRecorded();
  for (int i = 0; i < 3; ++i) Engine().Tick();
  EXPECT_EQ(Engine().calls.size(), 3u);
  Engine().calls.clear();
  Engine().waitFrames = 3;
  for (int i = 0; i < 8; ++i) Engine().Tick();
  // One call, then one every third frame.
  EXPECT_EQ(Engine().calls.size(), 3u);
}

TEST_F(EngineContractTest, AnInterruptRowEndsTheMatchingEffectWithOneCall) {
  OverrideInterruptRow(0, RecordingEngine::Handler());
  EffectActor& aimed = StartRecorded(kEffectTopLevel, 8);
  EffectActor& other = StartRecorded(kEffectTopLevel, 4);
  Engine().InterruptEffects(8, 0x20000);
  EXPECT_TRUE(Engine().calls.empty());
  Engine().InterruptEffects(8, 0x1000 | 0x20000);
  ASSERT_EQ(Engine().calls.size(), 1u);
  EXPECT_EQ(Engine().calls[0].index, Engine().IndexOf(aimed));
  EXPECT_EQ(Engine().calls[0].phase, kPhaseInterrupt);
  EXPECT_EQ(other.phase, 0);
  // The ended root is freed by the next tick, and its owner gets its wait.
  Engine().Tick();
  EXPECT_NE(aimed.flags & kEffectFree, 0u);
  EXPECT_EQ(Unit(4).atWait, kEngineWait);
}

TEST_F(EngineContractTest, InterruptRowsNotBuiltMatchNothing) {
  EffectActor& bare = StartRecorded(kEffectTopLevel, 8);
  bare.handler = nullptr;
  Engine().InterruptEffects(8, 0xFFFFFFFFu);
  EXPECT_EQ(bare.phase, 0);
}

// Actions run through the battle's execution with the real engine.
class EngineActionTest : public EffectsTest {
 protected:
  // Frames of counter A the action took.
  std::uint32_t Execute(std::int32_t action) {
    battle_->SetCommand(4, kCommandCraft1, action, -1, 8, kModeApproach, 11, 10, 2);
    const std::uint32_t before = turns::CounterA();
    battle_->ExecuteAction(4, action, kCommandCraft1, false, true);
    return (turns::CounterA() - before) / turns::kFrameUnits;
  }
};

// Effect indexes from the record that name no row, or an empty one, end in the first tick;
// the owner still gets its wait after the action.
TEST_F(EngineActionTest, IndexesOutsideTheTableEndAtOnce) {
  for (const EngineAction action : {kIndex82, kIndexFFFF, kRow46}) {
    SCOPED_TRACE(action);
    Unit(4).atWait = 0;
    EXPECT_LE(Execute(action), 10u);
    EXPECT_EQ(Unit(4).atWait, kEngineWait);
    EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
  }
}

// A root that never ends goes on in the background and lets the battle go on.
TEST_F(EngineActionTest, AnIdleRootIsDeferredAndReleasesTheAction) {
  EXPECT_LE(Execute(kRow49), 10u);
  EXPECT_EQ(Unit(4).atWait, kEngineWait);
  EffectActor* idle = Engine().FindRunning(4, kRow49);
  ASSERT_NE(idle, nullptr);
  EXPECT_TRUE(Engine().InUse(idle));
  EXPECT_TRUE(Engine().IsDeferred(idle));
  const std::int32_t phase = idle->phase;
  State().Time += 256;
  Engine().TickDeferred();
  EXPECT_EQ(idle->phase, phase + 1);
  // The next unit acts at once.
  Unit(8).atWait = 0;
  battle_->SetCommand(8, kCommandCraft1, kIndex82, -1, 4, kModeApproach, 10, 10, 2);
  const std::uint32_t before = turns::CounterA();
  battle_->ExecuteAction(8, kIndex82, kCommandCraft1, false, true);
  EXPECT_LE((turns::CounterA() - before) / turns::kFrameUnits, 10u);
  EXPECT_GT(Unit(8).atWait, 0);
}

// The action runs while its root runs or a result shows, then for the frames the engine asks.
TEST_F(EngineActionTest, AnActionLastsWhileItsResultShowsAndLingers) {
  // The root is the first general actor the action takes.
  Engine().endAfter[0] = 2;
  Engine().displayFrom = 0;
  Engine().displayCalls = 6;
  Engine().lingerOnEnd = 4;
  const std::uint32_t frames = Execute(kRecorded);
  EXPECT_EQ(Engine().CallsOf(0), 2);
  EXPECT_EQ(Engine().CallsOf(kGeneralEffectActors), 6);
  EXPECT_FALSE(Engine().AnyResultShowing());
  // Six frames of the display, then four more.
  EXPECT_EQ(frames, 10u);
  EXPECT_EQ(Engine().lingerFrames, 0);
  EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
}

// The pauses around the caption; the battle ends the caption with the action, and the turn
// loop's next background tick closes it.
TEST_F(EngineActionTest, AnAnnouncedActionPausesAroundItsCaption) {
  qrvtest::StderrCapture capture;
  battle_->SetCommand(4, kCommandCraft1, kAnnounced, -1, 8, kModeApproach, 11, 10, 2);
  const std::uint32_t before = turns::CounterA();
  battle_->ExecuteAction(4, kAnnounced, kCommandCraft1, true, true);
  const std::uint32_t frames = (turns::CounterA() - before) / turns::kFrameUnits;
  EXPECT_EQ(capture.Text(), "");
  // 45 frames before the caption, 25 with it, then the action's one frame.
  EXPECT_EQ(frames, 45u + 25u + 1u);
  EXPECT_EQ(Unit(4).atWait, kEngineWait);
  EffectActor* caption = Engine().FindRunning(4, kCaptionAction);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->phase, kPhaseEndRequest);
  Engine().TickDeferred();
  EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
}

// Only the two empty rows are without a handler of their own; every other row has the handler
// of its action.
TEST(EffectHandlerTableTest, OnlyTheTwoEmptyRowsAreInert) {
  const std::set<std::int32_t> inert = {46, 79};
  // Rows whose own handler is to stay or to end at once.
  const std::set<std::int32_t> stayOrNone = {33, 34, 36, 37, 77};
  for (std::int32_t row = 0; row < kEffectHandlerRows; ++row) {
    SCOPED_TRACE(row);
    const EffectHandler handler = GetEffectHandlerAt(row);
    const bool placeholder =
        ((handler == &BattleEffects::NoneHandler || handler == &BattleEffects::StayHandler) &&
         stayOrNone.count(row) == 0);
    EXPECT_EQ(placeholder, inert.count(row) == 1);
  }
}

TEST(EffectHandlerTableTest, RowsBuiltHereAndTheRest) {
  const struct {
    std::int32_t row;
    EffectHandler handler;
  } rows[] = {
      {3, &BattleEffects::AttackHandler},      {33, &BattleEffects::StayHandler},
      {34, &BattleEffects::StayHandler},       {36, &BattleEffects::NoneHandler},
      {37, &BattleEffects::NoneHandler},       {46, &BattleEffects::NoneHandler},
      {49, &BattleEffects::IdleHandler},       {58, &BattleEffects::FadeResultHandler},
      {70, &BattleEffects::FallResultHandler}, {71, &BattleEffects::DismissResultHandler},
      {77, &BattleEffects::StayHandler},       {79, &BattleEffects::NoneHandler},
      {0, &BattleEffects::ChantIndicator},     {1, &BattleEffects::MagicWardHandler},
      {4, &BattleEffects::StopHandler},        {5, &BattleEffects::ConfuseHandler},
      {6, &BattleEffects::CureAllHandler},     {7, &BattleEffects::CurePoisonHandler},
      {8, &BattleEffects::HasteHandler},       {13, &BattleEffects::ResistHandler},
      {15, &BattleEffects::PoisonHandler},     {42, &BattleEffects::HasteHandler},
      {43, &BattleEffects::ResistHandler},     {16, &BattleEffects::CutSceneHandler},
      {74, &BattleEffects::CaptionHandler},    {81, &BattleEffects::FinalResultHandler},
      {62, &BattleEffects::FountainHandler},   {64, &BattleEffects::CollapseHandler},
      {72, &BattleEffects::SpiritHandler},     {78, &BattleEffects::ChargeChainHandler},
      {54, &BattleEffects::BossStrikeHandler}, {55, &BattleEffects::BossRainHandler},
      {56, &BattleEffects::BossCarryHandler},  {57, &BattleEffects::BossVolleyHandler},
      {59, &BattleEffects::RayResultHandler},  {80, &BattleEffects::TwinResultHandler},
      {63, &BattleEffects::MotionHandler},     {65, &BattleEffects::ShieldPhaseHandler},
      {73, &BattleEffects::DuelHandler},       {82, &BattleEffects::NoneHandler},
      {0xFFFF, &BattleEffects::NoneHandler},   {-1, &BattleEffects::NoneHandler},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_TRUE(GetEffectHandlerAt(r.row) == r.handler);
  }
  ASSERT_EQ(InterruptRows().size(), 7u);
  const std::uint32_t masks[] = {0x1000, 0x20000, 0x10000, 0x8000, 0x10000000, 0x1000000, 0x4000};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(InterruptRows()[i].mask, masks[i]);
  EXPECT_TRUE(InterruptRows()[1].handler == &BattleEffects::PoisonHandler);
  EXPECT_TRUE(InterruptRows()[2].handler == &BattleEffects::ConfuseChild);
  EXPECT_TRUE(InterruptRows()[3].handler == &BattleEffects::StopChild);
  EXPECT_TRUE(InterruptRows()[4].handler == &BattleEffects::ChantIndicator);
}

}  // namespace
