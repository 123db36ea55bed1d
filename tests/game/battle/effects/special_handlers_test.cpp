#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/effects/effect_handler_table.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/rules/effect_random.h"
#include "game/battle/shapes/spark_shapes.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/turns/turn_support.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/world/game.h"
#include "game/menus/notice_window.h"
#include "game/menus/text_panel.h"
#include "game/menus/window_manager.h"
#include "tests/game/battle/effects/summon_fixture.h"
#include "tests/support/effect_trace.h"
#include "tests/support/fake_map.h"
#include "tests/support/recording_screen.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/battle_writers/fx_texture_pages.h"
#include "tools/battle_writers/magic_specials.h"

namespace specialtest {
namespace {

using qrvtest::EffectEvent;
using qrvtest::EffectTrace;
using summontest::kMotionFrames;

enum SpecialRecord : std::uint16_t {
  kCaption = 104,
  kSpirit = 110,
  kCharge = 111,
  kCutScene = 112,
  kFountain = 113,
  kCollapse = 114,
  kStay33 = 115,
  kStay34 = 116,
  kStay77 = 117,
  kNone36 = 118,
  kNone37 = 119,
  kDearSpirit = 120,
  // Chains that never name an end: one names itself, two name each other.
  kSelfChain = 200,
  kCycleA = 201,
  kCycleB = 202,
  kSpecialRecords = 203,
};

constexpr std::uint16_t kSpiritCost = 10;
constexpr std::uint16_t kDearSpiritCost = 50;

std::vector<qrvtools::MagicSpec> SpecialMagic() {
  std::vector<qrvtools::MagicSpec> magic = attacktest::AttackMagic();
  magic.resize(kSpecialRecords, qrvtools::PlainRowMagic(36));
  magic[kCaption] = qrvtools::CaptionMagic();
  magic[kSpirit] =
      qrvtools::SpiritMagic(static_cast<std::uint16_t>(qrvtools::kSpiritRecordFile), kSpiritCost);
  magic[kDearSpirit] = qrvtools::SpiritMagic(
      static_cast<std::uint16_t>(qrvtools::kSpiritRecordFile), kDearSpiritCost);
  magic[kCharge] = qrvtools::ChargeChainMagic(kStay77);
  magic[kCutScene] = qrvtools::CutSceneMagic("the cut");
  magic[kFountain] = qrvtools::FountainMagic(20);
  magic[kCollapse] = qrvtools::CollapseMagic();
  magic[kStay33] = qrvtools::PlainRowMagic(33);
  magic[kStay34] = qrvtools::PlainRowMagic(34);
  magic[kStay77] = qrvtools::PlainRowMagic(77);
  magic[kNone36] = qrvtools::PlainRowMagic(36);
  magic[kNone37] = qrvtools::PlainRowMagic(37);
  magic[kSelfChain] = qrvtools::ChargeChainMagic(kSelfChain);
  magic[kCycleA] = qrvtools::ChargeChainMagic(kCycleB);
  magic[kCycleB] = qrvtools::ChargeChainMagic(kCycleA);
  return magic;
}

// The spirit's record and the two effect texture pages.
std::map<FileId, qrvtools::ArchiveEntry> SpecialEntries() {
  qrvtools::SpiritSpec spirit;
  spirit.chipFile = 0xFFFF;
  spirit.patternFile = 0xFFFF;
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  entries[qrvtools::kSpiritRecordFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::WriteSpiritRecord(spirit));
  for (int page = 0; page < 2; ++page) {
    entries[qrvtools::kBattleTexturePageFiles[page]] =
        qrvtools::ArchiveEntry::Packed(qrvtools::EffectTexturePagePicture(page));
  }
  return entries;
}

// The caption window on the screen (open and not closing), or null.
NoticeWindow* ShownNotice() {
  WindowManager* windows = WindowManager::Instance();
  if (windows == nullptr) return nullptr;
  for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
    if (!windows->IsAllocated(slot) || windows->slots[slot].closing != 0) continue;
    if (auto* notice = dynamic_cast<NoticeWindow*>(windows->WindowAt(slot))) return notice;
  }
  return nullptr;
}

class SpecialTest : public attacktest::EffectBattleTest<BattleEffects> {
 protected:
  void SetUp() override {
    StartEngineBattle(SpecialMagic(), SpecialEntries());
    LayField();
    // The field's blanking draws its steps.
    previousScreen_ = ScreenTable;
    ScreenTable = screen_.Table();
    CurrentBattle = battle_;
    EffectTexturePage.Init();
    battle_->ClearOverlays();
    EffectHeap.Init(ArenaAlloc(FxHeap::kBlockBytes));
    summontest::AttachNotedMotions(motions_, *battle_, game_->state, motionActors_, &motionFrame_);
    ListenToSounds();
  }
  void TearDown() override {
    game_->scene = nullptr;
    ScreenTable = previousScreen_;
    EndEngineBattle();
  }

