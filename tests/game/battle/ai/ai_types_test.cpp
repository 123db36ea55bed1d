/*
 * Checks, type by type, what a battle AI's Decide leaves behind: the allowed kinds, the target
 * mode, whether magic is used, the posture, the weights and the phase. A table describes each
 * case, and RunRow creates the AI under the row's scripted draws, applies the row's changes,
 * decides once or more and compares the fields the row names. Rows start from freshly set up
 * units, so their order does not matter. Bosses that move through phases are entered in the middle
 * by writing the phase directly, and the expected phase is then the one the next decision will
 * use. A last test covers type numbers outside the known range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/game/battle/ai/ai_fixture.h"

namespace {

using namespace aitest;

using Weights = std::vector<std::pair<int, int>>;
// Marks a field the row says nothing about. It has to be a value that no row expects, and 0 and -1
// are both ruled out because rows check for them.
constexpr int kUnchecked = -99;
constexpr std::uint32_t kShield = 0x800000;

// One decision (or a few) of one AI type: the state before, the generator's draws from the
// AI's construction on, and what the decision leaves.
struct AiTypeRow {
  const char* what;
  // Selects the AI class through MakeAI; the rows below run from 1 to 25.
  std::int32_t type;
  std::int32_t slot = 8;
  // Runs once, after creation and before the first decision, so it can overwrite what creation
  // set.
  void (*arrange)(AiTest&, BattleAI&) = nullptr;
  int decisions = 1;
  // Runs between two decisions but not before the first, which lets a row move the clock on by an
  // exact number of frames.
  void (*between)(AiTest&) = nullptr;
  // All the draws from creation on, in order. The default single 0 is the first delay, so a row
  // keeping the default states that its decision draws nothing of its own.
  std::vector<int> draws = {0};
  std::int32_t mask = kUnchecked;
  std::int32_t mode = kUnchecked;
  std::int32_t magic = kUnchecked;
  // Compared in all rows, unlike the fields set to kUnchecked: a row that does not name it expects
  // that no posture was started.
  std::int32_t posture = -1;
  Weights actions = {};
  Weights magics = {};
  // The phase after the decision, which is often already the following one, while the weights are
  // still those of the phase that was entered.
  std::int32_t phase = kUnchecked;
  std::int32_t noDelay = kUnchecked;
  // Compared in all rows, so leaving it out states that the decision fixed no target.
  std::vector<std::int32_t> fixed = {};
  std::int32_t chantRate = kUnchecked;
  // 1: the unit still carries flag 0x800000; 0: it was cleared.
  std::int32_t shield = kUnchecked;
};

// Leaves only the AI's own enemy standing.
void AiTypesAlone(AiTest& t) {
  // Brings the units down one by one with Fall, leaving slot 8. Bosses that react to being the
  // last one take their other branch.
  for (std::int32_t s : {9, 10, 11, 12}) t.Fall(s);
}

void AiTypesPreset(BattleAI& ai) {
  // None of the rules in the table sets the mask 0x33 or the mode 6, so finding them again
  // afterwards shows that the decision wrote nothing.
  ai.allowedKinds = 0x33;
  ai.targetMode = 6;
  ai.useMagic = 1;
}

// Writes through the pointer PhaseOf returns, so it is meant for types that have a phase.
void AiTypesPhase(BattleAI& ai, std::int32_t phase) { *AiTest::PhaseOf(ai) = phase; }

class AiTypesTest : public AiTest {
 protected:
  void RunRow(const AiTypeRow& row) {
    SCOPED_TRACE(row.what);
    // Has to come before MakeAI: creation takes the first draw, and type 10 takes its period even
    // before its delay.
    host::ScopedRandomScript draws(row.draws);
    BattleAI& ai = MakeAI(row.slot, row.type);
    if (row.arrange != nullptr) row.arrange(*this, ai);
    for (int d = 0; d < row.decisions; ++d) {
      if (d > 0 && row.between != nullptr) row.between(*this);
      // Cleared ahead of each decision so that the list compared at the end holds only what the
      // last one fixed.
      ai.ClearFixedTargets();
      ai.Decide();
    }
    // A draw left over means the AI drew less often than the row says, which would also give the
    // later values to the wrong choices.
    EXPECT_EQ(draws.Remaining(), 0u);
    if (row.mask != kUnchecked) {
      EXPECT_EQ(ai.allowedKinds, row.mask);
    }
    if (row.mode != kUnchecked) {
      EXPECT_EQ(ai.targetMode, row.mode);
    }
    if (row.magic != kUnchecked) {
      EXPECT_EQ(ai.useMagic, row.magic);
    }
    EXPECT_EQ(ai.posture, row.posture);
    // Only the entries a row lists are compared, so a row can leave out weights that are of no
    // interest to its case.
    for (const auto& [entry, weight] : row.actions) {
      EXPECT_EQ(ActionWeight(row.slot, entry), weight) << "action " << entry;
    }
    for (const auto& [entry, weight] : row.magics) {
      EXPECT_EQ(MagicWeight(row.slot, entry), weight) << "magic " << entry;
    }
    if (row.phase != kUnchecked) {
      // PhaseOf is read only for rows that name a phase, since not all types keep one.
      EXPECT_EQ(*PhaseOf(ai), row.phase);
    }
    if (row.noDelay != kUnchecked) {
      EXPECT_EQ(ai.noDelay, row.noDelay);
    }
    EXPECT_EQ(std::vector<std::int32_t>(ai.fixedTargets.slots,
                                        ai.fixedTargets.slots + ai.fixedTargets.count),
              row.fixed);
    if (row.chantRate != kUnchecked) {
      EXPECT_EQ(battle_->units[row.slot]->stats.Word(CharacterStats::kChantRateWord),
                row.chantRate);
    }
    if (row.shield != kUnchecked) {
      // Turns the flag into true or false before comparing, because the masked value would be
      // 0x800000 and not 1.
      EXPECT_EQ((battle_->units[row.slot]->flags & kShield) != 0, row.shield == 1);
    }
  }
};

TEST_F(AiTypesTest, EachTypeDecidesByItsRule) {
  // Rows often come in pairs on either side of a limit, and the limits differ in kind: type 6
  // withdraws below 50 but not at 50, while types 7 and 19 change already at 50. Type 9 shows its
  // period in frames: draw 100 gives 100 % 300 + 360 = 460, so a decision 460 frames later keeps
  // its mode and one 461 frames later draws again and turns back. Type 10 with draw 0 sleeps for
  // 720 frames and wakes at 721, or at once when hurt.
  const AiTypeRow rows[] = {
      // Type 1: the tactic of the command skill row (character 0's rows hold codes 1..5).
      {.what = "tactic 1",
       .type = 1,
       .slot = 0,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // The skill row counts from 0 while the codes start at 1, so row 0 selects tactic 1.
             t.Unit(0).commandSkill = 0;
             // Set beforehand so that the expected 0 proves that the tactic clears it; left alone,
             // the field would be 0 anyway.
             ai.noDelay = 1;
           },
       .mask = 0x7,
       .mode = 1,
       .noDelay = 0},
      {.what = "tactic 2",
       .type = 1,
       .slot = 0,
       .arrange = [](AiTest& t, BattleAI&) { t.Unit(0).commandSkill = 1; },
       .mask = 0x1,
       .mode = 1},
      {.what = "tactic 3 with attack magic",
       .type = 1,
       .slot = 0,
       .arrange =
           [](AiTest& t, BattleAI&) {
             t.Unit(0).commandSkill = 2;
             // A value of 1 makes attack magic available, so tactic 3 allows just that kind, 0x2.
             // Without it the tactic falls back to the plain attack, 0x1, as the next row shows.
             t.Unit(0).stats.SetWord(CharacterStats::kCommandSetWord, 1);
           },
       .mask = 0x2,
       .mode = 1},
      {.what = "tactic 3 without",
       .type = 1,
       .slot = 0,
       .arrange = [](AiTest& t, BattleAI&) { t.Unit(0).commandSkill = 2; },
       .mask = 0x1,
       .mode = 1},
      {.what = "tactic 4 with recovery",
       .type = 1,
       .slot = 0,
       .arrange =
           [](AiTest& t, BattleAI&) {
             t.Unit(0).commandSkill = 3;
             // A value of 2 stands for recovery, which narrows the mask to 0x4.
             t.Unit(0).stats.SetWord(CharacterStats::kCommandSetWord, 2);
           },
       .mask = 0x4,
       .mode = 1},
      {.what = "tactic 4 without",
       .type = 1,
       .slot = 0,
       .arrange =
           [](AiTest& t, BattleAI&) {
             t.Unit(0).commandSkill = 3;
             // Attack magic is available here but recovery is not. Tactic 4 does not settle for
             // the other magic and falls back to the plain attack.
             t.Unit(0).stats.SetWord(CharacterStats::kCommandSetWord, 1);
           },
       .mask = 0x1,
       .mode = 1},
      {.what = "tactic 5",
       .type = 1,
       .slot = 0,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             t.Unit(0).commandSkill = 4;
             // Again set only to be cleared. Tactic 5 shares the mask of tactic 2, and the mode 4
             // is what tells them apart.
             ai.noDelay = 1;
           },
       .mask = 0x1,
       .mode = 4,
       .noDelay = 0},
      {.what = "a row past the skill list changes nothing",
       .type = 1,
       .slot = 0,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // Rows 0 to 4 hold the five codes, so 5 is the first one past the end. The preset
             // values must come through unchanged.
             t.Unit(0).commandSkill = 5;
             AiTypesPreset(ai);
           },
       .mask = 0x33,
       .mode = 6},
      {.what = "plain", .type = 2, .mask = 0xEF, .mode = 1, .magic = 1},
      // Type 3.
      {.what = "retreat caster: healthy at first", .type = 3, .mask = 0x1, .mode = 1, .magic = 0},
      {.what = "retreat caster: hurt",
       .type = 3,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             t.Hp(8, 50);
             // This AI acts when its state changes, and it starts out as if already hurt. With 0
             // here, 50 hit points are a change from healthy to hurt, so it retreats and starts a
             // posture. The next row leaves the field alone, and the same 50 then changes nothing.
             static_cast<RetreatCasterAI&>(ai).hurt = 0;
           },
       .mask = 0x42,
       .mode = 4,
       .magic = 1,
       .posture = 264},
      {.what = "retreat caster: still hurt changes nothing",
       .type = 3,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // Exactly 50 counts as hurt, which matches the state the AI starts in, so this
             // decision finds no change to act on.
             t.Hp(8, 50);
             AiTypesPreset(ai);
           },
       .mask = 0x33,
       .mode = 6},
      // Type 4: slot 0 stands 3 away, slot 1 6 away.
      {.what = "close guard: an opponent within 3",
       .type = 4,
       .mask = 0x1,
       .mode = 1,
       .magic = 1,
       .posture = 1,
       .fixed = {0}},
      {.what = "close guard: none near",
       .type = 4,
       .arrange = [](AiTest& t, BattleAI&) { t.Move(0, 0, 10); },
       .mask = 0x42,
       .mode = 5,
       .magic = 1},
      // Type 5.
      {.what = "chant breaker: a chanting opponent",
       .type = 5,
       .arrange = [](AiTest& t, BattleAI&) { t.Unit(1).flags |= kUnitChanting; },
       .mask = 0xC2,
       .mode = 1,
       .magic = 1,
       .posture = 5,
       .fixed = {1}},
      {.what = "chant breaker: none chanting", .type = 5, .mask = 0x1, .mode = 1, .magic = 0},
      // Type 6.
      {.what = "hurt withdraw: below 50",
       .type = 6,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 49); },
       .mask = 0xEF,
       .mode = 4,
       .magic = 1,
       .posture = 264},
      {.what = "hurt withdraw: at 50",
       .type = 6,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 50); },
       .mask = 0x21,
       .mode = 1,
       .magic = 1},
      // Type 7.
      {.what = "last resort: above 50",
       .type = 7,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 51); },
       .mask = 0x1,
       .mode = 1,
       .magic = 0},
      {.what = "last resort: at 50",
       .type = 7,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 50); },
       .mask = 0xEF,
       .mode = 1,
       .magic = 1,
       .posture = 10},
      // Type 8.
      {.what = "ambush: nobody near, unhurt",
       .type = 8,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Both opponents have to leave: slot 0 starts 3 away and slot 1 starts 6 away, and
             // the ambush is sprung by anyone within 6, that distance included.
             t.Move(0, 0, 10);
             t.Move(1, 0, 30);
           },
       .mask = 0,
       .mode = 5,
       .magic = 0,
       .posture = 263},
      {.what = "ambush: nobody near, hurt",
       .type = 8,
       .arrange =
           [](AiTest& t, BattleAI&) {
             t.Move(0, 0, 10);
             t.Move(1, 0, 30);
             // One lost point is enough to give up the ambush. Nobody is near, so the AI sets out
             // without a fixed target, unlike the row below.
             t.Hp(8, 99);
           },
       .mask = 0xEF,
       .mode = 1,
       .magic = 1,
       .posture = 5},
      {.what = "ambush: opponents within 6",
       .type = 8,
       .mask = 0xEF,
       .mode = 1,
       .magic = 1,
       .posture = 5,
       .fixed = {0, 1}},
      // Type 9: the period is draw % 300 + 360 = 460 frames.
      {.what = "advance and retreat: the first turn approaches",
       .type = 9,
       .arrange = [](AiTest& t, BattleAI&) { t.Frames(1); },
       .draws = {0, 100},
       .mask = 0xEF,
       .mode = 1,
       .magic = 1},
      {.what = "advance and retreat: within its period it keeps going",
       .type = 9,
       .arrange = [](AiTest& t, BattleAI&) { t.Frames(1); },
       .decisions = 2,
       .between = [](AiTest& t) { t.Frames(460); },
       .draws = {0, 100},
       .mode = 1},
      {.what = "advance and retreat: after its period it turns back",
       .type = 9,
       .arrange = [](AiTest& t, BattleAI&) { t.Frames(1); },
       .decisions = 2,
       .between = [](AiTest& t) { t.Frames(461); },
       .draws = {0, 100, 0},
       .mode = 4},
      // Type 10: the period is draw % 120 + 720 frames, drawn before the delay.
      {.what = "sentinel: asleep",
       .type = 10,
       .draws = {0, 0},
       .mask = 0xEF,
       .mode = 5,
       .magic = 0},
      {.what = "sentinel: still asleep at its period",
       .type = 10,
       .arrange = [](AiTest& t, BattleAI&) { t.Frames(720); },
       .draws = {0, 0},
       .mode = 5},
      {.what = "sentinel: wakes after its period",
       .type = 10,
       .arrange = [](AiTest& t, BattleAI&) { t.Frames(721); },
       .draws = {0, 0},
       .mask = 0xEF,
       .mode = 1,
       .magic = 1},
      {.what = "sentinel: wakes when hurt",
       .type = 10,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 99); },
       .draws = {0, 0},
       .mode = 1,
       .magic = 1},
      // Type 11: the prey is drawn among the standing slots 0..7; member 1 is character 3.
      {.what = "pack hunter",
       .type = 11,
       .arrange = [](AiTest& t, BattleAI&) { t.Frames(1); },
       .draws = {0, 1},
       .mask = 0x67,
       .mode = 1,
       .magic = 1,
       .posture = 268,
       .fixed = {1}},
      {.what = "weak point decides as plain", .type = 12, .mask = 0xEF, .mode = 1, .magic = 1},
      // Type 13.
      {.what = "threshold: allies standing, above 50",
       .type = 13,
       .arrange = [](AiTest&, BattleAI& ai) { ai.noDelay = 1; },
       .mask = 0xEF,
       .mode = 5,
       .magic = 1,
       .actions = {{0, 0}},
       .magics = {{0, 100}, {1, 0}},
       .phase = 0,
       .noDelay = 0},
      {.what = "threshold: alone it turns to phase 1 at once",
       .type = 13,
       .arrange = [](AiTest& t, BattleAI&) { AiTypesAlone(t); },
       .actions = {{0, 0}},
       .magics = {{0, 50}, {1, 100}},
       .phase = 1},
      {.what = "threshold: at 50 the finishing blow",
       .type = 13,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 50); },
       .actions = {{0, 999}},
       .magics = {{0, 0}, {1, 0}},
       .phase = 1,
       .noDelay = 1},
      {.what = "threshold: flag 0x800 holds it off",
       .type = 13,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // The same 50 hit points brought the finishing blow in the row above, so the flag on
             // the next line is the only difference.
             t.Hp(8, 50);
             // The flag stops the finishing blow but not the phase: the magic weights of 50 and
             // 100 are those of phase 1.
             t.Unit(8).flags |= 0x800;
           },
       .actions = {{0, 0}},
       .magics = {{0, 50}, {1, 100}},
       .noDelay = 0},
      {.what = "threshold: the second step's threshold is 25",
       .type = 13,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             AiTypesPhase(ai, 1);
             // The step selects the threshold: 50 at step 0, 25 at step 1 and 0 from step 3 on.
             // The comparison includes the limit, so exactly 25 already gives the weight of 999.
             static_cast<ThresholdBossAI&>(ai).step = 1;
             t.Hp(8, 25);
           },
       .actions = {{0, 999}}},
      {.what = "threshold: past the third step the threshold is 0",
       .type = 13,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             AiTypesPhase(ai, 1);
             // With a threshold of 0 a unit that still has one hit point cannot reach it, so the
             // blow is not offered again.
             static_cast<ThresholdBossAI&>(ai).step = 3;
             t.Hp(8, 1);
           },
       .actions = {{0, 0}},
       .magics = {{1, 100}}},
      // Type 14.
      {.what = "blink: unhurt",
       .type = 14,
       .mask = 0x67,
       .mode = 5,
       .magic = 1,
       .actions = {{2, 50}, {3, 100}},
       .magics = {{0, 100}, {1, 50}},
       .noDelay = 1},
      {.what = "blink: below 75",
       .type = 14,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 74); },
       .actions = {{2, 100}, {3, 50}},
       .magics = {{0, 50}, {1, 100}},
       .noDelay = 0},
      {.what = "blink: after 120 frames only the special",
       .type = 14,
       .arrange = [](AiTest& t, BattleAI&) { t.Frames(120); },
       .mask = 0x80,
       .mode = 5,
       .magic = 0,
       .actions = {{2, 7}}},
      // Type 15.
      {.what = "alternating: allies standing, above 50",
       .type = 15,
       .mask = 0xEF,
       .mode = 5,
       .magic = 1,
       .actions = {{1, 0}, {2, 0}, {3, 50}},
       .magics = {{0, 0}, {1, 50}},
       .phase = 0,
       .noDelay = 1},
      {.what = "alternating: alone, the first of the pair",
       .type = 15,
       .arrange = [](AiTest& t, BattleAI&) { AiTypesAlone(t); },
       .actions = {{1, 0}, {3, 0}},
       .magics = {{0, 100}, {1, 0}},
       .phase = 1},
      {.what = "alternating: alone, the second of the pair",
       .type = 15,
       .arrange = [](AiTest& t, BattleAI&) { AiTypesAlone(t); },
       .decisions = 2,
       .actions = {{1, 100}},
       .magics = {{0, 0}}},
      {.what = "alternating: below 50 without the shield",
       .type = 15,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 49); },
       .actions = {{1, 0}, {2, 100}},
       .magics = {{0, 0}},
       .phase = 1},
      {.what = "alternating: below 50 with the shield",
       .type = 15,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Below 50 the allies no longer matter: the boss leaves phase 0 although they all
             // stand. The limit is strict, so 49 is the first value that counts.
             t.Hp(8, 49);
             // With the shield already up, the weight of 100 goes to magic entry 0. Without it, as
             // in the row above, the weight goes to action entry 2.
             t.Unit(8).flags |= kShield;
           },
       .actions = {{1, 0}, {2, 0}},
       .magics = {{0, 100}}},
      // Type 16.
      {.what = "staged: phase 0",
       .type = 16,
       .mode = 1,
       .actions = {{0, 100}, {1, 20}, {2, 20}, {3, 0}},
       .magics = {{0, 20}, {1, 0}},
       .phase = 0,
       .noDelay = 1},
      {.what = "staged: phase 0 at 50 moves on",
       .type = 16,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 50); },
       .phase = 1},
      {.what = "staged: phase 1",
       .type = 16,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 1); },
       .actions = {{0, 0}, {3, 100}},
       .phase = 2},
      {.what = "staged: phase 2",
       .type = 16,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 2); },
       .actions = {{0, 100}, {3, 0}},
       .magics = {{0, 0}, {1, 80}},
       .phase = 2},
      {.what = "staged: phase 2 at 30 moves on",
       .type = 16,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // Phase 2 repeats until the hit points are down to 30, that value included. Phases 1
             // and 3 last a single decision each and pass on by themselves, and phase 4 stays.
             AiTypesPhase(ai, 2);
             t.Hp(8, 30);
           },
       .phase = 3},
      {.what = "staged: phase 3",
       .type = 16,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 3); },
       .actions = {{3, 100}},
       .phase = 4},
      {.what = "staged: phase 4",
       .type = 16,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 4); },
       .actions = {{0, 100}},
       .magics = {{1, 0}, {2, 80}},
       .phase = 4},
      // Type 17.
      {.what = "rally: not pressed",
       .type = 17,
       .mask = 0xEF,
       .mode = 5,
       .magic = 0,
       .actions = {{0, 100}, {1, 0}, {2, 0}, {3, 50}, {4, 50}, {5, 50}},
       .magics = {{0, 0}},
       .noDelay = 0},
      {.what = "rally: below 50",
       .type = 17,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 49); },
       .magic = 1,
       .actions = {{0, 0}, {1, 100}, {2, 100}, {3, 0}, {4, 0}, {5, 0}},
       .magics = {{0, 100}},
       .noDelay = 1},
      {.what = "rally: two allies left",
       .type = 17,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Slots 8 and 9 are left, so the two allies of the rule include the deciding unit
             // itself. Its hit points are untouched, which shows that the loss of allies is enough
             // without a wound.
             for (std::int32_t s : {10, 11, 12}) t.Fall(s);
           },
       .magic = 1,
       .actions = {{1, 100}},
       .noDelay = 1},
      {.what = "support decides as plain", .type = 18, .mask = 0xEF, .mode = 1, .magic = 1},
      {.what = "late magic: above 50",
       .type = 19,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 51); },
       .mask = 0xEF,
       .mode = 1,
       .magic = 0},
      {.what = "late magic: at 50",
       .type = 19,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 50); },
       .mask = 0xEF,
       .mode = 1,
       .magic = 1,
       .posture = 10},
      {.what = "hold", .type = 20, .mask = 0xEF, .mode = 5, .magic = 1},
      // Type 21.
      {.what = "switch: not yet",
       .type = 21,
       .mode = 5,
       .magic = 0,
       .actions = {{0, 100}, {1, 0}, {2, 50}, {3, 75}},
       .noDelay = 1},
      {.what = "switch: hurt, it switches at the next decision only",
       .type = 21,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 49); },
       .magic = 0,
       .actions = {{0, 100}}},
      {.what = "switch: hurt, switched",
       .type = 21,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 49); },
       .decisions = 2,
       .magic = 1,
       .actions = {{0, 0}, {1, 100}, {2, 0}, {3, 0}},
       .magics = {{0, 100}}},
      {.what = "switch: two allies left, switched",
       .type = 21,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // The first decision only notices the loss and still uses the old weights, and the
             // second uses the new ones. That is why this row decides twice.
             for (std::int32_t s : {10, 11, 12}) t.Fall(s);
           },
       .decisions = 2,
       .magic = 1,
       .actions = {{1, 100}}},
      // Type 22.
      {.what = "warp: phase 0",
       .type = 22,
       .mask = 0xEF,
       .mode = 5,
       .magic = 1,
       .actions = {{1, 200}, {2, 50}, {3, 0}, {4, 100}},
       .magics = {{0, 50}, {1, 0}},
       .phase = 1,
       .noDelay = 1},
      {.what = "warp: phase 1",
       .type = 22,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 1); },
       .actions = {{1, 0}, {3, 50}, {4, 100}},
       .magics = {{0, 50}},
       .phase = 0},
      {.what = "warp: phase 0 hurt",
       .type = 22,
       .arrange = [](AiTest& t, BattleAI&) { t.Hp(8, 49); },
       .actions = {{1, 200}},
       .phase = 2},
      {.what = "warp: phase 1 alone",
       .type = 22,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // From phase 1 the boss would normally go back to phase 0. Being alone sends it to
             // phase 2 instead, but this decision still sets phase 1's weights, such as 100 for
             // entry 4.
             AiTypesPhase(ai, 1);
             AiTypesAlone(t);
           },
       .actions = {{4, 100}},
       .phase = 2},
      {.what = "warp: phase 2 chants faster",
       .type = 22,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 2); },
       .actions = {{1, 75}, {4, 25}},
       .magics = {{0, 0}, {1, 50}},
       .phase = 4,
       .chantRate = 75},
      {.what = "warp: phase 3",
       .type = 22,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 3); },
       .actions = {{1, 75}, {4, 25}},
       .magics = {{1, 50}},
       .phase = 4,
       .chantRate = 100},
      {.what = "warp: phase 4",
       .type = 22,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 4); },
       .actions = {{1, 0}, {4, 50}},
       .magics = {{1, 25}},
       .phase = 3},
      // Type 23: the arm in slot 8 watches slot 9 and the side parts in 11 and 12.
      {.what = "first arm: side parts up",
       .type = 23,
       .mask = 0xEF,
       .mode = 5,
       .magic = 1,
       .actions = {{0, 0}, {1, 0}, {2, 0}},
       .phase = 0,
       .noDelay = 1},
      {.what = "first arm: side parts down",
       .type = 23,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // The side parts are put to 0 hit points rather than felled, and that alone counts as
             // down. Both must be down before the arm leaves phase 0.
             t.Hp(11, 0);
             t.Hp(12, 0);
             // Raised so that the row can tell a cleared flag from one that was never set.
             t.Unit(8).flags |= kShield;
           },
       .actions = {{0, 0}, {2, 100}},
       .phase = 1,
       .shield = 0},
      {.what = "first arm: phase 1",
       .type = 23,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 1); },
       .actions = {{0, 50}, {1, 100}, {2, 0}},
       .phase = 2},
      {.what = "first arm: phase 1, the other arm down",
       .type = 23,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // Phases 1 and 2 swap the weights of entries 0 and 1 back and forth, 50 with 100 and
             // then 100 with 50, so a phase must be chosen before the effect of the other arm can
             // be seen.
             AiTypesPhase(ai, 1);
             // Entry 1 drops to 0 once the other arm is down, while entry 0 keeps the 50 of this
             // phase. The second arm's row below does the same with slot 8.
             t.Hp(9, 0);
           },
       .actions = {{0, 50}, {1, 0}}},
      {.what = "first arm: phase 2",
       .type = 23,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 2); },
       .actions = {{0, 100}, {1, 50}},
       .phase = 1},
      // Type 24: the arm in slot 9 watches slot 8.
      {.what = "second arm: phase 1",
       .type = 24,
       .slot = 9,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 1); },
       .actions = {{0, 100}, {1, 50}},
       .phase = 2},
      {.what = "second arm: phase 2",
       .type = 24,
       .slot = 9,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 2); },
       .actions = {{0, 50}, {1, 100}},
       .phase = 1},
      {.what = "second arm: phase 2, the other arm down",
       .type = 24,
       .slot = 9,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // The second arm runs the two phases with the weights the other way round: in phase 2
             // it has 50 and 100, which the first arm has in phase 1.
             AiTypesPhase(ai, 2);
             t.Hp(8, 0);
           },
       .actions = {{0, 50}, {1, 0}}},
      // Type 25: the core in slot 10.
      {.what = "core: a side part up",
       .type = 25,
       .slot = 10,
       .mask = 0xEF,
       .mode = 5,
       .magic = 1,
       .actions = {{0, 0}, {1, 100}, {2, 100}, {3, 100}, {4, 30}, {5, 0}, {6, 0}},
       .magics = {{0, 0}, {1, 0}},
       .phase = 0,
       .noDelay = 1},
      {.what = "core: side parts down, both arms up",
       .type = 25,
       .slot = 10,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Slots 8 and 9 are the arms and 11 and 12 the side parts. With only the side parts
             // down the core moves to phase 1 and its weights stay as they were.
             t.Hp(11, 0);
             t.Hp(12, 0);
           },
       .actions = {{1, 100}, {4, 30}},
       .magics = {{0, 0}},
       .phase = 1},
      {.what = "core: one arm down",
       .type = 25,
       .slot = 10,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // Slot 8 still has hit points, so one arm is left. Magic entry 0 now gets 300, which
             // outweighs the 100 of action entry 1.
             for (std::int32_t s : {9, 11, 12}) t.Hp(s, 0);
           },
       .actions = {{1, 100}, {4, 30}},
       .magics = {{0, 300}},
       .phase = 2},
      {.what = "core: every part down",
       .type = 25,
       .slot = 10,
       .arrange =
           [](AiTest& t, BattleAI&) {
             // The core goes from phase 0 to phase 3 in one decision, so it does not have to pass
             // through the phases for one or two arms.
             for (std::int32_t s : {8, 9, 11, 12}) t.Hp(s, 0);
             // The core must give up the flag when its last part goes down; it is raised first so
             // that the check for 0 means something.
             t.Unit(10).flags |= kShield;
           },
       .actions = {{1, 0}, {6, 100}},
       .magics = {{0, 0}},
       .phase = 3,
       .shield = 0},
      {.what = "core: phase 3, side parts down",
       .type = 25,
       .slot = 10,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // Phase 3 passes to 4 and phase 4 back to 3, so the core alternates from here on. The
             // side parts are set down separately, because the phase alone does not bring the 999:
             // the next row has them up and expects 0 for entry 5.
             AiTypesPhase(ai, 3);
             t.Hp(11, 0);
             t.Hp(12, 0);
           },
       .actions = {{0, 100}, {5, 999}},
       .magics = {{0, 50}},
       .phase = 4},
      {.what = "core: phase 3, a side part up",
       .type = 25,
       .slot = 10,
       .arrange = [](AiTest&, BattleAI& ai) { AiTypesPhase(ai, 3); },
       .actions = {{0, 100}, {5, 0}},
       .phase = 4},
      {.what = "core: phase 4",
       .type = 25,
       .slot = 10,
       .arrange =
           [](AiTest& t, BattleAI& ai) {
             // Entry 5 keeps its 999 in both of the alternating phases while the side parts are
             // down. What changes is the rest: action entry 0 falls from 100 to 50 and the weight
             // of the magic moves from entry 0 to entry 1.
             AiTypesPhase(ai, 4);
             t.Hp(11, 0);
             t.Hp(12, 0);
           },
       .actions = {{0, 50}, {5, 999}},
       .magics = {{0, 0}, {1, 100}},
       .phase = 3},
  };
  for (const AiTypeRow& row : rows) {
    // Each row starts from the same units.
    TearDown();
    // RunRow creates its AI on the units made here, and the AI's script starts only afterwards, so
    // a draw made during setup cannot use up a row's values.
    SetUp();
    RunRow(row);
  }
}

TEST_F(AiTypesTest, TypesOutsideOneToTwentyFiveArePlain) {
  // Covers the value just below the range, the one just above it, a negative number and a large
  // one. Each of them must still give a usable AI rather than a null pointer.
  for (std::int32_t type : {0, 26, -1, 0xFFFF}) {
    SCOPED_TRACE(type);
    EXPECT_NE(dynamic_cast<PlainAI*>(&MakeAI(8, type)), nullptr);
  }
  // The two ends of the range, 25 and 1, must give their own classes, so a bounds check that is
  // off by one would show up here.
  EXPECT_NE(dynamic_cast<BossCoreAI*>(&MakeAI(10, 25)), nullptr);
  EXPECT_NE(dynamic_cast<TacticsAI*>(&MakeAI(0, 1)), nullptr);
}

}  // namespace
