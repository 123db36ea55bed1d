// The boss's four attacks on a battle of the boss (arms in slots 8 and 9, body in slot 10) and
// hand-made party units, with an effect-motion file of short motions 0, 1, 2, 3 and 6 and
// motions of the battle that end a fixed number of frames after they start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_children.h"
#include "game/battle/effects/effect_motion_file.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/units/arm_unit.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "host/random.h"
#include "tests/game/battle/effects/summon_fixture.h"
#include "tests/support/effect_trace.h"
#include "tests/support/fake_map.h"
#include "tools/battle_writers/effect_motion_builder.h"
#include "tools/battle_writers/fx_texture_pages.h"
#include "tools/battle_writers/magic_boss.h"

namespace bossattacktest {
namespace {

using qrvtest::EffectEvent;
using qrvtest::EffectTrace;

enum BossRecord : std::uint16_t {
  kStrike = 2,
  kRain = 3,
  kCarry = 4,
  kVolley = 5,
};

constexpr std::int32_t kBody = 10;
constexpr std::int32_t kLeftArm = 8;
constexpr std::int32_t kRightArm = 9;
constexpr std::int32_t kHero = 0;
constexpr std::int32_t kSecondHero = 1;
// The motions of the test's file wait this many frames and end.
constexpr std::int32_t kScriptWait = 10;

std::vector<qrvtools::MagicSpec> BossMagic() {
  std::vector<qrvtools::MagicSpec> magic = attacktest::AttackMagic();
  magic[kStrike] = qrvtools::BossStrikeMagic(10);
  magic[kRain] = qrvtools::BossRainMagic(10);
  magic[kCarry] = qrvtools::BossCarryMagic(10);
  magic[kVolley] = qrvtools::BossVolleyMagic(10);
  return magic;
}

// Motions 0, 1, 2, 3 and 6, each a short wait on the left arm.
std::vector<std::uint8_t> BossMotionFile() {
  qrvtools::EffectMotionBuilder builder;
  for (std::int32_t motion = 0; motion <= 6; ++motion) builder.Motion(motion);
  for (const std::int32_t motion : {0, 1, 2, 3, 6}) {
    const std::string label = "m" + std::to_string(motion);
    builder.Group(motion, kLeftArm, {label});
    builder.Script(label).Wait(kScriptWait).End();
  }
  return builder.Build();
}

void NameBossHandlers(EffectTrace& trace) {
  trace.Name(&BattleEffects::BossStrikeHandler, "strike");
  trace.Name(&BattleEffects::BossRainHandler, "rain");
  trace.Name(&BattleEffects::ShowerChild, "shower");
  trace.Name(&BattleEffects::BossCarryHandler, "carry");
  trace.Name(&BattleEffects::GridBlastChild, "grid");
  trace.Name(&BattleEffects::BossVolleyHandler, "volley");
  trace.Name(&BattleEffects::VolleyChild, "half");
  trace.Name(&BattleEffects::ShotChild, "shot");
  trace.Name(&BattleEffects::MotionSetChild, "motion");
  trace.Name(&BattleEffects::FlareChild, "flare");
  trace.Name(&BattleEffects::BurstChild, "burst");
  trace.Name(&BattleEffects::ImplodeChild, "implode");
}

class BossAttackTest : public summontest::SummonTest {
 protected:
  void SetUp() override {
    std::map<FileId, qrvtools::ArchiveEntry> extra;
    for (int page = 0; page < 2; ++page) {
      extra[qrvtools::kBattleTexturePageFiles[page]] =
          qrvtools::ArchiveEntry::Packed(qrvtools::EffectTexturePagePicture(page));
    }
    extra[static_cast<FileId>(kEffectMotionFileId)] =
        qrvtools::ArchiveEntry::Packed(BossMotionFile());
    StartEngineBattle(BossMagic(), extra);
    LayField();
    // The flare and the bursts draw from the effect texture page.
    CurrentBattle = battle_;
    EffectTexturePage.Init();
    battle_->ClearOverlays();
    EffectHeap.Init(ArenaAlloc(FxHeap::kBlockBytes));
    ReadyStage();
    PlaceBoss();
  }
  void TearDown() override {
    game_->scene = nullptr;
    EndEngineBattle();
  }

