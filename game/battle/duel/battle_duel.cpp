// The battle's side of the duel: the combatants, their kinds and the scene's arena life.
#include "game/battle/control/battle.h"
#include "game/battle/control/battle_test_hooks.h"
#include "game/battle/duel/duel_scene.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/world/effect_amount.h"

// Plays the duel and answers what part of the amount came out of it, as a ratio: 30 shown out of
// 40 gives 0.75. A bad slot or an empty unit gives 1 before anything is allocated.
float Battle::RunDuel(std::int32_t attacker, std::int32_t target, std::int32_t actionId,
                      std::int32_t userKind, bool showHits, std::int32_t amount) {
  if (!IsBattleSlot(attacker) || !IsBattleSlot(target)) return 1.0f;
  BattleUnit* user = units[attacker];
  BattleUnit* defender = units[target];
  if (user == nullptr || defender == nullptr) return 1.0f;
  MagicCopy record;
  if (const DataTables* tables = DataTables::Current(); tables != nullptr && actionId >= 0) {
    tables->GetMagic(record, actionId);
  }
  // Effect kinds 0 and 1 give the target a figure; with any other kind the scene has one side only
  // and sets noHits.
  const std::int32_t effectKind = record.EffectKind();
  const std::int32_t defenderKind =
      effectKind == 0 || effectKind == 1 ? DuelScene::kDefenderKind : DuelScene::kNoPartKind;
  if (amount < 0) amount = CalcEffectAmount(user->stats, defender->stats, record, 0);

  std::int32_t shown = amount;
  if (BattleTesting.onDuel != nullptr) {
    shown = BattleTesting.onDuel(BattleTesting.context, attacker, target, actionId, userKind,
                                 showHits, amount);
  } else {
    // The mark is taken before the scene is made, so one release frees the scene and all it took
    // from the arena; the pointer is cleared because its memory is then gone.
    void* mark = ArenaAlloc(0);
    duel = ArenaNew<DuelScene>();
    // The scene takes its sides as party and enemy, not as user and target, so an enemy user swaps
    // both the kinds and the stats.
    const bool enemyFirst = (user->flags & kUnitEnemySide) != 0;
    const CharacterStats& partyStats = enemyFirst ? defender->stats : user->stats;
    const CharacterStats& enemyStats = enemyFirst ? user->stats : defender->stats;
    shown = duel->Run(enemyFirst ? defenderKind : userKind, enemyFirst ? userKind : defenderKind,
                      showHits, amount, actionId, !enemyFirst, &partyStats, &enemyStats);
    ArenaRelease(mark);
    duel = nullptr;
  }
  // A magic-proof target or a percent of 0 leaves nothing to divide by: the amount stands.
  if (amount <= 0) return 1.0f;
  return static_cast<float>(shown) / static_cast<float>(amount);
}
