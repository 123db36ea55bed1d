// The battle's registry of sprite-effect pools: its own pool and the duel's.
#include "game/battle/control/battle.h"
#include "game/battle/pool/sprite_effect_pool.h"
#include "game/core/base/arena.h"

namespace {

constexpr std::int32_t kBattlePoolSlots = 128;

}  // namespace

void Battle::CreateSpritePool() {
  spritePool = ArenaNew<SpriteEffectPool>();
  spritePool->Init(kBattlePoolSlots, hudSheet, 0);
  // The table is emptied before the first registration, so the battle's own pool takes entry 0; a
  // pool registered before this call would be dropped.
  ClearPools();
  RegisterPool(spritePool);
}

void Battle::ClearPools() {
  for (SpriteEffectPool*& pool : pools) pool = nullptr;
}

// The first free entry is taken. With none left the pool is not added, so TickPools and DrawPools
// pass it by.
void Battle::RegisterPool(SpriteEffectPool* pool) {
  for (SpriteEffectPool*& entry : pools) {
    if (entry == nullptr) {
      entry = pool;
      return;
    }
  }
}

void Battle::TickPools() {
  for (SpriteEffectPool* pool : pools) {
    if (pool != nullptr) pool->Update();
  }
}

void Battle::DrawPools() {
  for (SpriteEffectPool* pool : pools) {
    if (pool != nullptr) pool->Draw();
  }
}
