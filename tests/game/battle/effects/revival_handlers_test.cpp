#include "game/battle/effects/revival_handlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/battle/effects/revival_fixture.h"

namespace revivaltest {
namespace {

using qrvtest::EffectEvent;

// The frame of the first event whose text is exactly `text`; fails the test when none.
int RevivalFrameOf(qrvtest::EffectTrace& trace, const std::string& text) {
  const int frame = trace.FrameOf(text);
  EXPECT_GE(frame, 0) << "no event \"" << text << "\"";
  return frame;
}

// The frame of the last event whose text is exactly `text`; -1 none.
int RevivalLastFrameOf(const qrvtest::EffectTrace& trace, const std::string& text) {
  int frame = -1;
  for (const EffectEvent& event : trace.Events()) {
    if (event.text == text) frame = event.frame;
  }
  return frame;
}

// Revive: the halo opens with its sound, the light falls, its arrival sounds and the glow rises;
// the unit stands up with its HP only once the glow has paused itself.
TEST_F(RevivalTest, ReviveRestoresHpOnlyAfterTheGlowPaused) {
  Place(0, 4, 4);
  Place(1, 6, 4, 0, 80, true);
  StartRecord(kRevive, 0, {1});
  ASSERT_LT(RunToEnd(), 2000);
  qrvtest::EffectTrace& trace = Trace();
  // Root 0, then the halo, the light and the glow, all paused until released.
  EXPECT_EQ(RevivalFrameOf(trace, "actor 1 new 0 halo"), 1);
  EXPECT_EQ(RevivalFrameOf(trace, "actor 2 new 0 light"), 1);
  EXPECT_EQ(RevivalFrameOf(trace, "actor 3 new 0 glow"), 1);
  const std::vector<EffectEvent> sounds = trace.Events({"sound 7022", "sound 706f"});
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0], (EffectEvent{2, "sound 7022"}));
  EXPECT_EQ(sounds[1].text, "sound 706f");
  // The halo's first call is in frame 2; its 28 steps of 4 frames run from frame 3, then it
  // shows pattern 3 in frame 116 and pattern 4 in frame 120, which the root sees in frame 121
  // and releases the light, whose first call makes its glide.
  const int lightGlide = RevivalFrameOf(trace, "actor 4 new 0 glide");
  EXPECT_EQ(lightGlide, 121);
  EXPECT_LT(lightGlide, sounds[1].frame);
  // The glow's glide and burst come after its 31 ramp steps two frames apart.
  EXPECT_EQ(RevivalFrameOf(trace, "actor 5 new 0 glide"), sounds[1].frame + 31 * 2);
  // The root sees the pause in its next call, sets the halo done, and stands the unit up in
  // the call after.
  const int glowPaused = RevivalLastFrameOf(trace, "actor 3 paused");
  const std::vector<EffectEvent> risen = trace.Events({"hp 1", "flags 1"});
  ASSERT_EQ(risen.size(), 2u);
  EXPECT_EQ(risen[0], (EffectEvent{glowPaused + 2, "hp 1 40"}));
  EXPECT_EQ(risen[1], (EffectEvent{glowPaused + 2, "flags 1 +0 -8"}));
  EXPECT_EQ(At(1).idles, 1);
  EXPECT_EQ(At(1).actor.actor.Status & 0x20, 0);
  // It ends 60 frames after the unit stood up.
  EXPECT_EQ(RevivalFrameOf(trace, "actor 0 free"), glowPaused + 2 + 60);
}

// A failed roll (the target is not fallen) shows the halo and the light without their sounds,
// never releases the glow and restores nothing.
TEST_F(RevivalTest, AFailedReviveShowsHaloAndLightWithoutHp) {
  Place(0, 4, 4);
  Place(1, 6, 4, 30, 80);
  StartRecord(kRevive, 0, {1});
  ASSERT_LT(RunToEnd(), 2000);
  qrvtest::EffectTrace& trace = Trace();
  EXPECT_TRUE(trace.Events({"sound 7022", "sound 706f"}).empty());
  EXPECT_GT(trace.FrameOf("actor 4 new 0 glide"), 2);
  EXPECT_GT(RevivalLastFrameOf(trace, "actor 1 paused"), trace.FrameOf("actor 4 new 0 glide"));
  EXPECT_EQ(trace.FrameOf("actor 3 running"), -1);
  EXPECT_TRUE(trace.Events({"hp", "flags 1"}).empty());
  EXPECT_EQ(At(1).idles, 0);
}

