// The chant indicator, its range ring and the spotlight of an action.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/ring_shape.h"
#include "game/battle/hud/battle_gauge.h"
#include "game/battle/turns/turn_support.h"
#include "game/field/maps/map.h"
#include "tests/game/battle/effects/status_fixture.h"

namespace {

using statustest::StatusTest;
using statustest::StatusUnit;

// Drives the battle's effect engine frame by frame and checks the state it leaves behind. One
// group of tests starts a chant indicator on a placed unit, asks it to end or takes its chanting
// bit away, and follows its phases, motions, sounds and range ring until they are released. The
// other group begins and ends the spotlight of an action and checks which actors are lit, which
// gauges are hidden and how far the picture is greyed. Effects advance only when a test runs a
// frame, so most checks follow a Frame() call, and an end request shows its result one frame
// later.
constexpr std::int32_t kChantSoundStart = 0x7018;
constexpr std::int32_t kChantSoundEnd = 0x7019;

// Each test gives the effect heap a fresh block from the arena after the base set-up, because
// range rings are allocated there. The helpers read the ring table and the battle's overlay list
// directly, so a test can see both who holds a ring and whether it is registered for drawing.
class ChantTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    EffectHeap.Init(ArenaAlloc(FxHeap::kBlockBytes));
  }

  // A chanting unit in slot 1 (party) or 9 (enemy) commanded to `action` at cell (12, 11),
  // and its chant indicator started as the battle starts it.
  EffectActor& StartChant(std::int32_t slot, statustest::StatusRecord action,
                          std::int32_t width = 2, std::int32_t style = 0) {
    // Width and chant style are set before the indicator starts, since its poses, sounds and
    // companion depend on them. The defaults, width 2 and style 0, give a narrow unit with the
    // ordinary indicator.
    StatusUnit& unit = Place(slot, 10, 10);
    unit.width = width;
    unit.chantStyle = style;
    battle_->SetCommand(slot, kCommandMagic, action, -1, -1, 0, 12, 11, 2);
    EffectActor* actor = Engine().AllocActor(slot, statustest::kChant);
    EXPECT_NE(actor, nullptr);
    TargetList self;
    self.count = 1;
    self.slots[0] = slot;
    EffectStart start;
    start.actor = actor;
    start.owner = slot;
    start.targets = &self;
    start.magic = statustest::kChant;
    start.flags = kEffectTopLevel | kEffectDeferred;
    start.paramA = 60;
    start.hasCell = true;
    start.cell[0] = 12;
    start.cell[1] = 11;
    start.cell[2] = 2;
    start.spotlit = false;
    Engine().StartActor(start);
    // The chanting bit must be set before the first frame: an indicator that finds it cleared
    // takes the chant as broken and lets its ring go.
    unit.flags |= kUnitChanting;
    return *actor;
  }
  // Rings are kept in a table parallel to the effect actors, so the indicator's own index finds
  // its ring. Null means it holds none, either because the action has no range or because the ring
  // was released.
  RingShape* RingOf(const EffectActor& actor) {
    return Engine().chantRings[Engine().IndexOf(actor)];
  }
  // Compares addresses and never reads through the pointer, so it can still be asked about a ring
  // whose block has gone back to the heap.
  bool Registered(const FxPrim* prim) const {
    for (const FxPrim* overlay : battle_->overlays) {
      if (overlay == prim) return true;
    }
    return false;
  }
  // Turns field coordinates, 16 to a cell, into screen coordinates under the current scroll.
  // Without a map the scroll counts as 0.
  static POINT Screen(std::int32_t x, std::int32_t y) {
    const Map* map = Game::Instance()->scene;
    return MapToScreen(x, y, map != nullptr ? map->scrollX : 0, map != nullptr ? map->scrollY : 0);
  }
};