  template <class U>
  U& PlaceBossPart(std::int32_t slot, std::int32_t x, std::int32_t y) {
    U& unit = NewUnit<U>(slot, kUnitEnemySide, x, y);
    unit.stats.SetWord(CharacterStats::kMaxHpWord, 999);
    unit.stats.SetWord(CharacterStats::kHpWord, 999);
    unit.stats.SetWord(CharacterStats::kHitWord, 100);
    unit.stats.SetWord(CharacterStats::kAttackWord, 60);
    fxfixture::PutOnCell(unit, x, y);
    return unit;
  }
  void PlaceBoss() {
    PlaceBossPart<ArmUnit>(kLeftArm, 36, 8);
    PlaceBossPart<ArmUnit>(kRightArm, 44, 8);
    PlaceBossPart<BossBodyUnit>(kBody, 40, 6);
  }

  // Starts `record` of the body on the targets, aimed at `cell`.
  EffectActor& Cast(BossRecord record, const std::vector<std::int32_t>& targets,
                    std::array<std::int32_t, 3> cell = {0, 0, 0}) {
    return fxfixture::StartRoot(
        Engine(), {.owner = kBody, .targets = targets, .magic = record, .cell = cell.data()});
  }

  // The live actor running `handler` with the lowest index; null none.
  EffectActor* Find(EffectHandler handler) {
    for (EffectActor& actor : Engine().actors) {
      if ((actor.flags & kEffectFree) == 0 && actor.handler == handler) return &actor;
    }
    return nullptr;
  }

