// The three-part boss fought to victory by recorded input: the boss fixture's field (its map
// lists the jointed-arm effect), battle 0 of the boss set started by the scene's StartBattle
// (op 32), the fake clock and generator seed 1, member 0 on manual orders given through its
// ring, the magic list and the target selector, member 1 on AI orders. Member 0's first order
// is the bolt on the left arm; after that it strikes the first enemy standing whenever its ring
// opens.
//
// The run is checked against tests/golden/battle/recorded_boss-<565|555>.run (the result, the
// HPs of both sides at the end, the presents, the generator's next value and the CRC-32 of
// every 30th presented frame), and on the device path the view of the first frame with 20 of
// the volley's shots in flight, arms and shots, against recorded_boss_volley_<565|555>.ppm.
// QRV_UPDATE_GOLDEN=1 rewrites them; QRV_BATTLE_FRAME_DUMP=<folder> also writes every 30th
// frame as a PPM there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/input/command_ring.h"
#include "game/battle/select/target_selector.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/arm_unit.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/state/game_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/menus/window_manager.h"
#include "host/input_records.h"
#include "host/random.h"
#include "tests/game/battle/input/input_fixture.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/fake_font_scope.h"
#include "tests/support/fake_glyph_source.h"
#include "tests/support/golden_image.h"
#include "tests/support/golden_text.h"
#include "tools/battle_writers/boss_battle_set.h"
#include "tools/battle_writers/boss_specials_set.h"