TEST_F(ChantTest, PosesOfANarrowUnitCycleThenCloseOnTheEndRequest) {
  EffectActor& chant = StartChant(1, statustest::kSingleSpell);
  StatusUnit& unit = At(1);
  Frame();
  EXPECT_EQ(chant.phase, 1);
  EXPECT_EQ(chant.actor.Status & kEffectHidden, 0);
  EXPECT_NE(chant.actor.Status & kEffectFollows, 0);
  EXPECT_EQ(chant.children[0], nullptr);
  const std::vector<std::int32_t> cycle = {2, 8, 16, 23};
  for (int depth = 0; depth < 4; ++depth) EXPECT_EQ(MotionArg(chant.actor, depth), cycle[depth]);
  Frames(10);
  EXPECT_EQ(chant.phase, 1);
  // EndActor only files the request. The next frame acts on it, moving the phase from 1 to 101 and
  // replacing the cycling poses with the closing ones.
  Engine().EndActor(&chant);
  Frame();
  EXPECT_EQ(chant.phase, 101);
  const std::vector<std::int32_t> closing = {7, 6, 0, 5};
  for (int depth = 0; depth < 4; ++depth) EXPECT_EQ(MotionArg(chant.actor, depth), closing[depth]);
  Frames(5);
  // Phase 101 holds while the closing motion runs.
  EXPECT_NE(unit.flags & kUnitChanting, 0u);
  // Stopping the motion by hand stands for its natural end. The release then takes two frames: the
  // first clears the chanting bit and hides the indicator, the second frees the actor.
  battle_->StopMotion(chant.actor, 0);
  Frame();
  EXPECT_EQ(unit.flags & kUnitChanting, 0u);
  EXPECT_NE(chant.actor.Status & kEffectHidden, 0);
  Frame();
  EXPECT_NE(chant.flags & kEffectFree, 0u);
  EXPECT_EQ(SoundCount(kChantSoundStart), 1);
  EXPECT_EQ(SoundCount(kChantSoundEnd), 1);
}

// A width of 3 is enough to get a second effect actor, held as the indicator's first child. Both
// halves run their own motion, but the indicator decides when the pair closes, hides and is freed.
TEST_F(ChantTest, AWideUnitsIndicatorHasACompanionHalf) {
  EffectActor& chant = StartChant(1, statustest::kSingleSpell, 3);
  Frame();
  EffectActor* companion = chant.children[0];
  ASSERT_NE(companion, nullptr);
  // The companion follows the indicator, not the unit: its sync number is the battle's actor base
  // plus the indicator's own actor number.
  EXPECT_EQ(companion->actor.SyncActor, battle_->GetActorBase() + Engine().ActorNumber(chant));
  EXPECT_NE(companion->actor.Status & kEffectFollows, 0);
  EXPECT_EQ(companion->actor.Status & kEffectHidden, 0);
  const auto offset = [](const EffectActor& a) {
    return std::vector<std::int32_t>{a.actor.Vector[0], a.actor.Vector[1], a.actor.Vector[2]};
  };
  // The two offsets are exact opposites, so the halves sit evenly on either side of the point they
  // share.
  EXPECT_EQ(offset(*companion), (std::vector<std::int32_t>{0, 64, -64}));
  EXPECT_EQ(offset(chant), (std::vector<std::int32_t>{0, -64, 64}));
  EXPECT_EQ(MotionArg(chant.actor, 0), 2);
  EXPECT_EQ(MotionArg(chant.actor, 2), 0);
  EXPECT_EQ(MotionArg(chant.actor, 3), 7);
  EXPECT_EQ(MotionArg(companion->actor, 0), 2);
  EXPECT_EQ(MotionArg(companion->actor, 2), 8);
  EXPECT_EQ(MotionArg(companion->actor, 3), 15);
  Engine().EndActor(&chant);
  Frame();
  // After the end request both halves carry the same colour and closing motion. The casts are
  // needed because MotionArg takes a non-const actor.
  for (const EffectActor* half : {&chant, companion}) {
    EXPECT_EQ(half->actor.Color, 0x207FFF);
    EXPECT_EQ(MotionArg(const_cast<Actor&>(half->actor), 0), 8);
    EXPECT_EQ(MotionArg(const_cast<Actor&>(half->actor), 1), 32);
    EXPECT_EQ(MotionArg(const_cast<Actor&>(half->actor), 2), 30);
  }
  // Only the indicator's motion is stopped here, yet the companion is hidden as well on the next
  // frame.
  battle_->StopMotion(chant.actor, 0);
  Frame();
  EXPECT_NE(companion->actor.Status & kEffectHidden, 0);
  Frame();
  // The companion goes with the indicator.
  EXPECT_NE(chant.flags & kEffectFree, 0u);
  EXPECT_NE(companion->flags & kEffectFree, 0u);
}

