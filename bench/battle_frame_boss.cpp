// Rows of the battle frame benchmark for the three-part boss, on the boss fixture: its field
// with the jointed-arm scene effect in the map's effect list (started and past its opening
// flash), battle 0 of the boss set with a party of two, the arms attached to the effect and the
// shield dropped before a row is measured. Each iteration is one battle frame as the turn loop
// runs it (command input, the deferred effects, AI, actions, movement, colours, AT, the frame's
// logic) and its present; the row's effect runs in the background and starts again whenever it
// ends, so the rows average its whole run. Every unit's AT is held, so no action starts while a
// row is measured.
//   BM_BossBattle/motions_<path>_<layout>  motion 3 of the effect-motion file: four scripts
//                                          (both arms' paths and claw ramps) moving the arms
//   BM_BossBattle/volley_<path>_<layout>   the volley: 26 shots with their glows and impacts
//   BM_BossBattle/twin_defeat_<path>_<layout>  the left arm's defeat: twin band and ring (the
//                                          arm stands again before each run)
//   BM_BossBattle/fountain_<path>_<layout> the fountain special of the body on the party
// <path> is device (the CPU 3-D device) or software, <layout> 565 or 555. The counters: the
// effect actors and the motion scripts running after a frame (averages), the presents a frame
// made (an action's own frames would add to them) and the runs the row started.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/effect_battle_rows.h"
#include "bench/ratio_table.h"
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/units/arm_unit.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/settings.h"
#include "game/core/state/character_stats.h"
#include "tests/support/battle_fixture.h"
#include "tools/battle_writers/boss_battle_set.h"
#include "tools/battle_writers/magic_specials.h"

