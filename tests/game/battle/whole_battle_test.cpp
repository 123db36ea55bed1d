// Whole battles of units under AI, started by a field script's StartBattle on the battle
// fixture and fought to their end: a victory, a defeat and a three-enemy battle, each checked
// against a recorded run (the result, the final HP of all fourteen slots, the turn frames, the
// presents, the generator's next value and the CRC-32 of every presented frame) in both screen
// layouts. The runs are kept in tests/golden/battle/<battle>-<565|555>.run; QRV_UPDATE_GOLDEN=1
// rewrites them; QRV_BATTLE_FRAME_DUMP=<folder> writes every 8th frame there as a PPM.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/effects/battle_effects.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/data/settings.h"
#include "game/core/state/game_state.h"
#include "game/core/world/effect_amount.h"
#include "host/random.h"
#include "tests/support/battle_fixture.h"
#include "tests/support/battle_fixture_screen.h"
#include "tests/support/golden_image.h"
#include "tests/support/golden_text.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/magic_barrage.h"
#include "tools/battle_writers/magic_projectiles.h"
#include "tools/battle_writers/magic_revival.h"
#include "tools/battle_writers/magic_spells.h"
#include "tools/battle_writers/magic_status.h"
#include "tools/battle_writers/magic_summon.h"
#include "tools/data_tables/table_writers.h"

namespace {

using qrvtest::BattleFixture;
using qrvtest::BattleFixtureOptions;
using qrvtest::BattleRunResult;

constexpr char kWholeDefeatText[] = "\xD5\xBD\xB6\xB7\xCA\xA7\xB0\xDC";

// The magic the units fight with: record 0 the normal attack every unit's action list starts
// with, 100 and 105 the result displays.
constexpr std::uint16_t kWholeAttackWait = 40;
constexpr int kWholeMagicRecords = 106;
constexpr std::uint16_t kWholeAttackHandler = 3;
constexpr std::uint16_t kWholeResultHandler = 70;

// The character record's bytes the battle reads for the AI: its AI type (word 40 of the stats,
// which the record holds at the same offset) and its skill list (the command rows).
constexpr std::size_t kWholeCharacterBytes = 868;
constexpr std::size_t kWholeAiTypeByte = 2 * 40;
constexpr std::size_t kWholeSkillsByte = 860;
// Action list entry 0 (magic, AI weight, level) and its weight.
constexpr std::size_t kWholeFirstActionWeightByte = 120 + 2;
constexpr std::uint16_t kWholeAttackWeight = 100;
// The command row's skill that makes a member fight on its own: attack the nearest enemy.
constexpr char kWholeAttackTactic = 2;

// Enemy kinds, at their record files.
constexpr FileId kWholeKindFiles[2] = {0x2330, 0x2333};

std::vector<qrvtools::MagicSpec> WholeMagicTable() {
  std::vector<qrvtools::MagicSpec> magic(kWholeMagicRecords,
                                         qrvtools::MakeMagic(qrvtools::BattleMagic{}));
  qrvtools::BattleMagic attack;
  attack.targetFlags = kTargetUsable | kTargetOtherSide;
  attack.effectKind = 0;
  attack.handler = kWholeAttackHandler;
  attack.rangeKind = 1;
  attack.reach = 1;
  attack.waitAT = kWholeAttackWait;
  attack.name = "Attack";
  magic[0] = qrvtools::MakeMagic(attack);
  qrvtools::BattleMagic result;
  result.handler = kWholeResultHandler;
  magic[100] = qrvtools::MakeMagic(result);
  magic[105] = qrvtools::MakeMagic(result);
  return magic;
}

// Every character fights under the tactics AI with the attacking tactic in command row 0, its
// first action (the attack) drawn with weight 100.
void WholeAutoCharacters(std::string& characters) {
  for (std::size_t at = 0; at + kWholeCharacterBytes <= characters.size();
       at += kWholeCharacterBytes) {
    characters[at + kWholeAiTypeByte] = 1;
    characters[at + kWholeAiTypeByte + 1] = 0;
    characters[at + kWholeSkillsByte] = kWholeAttackTactic;
    characters[at + kWholeFirstActionWeightByte] = static_cast<char>(kWholeAttackWeight);
    characters[at + kWholeFirstActionWeightByte + 1] = 0;
  }
}

// An enemy of AI type 2 that attacks with record 0 and is worth no experience.
qrvtools::EnemyKindSpec WholeEnemy(std::uint16_t hp, std::uint16_t attack, std::uint16_t defence) {
  qrvtools::EnemyKindSpec enemy = qrvtools::FixtureEnemy();
  enemy.maxHp = enemy.hp = hp;
  enemy.exp = 0;
  enemy.spoils = 0;
  enemy.aiType = 2;
  enemy.stats.attack = attack;
  enemy.stats.defence = defence;
  enemy.actions = {{0, 100, 0}};
  return enemy;
}

struct WholeBattleSpec {
  const char* name;
  std::vector<qrvtest::BattleMember> party;
  // Per placement: the kind (0 weak, 1 strong).
  std::vector<std::uint16_t> placements;
};

// What a run left, as the golden file holds it.
struct WholeRun {
  std::int32_t result = -1;
  std::array<std::int32_t, kBattleSlots> hp{};
  int turnFrames = 0;
  int presents = 0;
  int nextRandom = -1;
  std::vector<std::uint32_t> sums;
  // The units' flag words at the last turn frame, and the actions played, when a test keeps
  // them.
  std::vector<std::uint32_t> flags;
  std::vector<std::int32_t> played;