  // A unit of the slot's side at cell (x, y, 2) with 999 HP, 100 MP and a sure hit.
  template <class U = attacktest::AttackUnit>
  U& Place(std::int32_t slot, std::int32_t x, std::int32_t y) {
    auto& unit = NewUnit<U>(slot, slot >= 8 ? kUnitEnemySide : kUnitPlayerSide, x, y);
    summontest::ReadySureHitter(unit, x, y);
    unit.stats.SetWord(CharacterStats::kMaxMpWord, 100);
    unit.stats.SetWord(CharacterStats::kMpWord, 100);
    return unit;
  }

  EffectActor& Start(std::uint16_t record, std::int32_t owner,
                     const std::vector<std::int32_t>& targets, const char* text = nullptr,
                     std::array<std::int32_t, 3> cell = {0, 0, 0}) {
    EffectActor& actor = fxfixture::StartRoot(
        *engine_, {.owner = owner, .targets = targets, .magic = record, .cell = cell.data()});
    actor.text = text;
    return actor;
  }

  // One battle frame: motions whose time is up end, the clocks move on, every root ticks.
  void Frame() {
    ++frame_;
    summontest::MotionClockFrame() = frame_;
    for (const summontest::StartedMotion& motion : summontest::StartedMotions()) {
      if (frame_ - motion.frame == kMotionFrames) motions_.StopActorThreads(*motion.actor, 0);
    }
    TickFrame();
  }
  bool AnyLive() const { return !fxfixture::AllActorsFree(*engine_); }
  // Frames run while any effect actor is live (at most `limit`), each recorded in `trace`.
  int RunTraced(EffectTrace& trace, int limit = 3000) {
    const int first = frame_;
    while (AnyLive() && frame_ - first < limit) {
      Frame();
      trace.Record(frame_);
    }
    return frame_ - first;
  }
  // The frames the battle's execution of `slot`'s action took.
  std::uint32_t Execute(std::int32_t slot, std::uint16_t action, std::int32_t target) {
    battle_->SetCommand(slot, kCommandCraft1, action, -1, target, kModeApproach, 12, 10, 2);
    const std::uint32_t before = turns::CounterA();
    battle_->ExecuteAction(slot, action, kCommandCraft1, false, true);
    return (turns::CounterA() - before) / turns::kFrameUnits;
  }
  static int SoundCount(std::int32_t id) {
    return fxfixture::CountOf(attacktest::PlayedSounds(), id);
  }
  static void NameSpecials(EffectTrace& trace) {
    trace.Name(&BattleEffects::CaptionHandler, "caption");
    trace.Name(&BattleEffects::SpiritHandler, "spirit");
    trace.Name(&BattleEffects::ChargeChainHandler, "charge");
    trace.Name(&BattleEffects::CutSceneHandler, "cut");
    trace.Name(&BattleEffects::MemberGlowChild, "glow");
    trace.Name(&BattleEffects::FountainHandler, "fountain");
    trace.Name(&BattleEffects::FlashTimerChild, "flashes");
    trace.Name(&BattleEffects::CollapseHandler, "collapse");
  }