namespace {

constexpr int kBossBenchIterations = 600;
// Field frames before the battle: the arm effect's opening flash is over.
constexpr int kBossBenchFieldFrames = 250;
// Turn frames the battle may take to attach the arms and drop the shield before the row gives
// up, and the least frames after the shield is taken away (the row also waits until the
// dropping motion's scripts have ended).
constexpr int kBossBenchMaxPrepFrames = 900;
constexpr int kBossBenchSettleFrames = 120;
// AT frames every unit waits while a row runs.
constexpr std::int32_t kBossBenchHeldAt = 1000;
constexpr std::int32_t kBossBenchPartyHp = 9999;
constexpr std::uint32_t kBossBenchShield = 0x800000;
constexpr std::int32_t kBossBenchBody = 10;
constexpr std::int32_t kBossBenchLeftArm = 8;
constexpr std::int32_t kBossBenchShieldWatched = 9;
// Motion 3: both arms aim, each with a path script and a claw script.
constexpr std::int32_t kBossBenchMotion = 3;
// A record the boss set leaves plain, made the fountain.
constexpr std::int32_t kBossBenchFountainMagic = 110;
constexpr std::uint16_t kBossBenchFountainPower = 1;

enum class BossBenchRow { kMotions, kVolley, kTwinDefeat, kFountain };

struct BossBenchCase {
  const char* name;
  BossBenchRow row;
  bool device;
  bool rgb565;
};

constexpr BossBenchCase kBossBenchCases[] = {
    {"motions_device_565", BossBenchRow::kMotions, true, true},
    {"motions_software_565", BossBenchRow::kMotions, false, true},
    {"motions_device_555", BossBenchRow::kMotions, true, false},
    {"motions_software_555", BossBenchRow::kMotions, false, false},
    {"volley_device_565", BossBenchRow::kVolley, true, true},
    {"volley_software_565", BossBenchRow::kVolley, false, true},
    {"volley_device_555", BossBenchRow::kVolley, true, false},
    {"volley_software_555", BossBenchRow::kVolley, false, false},
    {"twin_defeat_device_565", BossBenchRow::kTwinDefeat, true, true},
    {"twin_defeat_software_565", BossBenchRow::kTwinDefeat, false, true},
    {"twin_defeat_device_555", BossBenchRow::kTwinDefeat, true, false},
    {"twin_defeat_software_555", BossBenchRow::kTwinDefeat, false, false},
    {"fountain_device_565", BossBenchRow::kFountain, true, true},
    {"fountain_software_565", BossBenchRow::kFountain, false, true},
    {"fountain_device_555", BossBenchRow::kFountain, true, false},
    {"fountain_software_555", BossBenchRow::kFountain, false, false},
};

// The measured body, run from inside the battle's turn loop once the boss is ready.
std::function<void(Battle&)> bossBenchBody;
int bossBenchPrepFrames = 0;
int bossBenchShieldDropFrame = -1;
int bossBenchPresents = 0;

// No unit becomes ready: the AT of everyone waits.
void BossBenchHoldUnits(Battle& battle) {
  for (BattleUnit* unit : battle.units) {
    if (unit != nullptr && (unit->flags & kUnitFallen) == 0) unit->atWait = kBossBenchHeldAt;
  }
}

// True while a script of the effect-motion file runs on a part of the boss.
bool BossBenchScriptsRun(const Battle& battle) {
  if (battle.effects == nullptr) return false;
  for (const EffectActor& actor : battle.effects->actors) {
    if (battle.effects->InUse(&actor) && actor.handler == &BattleEffects::MotionScriptChild) {
      return true;
    }
  }
  return false;
}

void BossBenchTurnFrame(void*) {
  Battle& battle = *CurrentBattle;
  BossBenchHoldUnits(battle);
  if (!bossBenchBody) return;
  if (++bossBenchPrepFrames > kBossBenchMaxPrepFrames) {
    bossBenchBody = nullptr;
    BattleTesting.maxTurnFrames = 1;
    return;
  }
  if (bossBenchPrepFrames == 1) {
    // The party stands the boss's blows for the whole row.
    for (std::int32_t slot = 0; slot < 4; ++slot) {
      BattleUnit* member = battle.units[slot];
      if (member == nullptr) continue;
      member->stats.SetWord(CharacterStats::kMaxHpWord, kBossBenchPartyHp);
      member->SetHp(kBossBenchPartyHp);
    }
  }
  const auto* body = dynamic_cast<const BossBodyUnit*>(battle.units[kBossBenchBody]);
  if (body == nullptr || body->armsAttached == 0) return;
  // The shield drops (its motion plays) and the arms come to rest before the row.
  BattleUnit* watched = battle.units[kBossBenchShieldWatched];
  if (bossBenchShieldDropFrame < 0) {
    if (watched != nullptr) watched->flags &= ~kBossBenchShield;
    bossBenchShieldDropFrame = bossBenchPrepFrames;
    return;
  }
  if (bossBenchPrepFrames - bossBenchShieldDropFrame < kBossBenchSettleFrames ||
      BossBenchScriptsRun(battle)) {
    return;
  }
  const std::function<void(Battle&)> run = std::move(bossBenchBody);
  bossBenchBody = nullptr;
  run(battle);
  BattleTesting.maxTurnFrames = 1;
}

// Every character decides through its AI (the attack tactic), so no command ring waits for a
// player.
constexpr std::size_t kBossBenchCharacterBytes = 868;
constexpr std::size_t kBossBenchAiTypeByte = 2 * 40;
constexpr std::size_t kBossBenchSkillsByte = 860;
constexpr std::size_t kBossBenchFirstActionWeightByte = 120 + 2;
constexpr char kBossBenchAttackTactic = 2;

void BossBenchAutomaticParty(std::string& characters) {
  for (std::size_t at = 0; at + kBossBenchCharacterBytes <= characters.size();
       at += kBossBenchCharacterBytes) {
    characters[at + kBossBenchAiTypeByte] = 1;
    characters[at + kBossBenchAiTypeByte + 1] = 0;
    characters[at + kBossBenchSkillsByte] = kBossBenchAttackTactic;
    characters[at + kBossBenchFirstActionWeightByte] = 100;
    characters[at + kBossBenchFirstActionWeightByte + 1] = 0;
  }
}

std::vector<qrvtools::MagicSpec> BossBenchMagic() {
  std::vector<qrvtools::MagicSpec> magic = qrvtools::BossMagicTable();
  magic[kBossBenchFountainMagic] = qrvtools::FountainMagic(kBossBenchFountainPower);
  return magic;
}

// Runs `body` inside the boss battle on the row's screen; false when the boss never got ready.
bool InBossBattle(qrvbench::EffectBattleScreen screen, std::function<void(Battle&)> body) {
  qrvtest::BattleFixtureOptions options;
  options.rgb565 = screen.rgb565;
  options.device3D = screen.device3D;
  options.mapText = qrvtools::BossFieldMapText();
  options.startMapEffects = true;
  options.leaderX = qrvtools::kBossLeaderX;
  options.leaderY = qrvtools::kBossLeaderY;
  options.party = {{0, 0, 0}, {1, 4, 0}};
  options.battleBgm = options.bgm;
  qrvtest::BattleFixture fixture(options);
  qrvtools::AddBossBattle(fixture.archives(), 2);
  fixture.archives().SetMagic(BossBenchMagic());
  BossBenchAutomaticParty(fixture.archives().tables.characters);
  fixture.Load();
  for (int frame = 0; frame < kBossBenchFieldFrames; ++frame) fixture.FieldFrame();
  fixture.DecideAfterNoticePresents(6);
  bool ran = false;
  bossBenchBody = [&ran, &body](Battle& battle) {
    ran = true;
    body(battle);
  };
  bossBenchPrepFrames = 0;
  bossBenchShieldDropFrame = -1;
  bossBenchPresents = 0;
  fixture.onPresent = [] { ++bossBenchPresents; };
  BattleTesting.onTurnFrame = &BossBenchTurnFrame;
  fixture.Run();
  bossBenchBody = nullptr;
  BattleTesting = BattleTestHooks{};
  return ran;
}

// A top-level effect of the body on `targets`, ticked in the background with the battle's
// other deferred effects; null when no actor is free.
EffectActor* BossBenchStart(Battle& battle, std::int32_t magic, const TargetList& targets,
                            EffectHandler handler = nullptr, std::int32_t paramA = 0) {
  BattleEffects& effects = *battle.effects;
  EffectActor* actor = effects.AllocActor(kBossBenchBody, magic);
  if (actor == nullptr) return nullptr;
  EffectStart start;
  start.actor = actor;
  start.owner = kBossBenchBody;
  start.targets = &targets;
  start.magic = magic < 0 ? 0 : magic;
  start.flags = kEffectTopLevel;
  start.handler = handler;
  start.paramA = paramA;
  effects.StartActor(start);
  effects.SetDeferred(actor);
  return actor;
}

// What the twin defeat changes on the left arm, put back before each run.
struct BossBenchArmState {
  std::uint32_t flags = 0;
  decltype(Actor::Status) status = 0;
  decltype(Actor::Priority) priority = 0;
  std::int32_t hp = 0;
};

BossBenchArmState BossBenchSaveArm(const BattleUnit& arm) {
  return {arm.flags, arm.actor.actor.Status, arm.actor.actor.Priority, arm.Hp()};
}

void BossBenchRestoreArm(BattleUnit& arm, const BossBenchArmState& saved) {
  arm.flags = saved.flags;
  arm.actor.actor.Status = saved.status;
  arm.actor.actor.Priority = saved.priority;
  arm.SetHp(saved.hp);
}

// The left arm's result display for all its HP: the twin defeat.
EffectActor* BossBenchStartTwinDefeat(Battle& battle) {
  BattleEffects& effects = *battle.effects;
  EffectActor* display = effects.AllocResultDisplay();
  if (display == nullptr) return nullptr;
  TargetList targets;
  targets.count = 1;
  targets.slots[0] = kBossBenchLeftArm;
  EffectStart start;
  start.actor = display;
  start.owner = 0;
  start.targets = &targets;
  start.magic = qrvtools::kBossArmResultMagic;
  start.flags = kEffectTopLevel;
  start.paramA = battle.units[kBossBenchLeftArm]->Hp();
  effects.StartActor(start);
  effects.SetDeferred(display);
  return display;
}

void BossBenchRow(benchmark::State& state, const BossBenchCase& row) {
  const bool ran = InBossBattle({row.device, row.rgb565}, [&state, &row](Battle& battle) {
    const bool saved = Settings.EnableDirect3D;
    Settings.EnableDirect3D = row.device;
    BattleEffects& effects = *battle.effects;
    TargetList self;
    self.count = 1;
    self.slots[0] = kBossBenchBody;
    const TargetList party = qrvbench::StandingUnits(battle, 0, 8);
    BattleUnit& arm = *battle.units[kBossBenchLeftArm];
    const BossBenchArmState armState = BossBenchSaveArm(arm);
    const auto start = [&]() -> EffectActor* {
      switch (row.row) {
        case BossBenchRow::kMotions:
          return BossBenchStart(battle, -1, self, &BattleEffects::MotionSetChild, kBossBenchMotion);
        case BossBenchRow::kVolley:
          return BossBenchStart(battle, qrvtools::kBossVolleyMagic, party);
        case BossBenchRow::kTwinDefeat:
          BossBenchRestoreArm(arm, armState);
          return BossBenchStartTwinDefeat(battle);
        case BossBenchRow::kFountain:
          return BossBenchStart(battle, kBossBenchFountainMagic, party);
      }
      return nullptr;
    };
    EffectActor* root = start();
    int starts = 1;
    int live = 0;
    int scripts = 0;
    const int presents = bossBenchPresents;
    for (auto _ : state) {
      qrvbench::BattleTurnStep(battle, true);
      BossBenchHoldUnits(battle);
      for (const EffectActor& actor : effects.actors) {
        if (!effects.InUse(&actor)) continue;
        ++live;
        scripts += actor.handler == &BattleEffects::MotionScriptChild ? 1 : 0;
      }
      if (root == nullptr || !effects.InUse(root)) {
        root = start();
        ++starts;
      }
    }
    state.counters["starts"] = starts;
    state.counters["live_actors"] = benchmark::Counter(live, benchmark::Counter::kAvgIterations);
    state.counters["scripts"] = benchmark::Counter(scripts, benchmark::Counter::kAvgIterations);
    state.counters["presents"] =
        benchmark::Counter(bossBenchPresents - presents, benchmark::Counter::kAvgIterations);
    effects.ResetActors();
    Settings.EnableDirect3D = saved;
  });
  if (!ran) state.SkipWithError("the boss battle did not get ready");
}

[[maybe_unused]] const bool kBossBenchRowsRegistered = [] {
  for (const BossBenchCase& row : kBossBenchCases) {
    benchmark::RegisterBenchmark((std::string("BM_BossBattle/") + row.name).c_str(),
                                 [row](benchmark::State& state) { BossBenchRow(state, row); })
        ->Iterations(kBossBenchIterations)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

std::vector<qrvbench::Comparison> BossFrameComparisons() {
  const char* const kGoal = "BM_BattleFrameGoal/iterations:1/manual_time";
  const char* const kCopy = "BM_FrameCopy";
  // The names and labels live as long as the reporter.
  static std::vector<std::string> names;
  static std::vector<std::string> labels;
  names.clear();
  labels.clear();
  for (const BossBenchCase& row : kBossBenchCases) {
    names.push_back(std::string("BM_BossBattle/") + row.name +
                    "/iterations:" + std::to_string(kBossBenchIterations));
    labels.push_back(std::string("boss battle + ") + row.name + ": turn step + present");
  }
  std::vector<qrvbench::Comparison> rows;
  for (std::size_t i = 0; i < names.size(); ++i) {
    rows.push_back({names[i].c_str(), labels[i].c_str(), kGoal});
    rows.push_back({names[i].c_str(), "  the same beside a frame copy", kCopy});
  }
  return rows;
}