  std::string Text() const {
    std::ostringstream out;
    out << "result " << result << "\nhp";
    for (const std::int32_t v : hp) out << ' ' << v;
    out << "\nturn_frames " << turnFrames << "\npresents " << presents << "\nnext_random "
        << nextRandom << "\n";
    if (!flags.empty()) {
      out << "flags";
      for (const std::uint32_t f : flags) out << ' ' << std::hex << f << std::dec;
      out << "\n";
    }
    if (!played.empty()) {
      out << "played";
      for (const std::int32_t action : played) out << ' ' << action;
      out << "\n";
    }
    for (const std::uint32_t sum : sums) {
      char text[12];
      std::snprintf(text, sizeof text, "%08x\n", sum);
      out << text;
    }
    return out.str();
  }
};

// The watchers a run installs: every turn frame and every result.
struct WholeWatch {
  std::function<void(int frame)> onTurnFrame;
  std::function<void(std::int32_t target, std::int32_t base, std::int32_t amount)> onResult;
  // Every present of the battle.
  std::function<void()> onPresent;
};
WholeWatch* wholeWatch = nullptr;
int wholeTurnFrames = 0;

void WholeTurnFrameHook(void*) {
  if (wholeWatch != nullptr && wholeWatch->onTurnFrame) wholeWatch->onTurnFrame(wholeTurnFrames);
  ++wholeTurnFrames;
}

void WholeResultHook(void*, std::int32_t target, std::int32_t base, std::int32_t amount) {
  if (wholeWatch != nullptr && wholeWatch->onResult) wholeWatch->onResult(target, base, amount);
}

// Writes the back buffer as <folder>/frame_<present>.ppm, for looking at a re-recorded run
// (QRV_BATTLE_FRAME_DUMP=<folder>; every 8th present).
void WholeDumpFrame(const char* folder, int present, bool rgb565) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  std::vector<std::uint16_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      frame[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
          qrvtest::BattleBackPixel(x, y);
    }
  }
  const qrvtest::Image16 image{frame.data(), kWidth, kHeight, kWidth, rgb565};
  char name[32];
  std::snprintf(name, sizeof name, "frame_%05d.ppm", present);
  std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << qrvtest::ToPpm(image);
}

class WholeBattleTest : public ::testing::TestWithParam<bool> {
 protected:
  ~WholeBattleTest() override {
    wholeWatch = nullptr;
    BattleTesting = BattleTestHooks{};
    Settings.frame.divisor = 1;
  }

  static std::filesystem::path GoldenPath(const std::string& name, bool rgb565) {
    return std::filesystem::path(QRV_GOLDEN_DIR) / "battle" /
           (name + (rgb565 ? "-565" : "-555") + ".run");
  }