  qrvtest::RecordingScreen screen_;
  ScreenDriver previousScreen_{};
  summontest::SummonMotions motions_;
  Actor* motionActors_[128] = {};
  std::uint32_t motionFrame_ = 0;
  int frame_ = 0;
};

// ---- Caption.

// Texts of up to 4 bytes get a space on each side; the window sits centred at y 48 and stays
// 60 frames, or 120 from 25 bytes on.
TEST_F(SpecialTest, CaptionPadsShortTextsAndStaysByLength) {
  ASSERT_NE(WindowManager::Instance(), nullptr);
  const std::string long24(24, 'a');
  const std::string long25(25, 'b');
  const struct {
    const char* text;
    const char* shown;
    int frames;
  } cases[] = {
      {"", "  ", 60},
      {"ab", " ab ", 60},
      {"abcd", " abcd ", 60},
      {"abcde", "abcde", 60},
      {long24.c_str(), long24.c_str(), 60},
      {long25.c_str(), long25.c_str(), 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EffectActor& caption = Start(kCaption, 0, {}, c.text);
    Frame();
    NoticeWindow* notice = ShownNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_STREQ(notice->text(), c.shown);
    const RECT box = MeasureText(c.shown, 0, 0);
    EXPECT_EQ(notice->client.left, (512 - (box.right - box.left)) / 2);
    EXPECT_EQ(notice->client.top, 48);
    int open = 0;
    while (ShownNotice() != nullptr && open < 200) {
      ++open;
      Frame();
    }
    EXPECT_EQ(open, c.frames);
    // The caption goes on without its window until the battle ends it.
    EXPECT_EQ(caption.phase, 2);
    engine_->EndActor(&caption);
    Frame();
    EXPECT_NE(caption.flags & kEffectFree, 0u);
  }
}

// The player cannot close it; phase 100 closes a window still open and ends the caption.
TEST_F(SpecialTest, CaptionIsNotClosableAndPhase100ClosesIt) {
  EffectActor& caption = Start(kCaption, 0, {}, "a caption");
  Frame();
  NoticeWindow* notice = ShownNotice();
  ASSERT_NE(notice, nullptr);
  const std::int32_t modal = WindowManager::Instance()->modalCount;
  Input.pressed = ~KeyMask{0};
  notice->FocusTick();
  Input.pressed = 0;
  EXPECT_EQ(ShownNotice(), notice);
  engine_->EndActor(&caption);
  Frame();
  EXPECT_EQ(ShownNotice(), nullptr);
  EXPECT_EQ(WindowManager::Instance()->modalCount, modal - 1);
  EXPECT_NE(caption.flags & kEffectFree, 0u);
}

// A record naming the caption row for an action of its own hands it no text: nothing shows
// and the action ends at once rather than waiting for an end that never comes.
TEST_F(SpecialTest, ACaptionWithoutTextEndsAtOnce) {
  Place(0, 10, 10);
  EffectActor& caption = Start(kCaption, 0, {8});
  Frame();
  EXPECT_NE(caption.flags & kEffectFree, 0u);
  EXPECT_EQ(ShownNotice(), nullptr);
}

// A caption freed with its action's tree takes its window with it.
TEST_F(SpecialTest, ACaptionFreedEarlyClosesItsWindow) {
  EffectActor& caption = Start(kCaption, 0, {}, "freed");
  Frame();
  ASSERT_NE(ShownNotice(), nullptr);
  engine_->FreeTree(&caption);
  EXPECT_EQ(ShownNotice(), nullptr);
}

// The battle ends an announced action's caption with the action; the turn loop's next frame,
// which ticks only the background effects, closes its window.
TEST_F(SpecialTest, AnAnnouncedActionsCaptionClosesAtTheNextTurnFrame) {
  constexpr std::uint16_t kAnnouncedAction = 103;
  battle_->scripts = nullptr;
  Place(0, 10, 10);
  Place(8, 12, 10);
  battle_->SetCommand(0, kCommandCraft1, kAnnouncedAction, -1, 8, kModeApproach, 12, 10, 2);
  battle_->ExecuteAction(0, kAnnouncedAction, kCommandCraft1, true, true);
  EffectActor* caption = engine_->FindRunning(0, kCaption);
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(ShownNotice(), nullptr);
  StepClocks();
  engine_->TickDeferred();
  EXPECT_EQ(ShownNotice(), nullptr);
  EXPECT_FALSE(AnyLive());
}

// ---- Spirit.

// An owner whose MP is its stats word, paid as the battle's units pay it (never below 0).
class SpiritOwner : public attacktest::AttackUnit {
 public:
  std::int32_t Mp() const override { return BattleUnit::Mp(); }
  void SpendMp(std::int32_t amount) override { BattleUnit::SpendMp(amount); }
};

class SpiritTest : public SpecialTest {
 protected:
  void SetUp() override {
    SpecialTest::SetUp();
    Place<SpiritOwner>(0, 10, 10).actor.actor.PtnNo = 2;
    spirit_ = &Place(4, 0, 0);
    spirit_->flags |= kUnitAbsent | kUnitFallen;
  }
  // The spirit's action aimed at cell (12, 10, 2).
  EffectActor& Summon(std::uint16_t record = kSpirit) {
    return Start(record, 0, {0}, nullptr, {12, 10, 2});
  }
  // Frames until the action is released to the background.
  void RunToRelease(EffectActor& spirit) {
    while (!engine_->IsDeferred(&spirit) && frame_ < 2000) Frame();
  }

  BattleUnit* spirit_ = nullptr;
};

// The spirit stands on the target cell and turns 37 times: the waits grow from 0 to 15 frames
// along (0, 0), (18, 3), (36, 15); then the owner is marked and the action is released.
TEST_F(SpiritTest, TheSpinSlowsDownToFifteenFramesAtItsLastStep) {
  EffectActor& action = Summon();
  Frame();
  const Actor& spiritActor = spirit_->actor.actor;
  EXPECT_EQ(spirit_->flags & kUnitAbsent, 0u);
  EXPECT_EQ(spiritActor.X, 12);
  EXPECT_EQ(spiritActor.Y, 10);
  while (action.phase != 4 && frame_ < 1000) Frame();
  EXPECT_EQ(SoundCount(0x7023), 1);
  // The wait each turn asks for.
  std::vector<std::uint32_t> waits;
  std::int32_t pattern = spiritActor.PtnNo;
  while ((spiritActor.Status & 0x2) != 0 && frame_ < 2000) {
    Frame();
    if (spiritActor.PtnNo != pattern) waits.push_back(action.waitLength / 256);
    pattern = spiritActor.PtnNo;
  }
  ASSERT_EQ(waits.size(), 37u);
  const std::vector<std::uint32_t> first = {0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::vector<std::uint32_t>(waits.begin(), waits.begin() + 7), first);
  EXPECT_EQ(action.waitLength / 256, 30u);
  EXPECT_EQ(waits[18], 3);
  EXPECT_EQ(waits.back(), 15);
  RunToRelease(action);
  EXPECT_NE(Unit(0).flags & kUnitSpiritOut, 0u);
  EXPECT_EQ(engine_->spotlightValue, -1);
}

// The owner pays the record's cost every 300 frames; with 30 MP against a cost of 50 it pays
// what it has and the spirit is recalled 30 frames later.
TEST_F(SpiritTest, TheOwnerPaysEveryThreeHundredFramesUntilItCannot) {
  const struct {
    std::uint16_t record;
    std::uint16_t mp;
    std::vector<std::int32_t> left;
  } cases[] = {
      {kSpirit, 25, {15, 5, 0}},
      {kDearSpirit, 30, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    Unit(0).SetMp(c.mp);
    EffectActor& action = Summon(c.record);
    RunToRelease(action);
    const int released = frame_;
    std::vector<std::int32_t> left;
    std::vector<int> paidAt;
    int recalled = -1;
    std::int32_t mp = Unit(0).Mp();
    while (recalled < 0 && frame_ - released < 2000) {
      Frame();
      if (Unit(0).Mp() != mp) {
        left.push_back(Unit(0).Mp());
        paidAt.push_back(frame_ - released);
      }
      mp = Unit(0).Mp();
      if ((spirit_->flags & kUnitAbsent) != 0) recalled = frame_ - released;
    }
    EXPECT_EQ(left, c.left);
    ASSERT_FALSE(paidAt.empty());
    // The timer starts in the frame the action is released.
    EXPECT_LE(paidAt[0], 300);
    for (std::size_t i = 1; i < paidAt.size(); ++i) EXPECT_EQ(paidAt[i] - paidAt[i - 1], 300) << i;
    EXPECT_EQ(recalled, paidAt.back() + 30);
    EXPECT_EQ(Unit(0).flags & kUnitSpiritOut, 0u);
    Frame();
    EXPECT_FALSE(AnyLive());
  }
}

// An owner that falls, is held, sealed, stopped or confused loses its spirit at the action's
// next call; a spirit taken away otherwise just ends the action.
TEST_F(SpiritTest, TheSpiritIsRecalledWhenItsOwnerCannotHoldIt) {
  for (const std::uint32_t bit : {0x8u, 0x1000u, 0x4000u, 0x8000u, 0x10000u, 0u}) {
    SCOPED_TRACE(bit);
    EffectActor& action = Summon();
    RunToRelease(action);
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_EQ(spirit_->flags & kUnitAbsent, 0u);
    const int dismissals = SoundCount(0x718B);
    if (bit != 0) {
      Unit(0).flags |= bit;
    } else {
      spirit_->flags |= kUnitAbsent;
    }
    Frame();
    Frame();
    EXPECT_FALSE(AnyLive());
    EXPECT_NE(spirit_->flags & kUnitAbsent, 0u);
    EXPECT_EQ(SoundCount(0x718B) - dismissals, bit != 0 ? 1 : 0);
    Unit(0).flags &= ~bit;
    Unit(0).flags &= ~kUnitSpiritOut;
    spirit_->flags |= kUnitAbsent | kUnitFallen;
  }
}

// ---- Charge chain.

// Three poses (facing, + 16, + 17 with its sound) over 30, 36 and 16 frames, then the same
// actor runs the chained magic's own handler as a top-level action of that magic.
TEST_F(SpecialTest, ChargeChainPosesThenRunsTheChainedMagicOnTheSameActor) {
  Place(0, 10, 10).actor.actor.PtnNo = 4;
  Place(8, 12, 10);
  EffectTrace trace(*battle_, *engine_);
  NameSpecials(trace);
  EffectActor& charge = Start(kCharge, 0, {8});
  const std::int32_t index = engine_->IndexOf(charge);
  std::vector<std::pair<int, std::int32_t>> poses;
  std::int32_t pose = -1;
  for (int i = 0; i < 90; ++i) {
    Frame();
    trace.Record(frame_);
    const std::int32_t now = Unit(0).actor.actor.PtnNo;
    if (now != pose) poses.emplace_back(frame_, now);
    pose = now;
  }
  const std::vector<std::pair<int, std::int32_t>> expectedPoses = {
      {1, 4}, {31, 20}, {67, 21}, {83, 4}};
  EXPECT_EQ(poses, expectedPoses);
  const std::vector<EffectEvent> expected = {
      {1, "actor " + std::to_string(index) + " phase 1"},
      {31, "actor " + std::to_string(index) + " phase 2"},
      {67, "sound 7014"},
      {67, "actor " + std::to_string(index) + " phase 3"},
      {83, "actor " + std::to_string(index) + " phase 0"},
  };
  EXPECT_EQ(trace.Events({"actor " + std::to_string(index) + " phase", "sound 7014"}), expected);
  EXPECT_EQ(engine_->IndexOf(charge), index);
  EXPECT_TRUE(charge.handler == &BattleEffects::StayHandler);
  EXPECT_EQ(charge.magic, kStay77);
  EXPECT_EQ(charge.paramA, kStay77);
  EXPECT_NE(charge.flags & kEffectTopLevel, 0u);
  EXPECT_EQ(charge.targets[0], 1);
  EXPECT_EQ(charge.targets[1], 8);
  EXPECT_EQ(charge.parent, nullptr);
  EXPECT_EQ(charge.chainLinks, 1);
}

// A record chaining to itself, or two chaining to each other, end their action at the 16th
// link (16 charges of 82 frames); the battle's execution of such an action returns.
TEST_F(SpecialTest, AChainCycleEndsItsActionAfterSixteenLinks) {
  battle_->scripts = nullptr;
  Place(0, 10, 10);
  Place(8, 12, 10);
  for (const std::uint16_t record : {kSelfChain, kCycleA}) {
    SCOPED_TRACE(record);
    const int charges = SoundCount(0x7014);
    EffectActor& charge = Start(record, 0, {8});
    const int frames =
        fxfixture::RunFramesWhile([this] { return AnyLive(); }, [this] { Frame(); }, 3000);
    ASSERT_FALSE(AnyLive());
    EXPECT_EQ(frames, 1 + 15 * 83 + 82);
    EXPECT_EQ(SoundCount(0x7014) - charges, 16);
    EXPECT_NE(charge.flags & kEffectFree, 0u);
    const std::uint32_t executed = Execute(0, record, 8);
    EXPECT_EQ(SoundCount(0x7014) - charges, 32);
    // The links, and the field dimming 121 frames each way around the action.
    EXPECT_LE(executed, 16u * 83u + 2u * 121u + 10u);
    EXPECT_EQ(engine_->CountFree(), kGeneralEffectActors);
  }
}

// A chain started as a child of another action stays that action's child.
TEST_F(SpecialTest, AChainedChildStaysAChildOfItsAction) {
  Place(0, 10, 10);
  Place(8, 12, 10);
  EffectActor& root = Start(kNone36, 0, {8});
  root.handler = &BattleEffects::StayHandler;
  EffectActor* child = engine_->CreateChildFor(root, 8, &BattleEffects::ChargeChainHandler, 0, 0);
  ASSERT_NE(child, nullptr);
  child->magic = kCharge;
  root.children[0] = child;
  for (int i = 0; i < 90; ++i) Frame();
  EXPECT_TRUE(child->handler == &BattleEffects::StayHandler);
  EXPECT_EQ(child->parent, &root);
  EXPECT_EQ(child->flags & kEffectTopLevel, 0u);
  EXPECT_EQ(root.chainLinks, 1);
  engine_->FreeTree(&root);
  EXPECT_NE(child->flags & kEffectFree, 0u);
}

// ---- Cut scene.

TEST_F(SpecialTest, TheCutSceneShowsNothingOutsideTheSpecialBattle) {
  battle_->special = 0;
  for (int slot = 0; slot < 4; ++slot) Place(slot, 8 + 2 * slot, 10);
  EffectActor& cut = Start(kCutScene, 0, {});
  Frame();
  EXPECT_NE(cut.flags & kEffectFree, 0u);
  EXPECT_FALSE(AnyLive());
  EXPECT_TRUE(attacktest::PlayedSounds().empty());
  EXPECT_EQ(ShownNotice(), nullptr);
}

// In the special battle: the caption, the four glows released at 0, 60 and 64 frames with the
// glow sound, the field blanked at 197, unblanked at 317 and the end at 377. The glows' auras
// come from the effect generator seeded 1959, so every run draws the same.
TEST_F(SpecialTest, TheCutSceneGlowsTheFourMembersFromOneSeed) {
  battle_->special = 1;
  for (int slot = 0; slot < 4; ++slot) Place(slot, 8 + 2 * slot, 10);
  std::vector<AuraShape::Beam> runs[2];
  for (auto& beams : runs) {
    EffectRandomSeed = 7;
    const std::size_t heap = fxfixture::EffectHeapFreeBytes();
    EffectTrace trace(*battle_, *engine_);
    NameSpecials(trace);
    EffectActor& cut = Start(kCutScene, 0, {});
    const int first = frame_;
    Frame();
    trace.Record(frame_);
    NoticeWindow* notice = ShownNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_STREQ(notice->text(), "the cut");
    while (!cut.children[4] || cut.children[4]->phase < 1) {
      Frame();
      trace.Record(frame_);
    }
    for (int g = 1; g <= 4; ++g) {
      const auto* aura = static_cast<const AuraShape*>(engine_->ChildPrims(*cut.children[g])[0]);
      ASSERT_NE(aura, nullptr);
      beams.insert(beams.end(), std::begin(aura->beams), std::end(aura->beams));
    }
    RunTraced(trace);
    const std::vector<EffectEvent> sounds = trace.Events({"sound 713c", "sound 713e"});
    const std::vector<EffectEvent> expected = {{first + 1, "sound 713c"},
                                               {first + 61, "sound 713c"},
                                               {first + 65, "sound 713c"},
                                               {first + 198, "sound 713e"}};
    EXPECT_EQ(sounds, expected);
    EXPECT_EQ(frame_ - first, 378);
    EXPECT_EQ(ShownNotice(), nullptr);
    EXPECT_EQ(fxfixture::EffectHeapFreeBytes(), heap);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (std::size_t i = 0; i < runs[0].size(); ++i) {
    EXPECT_EQ(runs[0][i].angle, runs[1][i].angle) << i;
    EXPECT_EQ(runs[0][i].life, runs[1][i].life) << i;
    EXPECT_EQ(runs[0][i].width, runs[1][i].width) << i;
  }
  // The same beams as four auras made one after another from the seed.
  EffectRandomSeed = 1959;
  for (int g = 0; g < 4; ++g) {
    AuraShape* aura = AuraShape::Create();
    ASSERT_NE(aura, nullptr);
    EXPECT_EQ(aura->beams[0].angle, runs[0][8 * g].angle) << g;
    EXPECT_EQ(aura->beams[7].width, runs[0][8 * g + 7].width) << g;
    aura->Release();
  }
}

// ---- Fountain.

// The flash timer flashes white for 4 frames at 30, 60, 10, 10, 40 and 10 frames after its
// marks, the last five with their sound; the damage lands after the closing motion.
TEST_F(SpecialTest, TheFountainFlashesSixTimesAndHitsAfterItsMotion) {
  Place(8, 20, 6);
  Place(0, 10, 10);
  Place(1, 12, 10);
  const std::size_t heap = fxfixture::EffectHeapFreeBytes();
  EffectTrace trace(*battle_, *engine_);
  NameSpecials(trace);
  Start(kFountain, 8, {0, 1});
  RunTraced(trace);
  ASSERT_FALSE(AnyLive());
  EXPECT_EQ(fxfixture::EffectHeapFreeBytes(), heap);
  int timer = -1;
  for (const EffectEvent& event : trace.Events({"actor "})) {
    if (event.text.size() > 8 && event.text.ends_with(" flashes")) timer = event.frame;
  }
  ASSERT_GT(timer, 0);
  std::vector<EffectEvent> expected;
  int at = timer;
  const int gaps[] = {30, 60, 10, 10, 40, 10};
  for (int i = 0; i < 6; ++i) {
    at += gaps[i];
    if (i > 0) expected.push_back({at, "sound 7148"});
    expected.push_back({at, "flash on 7fff"});
    at += 4;
    expected.push_back({at, "flash off"});
  }
  EXPECT_EQ(trace.Events({"flash", "sound 7148"}), expected);
  const int end = trace.FrameOf("sound 7149");
  ASSERT_GE(end, at);
  const std::vector<EffectEvent> hits = trace.Events({"hp ", "sound 7015"});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0], (EffectEvent{end + kMotionFrames, "sound 7015"}));
  EXPECT_LT(Unit(0).Hp(), 999);
  EXPECT_LT(Unit(1).Hp(), 999);
  EXPECT_EQ(game_->screenFlash, 0);
}

// A fountain freed while its petals rise and a flash is on gives its shapes back and turns the
// flash off.
TEST_F(SpecialTest, AFountainFreedEarlyGivesBackItsShapesAndItsFlash) {
  Place(8, 20, 6);
  Place(0, 10, 10);
  const std::size_t heap = fxfixture::EffectHeapFreeBytes();
  EffectActor& fountain = Start(kFountain, 8, {0});
  while (game_->screenFlash == 0 && frame_ < 2000) Frame();
  ASSERT_EQ(fountain.phase, 11);
  EXPECT_LT(fxfixture::EffectHeapFreeBytes(), heap);
  engine_->FreeTree(&fountain);
  EXPECT_EQ(game_->screenFlash, 0);
  EXPECT_EQ(fxfixture::EffectHeapFreeBytes(), heap);
}

// ---- Collapse.

// The boss's closing motions, then the 4 x 4 cells at (32, 80) land on (46, 2); 90 frames later
// its defence and magic defence are back at their base values.
TEST_F(SpecialTest, TheCollapseCopiesTheCellsAndRestoresTheDefences) {
  auto map = std::make_unique<qrvtest::FakeMap>();
  Map& cells = *map;
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) {
      cells.Cell(32 + x, 80 + y).lower = static_cast<std::uint16_t>(100 + 4 * y + x);
      cells.Cell(46 + x, 2 + y).lower = 7;
    }
  }
  game_->scene = map.get();
  BattleUnit& boss = Place(8, 20, 6);
  boss.baseStats = boss.stats;
  boss.baseStats.SetWord(CharacterStats::kDefenceWord, 40);
  boss.baseStats.SetWord(CharacterStats::kMagicDefenceWord, 50);
  boss.stats.SetWord(CharacterStats::kDefenceWord, 30000);
  boss.stats.SetWord(CharacterStats::kMagicDefenceWord, 30000);
  EffectTrace trace(*battle_, *engine_);
  EffectActor& collapse = Start(kCollapse, 8, {8});
  int copied = -1;
  while (AnyLive() && frame_ < 2000) {
    Frame();
    trace.Record(frame_);
    if (copied < 0 && cells.Cell(46, 2).lower != 7) {
      copied = frame_;
      EXPECT_EQ(boss.stats.Word(CharacterStats::kDefenceWord), 30000);
    }
  }
  ASSERT_GT(copied, 0);
  EXPECT_EQ(trace.FrameOf("sound 7137"), 41);
  EXPECT_NE(collapse.flags & kEffectFree, 0u);
  EXPECT_EQ(trace.FrameOf("actor 0 free"), copied + 90);
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(cells.Cell(46 + x, 2 + y).lower, 100 + 4 * y + x) << x << "," << y;
    }
  }
  EXPECT_EQ(boss.stats.Word(CharacterStats::kDefenceWord), 40);
  EXPECT_EQ(boss.stats.Word(CharacterStats::kMagicDefenceWord), 50);
}

