#pragma once

#include <cstdint>

#include "game/core/world/actor_links.h"

class ChipSet;
class SpriteEffectPool;
struct SpriteSlot;

// A motion routine: moves, animates and fades one slot's sprite; 0 releases the slot.
using SpriteMotion = std::int32_t (*)(SpriteEffectPool& pool, SpriteSlot& slot, std::int32_t p0,
                                      std::int32_t p1, std::int32_t p2, std::int32_t p3);

// Where a unit of the running battle stands on the screen; false when there is no such unit.
using UnitPointFinder = bool (*)(std::int32_t slot, std::int32_t& x, std::int32_t& y);

// One short-lived sprite of a pool and the state of its motion.
struct SpriteSlot {
  static constexpr std::int32_t kFree = 0x1;
  static constexpr std::int32_t kFinishing = 0x2;

  float x = 0;
  float y = 0;
  // The motion's own words: velocities, start points, the slots of its children.
  std::int32_t work[4] = {};
  std::int32_t params[4] = {};
  std::int32_t step = 0;
  std::int32_t state = kFree;
  std::int32_t hint = 0;
  std::uint32_t elapsed = 0;
  std::uint32_t start = 0;
  std::uint32_t waitMark = 0;
  std::uint32_t waitLength = 0;
  OverlaySprite* sprite = nullptr;
  SpriteMotion motion = nullptr;
};

// A fixed set of overlay sprites with motions: the battle's numbers, letters, sparks and
// debris. Slots and sprites live in the arena until the pool's owner releases it.
class SpriteEffectPool {
 public:
  static constexpr std::int32_t kHints = 5;

  // Takes `count` slots from the arena, all free, their sprites hidden on `chips`; a divisor
  // of 0 or less takes the game's frame divisor.
  void Init(std::int32_t count, ChipSet* chips, std::int32_t divisor);
  void SetClip(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // A free slot searched from hint x count / 5, wrapping once; null when every slot is busy.
  SpriteSlot* Spawn(SpriteMotion motion, std::int32_t hint, float x, float y, std::int32_t p0 = 0,
                    std::int32_t p1 = 0, std::int32_t p2 = 0, std::int32_t p3 = 0);
  // Runs the due motions, moves the sprites and steps the clock one frame of the divisor.
  void Update();
  // Draws the visible sprites onto the back surface.
  void Draw();

  void Release(SpriteSlot& slot);
  // The motion runs again `frames` frames after this one.
  void Wait(SpriteSlot& slot, std::int32_t frames);
  // Marks the slot finishing and starts its timer again.
  void Restart(SpriteSlot& slot);
  // Starts the slot's timer again and leaves its state alone.
  void RestartTimer(SpriteSlot& slot);

  // True when the point lies so far out that a 16 x 16 sprite there shows nothing.
  bool LeavesClip(float x, float y) const;
  // True when the point itself lies outside the clip.
  bool PointOutside(std::int32_t x, std::int32_t y) const;
  // The unit's screen position through the installed finder.
  bool UnitPoint(std::int32_t unitSlot, std::int32_t& x, std::int32_t& y) const;

  std::int32_t IndexOf(const SpriteSlot& slot) const {
    return static_cast<std::int32_t>(&slot - slots);
  }
  // Null for an index outside the pool.
  SpriteSlot* SlotAt(std::int32_t index) const {
    return index >= 0 && index < count ? &slots[index] : nullptr;
  }

  std::int32_t count = 0;
  OverlaySprite* sprites = nullptr;
  SpriteSlot* slots = nullptr;
  std::int32_t clip[4] = {0, 0, 640, 480};
  std::uint32_t clock = 0;
  std::int32_t divisor = 1;
  // How the pool finds the unit a number follows; the battle's units unless replaced.
  UnitPointFinder findUnit = nullptr;
};

// The screen position of a unit of CurrentBattle: its display position through the map's
// scroll.
bool BattleUnitPoint(std::int32_t slot, std::int32_t& x, std::int32_t& y);