// Children that cannot make their glides end; the revive does not wait for them for ever and
// the unit still stands up.
TEST_F(RevivalTest, AReviveWhoseChildrenFindNoActorsStillEnds) {
  Place(0, 4, 4);
  Place(1, 6, 4, 0, 80, true);
  Occupy(4);
  const EffectActor& root = StartRecord(kRevive, 0, {1});
  Frames(400);
  EXPECT_NE(root.flags & kEffectFree, 0u);
  EXPECT_EQ(At(1).Hp(), 40);
  EXPECT_EQ(At(1).flags & kUnitFallen, 0u);
}

// A target pushed further down while the light falls: the light arrives at the end of its
// glide all the same, and the revive ends.
TEST_F(RevivalTest, TheLightArrivesAtTheEndOfItsGlideWhenTheTargetMovedAway) {
  Place(0, 4, 4);
  RevivalTestUnit& fallen = Place(1, 6, 4, 0, 80, true);
  const EffectActor& root = StartRecord(kRevive, 0, {1});
  Frames(121);
  ASSERT_EQ(Trace().FrameOf("actor 4 new 0 glide"), 121);
  fallen.actor.actor.DispPosY += 64;
  Frames(600);
  EXPECT_NE(root.flags & kEffectFree, 0u);
  EXPECT_EQ(fallen.Hp(), 40);
}

// Recall: the unit on the arrival cell moves one cell down before the recalled unit appears
// there; the HP rises by 999, capped at the maximum, and the unit stands up at the end.
TEST_F(RevivalTest, RecallPushesTheUnitOnTheArrivalCellDown) {
  Place(0, 4, 4).width = 1;
  Place(2, 4, 5).width = 1;
  RevivalTestUnit& fallen = Place(1, 10, 10, 0, 120, true);
  fallen.width = 1;
  fallen.actor.actor.Status |= kHiddenStatus;
  StartRecord(kRecall, 0, {1});
  Frame();
  EXPECT_EQ(fallen.actor.actor.X, 4);
  EXPECT_EQ(fallen.actor.actor.Y, 5);
  EXPECT_EQ(fallen.actor.actor.Status & kHiddenStatus, 0);
  EXPECT_EQ(At(2).actor.actor.Y, 6);
  EXPECT_EQ(fallen.Hp(), 120);
  EXPECT_EQ(fallen.Pattern(), 6);
  EXPECT_NE(fallen.flags & kUnitFallen, 0u);
  ASSERT_LT(RunToEnd(), 2000);
  // 30 ramp steps two frames apart, the end of the ramp, 30 frames, then the end.
  EXPECT_EQ(Trace().Events({"flags 1"}), (std::vector<EffectEvent>{{94, "flags 1 +0 -8"}}));
  EXPECT_EQ(Trace().FrameOf("actor 0 free"), 94);
  EXPECT_EQ(fallen.idles, 1);
}

// Raise: only fallen units in slots 11-13 get a child; each rises with a quarter of its
// maximum HP shown by a popup of the healing digits, and takes on the raised values.
TEST_F(RevivalTest, RaiseLiftsOnlySlotsElevenToThirteen) {
  Place(8, 4, 4);
  Place(9, 6, 4, 0, 100, true);
  Place(11, 8, 4, 0, 100, true);
  Place(13, 10, 4, 0, 90, true);
  StartRecord(kRaise, 8, {9, 11, 13});
  ASSERT_LT(RunToEnd(), 2000);
  qrvtest::EffectTrace& trace = Trace();
  int rises = 0;
  for (const EffectEvent& event : trace.Events({"actor"})) {
    rises += event.text.ends_with(" rise") ? 1 : 0;
  }
  EXPECT_EQ(rises, 2);
  EXPECT_EQ(trace.Count("sound 713c"), 1);
  EXPECT_EQ(At(9).Hp(), 0);
  EXPECT_NE(At(9).flags & kUnitFallen, 0u);
  EXPECT_EQ(At(11).Hp(), 25);
  EXPECT_EQ(At(13).Hp(), 22);
  const std::vector<EffectEvent> popups = trace.Events({"popup"});
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[0].text, "popup 176 25");
  EXPECT_EQ(popups[1].text, "popup 176 22");
  for (const std::int32_t slot : {11, 13}) {
    const BattleUnit& unit = At(slot);
    EXPECT_EQ(unit.flags & kUnitFallen, 0u);
    EXPECT_EQ(unit.actor.actor.Status & (0x20 | kHiddenStatus), 0);
    EXPECT_EQ(unit.stats.Word(CharacterStats::kWaitWord), 80);
    EXPECT_EQ(unit.stats.Word(CharacterStats::kChantRateWord), 80);
    EXPECT_EQ(unit.stats.Magic(0).magic, 22);
    EXPECT_EQ(unit.stats.Magic(1).magic, 4);
    EXPECT_EQ(unit.stats.Spell(0).weight, 50);
  }
  EXPECT_EQ(At(9).stats.Word(CharacterStats::kWaitWord), 0);
}