  // Sets up the battle on a fixture of the layout; the caller runs it.
  static void Prepare(BattleFixture& fixture, const WholeBattleSpec& spec) {
    fixture.options().party = spec.party;
    qrvtools::BattleArchiveSet& set = fixture.archives();
    set.SetMagic(WholeMagicTable());
    WholeAutoCharacters(set.tables.characters);
    // A weak enemy (worth nothing) and a far stronger one.
    set.AddEnemyKind(kWholeKindFiles[0], WholeEnemy(40, 5, 5));
    set.AddEnemyKind(kWholeKindFiles[1], WholeEnemy(9000, 900, 900));
    qrvtools::BattleSpec battle =
        qrvtools::EmptyBattle(8, 6, static_cast<std::uint16_t>(spec.party.size()));
    for (int k = 0; k < 2; ++k) {
      qrvtools::SetEnemyKind(battle, k, static_cast<std::uint16_t>(kWholeKindFiles[k]), 1);
    }
    for (std::size_t p = 0; p < spec.placements.size(); ++p) {
      qrvtools::SetPlacement(
          battle, static_cast<int>(p),
          {26, static_cast<std::uint16_t>(12 + 3 * p), 2, 4, spec.placements[p]});
    }
    set.SetBattles({battle});
  }

  // Runs a prepared fixture, recording the run's golden values; `watch` adds the test's own.
  static WholeRun RunWhole(BattleFixture& fixture, BattleRunResult& run, WholeWatch watch = {}) {
    WholeRun whole;
    const std::function<void(int)> outer = watch.onTurnFrame;
    watch.onTurnFrame = [&whole, outer](int frame) {
      for (int s = 0; s < kBattleSlots; ++s) {
        const BattleUnit* unit = CurrentBattle->units[s];
        whole.hp[static_cast<std::size_t>(s)] = unit != nullptr ? unit->Hp() : -1;
      }
      if (outer) outer(frame);
    };
    wholeWatch = &watch;
    wholeTurnFrames = 0;
    BattleTesting.onTurnFrame = &WholeTurnFrameHook;
    BattleTesting.onResult = &WholeResultHook;
    const char* dump = std::getenv("QRV_BATTLE_FRAME_DUMP");
    const bool rgb565 = fixture.options().rgb565;
    fixture.onPresent = [&whole, dump, rgb565, &watch] {
      if (watch.onPresent) watch.onPresent();
      whole.sums.push_back(qrvtest::BattleBackFrameSum());
      if (dump != nullptr && whole.sums.size() % 8 == 1) {
        WholeDumpFrame(dump, static_cast<int>(whole.sums.size()) - 1, rgb565);
      }
    };
    run = fixture.Run();
    wholeWatch = nullptr;
    whole.result = run.result;
    whole.turnFrames = wholeTurnFrames;
    whole.presents = run.presents;
    whole.nextRandom = host::NextRandom();
    return whole;
  }

  // Compares a run with its golden file, or writes the file when updating.
  static void CheckGolden(const std::string& name, bool rgb565, const WholeRun& whole) {
    qrvtest::CheckGoldenText(name, whole.Text(), GoldenPath(name, rgb565));
  }

  BattleFixtureOptions LayoutOptions() const {
    BattleFixtureOptions options;
    options.rgb565 = GetParam();
    return options;
  }
};

const WholeBattleSpec kWholeVictory{"victory", {{0, 0, 0}}, {0}};
const WholeBattleSpec kWholeDefeat{"defeat", {{0, 0, 0}}, {1}};
const WholeBattleSpec kWholeThreeEnemies{"three_enemies", {{0, 0, 0}, {1, 4, 0}}, {0, 0, 0}};

// The spread-free amount behind a damage roll: the amount whose draw-free spread lands on
// itself, found by trying the spread's own middle draw until it settles.
std::int32_t WholeUnspread(const CharacterStats& target, std::int32_t attack,
                           std::int32_t defence) {
  std::int32_t middle = 2;
  std::int32_t amount = 0;
  for (int round = 0; round < 8; ++round) {
    host::ScopedRandomScript draw({middle}, [] {});
    amount = CalcDamage(target, attack, defence);
    const std::int32_t next = amount > 100 ? amount / 20 : amount > 50 ? 5 : 2;
    if (next == middle) break;
    middle = next;
  }
  return amount;
}

