// The bosses' defeats traced frame by frame on a boss of three parts (the arms in slots 8 and 9,
// the body in slot 10) and a last boss with its two companions in slots 11 and 12: the ray
// defeat's glow, disc and fall, the twin defeat's burst and the rearranged rest of the boss, and
// the final defeat's flashes, quake and blank field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_motion_file.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/arm_unit.h"
#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "tests/game/battle/effects/summon_fixture.h"
#include "tests/support/effect_trace.h"
#include "tests/support/fake_map.h"
#include "tests/support/recording_screen.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/effect_motion_builder.h"
#include "tools/battle_writers/magic_defeats.h"

namespace {

using qrvtest::EffectEvent;
using qrvtest::EffectTrace;

constexpr std::uint16_t kDefeatFinalRecord = 115;
constexpr std::uint16_t kDefeatRecordCount = 116;
constexpr std::int32_t kDefeatBossHp = 40;
// The sheet every boss part starts with, and the pattern files of the three rearrangements:
// each pattern file names its own number of chips, so that its patterns tell it apart.
constexpr FileId kDefeatStartChips = 0x2331;
constexpr FileId kDefeatStartPatterns = 0x2332;
constexpr std::int32_t kDefeatTwinChips[3] = {8749, 8750, 8751};
constexpr std::int32_t kDefeatTwinPatterns[3] = {8779, 8780, 8781};
constexpr std::int32_t kDefeatScroll[2] = {32, 48};
// The display every test starts takes the first result display's place.
constexpr int kDefeatDisplay = kGeneralEffectActors;

std::vector<qrvtools::MagicSpec> DefeatMagic() {
  std::vector<qrvtools::MagicSpec> magic = attacktest::AttackMagic();
  magic.resize(kDefeatRecordCount, magic[attacktest::kRestRecords]);
  magic[qrvtools::kTwinDefeatRecord] = qrvtools::TwinDefeatMagic();
  magic[qrvtools::kRayDefeatRecord] = qrvtools::RayDefeatMagic();
  magic[kDefeatFinalRecord] = qrvtools::FinalDefeatMagic();
  return magic;
}

// Motions 9 and 10 of the effect-motion file: each half's arm lowers a little.
std::vector<std::uint8_t> DefeatMotionFile() {
  qrvtools::EffectMotionBuilder builder;
  const qrvtools::MotionWordPair time[] = {{0, 0}, {10, 100}};
  builder.Group(9, 8, {"left"}).Group(10, 9, {"right"});
  builder.Script("left").Claw(16, 0).Time(time).Wait(5).End();
  builder.Script("right").Claw(16, 0).Time(time).Wait(5).End();
  return builder.Build();
}

std::map<FileId, qrvtools::ArchiveEntry> DefeatEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  entries[kDefeatStartChips] = qrvtools::ArchiveEntry::Packed(qrvtools::UnitSheetChips());
  entries[kDefeatStartPatterns] = qrvtools::ArchiveEntry::Packed(qrvtools::UnitSheetPatterns(1, 1));
  for (int i = 0; i < 3; ++i) {
    entries[static_cast<FileId>(kDefeatTwinChips[i])] =
        qrvtools::ArchiveEntry::Packed(qrvtools::UnitSheetChips());
    entries[static_cast<FileId>(kDefeatTwinPatterns[i])] = qrvtools::ArchiveEntry::Packed(
        qrvtools::SingleChipPatterns(qrvtools::kUnitSheetPatterns, 7 + i));
  }
  entries[static_cast<FileId>(kEffectMotionFileId)] =
      qrvtools::ArchiveEntry::Packed(DefeatMotionFile());
  return entries;
}

// The levels of the field's slide out of sight, one per step drawn.
std::vector<std::uint32_t>& DefeatSlideSteps() {
  static std::vector<std::uint32_t> steps;
  return steps;
}