  qrvtest::FakeMap map_;
};

// ---- The strike.

// Motion 0 at once, the swing after 211 frames, the blow 4 frames later with its flare on slot
// 8 and the jolts of the picture, 2 frames each; the action lasts while its flare burns.
TEST_F(BossAttackTest, StrikeHitsAfter211FramesWithAFlareAndJolts) {
  Place(kHero, 10, 10);
  EffectTrace trace(*battle_, Engine());
  NameBossHandlers(trace);
  Cast(kStrike, {kHero});
  ASSERT_LT(TraceToEnd(trace), 3000);
  constexpr int kSwing = 1 + 211;
  constexpr int kBlow = kSwing + 4;
  // The flare burns its 60 frames; the action ends in the frame after.
  constexpr int kEnd = kBlow + 61;
  const std::vector<EffectEvent> expected = {
      {0, "actor 0 new -1 strike"},   {1, "actor 0 phase 1"},
      {1, "actor 1 new 0 motion"},    {kSwing, "sound 712c"},
      {kSwing, "actor 0 phase 2"},    {kBlow, "sound 712d"},
      {kBlow, "actor 0 phase 3"},     {kBlow, "rect 16 0 512 320"},
      {kBlow + 2, "actor 0 phase 4"}, {kBlow + 2, "rect 0 0 512 320"},
      {kBlow + 4, "actor 0 phase 5"}, {kBlow + 4, "rect 8 0 512 320"},
      {kBlow + 6, "actor 0 phase 6"}, {kBlow + 6, "rect 0 0 512 320"},
      {kEnd, "actor 0 free"},
  };
  EXPECT_EQ(trace.Events({"actor 0 ", "actor 1 new", "sound 712", "rect"}), expected);
  std::vector<int> flares;
  for (const EffectEvent& event : trace.Events({"actor"})) {
    if (event.text.ends_with(" new 0 flare")) flares.push_back(event.frame);
  }
  EXPECT_EQ(flares, std::vector<int>{kBlow});
  EXPECT_LT(Hp(kHero), 999);
  EXPECT_EQ(trace.Count("hp 0 " + std::to_string(Hp(kHero))), 1);
}

TEST_F(BossAttackTest, StrikeFlareStandsOnSlot8AtTheTargetsScreenPoint) {
  Place(kHero, 10, 10);
  map_.scrollX = 40;
  map_.scrollY = 24;
  game_->scene = &map_;
  Cast(kStrike, {kHero});
  EffectActor* flare = nullptr;
  for (int frame = 0; frame < 220 && flare == nullptr; ++frame) {
    Frame();
    flare = Find(&BattleEffects::FlareChild);
  }
  ASSERT_NE(flare, nullptr);
  const POINT screen = MapToScreen(160, 160, 40, 24);
  EXPECT_EQ(flare->targets[1], kLeftArm);
  EXPECT_EQ(flare->paramA, screen.x + 16);
  EXPECT_EQ(flare->paramB, screen.y - 8);
}

// ---- The rain.

// The screen x of the target cell ((x + 1) x 16, with the map's scroll) picks the side: 323
// rains from the left with motion 1 and row A8, 324 from the right with motion 6 and row A9.
TEST_F(BossAttackTest, RainPicksItsSideByTheTargetCellsScreenX) {
  struct Case {
    std::int32_t scrollX;
    std::int32_t screenX;
    std::int32_t motion;
    std::size_t row;
  };
  game_->scene = &map_;
  for (const Case& c : {Case{29, 323, 1, 8}, Case{28, 324, 6, 9}}) {
    SCOPED_TRACE(c.screenX);
    Engine().ResetActors();
    map_.scrollX = c.scrollX;
    Place(kHero, 20, 10);
    ASSERT_EQ(MapToScreen(21 * 16, 12 * 16, c.scrollX, 0).x, c.screenX);
    EffectActor& root = Cast(kRain, {kHero}, {20, 10, 2});
    Frame();
    ASSERT_NE(root.children[0], nullptr);
    EXPECT_EQ(root.children[0]->handler, &BattleEffects::MotionSetChild);
    EXPECT_EQ(root.children[0]->paramA, c.motion);
    // The motion's one script runs on the left arm.
    const EffectActor* script = root.children[0]->children[0];
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->handler, &BattleEffects::MotionScriptChild);
    EXPECT_EQ(script->targets[1], kLeftArm);
    for (int frame = 0; frame < 180 && Find(&BattleEffects::ShowerChild) == nullptr; ++frame) {
      Frame();
    }
    const EffectActor* shower = Find(&BattleEffects::ShowerChild);
    ASSERT_NE(shower, nullptr);
    EXPECT_EQ(EffectArgAs<const BurstParams*>(shower->argA), &kBurstRowsA[c.row]);
    RunUntilFree(root);
  }
}

// Three showers 90 and 45 frames apart after the 178 frames of the motion; each falls 45
// frames, bursts and splashes; then every target is hit once under one impact sound.
TEST_F(BossAttackTest, RainSendsThreeShowersAndHitsEveryTarget) {
  Place(kHero, 10, 10);
  Place(kSecondHero, 11, 12);
  EffectTrace trace(*battle_, Engine());
  NameBossHandlers(trace);
  Cast(kRain, {kHero, kSecondHero}, {10, 11, 2});
  ASSERT_LT(TraceToEnd(trace), 3000);
  std::vector<int> showers;
  for (const EffectEvent& event : trace.Events({"actor"})) {
    if (event.text.ends_with(" shower")) showers.push_back(event.frame);
  }
  constexpr int kFirst = 1 + 178;
  EXPECT_EQ(showers, (std::vector<int>{kFirst, kFirst + 90, kFirst + 135}));
  const int hit = kFirst + 225;
  EXPECT_EQ(trace.FrameOf("actor 0 phase 5"), hit);
  EXPECT_EQ(trace.FrameOf("sound 7015"), hit);
  EXPECT_EQ(trace.Count("sound 7015"), 1);
  EXPECT_EQ(trace.Count("sound 712e"), 3);
  EXPECT_EQ(trace.Count("sound 712f"), 3);
  EXPECT_EQ(trace.Count("sound 7130"), 3);
  EXPECT_LT(Hp(kHero), 999);
  EXPECT_LT(Hp(kSecondHero), 999);
  EXPECT_GT(trace.FrameOf("actor 0 free"), hit);
}

// A shower falls from the right arm's muzzle (84 pixels along its aim from its joint; with no
// arm effect answering, from (84, 0) of the screen) 16 pixels lower, then splashes ten images
// in two columns two cells either side of the target cell, rows 4 cells apart upward.
TEST_F(BossAttackTest, ShowerFallsFromTheRightArmsMuzzleAndSplashesBesideTheCell) {
  map_.scrollX = 8;
  map_.scrollY = 4;
  game_->scene = &map_;
  Place(kHero, 10, 10);
  EffectActor& root = Cast(kRain, {kHero}, {10, 11, 2});
  EffectActor* shower = nullptr;
  for (int frame = 0; frame < 200 && shower == nullptr; ++frame) {
    Frame();
    shower = Find(&BattleEffects::ShowerChild);
  }
  ASSERT_NE(shower, nullptr);
  EXPECT_EQ(shower->targets[kEffectTargetCell], 10);
  const ArmPoint muzzle = ArmUnit::ArmTip(1, 84);
  const POINT at = map_.ScreenToMap(muzzle.x, muzzle.y);
  EXPECT_EQ(shower->actor.DispPosX, at.x);
  EXPECT_EQ(shower->actor.DispPosY, at.y + 16);
  EXPECT_TRUE(shower->actor.Status & 0x20000);
  for (int frame = 0; frame < 60 && shower->phase < 3; ++frame) Frame();
  ASSERT_EQ(shower->phase, 3);
  struct Place3 {
    std::int32_t x, y, z;
    bool operator==(const Place3&) const = default;
  };
  std::vector<Place3> splashes;
  for (int i = 1; i <= 10; ++i) {
    const Actor& image = shower->children[i]->actor;
    splashes.push_back({image.DispPosX / 16, image.DispPosY / 16, image.DispPosZ / 16});
  }
  const std::vector<Place3> expected = {{8, 11, 2},  {12, 11, 2}, {8, 7, 6},   {12, 7, 6},
                                        {8, 3, 10},  {12, 3, 10}, {8, -1, 14}, {12, -1, 14},
                                        {8, -5, 18}, {12, -5, 18}};
  EXPECT_EQ(splashes, expected);
  RunUntilFree(root);
}

// ---- The carry.

// The target shudders in ten calls two frames apart, flies to (752, 144, 192) in half its
// distance in frames, waits, motion 2 and the grid blast play, it flies back in a fifth of the
// distance, stands where it began and takes the damage once; its offset bit comes back.
TEST_F(BossAttackTest, CarryTakesTheTargetOutAndBackAndHitsItOnce) {
  attacktest::AttackUnit& hero = Place(kHero, 10, 10);
  Actor& self = hero.actor.actor;
  self.Status |= 0x8000 | 0x10000;
  EffectTrace trace(*battle_, Engine());
  NameBossHandlers(trace);
  const EffectActor& root = Cast(kCarry, {kHero});
  trace.Record(0);
  std::vector<std::int32_t> shudder;
  std::vector<int> arrivals;
  std::int32_t lastX = self.DispPosX;
  int frame = 0;
  bool farEnd = false;
  while (frame < 3000 && (root.flags & kEffectFree) == 0) {
    Frame();
    trace.Record(++frame);
    if (root.phase == 1 || (root.phase == 2 && shudder.size() < 10)) {
      if (self.DispPosX != lastX) shudder.push_back(self.DispPosX);
    }
    lastX = self.DispPosX;
    if (!farEnd && self.DispPosX == 752 && self.DispPosY == 144 && self.DispPosZ == 192) {
      farEnd = true;
      arrivals.push_back(frame);
    }
    if (root.phase == 11) {
      EXPECT_EQ(self.Status & 0x8000, 0);
    }
  }
  ASSERT_TRUE(root.flags & kEffectFree);
  EXPECT_EQ(shudder, (std::vector<std::int32_t>{162, 160, 162, 160, 162, 160, 162, 160, 162, 160}));
  // |D| in x and y: hypot(592, 16).
  const double distance = std::hypot(592.0, 16.0);
  const int out = static_cast<int>(0.5 * distance);
  const int back = static_cast<int>(0.2 * distance);
  constexpr int kLift = 2 + 2 * 9;
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0], kLift + out);
  const int motion = kLift + out + 1 + 20;
  const int returning = motion + 160 + 355;
  const std::vector<EffectEvent> expected = {
      {0, "actor 0 new -1 carry"},
      {1, "sound 7143"},
      {1, "actor 0 phase 1"},
      {kLift, "sound 7134"},
      {kLift, "actor 0 phase 2"},
      {kLift + out + 1, "actor 0 phase 3"},
      {motion, "actor 0 phase 4"},
      {motion, "actor 1 new 0 motion"},
      {motion + 160, "actor 0 phase 10"},
      {returning, "sound 712c"},
      {returning, "actor 0 phase 11"},
      {returning + back + 1, "sound 7015"},
      {returning + back + 1, "actor 0 phase 13"},
      {returning + back + 1, "rect 16 0 512 320"},
      {returning + back + 3, "actor 0 phase 14"},
      {returning + back + 3, "rect 0 0 512 320"},
      {returning + back + 5, "actor 0 phase 15"},
      {returning + back + 5, "rect 8 0 512 320"},
      {returning + back + 7, "actor 0 phase 16"},
      {returning + back + 7, "rect 0 0 512 320"},
      {returning + back + 9, "actor 0 free"},
  };
  EXPECT_EQ(trace.Events({"actor 0 ", "actor 1 new", "sound 7143", "sound 7134", "sound 712c",
                          "sound 7015", "rect"}),
            expected);
  int grid = -1;
  for (const EffectEvent& event : trace.Events({"actor"})) {
    if (event.text.ends_with(" new 0 grid")) grid = event.frame;
  }
  EXPECT_EQ(grid, motion + 160);
  RunToEnd();
  EXPECT_EQ(self.DispPosX, 160);
  EXPECT_EQ(self.DispPosY, 160);
  EXPECT_EQ(self.DispPosZ, 32);
  EXPECT_EQ(self.Status & (0x8000 | 0x20000 | 0x10000), 0x8000);
  EXPECT_EQ(trace.Events({"hp 0"}).size(), 1u);
  EXPECT_LT(Hp(kHero), 999);
}