// The raised values, word by word of the stats record.
TEST(RaisedStatValuesTest, NameTheWaitChantRateFirstTwoActionsAndFirstMagicWeight) {
  const std::vector<std::pair<int, int>> expected = {
      {27, 80}, {28, 80}, {60, 22}, {61, 50}, {62, 1}, {63, 4}, {64, 50}, {65, 1}, {157, 50}};
  std::vector<std::pair<int, int>> table;
  for (const RaisedStatWord& entry : kRaisedStatValues) table.emplace_back(entry.word, entry.value);
  EXPECT_EQ(table, expected);
}

// A tenth of the maximum HP, rounded up, at once.
TEST_F(RevivalTest, TenthHealRestoresATenthRoundedUp) {
  struct Case {
    std::int32_t hp;
    std::int32_t maxHp;
    std::int32_t after;
  };
  const Case cases[] = {{0, 1, 1}, {50, 100, 60}, {10, 95, 20}, {99, 100, 100}};
  std::int32_t slot = 1;
  for (const Case& c : cases) {
    Place(slot, 2 * slot + 4, 8, c.hp, c.maxHp);
    StartRecord(kTenthHeal, 0, {slot});
    ++slot;
  }
  Place(0, 4, 4);
  RunToEnd();
  slot = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(At(slot).Hp(), c.after) << "max " << c.maxHp;
    ++slot;
  }
}

// Drain: the damage is capped at the target's HP and the caster gains exactly that.
TEST_F(RevivalTest, DrainOnAFiveHpTargetTakesFiveAndGivesFive) {
  Place(0, 4, 4, 40, 100);
  Place(8, 5, 4, 5, 100);
  StartRecord(kBigDrain, 0, {8});
  ASSERT_LT(RunToEnd(), 2000);
  EXPECT_EQ(At(8).Hp(), 0);
  EXPECT_EQ(At(0).Hp(), 45);
  EXPECT_EQ(Trace().Count("sound 7065"), 1);
  // Five pulses with their sound, then the damage after the last lean.
  EXPECT_EQ(Trace().Events({"sound 7008"}).size(), 5u);
  EXPECT_EQ(At(0).actor.actor.Vector[0], 0);
  EXPECT_EQ(Engine().lingerFrames, 30);
}

// A drain that does not take (the target is of the caster's side) shows a miss and nothing else.
TEST_F(RevivalTest, AFailedDrainShowsAMissOnly) {
  Place(0, 4, 4, 40, 100);
  Place(1, 5, 4, 50, 100);
  StartRecord(kDrain, 0, {1});
  ASSERT_LT(RunToEnd(), 2000);
  // The miss shows when the first 30 frames are over.
  EXPECT_EQ(Trace().Events({"hp", "popup"}), (std::vector<EffectEvent>{{31, "popup 208 0"}}));
  EXPECT_TRUE(Trace().Events({"sound"}).empty());
}