// ---- Stay and none.

// The stay rows never end and change nothing; the battle lets them run in the background and
// goes on at once.
TEST_F(SpecialTest, StayRowsNeverEndAndTheTurnLoopGoesOn) {
  battle_->scripts = nullptr;
  Place(0, 10, 10);
  Place(8, 12, 10);
  for (const std::uint16_t record : {kStay33, kStay34, kStay77}) {
    SCOPED_TRACE(record);
    EXPECT_LE(Execute(0, record, 8), 2u * 121u + 10u);
    EffectActor* stay = engine_->FindRunning(0, record);
    ASSERT_NE(stay, nullptr);
    EXPECT_TRUE(engine_->IsDeferred(stay));
    for (int i = 0; i < 1000; ++i) Frame();
    EXPECT_TRUE(engine_->InUse(stay));
    EXPECT_EQ(stay->phase, 0);
    EXPECT_EQ(Unit(8).Hp(), 999);
    engine_->FreeTree(stay);
  }
}

TEST_F(SpecialTest, NoneRowsEndAtOnce) {
  Place(0, 10, 10);
  for (const std::uint16_t record : {kNone36, kNone37}) {
    SCOPED_TRACE(record);
    EffectActor& none = Start(record, 0, {});
    Frame();
    EXPECT_NE(none.flags & kEffectFree, 0u);
  }
}

}  // namespace
}  // namespace specialtest