// The closing motion never ends on this engine: the indicator stops it after 600 frames.
TEST_F(ChantTest, AClosingMotionThatNeverEndsIsStoppedAfterSixHundredFrames) {
  EffectActor& chant = StartChant(1, statustest::kSingleSpell);
  Frame();
  Engine().EndActor(&chant);
  int frames = 0;
  // The cap of 1000 keeps a broken limit from hanging the test; it would fail the upper bound
  // below instead. The two frames of slack allow for the frame that takes the end request and the
  // one that finishes the chant.
  while (frames < 1000 && (At(1).flags & kUnitChanting) != 0) {
    Frame();
    ++frames;
  }
  EXPECT_GE(frames, kMotionWaitLimit);
  EXPECT_LE(frames, kMotionWaitLimit + 2);
  EXPECT_FALSE(MotionRuns(chant.actor));
}

TEST_F(ChantTest, AQuietChantWaitsTwentyFramesWithoutMovingItsRing) {
  EffectActor& chant = StartChant(1, statustest::kCentreSpell, 2, 5);
  Frame();
  RingShape* ring = RingOf(chant);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(SoundCount(kChantSoundStart), 1);
  Engine().EndActor(&chant);
  Frame();
  EXPECT_EQ(SoundCount(kChantSoundEnd), 1);
  const float x = ring->vertices[0].sx;
  // Moving the unit by 32 after noting the ring's first vertex would shift a ring that was still
  // being placed around it, so an unchanged x shows that the ring stays put during the wait.
  At(1).actor.actor.DispPosX += 32;
  int frames = 0;
  while (frames < 40 && (At(1).flags & kUnitChanting) != 0) {
    EXPECT_EQ(ring->vertices[0].sx, x);
    Frame();
    ++frames;
  }
  // The frame that took the end request and played the end sound ran before the loop, so the 20
  // counted here are the frames after it.
  EXPECT_EQ(frames, 20);
  EXPECT_EQ(RingOf(chant), nullptr);
}

TEST_F(ChantTest, TheOtherQuietStyleAlsoPlaysNoMotion) {
  EffectActor& chant = StartChant(1, statustest::kSingleSpell, 2, 6);
  Frame();
  EXPECT_FALSE(MotionRuns(chant.actor));
  EXPECT_EQ(chant.actor.Status & kEffectHidden, kEffectHidden);
  EXPECT_EQ(SoundCount(kChantSoundStart), 1);
}

TEST_F(ChantTest, AChantOfTheUnitsOwnMotionPlaysItAndIdlesAfter) {
  // With style 7 the closing motion runs on the unit's own actor, not on the indicator, so the
  // test reads and stops the motion there.
  EffectActor& chant = StartChant(1, statustest::kSingleSpell, 2, 7);
  StatusUnit& unit = At(1);
  Frame();
  EXPECT_EQ(SoundCount(kChantSoundStart), 1);
  Engine().EndActor(&chant);
  Frame();
  Actor& own = unit.actor.actor;
  const std::vector<std::int32_t> motion = {7, 6, 128, 134};
  for (int depth = 0; depth < 4; ++depth) EXPECT_EQ(MotionArg(own, depth), motion[depth]);
  // The idle count is taken while the motion still runs. Three more frames must leave the chant
  // going, and only the end of the motion may add exactly one idle.
  const int idles = unit.idles;
  Frames(3);
  EXPECT_NE(unit.flags & kUnitChanting, 0u);
  battle_->StopMotion(own, 0);
  Frame();
  EXPECT_EQ(unit.flags & kUnitChanting, 0u);
  EXPECT_EQ(unit.idles, idles + 1);
  EXPECT_EQ(SoundCount(kChantSoundEnd), 1);
}