namespace {

using inputtest::OpenQuestion;
using inputtest::OpenWindowOf;
using inputtest::RingOpen;

constexpr std::size_t kBossRecCharacterBytes = 868;
constexpr std::size_t kBossRecAiTypeByte = 2 * 40;
constexpr std::size_t kBossRecSkillsByte = 860;
constexpr std::size_t kBossRecFirstActionByte = 120;
constexpr std::size_t kBossRecFirstActionWeightByte = 122;
constexpr char kBossRecManualTactic = 0;
constexpr char kBossRecAttackTactic = 2;
constexpr std::uint16_t kBossRecBoltUses = 9;
constexpr std::int32_t kBossRecPartyHp = 400;
// Rows of the longest magic list of a run (the default action and four spells).
constexpr int kBossRecListRows = 5;
// The command skill row that puts a spirit on its AI (physical blows).
constexpr std::int32_t kBossRecSpiritAutoRow = 1;
constexpr std::int32_t kBossRecSpiritSlot = 4;
// Where the pointer rests while member 0 takes no orders, and how often a picking is undone.
constexpr std::int32_t kBossRecIdlePointer = 8;
constexpr int kBossRecIdleCancelPolls = 90;

constexpr int kBossRecScreenWidth = 640;
constexpr int kBossRecScreenHeight = 480;
constexpr int kBossRecSumEvery = 30;
// Polls a step may wait for its moment before the run gives up, and the turn frames the whole
// battle may take before it is ended as a retreat.
constexpr int kBossRecStuckPolls = 600;
constexpr int kBossRecMaxTurnFrames = 6000;
constexpr int kBossRecFieldFrames = 250;
constexpr std::uint16_t kBossRecWhite = 0xFFFF;
constexpr std::int32_t kBossRecSlots[3] = {8, 9, 10};
// The last boss and its guards.
constexpr std::int32_t kBossRecFinalSlots[3] = {8, 11, 12};
// The cropped frame of the arms and the volley: the first frame with this many shots in flight
// (both arms fire), cut to the view, which the arms and the shots' landing points span.
constexpr int kBossRecVolleyShotsFlying = 20;
constexpr int kBossRecCropLeft = 16;
constexpr int kBossRecCropTop = 16;
constexpr int kBossRecCropWidth = 512;
constexpr int kBossRecCropHeight = 320;

// Character 0 waits for the player's orders; every other one strikes the nearest enemy.
void BossRecCharacters(std::string& characters) {
  for (std::size_t at = 0; at + kBossRecCharacterBytes <= characters.size();
       at += kBossRecCharacterBytes) {
    characters[at + kBossRecAiTypeByte] = 1;
    characters[at + kBossRecAiTypeByte + 1] = 0;
    characters[at + kBossRecSkillsByte] = at == 0 ? kBossRecManualTactic : kBossRecAttackTactic;
    characters[at + kBossRecFirstActionByte] = static_cast<char>(qrvtools::kSampleStrikeMagic);
    characters[at + kBossRecFirstActionByte + 1] = 0;
    characters[at + kBossRecFirstActionWeightByte] = 100;
    characters[at + kBossRecFirstActionWeightByte + 1] = 0;
  }
}

// The first order, step by step: what the step waits for, what it does.
enum class BossWhen { kRing, kMagicList, kSelector };
enum class BossDo { kPointActions, kClick, kKey, kPointLeftArm, kPointFoe, kWait };
struct BossRecStep {
  const char* what;
  BossWhen when;
  BossDo act;
  int arg = 0;
};

// Member 0's ring opens (`ringWait` polls), the action icon turns and the magic list glides open.
std::vector<BossRecStep> BossOpenList(int ringWait) {
  return {
      {"the ring of member 0 opens", BossWhen::kRing, BossDo::kWait, ringWait},
      {"point at the action icon", BossWhen::kRing, BossDo::kPointActions},
      {"the icon turns", BossWhen::kRing, BossDo::kWait, 6},
      {"open the action and magic list", BossWhen::kRing, BossDo::kClick},
      {"the list glides open", BossWhen::kMagicList, BossDo::kWait, 12},
  };
}

// One key on the magic list and the row's move.
void BossListKey(std::vector<BossRecStep>& steps, std::uint8_t key) {
  steps.push_back({"a key on the list", BossWhen::kMagicList, BossDo::kKey, key});
  steps.push_back({"the row moves", BossWhen::kMagicList, BossDo::kWait, 4});
}

// The row chosen, the selector onto what `point` points at, and the cast.
void BossChooseAndCast(std::vector<BossRecStep>& steps, BossDo point, int arg = 0) {
  steps.push_back({"choose the row", BossWhen::kMagicList, BossDo::kKey, kDikReturn});
  steps.push_back({"the selector opens", BossWhen::kSelector, BossDo::kWait, 8});
  steps.push_back({"point at the target", BossWhen::kSelector, point, arg});
  steps.push_back({"the cursor follows", BossWhen::kSelector, BossDo::kWait, 6});
  steps.push_back({"cast", BossWhen::kSelector, BossDo::kKey, kDikReturn});
}

// The first order: the bolt, one row down, on the left arm.
std::vector<BossRecStep> BossFirstOrder() {
  std::vector<BossRecStep> steps = BossOpenList(6);
  BossListKey(steps, kDikDown);
  BossChooseAndCast(steps, BossDo::kPointLeftArm);
  return steps;
}

// An order through the ring: the magic list's spell `row` (0 the first; the list opens above
// it) on what `point` points at.
std::vector<BossRecStep> BossCastOrder(int row, BossDo point, int arg = 0) {
  std::vector<BossRecStep> steps = BossOpenList(6);
  for (int k = 0; k <= row; ++k) BossListKey(steps, kDikDown);
  BossChooseAndCast(steps, point, arg);
  return steps;
}

// An order through the ring: the list's `row` (0 the default action) on what `point` points
// at. The list opens on the row chosen last, so the keys go up to the top first.
std::vector<BossRecStep> BossRowOrder(int row, BossDo point) {
  std::vector<BossRecStep> steps = BossOpenList(6);
  for (int k = 0; k < kBossRecListRows; ++k) BossListKey(steps, kDikUp);
  for (int k = 0; k < row; ++k) BossListKey(steps, kDikDown);
  BossChooseAndCast(steps, point);
  return steps;
}

// Every later order: the list's first spell on the first enemy standing. The keys take the
// list over from the pointer: down and back up to the first spell.
std::vector<BossRecStep> BossAttackOrder() {
  std::vector<BossRecStep> steps = BossOpenList(4);
  BossListKey(steps, kDikDown);
  BossListKey(steps, kDikUp);
  BossChooseAndCast(steps, BossDo::kPointFoe);
  return steps;
}

struct BossRecRun {
  std::int32_t result = -1;
  std::array<std::int32_t, 2> partyHp{};
  std::array<std::int32_t, 3> bossHp{-1, -1, -1};
  int presents = 0;
  int nextRandom = -1;
  std::vector<std::uint32_t> sums;
  // The cropped frame of the arms and the volley's shots in flight; empty until one flies.
  std::vector<std::uint16_t> volleyCrop;
  std::set<std::int32_t> motions;
  // The specials: the magic of every effect actor seen, and the duel scene.
  std::set<std::int32_t> actionsSeen;
  bool duelSeen = false;
  bool whiteView = false;
  bool armsAttached = false;
  std::array<bool, 3> fallen{};
  std::size_t stepsRun = 0;
  int abandoned = 0;
  std::string stuckAt;
  void* arenaBefore = nullptr;
  void* arenaAfter = nullptr;