TEST_P(WholeBattleTest, AMemberBeatsAWeakerEnemyAndEveryHitStaysInItsSpread) {
  BattleFixture fixture(LayoutOptions());
  Prepare(fixture, kWholeVictory);
  fixture.Load();
  struct Hit {
    std::int32_t target, amount, low, high;
  };
  std::vector<Hit> hits;
  WholeWatch watch;
  watch.onResult = [&hits](std::int32_t target, std::int32_t, std::int32_t amount) {
    if (target < 8) return;
    // The member's blow on the enemy: its damage before the spread, and the spread's band.
    const BattleUnit& member = *CurrentBattle->units[0];
    const BattleUnit& enemy = *CurrentBattle->units[target];
    const std::int32_t a =
        WholeUnspread(enemy.stats, member.stats.Word(CharacterStats::kAttackWord),
                      enemy.stats.Word(CharacterStats::kDefenceWord));
    const std::int32_t half = a > 100 ? a / 20 : a > 50 ? 5 : 2;
    const std::int32_t width = a > 100 ? a / 10 : a > 50 ? 11 : 5;
    hits.push_back({target, amount, std::max(1, a - half), std::max(1, a - half + width - 1)});
  };
  BattleRunResult run;
  const WholeRun whole = RunWhole(fixture, run, watch);

  EXPECT_EQ(whole.result, 1);
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  EXPECT_EQ(run.actorsAfter, run.actorsBefore);
  EXPECT_EQ(fixture.state().Party.CharacterStatus[0].HP, whole.hp[0])
      << "the member's HP is written back into its status";
  EXPECT_FALSE(hits.empty()) << "the enemy fell without a blow";
  for (const Hit& hit : hits) {
    EXPECT_GE(hit.amount, hit.low) << "slot " << hit.target;
    EXPECT_LE(hit.amount, hit.high) << "slot " << hit.target;
  }
  CheckGolden(kWholeVictory.name, GetParam(), whole);
}

TEST_P(WholeBattleTest, AMemberFallsToAFarStrongerEnemyAndTheGameReturnsToTheTitle) {
  BattleFixture fixture(LayoutOptions());
  Prepare(fixture, kWholeDefeat);
  fixture.Load();
  fixture.DecideAfterNoticePresents(10);
  BattleRunResult run;
  const WholeRun whole = RunWhole(fixture, run);

  EXPECT_EQ(whole.result, 2);
  EXPECT_TRUE(run.titleRequested);
  bool closed = false;
  for (const qrvtest::ShownNotice& notice : run.notices) {
    closed |= notice.text == kWholeDefeatText && notice.presents >= 10;
  }
  EXPECT_TRUE(closed) << "the defeat notice waits for decide";
  EXPECT_EQ(run.currentBattleAfter, nullptr);
  EXPECT_EQ(run.actorsAfter, run.actorsBefore);
  EXPECT_EQ(run.drawListAfter, run.drawListBefore);
  EXPECT_EQ(run.actorCountAfter, run.actorCountBefore);
  // The field goes on on its own tables (clean under the sanitizers).
  fixture.FieldFrame();
  CheckGolden(kWholeDefeat.name, GetParam(), whole);
}

TEST_P(WholeBattleTest, ThreeEnemiesAgainstTwoMembersEndTheSameWayEveryTime) {
  WholeRun first;
  WholeRun second;
  for (WholeRun* whole : {&first, &second}) {
    BattleFixture fixture(LayoutOptions());
    Prepare(fixture, kWholeThreeEnemies);
    fixture.Load();
    BattleRunResult run;
    *whole = RunWhole(fixture, run);
    EXPECT_EQ(run.currentBattleAfter, nullptr);
    EXPECT_EQ(run.arenaAfter, run.arenaBefore);
  }
  EXPECT_NE(first.result, 3) << "the battle came to no end";
  EXPECT_EQ(first.result, second.result);
  EXPECT_EQ(first.hp, second.hp);
  EXPECT_EQ(first.turnFrames, second.turnFrames);
  EXPECT_EQ(first.presents, second.presents);
  EXPECT_EQ(first.nextRandom, second.nextRandom);
  const std::size_t sums = std::min(first.sums.size(), second.sums.size());
  for (std::size_t i = 0; i < sums; ++i) {
    ASSERT_EQ(first.sums[i], second.sums[i]) << "present " << i << " differs between two runs";
  }
  CheckGolden(kWholeThreeEnemies.name, GetParam(), first);
}