class DefeatTest : public attacktest::EffectBattleTest<BattleEffects> {
 protected:
  void SetUp() override {
    StartEngineBattle(DefeatMagic(), DefeatEntries());
    // The blank field's transition draws on the screen: a recorder takes the calls.
    previousScreen_ = ScreenTable;
    ScreenTable = screen_.Table();
    DefeatSlideSteps().clear();
    ScreenTable.AddCompose = [](LockInfo*, std::int32_t, std::int32_t, const LockInfo*, const RECT*,
                                std::uint32_t level) { DefeatSlideSteps().push_back(level); };
    LayField();
    EffectHeap.Init(ArenaAlloc(FxHeap::kBlockBytes));
    CurrentBattle = battle_;
    summontest::AttachNotedMotions(motions_, *battle_, game_->state, motionActors_, &motionFrame_);
    ListenToSounds();
    savedScene_ = game_->scene;
    map_.SetScroll(kDefeatScroll[0], kDefeatScroll[1]);
    game_->scene = &map_;
    heapFree_ = fxfixture::EffectHeapFreeBytes();
    // A party member stands, so that a fall does not end the battle.
    Place<attacktest::AttackUnit>(0, 4, 10, 100);
  }
  void TearDown() override {
    game_->scene = savedScene_;
    EndEngineBattle();
    ScreenTable = previousScreen_;
  }

  // A unit of class U on the enemy side at cell (x, y), with `hp` of 100 HP, drawn from the
  // starting sheet.
  template <class U>
  U& Place(std::int32_t slot, std::int32_t x, std::int32_t y, std::int32_t hp) {
    U& unit = NewUnit<U>(slot, slot >= 8 ? kUnitEnemySide : kUnitPlayerSide, x, y);
    unit.stats.SetWord(CharacterStats::kMaxHpWord, 100);
    unit.stats.SetWord(CharacterStats::kHpWord, static_cast<std::uint16_t>(hp));
    unit.stats.SetWord(CharacterStats::kChipFileWord,
                       static_cast<std::uint16_t>(kDefeatStartChips));
    unit.stats.SetWord(CharacterStats::kPatternFileWord,
                       static_cast<std::uint16_t>(kDefeatStartPatterns));
    unit.baseStats = unit.stats;
    ChipSet* sheet = ArenaNew<ChipSet>();
    sheet->Load(kDefeatStartChips, kDefeatStartPatterns, false);
    unit.actor.actor.actorChips = sheet;
    fxfixture::PutOnCell(unit, x, y);
    fxfixture::KeepOwnColours(unit);
    return unit;
  }
  // The boss: both arms, their claws 30 open, and the body, each charging a spell.
  void PlaceBoss() {
    for (const std::int32_t slot : {8, 9}) {
      ArmUnit& arm = Place<ArmUnit>(slot, slot == 8 ? 8 : 16, 8, kDefeatBossHp);
      arm.flags |= kUnitChanting;
      arm.clawOpen = 30;
    }
    Place<BossBodyUnit>(10, 12, 6, kDefeatBossHp).flags |= kUnitChanting;
  }
  std::int32_t Claw(std::int32_t slot) { return static_cast<ArmUnit&>(Unit(slot)).clawOpen; }

  // The result display of `record` on `target` for `amount` of damage, with the handler the
  // record's row names.
  EffectActor& Display(std::uint16_t record, std::int32_t target, std::int32_t amount,
                       std::uint32_t flags = kEffectTopLevel) {
    return fxfixture::StartTaken(
        *engine_, engine_->AllocResultDisplay(),
        {.owner = 0, .targets = {target}, .magic = record, .flags = flags, .paramA = amount});
  }

  // One battle frame: motions whose time is up end, the clocks move on (game time by
  // `timeStep`) and every root ticks once.
  void Frame(std::uint32_t timeStep = 256) {
    ++frame_;
    summontest::MotionClockFrame() = frame_;
    for (const summontest::StartedMotion& motion : summontest::StartedMotions()) {
      if (frame_ - motion.frame == summontest::kMotionFrames) {
        motions_.StopActorThreads(*motion.actor, 0);
      }
    }
    game_->frameCounterA += 256;
    game_->state->Time += timeStep;
    engine_->Tick();
    engine_->TickDeferred();
  }
  // Frames while the display lives, recorded into the trace; the frame it went free.
  int RunTraced(EffectTrace& trace, std::uint32_t timeStep = 256, int limit = 1000) {
    trace.Record(frame_);
    while (frame_ < limit && (engine_->actors[kDefeatDisplay].flags & kEffectFree) == 0) {
      Frame(timeStep);
      trace.Record(frame_);
    }
    return frame_;
  }
  void NameHandlers(EffectTrace& trace) {
    trace.Name(&BattleEffects::RayResultHandler, "ray");
    trace.Name(&BattleEffects::TwinResultHandler, "twin");
    trace.Name(&BattleEffects::FinalResultHandler, "final");
    trace.Name(&BattleEffects::QuakeChild, "quake");
    trace.Name(&BattleEffects::BurstChild, "burst");
    trace.Name(&BattleEffects::MotionSetChild, "motion");
  }