  std::string Text() const {
    std::ostringstream out;
    out << "result " << result << "\nparty_hp " << partyHp[0] << ' ' << partyHp[1] << "\nboss_hp "
        << bossHp[0] << ' ' << bossHp[1] << ' ' << bossHp[2] << "\npresents " << presents
        << "\nnext_random " << nextRandom << "\n";
    for (const std::uint32_t sum : sums) {
      char text[12];
      std::snprintf(text, sizeof text, "%08x\n", sum);
      out << text;
    }
    return out.str();
  }
};

std::int32_t BossRecFirstFoe(const Battle& battle) {
  for (std::int32_t slot = 8; slot < kBattleSlots; ++slot) {
    const BattleUnit* unit = battle.units[slot];
    if (unit != nullptr && (unit->flags & (kUnitAbsent | kUnitFallen)) == 0) return slot;
  }
  return -1;
}

POINT BossRecScreenOf(std::int32_t mapX, std::int32_t mapY) {
  const Map* map = Game::Instance()->scene;
  return MapToScreen(mapX, mapY, map->scrollX, map->scrollY);
}

bool BossRecSelectorOpen() {
  if (CurrentBattle == nullptr || RingOpen() || OpenQuestion() != nullptr) return false;
  if (OpenWindowOf<FramedWindow>() != nullptr) return false;
  return (CurrentBattle->markers[kCursorMarker].actor.Status & kHiddenStatus) == 0;
}

bool BossRecPickingUnit() {
  if (CurrentBattle == nullptr || RingOpen() || OpenQuestion() != nullptr) return false;
  if (OpenWindowOf<FramedWindow>() != nullptr) return false;
  const auto shown = [](std::int32_t marker) {
    return (CurrentBattle->markers[marker].actor.Status & kHiddenStatus) == 0;
  };
  return shown(command_input::kSelectionMarker) && !shown(command_input::kRingIconMarker);
}

// The boss battle on its fixture, with the input fed poll by poll.
class BossRecordedBattle {
 public:
  // The three-part boss on its field, or (`specials`) the last boss and the special battle on
  // the fixture's own field.
  BossRecordedBattle(bool rgb565, bool specials, std::int16_t battle,
                     std::vector<BossRecStep> firstOrders, std::vector<std::uint16_t> spells)
      : rgb565_(rgb565),
        specials_(specials),
        steps_(std::move(firstOrders)),
        firstOrderSteps_(steps_.size()),
        spells_(std::move(spells)) {
    qrvtest::BattleFixtureOptions options;
    options.rgb565 = rgb565;
    options.device3D = true;
    options.seed = 1;
    if (!specials) {
      options.mapText = qrvtools::BossFieldMapText();
      options.startMapEffects = true;
      options.leaderX = qrvtools::kBossLeaderX;
      options.leaderY = qrvtools::kBossLeaderY;
    }
    options.party = {{0, 0, 0}, {1, 4, 0}};
    options.battleBgm = options.bgm;
    options.command.battle = battle;
    fixture_.emplace(options);
    if (specials) {
      qrvtools::AddSpecialsBattles(fixture_->archives(), 2);
    } else {
      qrvtools::AddBossBattle(fixture_->archives(), 2);
    }
    BossRecCharacters(fixture_->archives().tables.characters);
  }
  ~BossRecordedBattle() { BattleTesting = BattleTestHooks{}; }