// The ring of a chanted action: an area action's on its target cell, a centre action's on
// the unit; an enemy's has the enemy colour and is 8 wider; none for a single target.
TEST_F(ChantTest, TheRangeRingSitsWhereTheActionWillLand) {
  const struct {
    const char* what;
    std::int32_t slot;
    statustest::StatusRecord action;
    bool onCell;
    std::uint32_t colour;
    std::int32_t wider;
  } cases[] = {
      {"area, party", 1, statustest::kAreaSpell, true, 0x80, 0},
      {"centre, party", 2, statustest::kCentreSpell, false, 0x80, 0},
      {"area, enemy", 9, statustest::kAreaSpell, true, 0x800080, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EffectActor& chant = StartChant(c.slot, c.action);
    Frame();
    RingShape* ring = RingOf(chant);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(Registered(ring));
    EXPECT_NE(ring->registeredFlag, 0);
    EXPECT_EQ(ring->softwareVisible, 0);
    MagicCopy record;
    DataTables::Current()->GetMagic(record, c.action);
    // The expected radius is 16 per cell of the area plus 8, and 8 more for an enemy: an area size
    // of 2 gives 40 for the party and 48 for an enemy.
    const std::int32_t radius = battle_->AreaSize(c.slot, record) * 16 + 8 + c.wider;
    // The action is aimed at cell (12, 11), which is (192, 176) in field units, while the unit
    // stands at cell (10, 10), or (160, 160). The distance between them tells a ring on the target
    // from one on the unit.
    const POINT centre = c.onCell ? Screen(12 * 16, 11 * 16) : Screen(10 * 16, 10 * 16);
    EXPECT_FLOAT_EQ(ring->vertices[0].sx, static_cast<float>(centre.x + 16 + radius));
    EXPECT_FLOAT_EQ(ring->vertices[0].sy, static_cast<float>(centre.y + 8));
    EXPECT_FLOAT_EQ(ring->vertices[16].sx, static_cast<float>(centre.x + 16 + radius - 5));
    // The mask leaves out the top byte, so only the colour itself is compared.
    EXPECT_EQ(ring->vertices[0].color & 0xFFFFFF, c.colour);
    // Breaking the chant and running a frame releases this ring before the next case starts its
    // own.
    At(c.slot).flags &= ~kUnitChanting;
    Frame();
  }
  EffectActor& single = StartChant(3, statustest::kSingleSpell);
  Frame();
  EXPECT_EQ(RingOf(single), nullptr);
}

// A chant broken from outside (a stop or confusion takes the chanting bit) gives its ring
// back at its next call.
TEST_F(ChantTest, ABrokenChantReleasesItsRingAtItsNextCall) {
  EffectActor& chant = StartChant(1, statustest::kAreaSpell);
  Frame();
  RingShape* ring = RingOf(chant);
  ASSERT_NE(ring, nullptr);
  At(1).flags &= ~kUnitChanting;
  Frame();
  EXPECT_EQ(RingOf(chant), nullptr);
  EXPECT_FALSE(Registered(ring));
  // The block is free again: the same size comes from the same place.
  EXPECT_EQ(EffectHeap.Alloc(sizeof(RingShape)), static_cast<void*>(ring));
}

TEST_F(ChantTest, AStopBreaksTheChantAndItsRing) {
  EffectActor& chant = StartChant(1, statustest::kCentreSpell);
  // The unit in slot 8 has to exist before the stop starts, as it is the one that casts it on slot
  // 1.
  Place(8, 12, 10);
  Frame();
  ASSERT_NE(RingOf(chant), nullptr);
  StartStatus(statustest::kStop, 8, {1});
  Frame();
  EXPECT_EQ(At(1).flags & kUnitChanting, 0u);
  EXPECT_EQ(RingOf(chant), nullptr);
}

// Starts every test with the focus on and dimming off, so a spotlight begins at once and leaves
// the picture's grey alone unless the test changes either setting.
class SpotlightTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    battle_->focusDuringAction = 1;
    battle_->dimDuringAction = 0;
  }
  // Gauges for the unit, shown.
  void GiveGauges(BattleUnit& unit) {
    unit.gauge = ArenaNew<BattleGauge>();
    unit.atGauge = ArenaNew<AtGauge>();
    unit.gauge->visible = 1;
    unit.atGauge->visible = 1;
  }
  static bool Lit(const Actor& actor) { return (actor.Status & kEffectSpotlit) != 0; }
};

