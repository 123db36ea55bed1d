// The selectors' shared frame loop, cursor steps, pointer glides and area marks.
#include "game/battle/select/target_selector.h"

#include <algorithm>

#include "game/battle/control/battle.h"
#include "game/battle/hud/battle_hud.h"
#include "game/battle/select/selector_variants.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/input/key_mask.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

namespace {

constexpr KeyMask kSelectorKeyUp = KeyBits({34});
constexpr KeyMask kSelectorKeyDown = KeyBits({35});
constexpr KeyMask kSelectorKeyLeft = KeyBits({36});
constexpr KeyMask kSelectorKeyRight = KeyBits({37});
constexpr KeyMask kSelectorKeyDecide = KeyBits({38});
// The cancel key and the right button.
constexpr KeyMask kSelectorKeyCancel = KeyBits({39, 40});

// Each direction is tested on its own, so several bits can be set in one frame; StepFreeCursor
// then moves diagonally, and opposite keys cancel out.
std::uint32_t SelectorDirections() {
  using T = TargetSelector;
  std::uint32_t bits = 0;
  if ((Input.pressed & kSelectorKeyUp) != 0) bits |= T::kDirUp;
  if ((Input.pressed & kSelectorKeyDown) != 0) bits |= T::kDirDown;
  if ((Input.pressed & kSelectorKeyLeft) != 0) bits |= T::kDirLeft;
  if ((Input.pressed & kSelectorKeyRight) != 0) bits |= T::kDirRight;
  return bits;
}

// Without a scene the scroll counts as zero, so map pixels are then measured from the view's own
// corner.
POINT SelectorScroll() {
  const Map* scene = Game::Instance()->scene;
  return scene != nullptr ? POINT{scene->scrollX, scene->scrollY} : POINT{0, 0};
}

POINT SelectorScreenOf(std::int32_t x, std::int32_t y) {
  const POINT scroll = SelectorScroll();
  return MapToScreen(x, y, scroll.x, scroll.y);
}

Actor& SelectorMarker(Battle& battle, std::int32_t k) { return battle.markers[k].actor; }

}  // namespace

// CurrentBattle is read anew at each call and dereferenced unchecked, so a battle must exist from
// Begin to End.
Battle& TargetSelector::TheBattle() const { return *CurrentBattle; }

// Must come before Run, which reads `user` and `action` to gather candidates. The marker objects
// belong to the battle and are only borrowed here; End hides them again.
void TargetSelector::Begin(std::int32_t userSlot, std::int32_t id, std::int32_t* remembered) {
  Battle& battle = TheBattle();
  user = userSlot;
  actionId = id;
  // The move selector aims no action: nothing to look up (and nothing to complain about).
  if (id >= 0) {
    Game::Instance()->GetMagic(action, id);
  } else {
    action = MagicCopy{};
  }
  rememberedTarget = remembered;
  Actor& cursor = SelectorMarker(battle, kCursorMarker);
  cursor.Status = kPlacedStatus;
  cursor.Priority = kCursorPriority;
  cursor.actorChips = battle.markerSheet;
  Actor& preview = SelectorMarker(battle, kPreviewMarker);
  preview.Status = kFollowStatus;
  preview.Priority = kPreviewPriority;
  // SyncActor is an actor number, not a pointer: the markers are counted after the kBattleSlots
  // unit slots. The preview thus follows the cursor marker, and only the marker has to be moved.
  preview.SyncActor = battle.GetActorBase() + kBattleSlots + kCursorMarker;
  // Nothing to preview until a variant gives the object a sprite.
  preview.actorChips = nullptr;
  // The leading `::` is needed in member functions, where the class's own Input method hides the
  // global input state.
  savedPointer = ::Input.pointer;
}