  BattleUnit& Unit(std::int32_t slot) { return *battle_->units[slot]; }
  bool Fallen(std::int32_t slot) { return (Unit(slot).flags & kUnitFallen) != 0; }
  bool Hidden(std::int32_t slot) { return (Unit(slot).actor.actor.Status & kHiddenStatus) != 0; }
  // The first frame of an event starting with `prefix`; -1 none.
  static int FirstFrame(const EffectTrace& trace, std::string_view prefix) {
    const std::vector<EffectEvent> events = trace.Events({prefix});
    return events.empty() ? -1 : events.front().frame;
  }
  // The sheet file pair the unit's stats name, and whether its sheet holds that pattern file.
  void ExpectSheets(std::int32_t slot, int pair) {
    SCOPED_TRACE(slot);
    const BattleUnit& unit = Unit(slot);
    EXPECT_EQ(unit.stats.Word(CharacterStats::kChipFileWord), kDefeatTwinChips[pair]);
    EXPECT_EQ(unit.stats.Word(CharacterStats::kPatternFileWord), kDefeatTwinPatterns[pair]);
    EXPECT_EQ(unit.baseStats.Word(CharacterStats::kPatternFileWord), kDefeatStartPatterns);
    ChipSet expected;
    expected.Load(kDefeatStartChips, kDefeatTwinPatterns[pair], false);
    EXPECT_EQ(std::memcmp(unit.actor.actor.actorChips->patterns, expected.patterns,
                          sizeof(ChipPattern) * qrvtools::kUnitSheetPatterns),
              0);
  }
  void ExpectStartSheets(std::int32_t slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(Unit(slot).stats.Word(CharacterStats::kPatternFileWord), kDefeatStartPatterns);
  }
  // Takes the whole shape heap.
  static void FillHeap() { ASSERT_NE(EffectHeap.Alloc(FxHeap::kBlockBytes), nullptr); }

  qrvtest::RecordingScreen screen_;
  ScreenDriver previousScreen_{};
  summontest::SummonMotions motions_;
  Actor* motionActors_[128] = {};
  std::uint32_t motionFrame_ = 0;
  qrvtest::FakeMap map_;
  Map* savedScene_ = nullptr;
  std::size_t heapFree_ = 0;
  int frame_ = 0;
};

// ---- The ray defeat.

// The damage and the gauge take frames 1 to 11; the flash fades over 30 calls 2 frames apart
// (12..70); at 72 the rays start with their sound and the own clock starts again; the disc
// sounds 45 frames later, the rays go 20 frames after it, 90 frames on the unit falls, the
// disc is hollowed out over 20 frames and freed, and 60 frames later the display ends.
TEST_F(DefeatTest, RayDefeatGlowsSoundsItsDiscOnceFallsAfterTheGlowAndFreesItsShapes) {
  PlaceBoss();
  EffectTrace trace(*battle_, *engine_);
  NameHandlers(trace);
  Display(qrvtools::kRayDefeatRecord, 10, kDefeatBossHp);
  int glowReleased = -1;
  trace.Record(0);
  while (frame_ < 1000 && (engine_->actors[kDefeatDisplay].flags & kEffectFree) == 0) {
    Frame();
    trace.Record(frame_);
    if (glowReleased < 0 && engine_->actors[kDefeatDisplay].phase == 6) glowReleased = frame_;
    if (frame_ == 100) {
      // Mid-glow: the unit's flash is at the end of its fade, the rays and the disc's ring
      // are out of the heap.
      EXPECT_EQ(static_cast<std::uint32_t>(Unit(10).actor.tail[BattleActor::kColour]), 0x207FFFu);
      EXPECT_LT(fxfixture::EffectHeapFreeBytes(), heapFree_);
      int drawn = 0;
      for (const FxPrim* overlay : battle_->overlays) drawn += overlay != nullptr ? 1 : 0;
      EXPECT_EQ(drawn, 2);
    }
  }
  const std::vector<EffectEvent> expected = {
      {0, "actor 88 new -1 ray"}, {1, "actor 88 phase 1"},   {1, "hp 10 0"},
      {11, "actor 88 phase 4"},   {72, "sound 7062"},        {72, "actor 88 phase 5"},
      {117, "sound 718c"},        {137, "actor 88 phase 6"}, {227, "actor 88 phase 7"},
      {247, "actor 88 phase 8"},  {248, "actor 88 phase 9"}, {308, "actor 88 free"},
  };
  EXPECT_EQ(trace.Events({"actor 88", "hp 10", "sound 7062", "sound 718c"}), expected);
  EXPECT_EQ(glowReleased, 137);
  // Fallen only once the glow is over.
  EXPECT_EQ(FirstFrame(trace, "flags 10 +8"), 227);
  EXPECT_TRUE(Fallen(10));
  EXPECT_EQ(Unit(10).Blend(), 32);
  EXPECT_EQ(fxfixture::EffectHeapFreeBytes(), heapFree_);
}