  // Later orders choose the list's `row` by absolute position instead of the row last chosen.
  void AttackWithRow(int row) { attackRow_ = row; }

  BossRecRun Run() {
    qrvtest::BattleFixture& f = *fixture_;
    f.Load();
    // The arm effect's opening flash is over before the battle.
    for (int frame = 0; frame < kBossRecFieldFrames; ++frame) f.FieldFrame();
    glyphs_.emplace();
    f.DecideAfterNoticePresents(6);
    const char* dump = std::getenv("QRV_BATTLE_FRAME_DUMP");
    dumpDir_ = dump != nullptr ? dump : "";
    f.onInput = [this](qrvtest::ScriptedInput& in) { Feed(in); };
    f.onPresent = [this] { Presented(); };
    BattleTesting.context = this;
    BattleTesting.onTurnFrame = &BossRecordedBattle::TurnFrame;
    const qrvtest::BattleRunResult run = f.Run();
    run_.result = run.result;
    run_.presents = run.presents;
    run_.nextRandom = host::NextRandom();
    run_.stepsRun = std::min(next_, firstOrderSteps_);
    run_.arenaBefore = run.arenaBefore;
    run_.arenaAfter = run.arenaAfter;
    // The special battle leaves a white view behind.
    run_.whiteView = qrvtest::BattleBackPixel(kBossRecScreenWidth / 2, kBossRecScreenHeight / 3) ==
                     kBossRecWhite;
    return run_;
  }

 private:
  static void TurnFrame(void* context) {
    auto* self = static_cast<BossRecordedBattle*>(context);
    Battle& battle = *CurrentBattle;
    if (!self->prepared_) {
      self->prepared_ = true;
      BattleUnit& member = *battle.units[0];
      for (std::size_t i = 0; i < self->spells_.size(); ++i) {
        inputtest::GiveSpell(member, static_cast<int>(i), self->spells_[i], kBossRecBoltUses);
      }
      member.stats.SetWord(CharacterStats::kCommandSetWord, 0);
      // The party stands the boss's blows long enough to win.
      for (std::int32_t slot = 0; slot < 2; ++slot) {
        BattleUnit& unit = *battle.units[slot];
        unit.stats.SetWord(CharacterStats::kMaxHpWord, kBossRecPartyHp);
        unit.SetHp(kBossRecPartyHp);
      }
    }
    // A spirit called out fights on its AI: the recording steers member 0 alone.
    const BattleUnit* spirit = battle.units[kBossRecSpiritSlot];
    if (spirit != nullptr && (spirit->flags & kUnitAbsent) == 0 &&
        !battle.IsAuto(kBossRecSpiritSlot)) {
      battle.SetCommandSkill(kBossRecSpiritSlot, kBossRecSpiritAutoRow);
      battle.SetCommand(kBossRecSpiritSlot, kCommandAuto, -1, -1, -1, kModeIdle, 0, 0, 0);
    }
    self->Watch(battle);
    // A battle that no longer ends by itself ends as a retreat (a bounded turn loop).
    if (++self->turnFrames_ > kBossRecMaxTurnFrames) BattleTesting.maxTurnFrames = 1;
  }

  static int ShotsFlying(const Battle& battle) {
    if (battle.effects == nullptr) return 0;
    int shots = 0;
    for (const EffectActor& actor : battle.effects->actors) {
      if (battle.effects->InUse(&actor) && actor.handler == &BattleEffects::ShotChild) ++shots;
    }
    return shots;
  }