// Builds the candidate list once, lets the variant place its cursor through Collect, then runs
// whole battle frames until the player decides or cancels. The list is not rebuilt inside the
// loop. On cancel `out` is left untouched.
bool TargetSelector::Run(TargetChoice& out) {
  Battle& battle = TheBattle();
  const TargetSideMasks masks = battle.TargetSides(user, action.TargetFlags());
  TargetList list;
  battle.CollectUnits(list, masks.required, masks.forbidden | kUnitSpirit);
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < list.count; ++i) {
    const std::int32_t s = list.slots[i];
    // Hidden units cannot be aimed at by others, but the user stays a candidate for its own action
    // even while hidden.
    if (s != user && (battle.units[s]->flags & kUnitHidden) != 0) continue;
    // Compacts the list in place. `kept` never passes `i`, so no entry is overwritten before it
    // has been read.
    list.slots[kept++] = s;
  }
  list.count = kept;
  battle.FilterByKind(list, action);
  // Units beyond kMaxSelectorCandidates are dropped from the end of the filtered list.
  candidates.count = std::min<std::int32_t>(list.count, kMaxSelectorCandidates);
  std::copy_n(list.slots, candidates.count, candidates.slots);
  Collect(candidates);

  for (;;) {
    // Input comes before Draw so that a cursor step shows in the same frame, and the decide key is
    // tested only after that frame has been presented.
    Input(SelectorDirections());
    Draw();
    ::Input.SetCursor(kSelectorPointer);
    battle.FrameUpdate(false);
    battle.FramePresent(2);
    // Cancel acts on release and decide on press. Cancel is tested first, so it wins when both
    // fall in one frame.
    if ((::Input.released & kSelectorKeyCancel) != 0) {
      battle.PlaySe(kSoundCancel, 0);
      return false;
    }
    // Confirm runs only on a press of the decide key, so a variant may sound its buzzer there. A
    // refusal just continues the loop.
    if ((::Input.pressed & kSelectorKeyDecide) != 0 && Confirm()) break;
  }
  battle.PlaySe(kSoundDecide, 0);
  Result(out);
  return true;
}

void TargetSelector::End() {
  Battle& battle = TheBattle();
  SelectorMarker(battle, kCursorMarker).Status = kHiddenMarkerStatus;
  Actor& preview = SelectorMarker(battle, kPreviewMarker);
  preview.Status = kHiddenMarkerStatus;
  // The preview may still point at a sheet built in the arena, which the caller releases after
  // End, so it goes back to the battle's own marker sheet.
  preview.actorChips = battle.markerSheet;
  for (std::int32_t s = 0; s < kBattleSlots; ++s) {
    if ((markedSlots & (1u << s)) == 0) continue;
    SelectorMarker(battle, kAreaSpriteMarker + s).Status = kHiddenMarkerStatus;
    SelectorMarker(battle, kAreaMarkMarker + s).Status = kHiddenMarkerStatus;
  }
  markedSlots = 0;
  ClearHudTargets();
  FreeRings();
  ::Input.MovePointer(savedPointer, kGlideMs);
}

// Returns a position in `list`, not a unit slot.
std::int32_t TargetSelector::InitialIndex(const SelectorCandidates& list) const {
  if (list.count <= 0) return -1;
  if (rememberedTarget != nullptr) {
    for (std::int32_t i = 0; i < list.count; ++i) {
      if (list.slots[i] == *rememberedTarget) return i;
    }
  }
  const Battle& battle = TheBattle();
  std::int32_t nearest = -1;
  // Starting at the limit with a strict comparison does both jobs: a unit at exactly 32 is not
  // near, and the earlier of two equals stays. Distances 40, 12, 12 give index 1; 40, 32 find
  // nothing near and give 0.
  std::int32_t nearestDistance = kNearDistance;
  for (std::int32_t i = 0; i < list.count; ++i) {
    const std::int32_t d = battle.UnitDistance(user, list.slots[i], 0);
    if (d < nearestDistance) {
      nearest = i;
      nearestDistance = d;
    }
  }
  // Nothing near: the first candidate, so the cursor always starts on a unit.
  return nearest >= 0 ? nearest : 0;
}

