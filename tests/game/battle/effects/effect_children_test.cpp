/*
 * Checks the effect engine's bookkeeping for actors, from allocation and start to release. The
 * cases call the engine directly on a battle fixture and use a recording handler, so a test can
 * count handler calls as well as read the actor's fields. Actors hang in a tree through their
 * children slots, and ticks, busy checks and releases work along that tree. Several cases share
 * one pattern: a bit or wait is first put into the opposite state, so that the later check can
 * only pass through the call under test.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/game/battle/effects/effects_fixture.h"

namespace {

using namespace effecttest;

using EffectChildrenTest = EffectsTest;

// The 4 given to AllocActor does not survive the start: once StartActor has run with owner 8, the
// actor is found under 8 and not under 4.
TEST_F(EffectChildrenTest, StartSetsTheRecordTheHandlersReadFrom) {
  EffectActor* actor = Engine().AllocActor(4, kRecorded);
  ASSERT_NE(actor, nullptr);
  EffectStart start;
  start.actor = actor;
  start.owner = 8;
  start.magic = kRecorded;
  start.flags = kEffectTopLevel;
  start.paramA = 11;
  start.paramB = 12;
  start.hasCell = true;
  start.cell[0] = 5;
  start.cell[1] = 6;
  start.cell[2] = 2;
  Engine().StartActor(start);
  // StartActor keeps the flags passed in and adds the active and running bits to them.
  EXPECT_EQ(actor->flags, kEffectTopLevel | kEffectActive | kEffectRunning);
  EXPECT_EQ(actor->targets[0], 1);
  EXPECT_EQ(actor->targets[1], 8);
  EXPECT_EQ(actor->targets[15], 5);
  EXPECT_EQ(actor->targets[16], 6);
  EXPECT_EQ(actor->targets[17], 2);
  EXPECT_EQ(actor->actor.X, 11);
  EXPECT_EQ(actor->actor.Priority, 130);
  EXPECT_EQ(actor->actor.SyncActor, battle_->GetActorBase() + 8);
  EXPECT_EQ(actor->actor.Status, 0x80 | 0x20 | kEffectSpotlit);
  EXPECT_EQ(actor->actor.Script[0].Status & 0x8, 0x8);
  EXPECT_EQ(actor->actor.Script[1].Status & 0x8, 0x8);
  EXPECT_EQ(actor->notifyOwner, 1);
  EXPECT_EQ(actor->trail, -1);
  EXPECT_TRUE(actor->handler == RecordingEngine::Handler());
  EXPECT_EQ(actor->paramA, 11);
  EXPECT_EQ(actor->paramB, 12);
  EXPECT_EQ(Engine().FindRunning(8, kRecorded), actor);
  // A search value of -1 matches any owner or any magic.
  EXPECT_EQ(Engine().FindRunning(-1, -1), actor);
  EXPECT_EQ(Engine().FindRunning(4, -1), nullptr);
  // Actor numbers lie 74 above the pool index, so index 0 has number 74.
  EXPECT_EQ(Engine().ActorNumber(*actor), 74 + Engine().IndexOf(*actor));
}

// A companion's clock goes on with its parent's ticks; its handler never runs.
TEST_F(EffectChildrenTest, ACompanionKeepsTimeButNeverRuns) {
  EffectActor& root = StartRecorded();
  EffectActor* companion = Engine().CreateCompanion(root, 8, 0, 0);
  ASSERT_NE(companion, nullptr);
  // The companion gets a real handler so that zero recorded calls proves it was skipped, not that
  // there was nothing to call.
  companion->handler = RecordingEngine::Handler();
  root.children[0] = companion;
  for (int i = 0; i < 3; ++i) Engine().Tick();
  EXPECT_EQ(companion->clock, 3u * 256u);
  EXPECT_EQ(Engine().CallsOf(Engine().IndexOf(*companion)), 0);
  // Cleared by hand, so that the bit found after Finish was set by Finish.
  companion->actor.Status &= ~kEffectHidden;
  Engine().Finish(root);
  EXPECT_NE(companion->actor.Status & kEffectHidden, 0);
}

// The slot limit holds only for the actor asked about: the child in the root's slot 15 is ignored,
// while the grandchild in the child's slot 16 still counts.
TEST_F(EffectChildrenTest, BusyLooksAtTheFirst14ChildrenAndEveryoneBelow) {
  EffectActor& root = StartRecorded();
  EffectActor* child = Engine().CreateChild(root, nullptr, RecordingEngine::Handler(), 0, 0);
  EffectActor* grandchild = Engine().CreateChild(*child, nullptr, RecordingEngine::Handler(), 0, 0);
  ASSERT_NE(grandchild, nullptr);
  // A child made from a child has the root as its parent; only the children slot links it to the
  // actor that made it.
  EXPECT_EQ(grandchild->parent, &root);
  child->children[16] = grandchild;
  root.children[15] = child;
  EXPECT_FALSE(Engine().AnyChildBusy(root));
  EXPECT_TRUE(Engine().IsBusy(*child));
  root.children[15] = nullptr;
  root.children[3] = child;
  EXPECT_TRUE(Engine().AnyChildBusy(root));
  child->flags |= kEffectPaused;
  EXPECT_TRUE(Engine().AnyChildBusy(root));
  grandchild->flags |= kEffectPaused;
  EXPECT_FALSE(Engine().AnyChildBusy(root));
  // A slot left pointing back up does not loop.
  grandchild->children[0] = &root;
  // An unpaused root would count as busy itself. With all three paused, the walk has to go root,
  // child, grandchild and back to root, and still come to an end.
  root.flags |= kEffectPaused;
  EXPECT_FALSE(Engine().IsBusy(root));
}

// Releasing through the child acts on the whole tree: root and child both become deferred, and the
// root's owner, unit 4, gets the wait.
TEST_F(EffectChildrenTest, ReleasingTheActionDefersItsRootAndNotifiesOnce) {
  EffectActor& root = StartRecorded();
  EffectActor* child = Engine().CreateChild(root, nullptr, nullptr, 0, 0);
  ASSERT_NE(child, nullptr);
  root.children[0] = child;
  Engine().ReleaseAction(*child);
  EXPECT_TRUE(Engine().IsDeferred(&root));
  EXPECT_TRUE(Engine().IsDeferred(child));
  EXPECT_EQ(Unit(4).atWait, kEngineWait);
  // Back to 0, so that a second notification would show.
  Unit(4).atWait = 0;
  Engine().ReleaseAction(root);
  EXPECT_EQ(Unit(4).atWait, 0);
  // Its end in the deferred ticks tells no one.
  Engine().endIndex = Engine().IndexOf(root);
  // The handler has not run yet, so the first deferred tick is call 1 and ends the root; its child
  // is freed with it.
  Engine().endOnCall = 1;
  Engine().TickDeferred();
  EXPECT_NE(root.flags & kEffectFree, 0u);
  EXPECT_NE(child->flags & kEffectFree, 0u);
  EXPECT_EQ(Unit(4).atWait, 0);
}

// The phase and clock calls take no actor and work on the engine's current one, which must be set
// first; the follow and display calls name theirs.
TEST_F(EffectChildrenTest, TimingAndDisplayActOnTheCurrentActor) {
  EffectActor& actor = StartRecorded();
  Engine().current = &actor;
  // SetPhase(-1) steps to the next phase, here 0 to 1, while 7 is taken as the phase itself; both
  // return the new phase.
  EXPECT_EQ(Engine().SetPhase(-1), 1);
  EXPECT_EQ(Engine().SetPhase(7), 7);
  actor.clock = 512;
  // Two frames of 256 units from clock 512 put the end at 1,024, and reaching exactly that value
  // counts as elapsed.
  Engine().StartTimer(2);
  EXPECT_FALSE(Engine().TimerElapsed());
  actor.clock = 1024;
  EXPECT_TRUE(Engine().TimerElapsed());
  Engine().ResetClock();
  EXPECT_EQ(actor.clock, 0u);
  Engine().Follow(actor, 9);
  EXPECT_EQ(actor.actor.SyncActor, battle_->GetActorBase() + 9);
  EXPECT_EQ(actor.actor.Status & (kEffectFollows | kEffectFollowOffset),
            kEffectFollows | kEffectFollowOffset);
  Engine().SetFollowOffset(actor, 1, 2, 3);
  EXPECT_EQ(actor.actor.Vector[2], 3);
  // Clearing the offset zeroes the vector and drops its own bit; following is ended separately by
  // Unfollow.
  Engine().ClearFollowOffset(actor);
  EXPECT_EQ(actor.actor.Vector[0], 0);
  EXPECT_EQ(actor.actor.Status & kEffectFollowOffset, 0);
  Engine().Unfollow(actor);
  EXPECT_EQ(actor.actor.Status & kEffectFollows, 0);
  Engine().Show(actor);
  EXPECT_EQ(actor.actor.Status & kEffectHidden, 0);
  Engine().Hide(actor);
  EXPECT_NE(actor.actor.Status & kEffectHidden, 0);
}

// With the general pool used up, allocations and background starts fail by returning null or
// false, yet a result display can still be had. Its index comes right after the general actors,
// and CountFree leaves it out.
TEST_F(EffectChildrenTest, PoolsRunOutAndResultDisplaysHaveTheirOwn) {
  for (int i = 0; i < kGeneralEffectActors; ++i) ASSERT_NE(Engine().AllocGeneral(), nullptr);
  EXPECT_EQ(Engine().AllocGeneral(), nullptr);
  EXPECT_EQ(Engine().AllocActor(4, kRecorded), nullptr);
  EXPECT_EQ(Engine().CountFree(), 0);
  EXPECT_FALSE(Engine().StartBackgroundEffect(4, kRecorded));
  EffectActor* display = Engine().AllocResultDisplay();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(Engine().IndexOf(*display), kGeneralEffectActors);
  Engine().ResetActors();
  EXPECT_EQ(Engine().CountFree(), kGeneralEffectActors);
  EXPECT_TRUE(Engine().StartBackgroundEffect(4, kRecorded));
  EffectActor* background = Engine().FindRunning(4, kRecorded);
  ASSERT_NE(background, nullptr);
  // A background effect is deferred from its start, without a ReleaseAction call.
  EXPECT_TRUE(Engine().IsDeferred(background));
  EXPECT_EQ(background->targets[1], 4);
}

}  // namespace