TEST_F(SpotlightTest, NothingWithoutFocusAndNothingTheSecondTime) {
  Place(0, 10, 10);
  Place(8, 12, 10);
  EffectActor& action = StartStatus(statustest::kExpose, 0, {8});
  battle_->focusDuringAction = 0;
  Engine().BeginSpotlight(action, 16, nullptr, 0, nullptr);
  // A value of -1 means that no spotlight is open.
  EXPECT_EQ(Engine().spotlightValue, -1);
  EXPECT_FALSE(Lit(At(0).actor.actor));

  battle_->focusDuringAction = 1;
  Engine().BeginSpotlight(action, 16, nullptr, 0, nullptr);
  EXPECT_EQ(Engine().spotlightValue, 16);
  StatusUnit& late = Place(9, 14, 10);
  const std::int32_t list[] = {1, 2};
  const std::int32_t slots[] = {9};
  // This second call differs in value, list and slots, so anything it changed would show: the
  // value stays 16, the list stays null and unit 9 stays dark.
  Engine().BeginSpotlight(action, 32, list, 1, slots);
  EXPECT_EQ(Engine().spotlightValue, 16);
  EXPECT_EQ(Engine().spotlightList, nullptr);
  EXPECT_FALSE(Lit(late.actor.actor));
  Engine().EndSpotlight();
  EXPECT_EQ(Engine().spotlightValue, -1);
}

// An attack's added effect turns the focus off for the rest of its action; a spotlight that
// began before still ends with the action, whose memory its picture lies in.
TEST_F(SpotlightTest, ASpotlightEndsAlthoughTheFocusWentOffSinceItBegan) {
  Place(0, 10, 10);
  Place(8, 12, 10);
  EffectActor& action = StartStatus(statustest::kExpose, 0, {8});
  Engine().BeginSpotlight(action, 16, nullptr, 0, nullptr);
  ASSERT_NE(Game::Instance()->pictureView, nullptr);
  battle_->focusDuringAction = 0;
  Engine().EndSpotlight();
  EXPECT_EQ(Engine().spotlightValue, -1);
  EXPECT_EQ(Game::Instance()->pictureView, nullptr);
  EXPECT_FALSE(Lit(At(0).actor.actor));
}

TEST_F(SpotlightTest, BeginLightsTheActionsActorsAndWhatFollowsThem) {
  // The battle's actor table: unit s is actor s.
  Game& game = *Game::Instance();
  // The game's table is swapped for a local vector and must be put back before the test returns,
  // or the game would keep a pointer to freed memory. The checks in between are all EXPECT, which
  // carry on after a failure and so still reach the restore.
  Actor** const savedTable = game.actors;
  const std::int32_t savedCount = game.actorCount;
  std::vector<Actor*> table(128, nullptr);
  game.actors = table.data();
  game.actorCount = 128;
  Place(0, 10, 10);
  Place(8, 12, 10);
  Place(9, 13, 10);
  Place(10, 14, 10);
  StatusUnit& bystander = Place(11, 15, 10);
  for (std::int32_t s = 0; s < 12; ++s) {
    if (battle_->units[s] != nullptr) game.actors[s] = &battle_->units[s]->actor.actor;
  }
  EffectActor& action = StartStatus(statustest::kExpose, 0, {8, 9});
  EffectActor& follower = StartStatus(statustest::kExpose, 0, {8});
  // The lit bit is cleared first, so that finding it later proves BeginSpotlight set it. The sync
  // number 8 names unit 8, a target of the action, while the stranger below follows unit 11, which
  // has no part in it.
  follower.actor.Status &= ~kEffectSpotlit;
  follower.actor.Status |= kEffectFollows;
  follower.actor.SyncActor = 8;
  EffectActor& stranger = StartStatus(statustest::kExpose, 0, {11});
  stranger.actor.Status &= ~kEffectSpotlit;
  stranger.actor.Status |= kEffectFollows;
  stranger.actor.SyncActor = 11;
  // Markers are lit by the same rule: marker 3 follows unit 10, which is in the extra slots, and
  // marker 4 follows the bystander.
  battle_->markers[3].actor.Status = kEffectFollows;
  battle_->markers[3].actor.SyncActor = 10;
  battle_->markers[4].actor.Status = kEffectFollows;
  battle_->markers[4].actor.SyncActor = 11;
  GiveGauges(At(0));
  GiveGauges(At(8));
  GiveGauges(bystander);
  bystander.flags |= kUnitFallen;
  const std::int32_t slots[] = {10};
  // Unit 10 is not a target of the action; it is lit only because the slot list passed here names
  // it.
  Engine().BeginSpotlight(action, 16, nullptr, 1, slots);
  EXPECT_TRUE(Lit(At(0).actor.actor));
  EXPECT_TRUE(Lit(At(8).actor.actor));
  EXPECT_TRUE(Lit(At(9).actor.actor));
  EXPECT_TRUE(Lit(At(10).actor.actor));
  EXPECT_FALSE(Lit(bystander.actor.actor));
  EXPECT_TRUE(Lit(follower.actor));
  EXPECT_FALSE(Lit(stranger.actor));
  EXPECT_TRUE(Lit(battle_->markers[3].actor));
  EXPECT_FALSE(Lit(battle_->markers[4].actor));
  EXPECT_NE(game.pictureView, nullptr);
  // Gauges are hidden for the whole battle, including those of the bystander, who is not lit.
  for (StatusUnit* unit : {&At(0), &At(8), &bystander}) {
    EXPECT_EQ(unit->gauge->visible, 0);
    EXPECT_EQ(unit->atGauge->visible, 0);
  }

  Engine().EndSpotlight();
  EXPECT_EQ(game.pictureView, nullptr);
  for (const Actor* actor : {&At(0).actor.actor, &follower.actor, &battle_->markers[3].actor}) {
    EXPECT_FALSE(Lit(*actor));
  }
  // Every unit in play gets its AT gauge back; only the party its HP gauge.
  EXPECT_EQ(At(0).gauge->visible, 1);
  EXPECT_EQ(At(0).atGauge->visible, 1);
  EXPECT_EQ(At(8).gauge->visible, 0);
  EXPECT_EQ(At(8).atGauge->visible, 1);
  // The bystander has fallen, so even its AT gauge stays hidden when the spotlight ends.
  EXPECT_EQ(bystander.gauge->visible, 0);
  EXPECT_EQ(bystander.atGauge->visible, 0);
  game.actors = savedTable;
  game.actorCount = savedCount;
}