// A fuzz target's short opening leaves out the opening's two fixed pauses (60 frames after the
// entrances, 20 in formation, every other one presented): the first turn frame comes 40
// presents sooner, and the battle goes on to its turns and its retreat as before.
TEST_P(WholeBattleTest, AShortOpeningReachesTheFirstTurnFrameWithoutItsPauses) {
  int firstTurnPresent[2] = {-1, -1};
  for (const bool shortOpening : {false, true}) {
    BattleFixture fixture(LayoutOptions());
    Prepare(fixture, kWholeVictory);
    fixture.Load();
    BattleTesting.maxTurnFrames = 1;
    BattleTesting.shortOpening = shortOpening;
    int presents = 0;
    int& first = firstTurnPresent[shortOpening ? 1 : 0];
    WholeWatch watch;
    watch.onPresent = [&presents] { ++presents; };
    watch.onTurnFrame = [&presents, &first](int frame) {
      if (frame == 0) first = presents;
    };
    BattleRunResult run;
    const WholeRun whole = RunWhole(fixture, run, watch);
    EXPECT_EQ(whole.result, 3) << shortOpening;
    EXPECT_EQ(whole.turnFrames, 1) << shortOpening;
  }
  ASSERT_GT(firstTurnPresent[1], 0);
  EXPECT_EQ(firstTurnPresent[0] - firstTurnPresent[1], 40);
}

// At half the frame time the clock still moves 60 frames a second: an AT wait of W frames
// takes W frames of game clock, over twice as many turn frames.
TEST_P(WholeBattleTest, AtTheDivisor2TheWaitAfterAnActionRunsSixtyFramesASecond) {
  BattleFixture fixture(LayoutOptions());
  Prepare(fixture, kWholeThreeEnemies);
  fixture.Load();
  Settings.frame.divisor = 2;
  // Enough turn frames for every unit to act and wait more than once.
  BattleTesting.maxTurnFrames = 1200;
  // Per unit: the clock and turn frame when its wait after an action was set and when it ran out.
  struct Wait {
    std::int32_t frames = 0;
    std::uint32_t setAt = 0;
    int setFrame = 0;
    std::uint32_t doneAt = 0;
    int doneFrame = 0;
  };
  std::vector<Wait> waits;
  std::array<std::int32_t, kBattleSlots> lastWait{};
  std::array<int, kBattleSlots> open{};
  open.fill(-1);
  WholeWatch watch;
  watch.onTurnFrame = [&](int frame) {
    const std::uint32_t now = fixture.state().Time;
    for (int s = 0; s < kBattleSlots; ++s) {
      const BattleUnit* unit = CurrentBattle->units[s];
      if (unit == nullptr) continue;
      const auto i = static_cast<std::size_t>(s);
      if (unit->atWait > lastWait[i] && lastWait[i] == 0) {
        open[i] = static_cast<int>(waits.size());
        waits.push_back({unit->atWait, now, frame, 0, 0});
      } else if (unit->atWait == 0 && open[i] >= 0) {
        // A unit that falls loses its wait; only a wait that ran its course counts.
        if ((unit->flags & kUnitFallen) == 0) {
          Wait& wait = waits[static_cast<std::size_t>(open[i])];
          wait.doneAt = now;
          wait.doneFrame = frame;
        }
        open[i] = -1;
      }
      lastWait[i] = unit->atWait;
    }
  };
  BattleRunResult run;
  RunWhole(fixture, run, watch);

  int checked = 0;
  for (const Wait& wait : waits) {
    if (wait.doneFrame == 0) continue;
    ++checked;
    // The wait counts whole frames of clock; the turn frame that sees it set may be a half one.
    const std::uint32_t clock = wait.doneAt - wait.setAt;
    EXPECT_GE(clock, static_cast<std::uint32_t>(wait.frames - 1) * 256u);
    EXPECT_LE(clock, static_cast<std::uint32_t>(wait.frames + 1) * 256u);
    EXPECT_GE(wait.doneFrame - wait.setFrame, 2 * (wait.frames - 1));
  }
  EXPECT_GT(checked, 0) << "no unit waited after an action";
}

