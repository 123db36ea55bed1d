/*
 * Runs a fixed set of overlay sprites, each moved by a motion function until that function returns
 * 0 and its slot is freed. Init comes first, since it takes the arrays from the arena; Spawn
 * claims a free slot, Update runs the due motions, copies positions to the sprites and advances
 * the clock, and Draw paints them. Slot and sprite share one index, and a slot's timing is
 * measured on the pool's clock from its own start mark.
 */
#include "game/battle/pool/sprite_effect_pool.h"

#include <cmath>
#include <new>

#include "game/battle/control/battle.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/base/constants.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

// The arena gives raw storage, so each element is constructed in place. The clip, clock and finder
// are set here too, so a caller's own SetClip or findUnit must follow Init.
void SpriteEffectPool::Init(std::int32_t slotCount, ChipSet* chips, std::int32_t frameDivisor) {
  count = slotCount > 0 ? slotCount : 0;
  sprites = static_cast<OverlaySprite*>(ArenaAlloc(sizeof(OverlaySprite) * count));
  slots = static_cast<SpriteSlot*>(ArenaAlloc(sizeof(SpriteSlot) * count));
  for (std::int32_t i = 0; i < count; ++i) {
    OverlaySprite& sprite = Game::ClearOverlaySprite(*new (&sprites[i]) OverlaySprite{});
    sprite.flags = OverlaySprite::kHidden;
    sprite.chipSet = chips;
    SpriteSlot& slot = *new (&slots[i]) SpriteSlot{};
    slot.sprite = &sprite;
  }
  SetClip(0, 0, 640, 480);
  clock = 0;
  divisor = frameDivisor > 0 ? frameDivisor : Settings.frame.divisor;
  if (divisor <= 0) divisor = 1;
  findUnit = BattleUnitPoint;
}

void SpriteEffectPool::SetClip(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
  clip[0] = left;
  clip[1] = top;
  clip[2] = right;
  clip[3] = bottom;
}

// With 100 slots, hint 3 starts at slot 60 and hint 5 at slot 99, from where the search wraps to
// 0. Only the sprite's flags are reset; its other fields keep what the slot's last user left until
// something writes them.
SpriteSlot* SpriteEffectPool::Spawn(SpriteMotion motion, std::int32_t hint, float x, float y,
                                    std::int32_t p0, std::int32_t p1, std::int32_t p2,
                                    std::int32_t p3) {
  if (count <= 0) return nullptr;
  // A hint outside 0..4 would start the search outside the array; it starts at an end instead.
  const std::int32_t from = hint <= 0 ? 0 : hint >= kHints ? count - 1 : hint * count / kHints;
  for (std::int32_t n = 0; n < count; ++n) {
    SpriteSlot& slot = slots[(from + n) % count];
    if ((slot.state & SpriteSlot::kFree) == 0) continue;
    slot.state = 0;
    slot.hint = hint;
    slot.x = x;
    slot.y = y;
    slot.params[0] = p0;
    slot.params[1] = p1;
    slot.params[2] = p2;
    slot.params[3] = p3;
    for (std::int32_t& word : slot.work) word = 0;
    slot.step = 0;
    slot.start = clock;
    slot.elapsed = 0;
    slot.waitMark = 0;
    slot.waitLength = 0;
    slot.motion = motion;
    slot.sprite->flags = 0;
    return &slot;
  }
  return nullptr;
}

// Motions run in slot order: one spawned by another motion runs in this same pass if it lands in a
// later slot, otherwise in the next. Positions are copied afterwards so they include this pass's
// moves.
void SpriteEffectPool::Update() {
  for (std::int32_t i = 0; i < count; ++i) {
    SpriteSlot& slot = slots[i];
    if ((slot.state & SpriteSlot::kFree) != 0 || slot.motion == nullptr) continue;
    slot.elapsed = clock - slot.start;
    // A wait that has run out stays out, so the motion then runs on each Update until it calls
    // Wait again.
    if (slot.elapsed - slot.waitMark < slot.waitLength) continue;
    if (slot.motion(*this, slot, slot.params[0], slot.params[1], slot.params[2], slot.params[3]) ==
        0) {
      Release(slot);
    }
  }
  for (std::int32_t i = 0; i < count; ++i) {
    SpriteSlot& slot = slots[i];
    if ((slot.state & SpriteSlot::kFree) != 0) continue;
    slot.sprite->x = static_cast<std::int32_t>(slot.x);
    slot.sprite->y = static_cast<std::int32_t>(slot.y);
  }
  const auto frameStep = static_cast<std::uint32_t>(kClockUnitsPerFrame / divisor);
  // Goes to the next multiple of frameStep: with a step of 8, a clock of 16 becomes 24.
  clock = (clock / frameStep + 1) * frameStep;
}

void SpriteEffectPool::Draw() {
  Game* game = Game::Instance();
  if (game == nullptr || count <= 0) return;
  LockInfo back{};
  if (!LockSurface(ScreenHandles.back, &back)) return;
  game->DrawOverlay(&back, sprites, count);
  ScreenTable.Unlock(&back);
}

void SpriteEffectPool::Release(SpriteSlot& slot) {
  slot.state = SpriteSlot::kFree;
  slot.sprite->flags |= OverlaySprite::kHidden;
}

void SpriteEffectPool::Wait(SpriteSlot& slot, std::int32_t frames) {
  slot.waitMark = slot.elapsed;
  slot.waitLength = static_cast<std::uint32_t>(frames) * kClockUnitsPerFrame;
}

void SpriteEffectPool::Restart(SpriteSlot& slot) {
  slot.state |= SpriteSlot::kFinishing;
  RestartTimer(slot);
}

// Clears a pending wait too, so a motion that wants both must call Wait after this.
void SpriteEffectPool::RestartTimer(SpriteSlot& slot) {
  slot.elapsed = 0;
  slot.waitMark = 0;
  slot.waitLength = 0;
  slot.start = clock;
}

bool SpriteEffectPool::LeavesClip(float x, float y) const {
  return x + 16 <= static_cast<float>(clip[0]) || x >= static_cast<float>(clip[2]) ||
         y + 16 <= static_cast<float>(clip[1]) || y >= static_cast<float>(clip[3]);
}

bool SpriteEffectPool::PointOutside(std::int32_t x, std::int32_t y) const {
  return x < clip[0] || x >= clip[2] || y < clip[1] || y >= clip[3];
}

bool SpriteEffectPool::UnitPoint(std::int32_t unitSlot, std::int32_t& x, std::int32_t& y) const {
  return findUnit != nullptr && findUnit(unitSlot, x, y);
}

// Writes x and y only on success; without a scene there is no scroll, and the view's corner is
// added instead.
bool BattleUnitPoint(std::int32_t slot, std::int32_t& x, std::int32_t& y) {
  if (CurrentBattle == nullptr || slot < 0 || slot >= kBattleSlots) return false;
  const BattleUnit* unit = CurrentBattle->units[slot];
  const Game* game = Game::Instance();
  if (unit == nullptr || game == nullptr) return false;
  const Actor& actor = unit->actor.actor;
  POINT screen{ViewRect.left + actor.DispPosX, ViewRect.top + actor.DispPosY};
  if (game->scene != nullptr) {
    screen =
        MapToScreen(actor.DispPosX, actor.DispPosY, game->scene->scrollX, game->scene->scrollY);
  }
  x = screen.x;
  y = screen.y;
  return true;
}