void TargetSelector::StepUnitCursor(std::uint32_t directions) {
  if (candidates.count <= 0) return;
  Battle& battle = TheBattle();
  std::int32_t next = index;
  if (::Input.mouseMode) {
    TargetList list;
    list.count = std::min<std::int32_t>(candidates.count, kBattleSlots);
    std::copy_n(candidates.slots, list.count, list.slots);
    const std::int32_t slot = battle.PointerUnit(::Input.pointer, list, false);
    // With no unit under the pointer `slot` is negative, the loop is skipped and the cursor stays
    // where it was.
    for (std::int32_t i = 0; i < candidates.count && slot >= 0; ++i) {
      if (candidates.slots[i] == slot) next = i;
    }
  } else if ((directions & (kDirUp | kDirLeft)) != 0) {
    // Covers both the first candidate and an unset index of -1: with five candidates, 0 steps back
    // to 4. Up and left take precedence over down and right.
    next = next <= 0 ? candidates.count - 1 : next - 1;
  } else if ((directions & (kDirDown | kDirRight)) != 0) {
    next = next < 0 || next >= candidates.count - 1 ? 0 : next + 1;
  }
  // A lone candidate wraps onto itself and stops here, so there is no redraw and no sound.
  if (next < 0 || next == index) return;
  index = next;
  const std::int32_t slot = candidates.slots[index];
  const Actor& a = battle.units[slot]->actor.actor;
  cursorX = a.DispPosX;
  cursorY = a.DispPosY;
  shownUnit = slot;
  dirty = 1;
  battle.PlaySe(kSoundMoved, 0);
}

void TargetSelector::StepFreeCursor(std::uint32_t directions) {
  const POINT scroll = SelectorScroll();
  std::int32_t x = cursorX;
  std::int32_t y = cursorY;
  if (::Input.mouseMode) {
    const POINT pointer = ::Input.pointer;
    // From screen to map pixels: take off the view's corner, add the scroll.
    const std::int32_t px = scroll.x + pointer.x - ViewRect.left;
    const std::int32_t py = scroll.y + pointer.y - ViewRect.top;
    // Truncated to whole cells, also left of and above the map's origin.
    x = (px >= 0 ? px : px - (kCellPixels - 1)) / kCellPixels * kCellPixels;
    // Integer division rounds towards zero, so negative values are first lowered by 15: -5 becomes
    // -20, then -1, then -16, where plain division would give 0. A positive 37 gives 32.
    y = (py >= 0 ? py : py - (kCellPixels - 1)) / kCellPixels * kCellPixels;
  } else {
    if ((directions & kDirUp) != 0) y -= kCellPixels;
    if ((directions & kDirDown) != 0) y += kCellPixels;
    if ((directions & kDirLeft) != 0) x -= kCellPixels;
    if ((directions & kDirRight) != 0) x += kCellPixels;
  }
  // The upper bounds are one cell short of the 512 x 320 view, so the cursor's whole cell stays
  // visible. With a scroll of 100, x is held to 100..596.
  x = std::clamp(x, scroll.x, scroll.x + kViewRight);
  y = std::clamp(y, scroll.y, scroll.y + kViewBottom);
  // Pointer movement inside one cell ends here, so marks and sound follow only a real change of
  // cursor.
  if (x == cursorX && y == cursorY) return;
  cursorX = x;
  cursorY = y;
  dirty = 1;
  TheBattle().PlaySe(kSoundMoved, 0);
}

void TargetSelector::PointAtUnit(std::int32_t slot) {
  const Battle& battle = TheBattle();
  if (!IsBattleSlot(slot) || battle.units[slot] == nullptr) return;
  const Actor& a = battle.units[slot]->actor.actor;
  ::Input.MovePointer(SelectorScreenOf(a.DispPosX + 8, a.DispPosY - 8), kGlideMs);
}

void TargetSelector::PointAt(std::int32_t x, std::int32_t y) {
  ::Input.MovePointer(SelectorScreenOf(x + 8, y + 8), kGlideMs);
}