// The grid blast: four images open on the corners of the grid, five bursts of rows B0..B4
// with a white flash of two frames each, 10 frames apart, and the images close again.
TEST_F(BossAttackTest, GridBlastFlashesFiveBurstsOfTheGridRows) {
  Place(kHero, 10, 10);
  EffectTrace trace(*battle_, Engine());
  NameBossHandlers(trace);
  const EffectActor& root = Cast(kCarry, {kHero});
  trace.Record(0);
  std::vector<const BurstParams*> rows;
  int frame = 0;
  while (frame < 3000 && (root.flags & kEffectFree) == 0) {
    Frame();
    trace.Record(++frame);
    if (EffectActor* grid = Find(&BattleEffects::GridBlastChild); grid != nullptr) {
      for (int i = 4; i < 9; ++i) {
        const EffectActor* burst = grid->children[i];
        if (burst == nullptr) continue;
        const BurstParams* row = EffectArgAs<const BurstParams*>(burst->argA);
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
      }
      if (grid->phase == 1) {
        for (int k = 0; k < 4; ++k) {
          EXPECT_EQ(grid->children[k]->actor.DispPosX, k % 2 == 0 ? 720 : 784);
          EXPECT_EQ(grid->children[k]->actor.DispPosY, k < 2 ? 120 : 184);
          EXPECT_EQ(grid->children[k]->actor.DispPosZ, k < 2 ? 216 : 152);
        }
      }
    }
  }
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t n = 0; n < 5; ++n) EXPECT_EQ(rows[n], &kBurstRowsB[n]);
  std::vector<EffectEvent> flashes = trace.Events({"flash", "sound 7136"});
  ASSERT_EQ(flashes.size(), 15u);
  const int first = flashes[0].frame;
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(flashes[3 * n].frame, first + 10 * n);
    EXPECT_EQ(flashes[3 * n + 2], (EffectEvent{first + 10 * n + 2, "flash off"}));
  }
  EXPECT_EQ(trace.Count("sound 7135"), 1);
  EXPECT_EQ(game_->screenFlash, 0);
}