// Regeneration heals a percent every interval until the restored total reaches half the
// maximum, or until full HP, whichever comes first.
TEST_F(RevivalTest, RegenStopsAtHalfTheMaximumOrAtFullHp) {
  struct Case {
    std::int32_t hp;
    std::vector<std::string> heals;
  };
  const Case cases[] = {
      {10, {"hp 1 20", "hp 1 30", "hp 1 40", "hp 1 50", "hp 1 60"}},
      {85, {"hp 1 95", "hp 1 100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    Place(0, 4, 4);
    Place(1, 6, 4, c.hp, 100);
    StartRecord(kRegen, 0, {1});
    ASSERT_LT(RunToEnd(), 2000);
    std::vector<std::string> heals;
    std::vector<int> frames;
    for (const EffectEvent& event : Trace().Events({"hp 1"})) {
      heals.push_back(event.text);
      frames.push_back(event.frame);
    }
    EXPECT_EQ(heals, c.heals);
    // The call that releases the action is ticked again by the deferred tick of the same
    // frame, so the first interval ends a frame early.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[1] - frames[0], 19);
    for (std::size_t i = 2; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 20);
    EXPECT_EQ(At(1).flags & 0x800, 0u);
    TearDown();
    SetUp();
  }
}

// While the target lies fallen the regeneration heals nothing and keeps its mark.
TEST_F(RevivalTest, RegenHealsNothingWhileTheTargetLiesFallen) {
  Place(0, 4, 4);
  RevivalTestUnit& unit = Place(1, 6, 4, 10, 100);
  StartRecord(kRegen, 0, {1});
  // The glow: 30 frames, 32 steps down, 16 up, 30 frames; then the mark and the first heal.
  Frames(160);
  ASSERT_EQ(unit.Hp(), 20);
  unit.flags |= kUnitFallen;
  Frames(200);
  EXPECT_EQ(unit.Hp(), 20);
  EXPECT_NE(unit.flags & 0x800, 0u);
  unit.flags &= ~kUnitFallen;
  Frames(20);
  EXPECT_EQ(unit.Hp(), 30);
}

// Renewal never ends: after 180 frames it heals every interval while the HP is below the
// maximum.
TEST_F(RevivalTest, RenewHealsEveryIntervalAfter180FramesAndNeverEnds) {
  Place(0, 4, 4);
  Place(1, 6, 4, 10, 100);
  EffectActor& root = StartRecord(kQuickRenew, 0, {1});
  Frames(400);
  const std::vector<EffectEvent> heals = Trace().Events({"hp 1"});
  ASSERT_GE(heals.size(), 3u);
  // The first call goes deferred and runs again in the same frame's deferred tick.
  EXPECT_EQ(heals[0], (EffectEvent{180, "hp 1 15"}));
  EXPECT_EQ(heals[1], (EffectEvent{190, "hp 1 20"}));
  EXPECT_EQ(heals[2], (EffectEvent{200, "hp 1 25"}));
  EXPECT_EQ(At(1).Hp(), 100);
  EXPECT_EQ(root.flags & kEffectFree, 0u);
  EXPECT_TRUE(Engine().IsDeferred(&root));
}

// Every root of the family ended early, by an interrupt or by freeing its tree, mid-effect:
// nothing is left running and no child reads a word of a freed parent (the sanitizer build
// checks the reads).
TEST_F(RevivalTest, RootsEndedEarlyLeaveNothingBehind) {
  struct Case {
    RevivalRecord record;
    std::int32_t target;
    int frames;
  };
  const Case cases[] = {{kRevive, 1, 90},  {kRevive, 1, 200}, {kRecall, 1, 20}, {kRaise, 11, 40},
                        {kRaise, 11, 120}, {kRegen, 2, 150},  {kRenew, 2, 250}, {kDrain, 8, 60}};
  for (const bool interrupt : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.record << " at " << c.frames << " interrupt " << interrupt);
      Place(0, 4, 4);
      Place(1, 6, 4, 0, 80, true);
      Place(2, 6, 6, 20, 100);
      Place(8, 5, 4, 60, 100);
      Place(11, 8, 8, 0, 100, true);
      const std::int32_t owner = c.record == kRaise ? 8 : 0;
      EffectActor& root = StartRecord(c.record, owner, {c.target});
      Frames(c.frames);
      if (interrupt) {
        // As an interrupt does: the handler's next call comes at once.
        root.phase = kPhaseInterrupt;
        root.waitLength = 0;
        Frames(2);
      } else {
        Engine().FreeTree(&root);
      }
      Frames(5);
      EXPECT_TRUE(AllFree());
      // An interrupted regeneration takes its mark away; a freed one is gone with its battle.
      if (interrupt) {
        EXPECT_EQ(At(2).flags & 0x800, 0u);
      }
      TearDown();
      SetUp();
    }
  }
}

}  // namespace
}  // namespace revivaltest