// Consumes `dirty`, so distances are measured again only after the cursor changes, not on every
// frame.
void TargetSelector::MarkUnitsInArea() {
  if (dirty == 0) return;
  dirty = 0;
  Battle& battle = TheBattle();
  const std::int32_t cellX = cursorX / kCellPixels;
  const std::int32_t cellY = cursorY / kCellPixels;
  const std::int32_t height = battle.FindCellHeight(cellX, cellY, kSearchTop);
  // A negative height means no grid cell lies there; level 0 stands in so that distances can still
  // be measured.
  const BattleCell cell{cellX, cellY, std::max(height, 0)};
  const std::int32_t area = battle.AreaSize(user, action);
  const std::int32_t base = battle.GetActorBase() + kBattleSlots;
  ClearHudTargets();
  for (std::int32_t i = 0; i < candidates.count; ++i) {
    const std::int32_t slot = candidates.slots[i];
    Actor& sprite = SelectorMarker(battle, kAreaSpriteMarker + slot);
    Actor& mark = SelectorMarker(battle, kAreaMarkMarker + slot);
    // The edge is included: with an area of 2, a unit at distance 2 is marked and one at 3 is
    // hidden.
    if (battle.CellDistance(cell, slot) > area) {
      sprite.Status = kHiddenMarkerStatus;
      mark.Status = kHiddenMarkerStatus;
      continue;
    }
    const Actor& unit = battle.units[slot]->actor.actor;
    mark.Status = kPlacedStatus;
    mark.Priority = kCursorPriority;
    mark.actorChips = battle.markerSheet;
    battle.PlaceMarker(kAreaMarkMarker + slot, slot, unit.DispPosX, unit.DispPosY, true);
    sprite.Status = kFollowStatus;
    // The sprite copy follows the mark, so placing the mark over the unit positions both.
    sprite.SyncActor = base + kAreaMarkMarker + slot;
    sprite.Priority = kPreviewPriority;
    sprite.Blend = kMarkBlend;
    sprite.PtnNo = sprite.DispPtnNo = unit.PtnNo;
    sprite.ChipLine = unit.ChipLine;
    sprite.Color = unit.Color;
    sprite.actorChips = unit.actorChips;
    // The bit stays set when the unit later falls outside the area; End then merely hides its
    // markers a second time.
    markedSlots |= 1u << slot;
    ShowHudTarget(slot);
  }
  battle.PlacePreview(kCursorMarker, cursorX, cursorY, false);
}

// A count of 0 tells the reader that the words hold a cell, not a slot. Map pixels (100, 52)
// become cell (6, 3).
void TargetSelector::CellResult(TargetChoice& out) const {
  const std::int32_t x = cursorX / kCellPixels;
  const std::int32_t y = cursorY / kCellPixels;
  out.count = 0;
  out.words[0] = x;
  out.words[1] = y;
  out.words[2] = std::max(TheBattle().FindCellHeight(x, y, kSearchTop), 0);
}

// The user's X and Y are in cells, unlike its display position in pixels: X = 5 puts the cursor at
// 80 and the pointer at 88.
void TargetSelector::CursorOnUser() {
  const Actor& a = TheBattle().units[user]->actor.actor;
  cursorX = a.X * kCellPixels;
  cursorY = a.Y * kCellPixels;
  PointAt(cursorX, cursorY);
}

void TargetSelector::ClearHudTargets() {
  BattleHud* hud = TheBattle().hud;
  if (hud != nullptr) hud->ClearHighlight(kHudTargetBit);
}

void TargetSelector::ShowHudTarget(std::int32_t slot) {
  BattleHud* hud = TheBattle().hud;
  if (hud != nullptr) hud->Highlight(slot, kHudTargetBit);
}

void TargetSelector::ShowPreview(ChipSet* sheet) {
  Battle& battle = TheBattle();
  Actor& preview = SelectorMarker(battle, kPreviewMarker);
  preview.actorChips = sheet;
  preview.PtnNo = preview.DispPtnNo = kPreviewPattern;
  preview.ChipLine = kPreviewChipLine;
  // `sheet` may be null, as when a spirit's record is too short; the preview then has no sprite
  // and no motion is started.
  if (sheet != nullptr) battle.PlayMotion(preview, kIdleRoutine, false, kIdleSpeed);
}

// The caller must test for null before Begin. A selector is built in the arena, so it is given up
// with the arena and not deleted.
TargetSelector* MakeTargetSelector(std::int32_t rangeKind) {
  switch (rangeKind) {
    case kRangeSingle:
    case kRangeSingleOther:
      return ArenaNew<UnitSelector>();
    case kRangeCentre:
      return ArenaNew<SelfAreaSelector>();
    case kRangeArea:
      return ArenaNew<AreaSelector>();
    case kRangeAll:
      return ArenaNew<FieldSelector>();
    case kRangePlace:
      return ArenaNew<SummonCellSelector>();
    case kRangePlace2:
      return ArenaNew<JumpCellSelector>();
    default:
      return nullptr;
  }
}

// No range kind leads to this variant, so it has a maker of its own. Begin takes a negative id for
// it and leaves `action` blank.
TargetSelector* MakeMoveSelector() { return ArenaNew<MoveCommandSelector>(); }