  // What the battle shows of the boss this frame.
  void Watch(const Battle& battle) {
    if (const auto* body = dynamic_cast<const BossBodyUnit*>(battle.units[10])) {
      run_.armsAttached = run_.armsAttached || body->armsAttached != 0;
    }
    if (battle.effects != nullptr) {
      const BattleEffects& effects = *battle.effects;
      for (const EffectActor& actor : effects.actors) {
        if (effects.InUse(&actor) && actor.handler == &BattleEffects::MotionSetChild) {
          run_.motions.insert(actor.paramA);
        }
      }
    }
    if (const BattleUnit* member = battle.units[0];
        member != nullptr && battle.effects != nullptr) {
      for (const EffectActor& actor : battle.effects->actors) {
        if (battle.effects->InUse(&actor) && actor.owner == 0 &&
            actor.magic == member->command.actionId) {
          orderRan_ = true;
        }
      }
    }
    if (specials_) {
      if (battle.duel != nullptr) run_.duelSeen = true;
      if (battle.effects != nullptr) {
        for (const EffectActor& actor : battle.effects->actors) {
          if (battle.effects->InUse(&actor)) run_.actionsSeen.insert(actor.magic);
        }
      }
    }
    for (int k = 0; k < 3; ++k) {
      const BattleUnit* unit = battle.units[specials_ ? kBossRecFinalSlots[k] : kBossRecSlots[k]];
      if (unit == nullptr) continue;
      run_.bossHp[static_cast<std::size_t>(k)] = unit->Hp();
      run_.fallen[static_cast<std::size_t>(k)] = (unit->flags & kUnitFallen) != 0;
    }
    for (int s = 0; s < 2; ++s) {
      const BattleUnit* unit = battle.units[s];
      run_.partyHp[static_cast<std::size_t>(s)] = unit != nullptr ? unit->Hp() : -1;
    }
  }

  void Presented() {
    ++presentIndex_;
    if (CurrentBattle != nullptr) Watch(*CurrentBattle);
    if (!specials_ && run_.volleyCrop.empty() && CurrentBattle != nullptr &&
        ShotsFlying(*CurrentBattle) >= kBossRecVolleyShotsFlying) {
      for (int y = 0; y < kBossRecCropHeight; ++y) {
        for (int x = 0; x < kBossRecCropWidth; ++x) {
          run_.volleyCrop.push_back(
              qrvtest::BattleBackPixel(kBossRecCropLeft + x, kBossRecCropTop + y));
        }
      }
    }
    if (presentIndex_ % kBossRecSumEvery != 0) return;
    run_.sums.push_back(qrvtest::BattleBackFrameSum());
    if (!dumpDir_.empty()) Dump(presentIndex_);
  }

  void Dump(int index) const {
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(kBossRecScreenWidth) *
                                     kBossRecScreenHeight);
    for (int y = 0; y < kBossRecScreenHeight; ++y) {
      for (int x = 0; x < kBossRecScreenWidth; ++x) {
        frame[static_cast<std::size_t>(y) * kBossRecScreenWidth + static_cast<std::size_t>(x)] =
            qrvtest::BattleBackPixel(x, y);
      }
    }
    const qrvtest::Image16 image{frame.data(), kBossRecScreenWidth, kBossRecScreenHeight,
                                 kBossRecScreenWidth, rgb565_};
    char name[32];
    std::snprintf(name, sizeof name, "boss_%05d.ppm", index);
    std::ofstream(std::filesystem::path(dumpDir_) / name, std::ios::binary)
        << qrvtest::ToPpm(image);
  }

  bool Shows(BossWhen when) const {
    switch (when) {
      case BossWhen::kRing:
        return RingOpen();
      case BossWhen::kMagicList:
        return inputtest::MagicListOpen();
      case BossWhen::kSelector:
        return BossRecSelectorOpen();
    }
    return false;
  }