TEST_F(SpotlightTest, ADimmedSpotlightFadesSixtyStepsInAndOut) {
  Place(0, 10, 10);
  Place(8, 12, 10);
  EffectActor& action = StartStatus(statustest::kExpose, 0, {8});
  battle_->dimDuringAction = 1;
  Game& game = *Game::Instance();
  Engine().BeginSpotlight(action, 16, nullptr, 0, nullptr);
  // No frame is run between the call and this check, so BeginSpotlight itself carries the fade to
  // its full 60, and EndSpotlight likewise brings it back to 0 before returning.
  EXPECT_EQ(game.pictureGrey, 60);
  Engine().EndSpotlight();
  EXPECT_EQ(game.pictureGrey, 0);
}

// The battle's execution of an action: 121 frames of fading each way around it, none in the
// special battle.
TEST_F(SpotlightTest, TheSpecialBattleNeverDims) {
  // Motions end at once here, so the haste's aura does not wait on them.
  battle_->scripts = nullptr;
  Game::Instance()->scriptEngine = nullptr;
  Place(0, 10, 10);
  Place(8, 12, 10);
  std::uint32_t frames[2] = {};
  for (int special = 0; special < 2; ++special) {
    battle_->special = static_cast<std::uint8_t>(special);
    battle_->SetCommand(0, kCommandCraft1, statustest::kHaste, -1, 8, kModeApproach, 12, 10, 2);
    // The counter's advance divided by the units per frame gives the frames the action took,
    // measured the same way for both kinds of battle.
    const std::uint32_t before = turns::CounterA();
    battle_->ExecuteAction(0, statustest::kHaste, kCommandCraft1, false, true);
    frames[special] = (turns::CounterA() - before) / turns::kFrameUnits;
    EXPECT_EQ(Engine().spotlightValue, -1);
    EXPECT_EQ(Game::Instance()->pictureGrey, 0);
    // Haste is taken off again and leftover effects are run down and freed, so that the second
    // pass starts from the same state and differs only in the special setting.
    At(8).flags &= ~kStatusHaste;
    Frames(10);
    for (EffectActor& actor : Engine().actors) {
      if ((actor.flags & kEffectFree) == 0) Engine().FreeTree(&actor);
    }
  }
  // Everything both runs have in common cancels out in the subtraction, leaving just the fades:
  // 121 frames in and 121 out, 242 in all.
  EXPECT_EQ(frames[0] - frames[1], 2u * 121u);
}

}  // namespace