// A target already on (752, 144, 192), or less than two pixels from it, has a flight of no
// frames: it arrives at once both ways, is hit, and stands where it began.
TEST_F(BossAttackTest, CarryOfNoFlightTimeArrivesAtOnce) {
  for (const std::int32_t x : {752, 751}) {
    SCOPED_TRACE(x);
    Engine().ResetActors();
    attacktest::AttackUnit& hero = Place(kHero, 10, 10);
    hero.stats.SetWord(CharacterStats::kHpWord, 999);
    Actor& self = hero.actor.actor;
    self.DispPosX = x;
    self.DispPosY = 144;
    self.DispPosZ = 192;
    EffectActor& root = Cast(kCarry, {kHero});
    bool atGoal = false;
    int frames = 0;
    while (frames < 3000 && (root.flags & kEffectFree) == 0) {
      Frame();
      ++frames;
      if (root.phase == 3) {
        atGoal = self.DispPosX == 752 && self.DispPosY == 144 && self.DispPosZ == 192;
      }
      if (root.phase == 13) {
        EXPECT_EQ(self.DispPosX, x);
      }
    }
    EXPECT_TRUE(atGoal);
    EXPECT_LT(frames, 3000);
    EXPECT_EQ(self.DispPosX, x);
    EXPECT_LT(Hp(kHero), 999);
  }
}

