// The selectors' rings: the pulsing range disc around the user, the area disc and its centre
// at the cursor, and the disc over the whole field. The discs live in the battle's shape heap;
// when it is full a selector simply shows fewer rings.
#include <new>

#include "game/battle/control/battle.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_prim.h"
#include "game/battle/select/target_selector.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/sine_table.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

// The field disc's centre on screen and its radius.
constexpr std::int32_t kFieldRingX = 272;
constexpr std::int32_t kFieldRingY = 176;
constexpr std::int32_t kFieldRingRadius = 256;
constexpr std::int32_t kCentreRingRadius = 8;

// (sine + 1) scaled to 0..64.
std::int32_t SelectorRingPulse(std::uint32_t angle) {
  return static_cast<std::int32_t>(
      ((static_cast<std::int64_t>(SineTable[angle & 255]) + 65536) * 64) >> 17);
}

FxPrim64* NewSelectorDisc() {
  void* block = EffectHeap.Alloc(sizeof(FxPrim64));
  if (block == nullptr) return nullptr;
  auto* disc = new (block) FxPrim64;
  disc->Create64();
  return disc;
}

FxPrim64* AsDisc(FxPrim* prim) { return static_cast<FxPrim64*>(prim); }

POINT SelectorRingScreen(std::int32_t x, std::int32_t y) {
  const Map* scene = Game::Instance()->scene;
  return scene != nullptr ? MapToScreen(x, y, scene->scrollX, scene->scrollY)
                          : MapToScreen(x, y, 0, 0);
}

std::uint32_t SelectorFrames() { return Game::Instance()->frameCounterA >> 8; }

}  // namespace

std::int32_t RangeRingPulse(std::uint32_t frameCounterA) {
  return SelectorRingPulse(frameCounterA >> 8);
}

std::int32_t AreaRingPulse(std::uint32_t frames) {
  return SelectorRingPulse(static_cast<std::uint32_t>(static_cast<double>(frames) * 1.2));
}

void TargetSelector::CreateRangeRing() {
  // A reach of one cell needs no ring.
  if (TheBattle().Reach(user, action) * kCellPixels <= kCellPixels) return;
  rangeRing = NewSelectorDisc();
}

void TargetSelector::CreateAreaRings() {
  areaRing = NewSelectorDisc();
  centreRing = NewSelectorDisc();
}

void TargetSelector::CreateFieldRing() { areaRing = NewSelectorDisc(); }

void TargetSelector::DrawRangeRing() {
  if (rangeRing == nullptr) return;
  Battle& battle = TheBattle();
  const Actor& a = battle.units[user]->actor.actor;
  const POINT at = SelectorRingScreen(a.DispPosX, a.DispPosY);
  const std::int32_t pulse = RangeRingPulse(Game::Instance()->frameCounterA);
  AsDisc(rangeRing)->BuildDisc(at.x + 16, at.y, battle.Reach(user, action) * kCellPixels,
                               RangeRingColour(pulse));
}

void TargetSelector::DrawAreaRing() {
  const POINT at = SelectorRingScreen(cursorX, cursorY);
  const std::uint32_t colour = AreaRingColour(AreaRingPulse(SelectorFrames()));
  if (areaRing != nullptr) {
    const std::int32_t radius = TheBattle().AreaSize(user, action) * kCellPixels + 8;
    AsDisc(areaRing)->BuildDisc(at.x + 16, at.y + 8, radius, colour);
  }
  if (centreRing != nullptr) {
    AsDisc(centreRing)->BuildDisc(at.x + 16, at.y + 8, kCentreRingRadius, colour);
  }
}

void TargetSelector::DrawFieldRing() {
  if (areaRing == nullptr) return;
  AsDisc(areaRing)->BuildDisc(kFieldRingX, kFieldRingY, kFieldRingRadius,
                              FieldRingColour(AreaRingPulse(SelectorFrames())));
}

void TargetSelector::FreeRings() {
  for (FxPrim** ring : {&rangeRing, &areaRing, &centreRing}) {
    if (*ring != nullptr) (*ring)->Release();
    *ring = nullptr;
  }
}