// A display that runs in the background takes game time as its clock: steps of 250 never
// land on 11,520, so the disc grows in silence; the rest of the defeat happens all the same.
TEST_F(DefeatTest, RayDefeatOnADeferredClockThatStepsOverTheMarkPlaysNoDiscSound) {
  PlaceBoss();
  EffectTrace trace(*battle_, *engine_);
  Display(qrvtools::kRayDefeatRecord, 10, kDefeatBossHp, kEffectTopLevel | kEffectDeferred);
  RunTraced(trace, 250);
  EXPECT_TRUE((engine_->actors[kDefeatDisplay].flags & kEffectFree) != 0);
  EXPECT_EQ(trace.Count("sound 7062"), 1);
  EXPECT_EQ(trace.Count("sound 718c"), 0);
  EXPECT_TRUE(Fallen(10));
  EXPECT_EQ(fxfixture::EffectHeapFreeBytes(), heapFree_);
}

// ---- The twin defeat.

// Slot 8 falls: its motion, the band for 85 frames, the closing ring for 50, the disc for
// 20; hidden and fallen at 167; the hollowed disc until 247, when the rest of the boss is
// rearranged; the display ends 60 frames later with every shape back in the heap.
TEST_F(DefeatTest, TwinDefeatOfTheFirstHalfBurstsFallsAndRearrangesTheRest) {
  PlaceBoss();
  EffectTrace trace(*battle_, *engine_);
  NameHandlers(trace);
  Display(qrvtools::kTwinDefeatRecord, 8, kDefeatBossHp);
  std::uint32_t rearranged = 0;
  trace.Record(0);
  while (frame_ < 1000 && (engine_->actors[kDefeatDisplay].flags & kEffectFree) == 0) {
    Frame();
    trace.Record(frame_);
    if (frame_ == 247) rearranged = game_->state->Time;
  }
  const std::vector<EffectEvent> expected = {
      {0, "actor 88 new -1 twin"}, {1, "actor 88 phase 1"},    {11, "actor 88 phase 4"},
      {12, "actor 88 phase 5"},    {97, "sound 713c"},         {97, "actor 88 phase 6"},
      {147, "sound 7140"},         {147, "actor 88 phase 7"},  {167, "actor 88 phase 8"},
      {227, "actor 88 phase 9"},   {247, "actor 88 phase 11"}, {307, "actor 88 free"},
  };
  EXPECT_EQ(trace.Events({"actor 88", "sound 713c", "sound 7140"}), expected);
  // The fallen half's motion 9 ran as a child of the display.
  const std::vector<EffectEvent> motion = trace.Events({"actor 0 new"});
  ASSERT_EQ(motion.size(), 1u);
  EXPECT_EQ(motion[0], (EffectEvent{11, "actor 0 new 88 motion"}));
  // Motion 9 closes the fallen half's claw; the other half's stays open.
  EXPECT_EQ(Claw(8), 0);
  EXPECT_EQ(Claw(9), 30);
  EXPECT_GE(trace.Count("sound 713f"), 1);
  EXPECT_EQ(FirstFrame(trace, "flags 8 +8"), 167);
  EXPECT_TRUE(Hidden(8));
  // The surviving half and the body take the first half's sheets; the half stops charging
  // and decides next.
  ExpectSheets(9, 1);
  ExpectSheets(10, 1);
  EXPECT_EQ(Unit(9).flags & kUnitChanting, 0u);
  EXPECT_NE(Unit(10).flags & kUnitChanting, 0u);
  EXPECT_EQ(Unit(9).aiTime, rearranged + 7680);
  EXPECT_LT(Unit(10).aiTime, rearranged + 7680);
  EXPECT_EQ(fxfixture::EffectHeapFreeBytes(), heapFree_);
  EXPECT_EQ(engine_->CountFree(), kGeneralEffectActors);
}