// Enemies whose action lists hold an action of every family: healing rain, a shot, an attack
// raise, a drain, meteors, a leap strike and the twin pillars, beside their plain attack.
std::vector<qrvtools::MagicSpec> WholeFamilyMagic() {
  std::vector<qrvtools::MagicSpec> magic = WholeMagicTable();
  qrvtools::StatusMagicSpec raise;
  raise.row = qrvtools::kAttackUpRow;
  raise.targets = qrvtools::kPresetOwnTargets;
  raise.power = 240;
  const qrvtools::MagicSpec families[] = {
      qrvtools::SpellMagic(qrvtools::kHealRainRow, 4),
      qrvtools::ProjectileMagic(qrvtools::kShotRow, 3),
      qrvtools::StatusMagic(raise, "raise"),
      qrvtools::DrainMagic(3),
      qrvtools::MeteorMagic(3),
      qrvtools::LeapMagic(qrvtools::kLeapStrikeRow, 3),
      qrvtools::TwinPillarMagic(3),
  };
  for (std::size_t f = 0; f < std::size(families); ++f) magic[1 + f] = families[f];
  return magic;
}

TEST_P(WholeBattleTest, EnemiesActingWithEveryFamilyLoseTheSameWayAtBothDivisors) {
  const WholeBattleSpec spec{"action_families", {{0, 0, 0}, {1, 4, 0}}, {0, 0, 0}};
  WholeRun runs[2];
  for (const int divisor : {1, 2}) {
    BattleFixture fixture(LayoutOptions());
    Prepare(fixture, spec);
    qrvtools::BattleArchiveSet& set = fixture.archives();
    set.SetMagic(WholeFamilyMagic());
    qrvtools::EnemyKindSpec enemy = WholeEnemy(40, 5, 5);
    enemy.actions = {{0, 30, 0}, {1, 10, 0}, {2, 10, 0}, {3, 10, 0},
                     {4, 10, 0}, {5, 10, 0}, {6, 10, 0}, {7, 10, 0}};
    set.AddEnemyKind(kWholeKindFiles[0], enemy);
    fixture.Load();
    Settings.frame.divisor = divisor;
    BattleRunResult run;
    WholeRun& whole = runs[divisor - 1];
    std::vector<std::uint32_t> flags(kBattleSlots, 0);
    WholeWatch watch;
    std::set<std::int32_t> played;
    watch.onTurnFrame = [&flags](int) {
      for (int s = 0; s < kBattleSlots; ++s) {
        const BattleUnit* unit = CurrentBattle->units[s];
        flags[static_cast<std::size_t>(s)] = unit != nullptr ? unit->flags : 0;
      }
    };
    watch.onPresent = [&played] {
      if (CurrentBattle == nullptr || CurrentBattle->effects == nullptr) return;
      for (const EffectActor& actor : CurrentBattle->effects->actors) {
        if ((actor.flags & (kEffectFree | kEffectTopLevel)) == kEffectTopLevel) {
          played.insert(actor.magic);
        }
      }
    };
    whole = RunWhole(fixture, run, watch);
    whole.flags = flags;
    // The AI draws one action per category by weight, so which families come up is the
    // run's own: the golden keeps them.
    whole.played.assign(played.begin(), played.end());
    EXPECT_EQ(run.currentBattleAfter, nullptr);
    EXPECT_EQ(run.arenaAfter, run.arenaBefore);
    EXPECT_EQ(run.actorsAfter, run.actorsBefore);
  }
  EXPECT_EQ(runs[0].result, 1) << "the party did not win";
  EXPECT_EQ(runs[1].result, runs[0].result);
  EXPECT_GE(runs[0].played.size(), 3u) << "hardly any action of a family came up";
  for (int slot = 8; slot < 11; ++slot) {
    EXPECT_EQ(runs[0].hp[static_cast<std::size_t>(slot)], 0);
    EXPECT_EQ(runs[1].hp[static_cast<std::size_t>(slot)], 0);
  }
  // The golden keeps every 30th frame's sum.
  WholeRun kept = runs[0];
  kept.sums.clear();
  for (std::size_t i = 0; i < runs[0].sums.size(); i += 30) kept.sums.push_back(runs[0].sums[i]);
  CheckGolden(spec.name, GetParam(), kept);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WholeBattleTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Rgb565" : "Rgb555";
                         });

}  // namespace