  void Feed(qrvtest::ScriptedInput& in) {
    if (CurrentBattle == nullptr) return;
    Battle& battle = *CurrentBattle;
    // A free poll after each act, so that a key or button is seen pressed again.
    if (rest_) {
      rest_ = false;
      return;
    }
    if (next_ >= steps_.size()) {
      AttackRule(battle, in);
      return;
    }
    const BossRecStep& step = steps_[next_];
    if (!Shows(step.when)) {
      run_.stuckAt = step.what;
      // A later order waits for member 0's last action to end and for member 0 picked again;
      // only the frames of the turn loop count toward giving it up.
      if (attackRow_ >= 0 && step.when == BossWhen::kRing && next_ > 0) {
        // Member 0 is picked only once its last order has begun: a new order would replace
        // one that has not run yet.
        if (orderRan_ && OpenQuestion() == nullptr) {
          OpenMemberRing(battle, in);
        } else {
          StandBy(in);
        }
        if (turnFrames_ == stuckTurnFrame_) return;
        stuckTurnFrame_ = turnFrames_;
      }
      // An order the battle no longer follows: given up, backed out of, and counted.
      if (++stuckPolls_ > kBossRecStuckPolls) {
        stuckPolls_ = 0;
        ++run_.abandoned;
        steps_.resize(next_);
        in.keys[kDikEscape] = 0x80;
        rest_ = true;
      }
      return;
    }
    stuckPolls_ = 0;
    switch (step.act) {
      case BossDo::kPointActions:
        for (int i = 0; i < CommandRing::kMaxIcons; ++i) {
          const Actor& icon = battle.markers[command_input::kRingIconMarker + i].actor;
          if ((icon.Status & kHiddenStatus) != 0 || icon.PtnNo < 112) continue;
          if ((icon.PtnNo - 112) % 8 == kIconActions) {
            SetPointer(in, BossRecScreenOf(icon.DispPosX + 16, icon.DispPosY));
            break;
          }
        }
        break;
      case BossDo::kClick:
        in.leftButton = true;
        rest_ = true;
        break;
      case BossDo::kKey:
        if (step.when == BossWhen::kSelector) orderRan_ = false;
        in.keys[step.arg] = 0x80;
        rest_ = true;
        break;
      case BossDo::kPointLeftArm:
        SetPointer(in, inputtest::UnitOnScreen(battle, kBossRecSlots[0]));
        break;
      case BossDo::kPointFoe: {
        const std::int32_t foe = BossRecFirstFoe(battle);
        if (foe >= 0) SetPointer(in, inputtest::UnitOnScreen(battle, foe));
        break;
      }
      case BossDo::kWait:
        if (++waited_ < step.arg) return;
        waited_ = 0;
        break;
    }
    ++next_;
    run_.stuckAt.clear();
  }

  // One poll of letting the battle run: the pointer leaves the units, and a picking begun
  // (which holds the turn loop until a unit is chosen) or a question is backed out of.
  void StandBy(qrvtest::ScriptedInput& in) {
    SetPointer(in, POINT{kBossRecIdlePointer, kBossRecIdlePointer});
    if (turnFrames_ != idleTurnFrame_) {
      idleTurnFrame_ = turnFrames_;
      idlePolls_ = 0;
    }
    // A question (the retreat that a backing-out key may raise) is answered with its
    // default, no: a cancelling key would only raise it again.
    if (OpenQuestion() != nullptr) {
      in.keys[kDikReturn] = 0x80;
      rest_ = true;
    } else if (++idlePolls_ % kBossRecIdleCancelPolls == 0) {
      in.keys[kDikEscape] = 0x80;
      rest_ = true;
    }
  }

  // One poll toward member 0's open ring; true once it is open.
  bool OpenMemberRing(Battle& battle, qrvtest::ScriptedInput& in) {
    if (RingOpen()) return true;
    if (OpenQuestion() != nullptr || OpenWindowOf<FramedWindow>() != nullptr) return false;
    POINT at = inputtest::UnitOnScreen(battle, 0);
    if (BossRecPickingUnit()) {
      SetPointer(in, at);
      in.leftButton = true;
      rest_ = true;
      return false;
    }
    // The selection starts when the pointer moves onto the member.
    at.x += (pickJiggle_ ^= 1);
    SetPointer(in, at);
    return false;
  }

  // Blows until the victory: whenever member 0 has no blow on a standing enemy, its ring is
  // opened (by picking it when needed) and the order is given again.
  void AttackRule(Battle& battle, qrvtest::ScriptedInput& in) {
    if (BossRecFirstFoe(battle) < 0) return;
    const BattleUnit& member = *battle.units[0];
    if ((member.flags & kUnitFallen) != 0) return;
    // While its spirit is out, member 0 takes no orders; nor before its last one has begun.
    if ((member.flags & kUnitSpiritOut) != 0 || (attackRow_ >= 0 && !orderRan_)) {
      StandBy(in);
      return;
    }
    if (RingOpen()) {
      const std::vector<BossRecStep> order =
          attackRow_ >= 0 ? BossRowOrder(attackRow_, BossDo::kPointFoe) : BossAttackOrder();
      steps_.insert(steps_.end(), order.begin(), order.end());
      return;
    }
    // A list or question left open: back out of it.
    if (OpenQuestion() != nullptr || OpenWindowOf<FramedWindow>() != nullptr) {
      in.keys[kDikEscape] = 0x80;
      rest_ = true;
      return;
    }
    const std::int32_t target = member.command.targetSlot;
    const bool attacking = member.command.kind == kCommandDefault && target >= 8 &&
                           battle.units[target] != nullptr &&
                           (battle.units[target]->flags & kUnitFallen) == 0;
    if (!attacking) OpenMemberRing(battle, in);
  }