// ---- The volley.

// The landing points come from the seed 3991: two volleys scatter their shots alike, each
// point in its band (list 1 rightward from 544, list 2 leftward from 912, y 208..335).
TEST_F(BossAttackTest, VolleyLandingPointsRepeatFromTheirSeed) {
  Place(kHero, 10, 10);
  std::vector<std::int32_t> lists[2][2];
  for (int cast = 0; cast < 2; ++cast) {
    Engine().ResetActors();
    host::SeedRandom(77);
    for (int i = 0; i < 5 + cast * 11; ++i) NextRandom();
    EffectActor& root = Cast(kVolley, {kHero});
    while (root.phase < 2) Frame();
    const auto& points = Engine().volleyPoints[Engine().IndexOf(root)];
    for (int half = 0; half < 2; ++half) {
      lists[cast][half].assign(std::begin(points[half]), std::end(points[half]));
    }
    RunUntilFree(root);
  }
  EXPECT_EQ(lists[0][0], lists[1][0]);
  EXPECT_EQ(lists[0][1], lists[1][1]);
  EffectRandomSeed = 3991;
  for (int k = 0; k < 13; ++k) {
    SCOPED_TRACE(k);
    const std::int32_t band = (23 * k / 12) * 16;
    EXPECT_GE(lists[0][0][2 * k], band + 544);
    EXPECT_LT(lists[0][0][2 * k], band + 576);
    EXPECT_GE(lists[0][1][2 * k], 912 - band);
    EXPECT_LT(lists[0][1][2 * k], 944 - band);
    EXPECT_EQ(lists[0][0][2 * k + 1], NextRandom() % 128 + 208);
    EXPECT_EQ(lists[0][1][2 * k + 1], NextRandom() % 128 + 208);
  }
}