// Which sheets go where: the first fall of either half, then the second fall that leaves the
// body alone.
TEST_F(DefeatTest, TwinDefeatHandsEachFallItsSheets) {
  struct Case {
    std::int32_t fallen;
    // The half already down before this fall; -1 none.
    std::int32_t downBefore;
    std::vector<std::int32_t> changed;
    int pair;
    // The unit that stops charging and decides next.
    std::int32_t due;
    std::vector<std::int32_t> unchanged;
  };
  const Case cases[] = {
      {8, -1, {9, 10}, 1, 9, {}},
      {9, -1, {8, 10}, 0, 8, {}},
      {9, 8, {10}, 2, 10, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fallen);
    PlaceBoss();
    if (c.downBefore >= 0) battle_->MarkFallen(c.downBefore);
    Display(qrvtools::kTwinDefeatRecord, c.fallen, kDefeatBossHp);
    std::uint32_t rearranged = 0;
    while ((engine_->actors[kDefeatDisplay].flags & kEffectFree) == 0) {
      Frame();
      if (engine_->actors[kDefeatDisplay].phase == 11 && rearranged == 0) {
        rearranged = game_->state->Time;
      }
    }
    EXPECT_TRUE(Fallen(c.fallen));
    // Each half's fall plays its own motion: the one that closes its claw.
    EXPECT_EQ(Claw(c.fallen), 0);
    for (const std::int32_t slot : c.changed) ExpectSheets(slot, c.pair);
    for (const std::int32_t slot : c.unchanged) ExpectStartSheets(slot);
    EXPECT_EQ(Unit(c.due).flags & kUnitChanting, 0u);
    EXPECT_EQ(Unit(c.due).aiTime, rearranged + 7680);
  }
}

// Every general actor taken: the motion cannot start, yet the half falls (hidden, nothing
// drawn) and the rest of the boss is rearranged, so that the battle can still be won.
TEST_F(DefeatTest, TwinDefeatWithoutItsMotionStillFellsTheHalf) {
  PlaceBoss();
  for (int i = 0; i < kGeneralEffectActors; ++i) ASSERT_NE(engine_->AllocGeneral(), nullptr);
  EffectTrace trace(*battle_, *engine_);
  Display(qrvtools::kTwinDefeatRecord, 8, kDefeatBossHp);
  RunTraced(trace);
  EXPECT_EQ(FirstFrame(trace, "flags 8 +8"), 11);
  EXPECT_TRUE(Fallen(8));
  EXPECT_TRUE(Hidden(8));
  ExpectSheets(9, 1);
  ExpectSheets(10, 1);
  EXPECT_EQ(trace.FrameOf("actor 88 free"), 71);
  EXPECT_EQ(trace.Count("sound 713c"), 0);
  EXPECT_EQ(fxfixture::EffectHeapFreeBytes(), heapFree_);
}

// ---- The final defeat.