  static void SetPointer(qrvtest::ScriptedInput& in, POINT at) {
    in.pointerX = at.x;
    in.pointerY = at.y;
  }

  bool rgb565_;
  bool specials_;
  std::vector<BossRecStep> steps_;
  std::size_t firstOrderSteps_;
  std::vector<std::uint16_t> spells_;
  int attackRow_ = -1;
  std::optional<qrvtest::BattleFixture> fixture_;
  std::optional<qrvtest::FakeFontScope> glyphs_;
  std::size_t next_ = 0;
  int waited_ = 0;
  bool rest_ = false;
  bool prepared_ = false;
  int pickJiggle_ = 0;
  int stuckPolls_ = 0;
  int presentIndex_ = 0;
  int turnFrames_ = 0;
  int stuckTurnFrame_ = -1;
  int idlePolls_ = 0;
  int idleTurnFrame_ = -1;
  // Member 0's last order has begun to play.
  bool orderRan_ = true;
  std::string dumpDir_;
  BossRecRun run_;
};

class RecordedBossBattleTest : public ::testing::TestWithParam<bool> {};

TEST_P(RecordedBossBattleTest, TheArmsAndTheCoreFallToRecordedOrders) {
  const bool rgb565 = GetParam();
  BossRecRun first;
  BossRecRun second;
  for (BossRecRun* whole : {&first, &second}) {
    BossRecordedBattle battle(rgb565, false, 0, BossFirstOrder(), {qrvtools::kBossPartyBoltMagic});
    *whole = battle.Run();
  }
  ASSERT_EQ(first.stepsRun, BossFirstOrder().size())
      << "the recording stopped waiting at: " << first.stuckAt;
  EXPECT_EQ(first.abandoned, 0) << "an order was given up at: " << first.stuckAt;
  EXPECT_TRUE(first.armsAttached);
  for (const std::int32_t motion : {0, 1, 2, 3, 7, 8}) {
    const bool rainMotion = motion == 1 && first.motions.count(6) != 0;
    EXPECT_TRUE(first.motions.count(motion) != 0 || rainMotion) << "motion " << motion;
  }
  EXPECT_TRUE(first.motions.count(9) != 0 && first.motions.count(10) != 0) << "both twin defeats";
  EXPECT_EQ(first.fallen, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(first.bossHp, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(first.result, 1);
  EXPECT_EQ(first.arenaAfter, first.arenaBefore) << "the arena is back at the battle's mark";

  // Two runs, the same frames.
  EXPECT_EQ(first.presents, second.presents);
  EXPECT_EQ(first.nextRandom, second.nextRandom);
  EXPECT_EQ(first.sums, second.sums);
  qrvtest::CheckGoldenText(
      "recorded_boss", first.Text(),
      std::filesystem::path(QRV_GOLDEN_DIR) / "battle" /
          (std::string("recorded_boss") + (rgb565 ? "-565" : "-555") + ".run"));

  // The arms and the volley on the device path.
  ASSERT_EQ(first.volleyCrop.size(),
            static_cast<std::size_t>(kBossRecCropWidth) * kBossRecCropHeight)
      << "no volley flew";
  EXPECT_EQ(first.volleyCrop, second.volleyCrop);
  const qrvtest::Image16 crop{first.volleyCrop.data(), kBossRecCropWidth, kBossRecCropHeight,
                              kBossRecCropWidth, rgb565};
  EXPECT_TRUE(qrvtest::MatchesGolden(
      crop, std::filesystem::path(QRV_GOLDEN_DIR) / "battle" /
                (std::string("recorded_boss_volley") + (rgb565 ? "_565.ppm" : "_555.ppm"))));
}

// Member 0 casts the charge (it goes on as a bolt), duels the last boss (announced in a
// caption; the bolt follows the duel's hits) and calls its spirit out, then casts bolts; the
// boss answers with its fountain (announced too) and its collapse, and its final defeat takes
// its guards down with it.
TEST_P(RecordedBossBattleTest, TheLastBossFallsToTheSpecialsOfBothSides) {
  const bool rgb565 = GetParam();
  // The list: the default action, then the spells in this order.
  const std::vector<std::uint16_t> spells = {qrvtools::kPartyBoltMagic, qrvtools::kPartyDuelMagic,
                                             qrvtools::kPartySpiritMagic,
                                             qrvtools::kPartyChargeMagic};
  constexpr int kBoltRow = 1;
  constexpr int kDuelRow = 2;
  constexpr int kSpiritRow = 3;
  constexpr int kChargeRow = 4;
  std::vector<BossRecStep> orders;
  for (const int row : {kDuelRow, kChargeRow, kSpiritRow}) {
    const std::vector<BossRecStep> order = BossRowOrder(row, BossDo::kPointFoe);
    orders.insert(orders.end(), order.begin(), order.end());
  }
  BossRecRun first;
  BossRecRun second;
  for (BossRecRun* whole : {&first, &second}) {
    BossRecordedBattle battle(rgb565, true, 0, orders, spells);
    battle.AttackWithRow(kBoltRow);
    *whole = battle.Run();
  }
  ASSERT_EQ(first.stepsRun, orders.size()) << "the recording stopped waiting at: " << first.stuckAt;
  EXPECT_EQ(first.abandoned, 0) << "an order was given up at: " << first.stuckAt;
  EXPECT_TRUE(first.duelSeen);
  for (const int magic :
       {qrvtools::kPartyChargeMagic, qrvtools::kPartyDuelMagic, qrvtools::kPartySpiritMagic,
        qrvtools::kPartyBoltMagic, qrvtools::kSampleCaptionMagic, qrvtools::kFinalFountainMagic,
        qrvtools::kFinalCollapseMagic, qrvtools::kFinalResultMagic}) {
    EXPECT_EQ(first.actionsSeen.count(magic), 1u) << "magic " << magic;
  }
  EXPECT_EQ(first.fallen, (std::array<bool, 3>{true, true, true}));
  EXPECT_EQ(first.result, 1);
  EXPECT_EQ(first.arenaAfter, first.arenaBefore);
  EXPECT_EQ(first.presents, second.presents);
  EXPECT_EQ(first.nextRandom, second.nextRandom);
  EXPECT_EQ(first.sums, second.sums);
  qrvtest::CheckGoldenText(
      "recorded_specials", first.Text(),
      std::filesystem::path(QRV_GOLDEN_DIR) / "battle" /
          (std::string("recorded_specials") + (rgb565 ? "-565" : "-555") + ".run"));
}

// Battle 126: member 0 plays the cut scene on the herald, then casts bolts; the special battle
// ends on its white view.
TEST_P(RecordedBossBattleTest, TheSpecialBattlePlaysItsCutSceneAndEndsWhite) {
  const bool rgb565 = GetParam();
  const std::vector<BossRecStep> orders = BossCastOrder(1, BossDo::kPointFoe);
  BossRecordedBattle battle(rgb565, true, qrvtools::kSpecialBattle, orders,
                            {qrvtools::kPartyBoltMagic, qrvtools::kCutSceneMagic});
  const BossRecRun run = battle.Run();
  ASSERT_EQ(run.stepsRun, orders.size()) << "the recording stopped waiting at: " << run.stuckAt;
  EXPECT_EQ(run.actionsSeen.count(qrvtools::kCutSceneMagic), 1u);
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(run.whiteView);
  qrvtest::CheckGoldenText(
      "recorded_special_battle", run.Text(),
      std::filesystem::path(QRV_GOLDEN_DIR) / "battle" /
          (std::string("recorded_special_battle") + (rgb565 ? "-565" : "-555") + ".run"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, RecordedBossBattleTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Rgb565" : "Rgb555";
                         });

}  // namespace
