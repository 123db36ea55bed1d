#include "tests/support/effect_trace.h"

#include <gtest/gtest.h>

#include "tests/game/battle/effects/attack_fixture.h"

namespace attacktest {
namespace {

// The rig itself on a plain attack: the root comes and goes, the hit's sound and the target's
// HP show in frame order.
TEST_F(AttackTest, TraceShowsActorsSoundsAndHp) {
  Place(0, 4, 4, 2);
  Place(8, 5, 4, 6);
  qrvtest::EffectTrace trace(*battle_, Engine());
  trace.Name(static_cast<EffectHandler>(&TraceEngine::TraceAttack), "attack");
  trace.Record(0);
  StartAttack(0, 8);
  int frame = 0;
  while (frame < 600 && Engine().CountFree() + FreeDisplays() < kEffectActors) {
    Frame();
    trace.Record(++frame);
  }
  ASSERT_LT(frame, 600);
  const int born = trace.FrameOf("actor 0 new -1 attack");
  EXPECT_EQ(born, 1);
  EXPECT_GT(trace.FrameOf("actor 0 free"), born);
  const std::vector<qrvtest::EffectEvent> hp = trace.Events({"hp 8"});
  ASSERT_EQ(hp.size(), 1u);
  EXPECT_LT(hp[0].frame, trace.FrameOf("actor 0 free"));
  EXPECT_FALSE(trace.Events({"sound"}).empty());
}

}  // namespace
}  // namespace attacktest