// The collapse (routine 7 with 10, 96, 99) ends at 17 and the quake starts; four white
// flashes of 2 frames with bursts 60, 10, 60 and 20 frames apart; the quake is told to stop at
// 235, the field goes blank at 239, and at 299 the boss and its companions fall.
TEST_F(DefeatTest, FinalDefeatFlashesShakesBlanksAndFellsTheLastSlots) {
  attacktest::AttackUnit& boss = Place<attacktest::AttackUnit>(13, 12, 6, kDefeatBossHp);
  Place<attacktest::AttackUnit>(11, 8, 6, 100);
  Place<attacktest::AttackUnit>(12, 16, 6, 100);
  EffectTrace trace(*battle_, *engine_);
  NameHandlers(trace);
  Display(kDefeatFinalRecord, 13, kDefeatBossHp);
  std::int32_t lowest = kDefeatScroll[1];
  std::int32_t highest = kDefeatScroll[1];
  const EffectActor& quake = engine_->actors[0];
  trace.Record(0);
  while (frame_ < 1000 && (engine_->actors[kDefeatDisplay].flags & kEffectFree) == 0) {
    Frame();
    trace.Record(frame_);
    lowest = std::min(lowest, map_.scrollY);
    highest = std::max(highest, map_.scrollY);
    if (frame_ == 238) {
      // The quake has stopped on its word (where it stops its voice) with the view back,
      // before the field blanks.
      EXPECT_EQ(quake.flags & kEffectRunning, 0u);
      EXPECT_EQ(map_.scrollY, kDefeatScroll[1]);
      EXPECT_EQ(game_->state->SystemFlag & kFieldHidden, 0u);
    }
  }
  ASSERT_EQ(summontest::StartedMotions().size(), 1u);
  EXPECT_EQ(summontest::StartedMotions()[0].actor, &boss.actor.actor);
  const std::vector<EffectEvent> flashes = {
      {77, "flash on 7fff"},  {79, "flash off"},  {139, "flash on 7fff"}, {141, "flash off"},
      {151, "flash on 7fff"}, {153, "flash off"}, {213, "flash on 7fff"}, {215, "flash off"},
  };
  EXPECT_EQ(trace.Events({"flash"}), flashes);
  const std::vector<EffectEvent> sounds = {
      {17, "sound 7143"},  {77, "sound 7141"},  {139, "sound 7141"},
      {151, "sound 7141"}, {213, "sound 7141"}, {239, "sound 7140"},
  };
  EXPECT_EQ(trace.Events({"sound 714"}), sounds);
  EXPECT_EQ(trace.Count("actor 1 new 88 burst") + trace.Count("actor 2 new 88 burst") +
                trace.Count("actor 3 new 88 burst") + trace.Count("actor 4 new 88 burst"),
            4);
  EXPECT_EQ(trace.FrameOf("actor 0 new 88 quake"), 17);
  EXPECT_NE(game_->state->SystemFlag & kFieldHidden, 0u);
  // The slide of 30 steps from level 0 to 31.
  EXPECT_EQ(DefeatSlideSteps().size(), 30u);
  EXPECT_EQ(trace.FrameOf("actor 88 free"), 299);
  for (const std::int32_t slot : {11, 12, 13}) {
    SCOPED_TRACE(slot);
    EXPECT_TRUE(Fallen(slot));
    EXPECT_EQ(FirstFrame(trace, "flags " + std::to_string(slot) + " +8"), 299);
  }
  EXPECT_TRUE(Hidden(11));
  EXPECT_TRUE(Hidden(12));
  // The view shook by 4 and stands where it started.
  EXPECT_EQ(highest - lowest, 4);
  EXPECT_EQ(map_.scrollY, kDefeatScroll[1]);
  EXPECT_EQ(map_.scrollX, kDefeatScroll[0]);
  EXPECT_EQ(game_->screenFlash, 0);
}

// ---- No room in the shape heap.

// Each defeat keeps its timing and fells its unit; no shape is ever drawn.
TEST_F(DefeatTest, DefeatsWithAFullShapeHeapKeepTheirTimingAndStillFell) {
  struct Case {
    std::uint16_t record;
    std::int32_t target;
    int fallsAt;
    int endsAt;
  };
  const Case cases[] = {
      {qrvtools::kRayDefeatRecord, 10, 227, 308},
      {qrvtools::kTwinDefeatRecord, 8, 167, 307},
      {kDefeatFinalRecord, 10, 299, 299},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    PlaceBoss();
    FillHeap();
    frame_ = 0;
    summontest::StartedMotions().clear();
    EffectTrace trace(*battle_, *engine_);
    Display(c.record, c.target, kDefeatBossHp);
    int drawn = 0;
    trace.Record(0);
    while (frame_ < 1000 && (engine_->actors[kDefeatDisplay].flags & kEffectFree) == 0) {
      Frame();
      trace.Record(frame_);
      for (const FxPrim* overlay : battle_->overlays) drawn += overlay != nullptr ? 1 : 0;
    }
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(FirstFrame(trace, "flags " + std::to_string(c.target) + " +8"), c.fallsAt);
    EXPECT_EQ(trace.FrameOf("actor 88 free"), c.endsAt);
    EXPECT_TRUE(Fallen(c.target));
    EffectHeap.Init(EffectHeap.base);
    game_->state->SystemFlag &= ~kFieldHidden;
  }
}

}  // namespace