// Each half glows 90 frames at its muzzle, then fires its 13 shots one a frame, the right half
// 55 frames after the left; the picture jolts 16 + 16 times; every target is hit once.
TEST_F(BossAttackTest, VolleyFiresThirteenShotsPerHalfAndJoltsTheView) {
  Place(kHero, 10, 10);
  Place(kSecondHero, 12, 14);
  EffectTrace trace(*battle_, Engine());
  NameBossHandlers(trace);
  const EffectActor& root = Cast(kVolley, {kHero, kSecondHero});
  // The frame each half's shot k was fired in.
  std::vector<int> fired(26, -1);
  trace.Record(0);
  int frame = 0;
  while (frame < 3000 && AnyLive()) {
    Frame();
    trace.Record(++frame);
    for (int half = 0; half < 2; ++half) {
      const EffectActor* child = root.children[1 + half];
      for (int k = 0; child != nullptr && k < 13; ++k) {
        int& at = fired[static_cast<std::size_t>(13 * half + k)];
        if (at < 0 && child->children[k] != nullptr) at = frame;
      }
    }
  }
  ASSERT_LT(frame, 3000);
  constexpr int kLists = 1 + 185;
  constexpr int kLeftGo = kLists + 1;
  constexpr int kRightGo = kLeftGo + 55;
  constexpr int kJolts = kRightGo + 43;
  const std::vector<EffectEvent> rootEvents = {
      {0, "actor 0 new -1 volley"},     {1, "actor 0 phase 1"},
      {kLists, "actor 0 phase 2"},      {kLeftGo, "actor 0 phase 3"},
      {kRightGo, "actor 0 phase 4"},    {kJolts + 30, "actor 0 phase 5"},
      {kJolts + 88, "actor 0 phase 6"}, {kJolts + 118, "actor 0 phase 7"},
  };
  std::vector<EffectEvent> events = trace.Events({"actor 0 "});
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().text, "actor 0 free");
  events.pop_back();
  EXPECT_EQ(events, rootEvents);
  for (int k = 0; k < 13; ++k) {
    EXPECT_EQ(fired[static_cast<std::size_t>(k)], kLeftGo + 90 + k);
    EXPECT_EQ(fired[static_cast<std::size_t>(13 + k)], kRightGo + 90 + k);
  }
  // (The shots' own sounds, a frame apart, are heard once per burst of repeats.)
  EXPECT_EQ(trace.Count("sound 712e"), 2);
  // Jolts: 6 on even steps, 0 on odd ones, one step every 2 frames.
  std::vector<EffectEvent> rects = trace.Events({"rect"});
  ASSERT_EQ(rects.size(), 32u);
  for (int s = 0; s < 32; ++s) {
    const int step = s % 16;
    const int start = s < 16 ? kJolts : kJolts + 30 + 28;
    EXPECT_EQ(
        rects[static_cast<std::size_t>(s)],
        (EffectEvent{start + 2 * step, step % 2 == 0 ? "rect 6 0 512 320" : "rect 0 0 512 320"}));
  }
  EXPECT_EQ(trace.Count("sound 7015"), 1);
  EXPECT_EQ(trace.FrameOf("sound 7015"), kJolts + 118);
  EXPECT_LT(Hp(kHero), 999);
  EXPECT_LT(Hp(kSecondHero), 999);
}

// The half's glow is an implosion at its muzzle (with no arm effect answering: 87 and 84
// pixels right of the screen's corner, aim 0); a shot's impact is a copy of row B5 on the
// screen point of its landing point moved by (16, 8), shown following the shot.
TEST_F(BossAttackTest, VolleyGlowAndImpactRecords) {
  map_.scrollX = 100;
  map_.scrollY = 20;
  game_->scene = &map_;
  Place(kHero, 10, 10);
  EffectActor& root = Cast(kVolley, {kHero});
  while (root.phase < 3) Frame();
  const EffectActor* half = root.children[1];
  ASSERT_NE(half, nullptr);
  const BurstParams& glow = Engine().volleyBursts[Engine().IndexOf(*half)];
  const BurstParams expectedGlow = {87 + 16, 16, 70, 128, 90, 0, 0, 0, 64, 32, 0, 128, 0, 50, 1};
  EXPECT_EQ(std::memcmp(&glow, &expectedGlow, sizeof(glow)), 0);
  ASSERT_NE(half->children[13], nullptr);
  EXPECT_EQ(half->children[13]->handler, &BattleEffects::ImplodeChild);
  EXPECT_EQ(EffectArgAs<const BurstParams*>(half->children[13]->argA), &glow);
  // The first shot, until its impact.
  EffectActor* shot = nullptr;
  for (int frame = 0; frame < 400 && (shot == nullptr || shot->phase < 3); ++frame) {
    Frame();
    if (shot == nullptr) shot = half->children[0];
  }
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->phase, 3);
  EXPECT_EQ(shot->actor.DispPosX, shot->paramA);
  EXPECT_EQ(shot->actor.DispPosY, shot->paramB);
  EXPECT_EQ(shot->actor.DispPosZ, 128);
  const BurstParams& impact = Engine().volleyBursts[Engine().IndexOf(*shot)];
  BurstParams expected = kBurstRowsB[5];
  const POINT screen = MapToScreen(shot->paramA + 16, shot->paramB + 8, 100, 20);
  expected.x = screen.x;
  expected.y = screen.y;
  EXPECT_EQ(std::memcmp(&impact, &expected, sizeof(impact)), 0);
  const EffectActor* burst = shot->children[0];
  ASSERT_NE(burst, nullptr);
  EXPECT_EQ(burst->flags & kEffectPaused, 0u);
  EXPECT_EQ(EffectArgAs<const BurstParams*>(burst->argA), &impact);
  EXPECT_TRUE(burst->actor.Status & kEffectFollows);
  EXPECT_EQ(burst->actor.Vector[1], -64);
  EXPECT_EQ(burst->actor.Vector[2], 64);
  RunToEnd();
  EXPECT_FALSE(AnyLive());
}

// Spawn failures end the attack at once: with no actor free the strike, the rain and the volley
// start nothing and hit nobody.
TEST_F(BossAttackTest, AttacksWithNoFreeActorEndAtOnce) {
  for (const BossRecord record : {kStrike, kRain, kVolley}) {
    SCOPED_TRACE(static_cast<int>(record));
    Engine().ResetActors();
    Place(kHero, 10, 10);
    EffectActor& root = Cast(record, {kHero}, {10, 10, 2});
    Occupy(kGeneralEffectActors - 1);
    Frame();
    EXPECT_TRUE(root.flags & kEffectFree);
    EXPECT_EQ(Hp(kHero), 999);
  }
}

// A carry that cannot start its motion or its blast puts the target back where it stood, as it
// was, and ends without hitting it.
TEST_F(BossAttackTest, CarryThatCannotGoOnPutsTheTargetBack) {
  for (const std::int32_t failing : {3, 4}) {
    SCOPED_TRACE(failing);
    Engine().ResetActors();
    attacktest::AttackUnit& hero = Place(kHero, 10, 10);
    Actor& self = hero.actor.actor;
    self.Status |= 0x8000;
    EffectActor& root = Cast(kCarry, {kHero});
    while (root.phase < failing) Frame();
    Occupy(Engine().CountFree());
    for (int frame = 0; frame < 400 && (root.flags & kEffectFree) == 0; ++frame) Frame();
    EXPECT_TRUE(root.flags & kEffectFree);
    EXPECT_EQ(self.DispPosX, 160);
    EXPECT_EQ(self.DispPosY, 160);
    EXPECT_EQ(self.DispPosZ, 32);
    EXPECT_EQ(self.X, 10);
    EXPECT_EQ(self.Y, 10);
    EXPECT_EQ(self.Status & (0x8000 | 0x20000), 0x8000);
    EXPECT_EQ(Hp(kHero), 999);
  }
}

}  // namespace
}  // namespace bossattacktest
