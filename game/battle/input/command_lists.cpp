// What the ring's icons open: the action, craft, item and skill lists, the move, the recall
// question, and the aiming of the chosen action.
#include "game/battle/control/battle.h"
#include "game/battle/input/command_ring.h"
#include "game/battle/input/input_lists.h"
#include "game/battle/select/target_selector.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/data/data_records.h"
#include "game/core/state/actor.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"
#include "game/menus/select_window.h"

using namespace command_input;

namespace {

// "Use AT stop?" and "Recall the spirit?", in GBK.
constexpr const char* kAtStopPrompt =
    "\xCA\xC7\xB7\xF1\xCA\xB9\xD3\xC3\x41\x54\xD6\xD5\xD6\xB9\xA3\xBF";
constexpr const char* kRecallPrompt = "\xCA\xC7\xB7\xF1\xBB\xD8\xCA\xD5\xBE\xAB\xC1\xE9\xA3\xBF";

// The effect kind of the AT stop.
constexpr std::uint16_t kAtStopKind = 29;
constexpr std::int32_t kAtStopSound = 0x706F;
// The AT-stop flash over the unit; the copy of its sprite hides meanwhile.
constexpr std::int32_t kFlashMarker = 30;
constexpr std::int32_t kFlashPriority = 132;
constexpr std::int32_t kFlashMotion = 7;
constexpr std::int32_t kFlashDepth = 1248;
// A motion from the data that never ends must not hold the battle: the flash is cut after
// this many frames.
constexpr std::int32_t kMaxFlashFrames = 600;
// Items whose key goes with the command (and so is used up when it runs).
constexpr std::uint16_t kItemConsumed = 0x8;
// Stands for an empty magic entry in ActionList and for an item without an action in ItemAction.
constexpr std::uint16_t kNoSpell = 0xFFFF;
constexpr std::int32_t kMagicEntries = 10;
// The selector that picks a cell to walk to.
constexpr std::int32_t kMoveSelector = 9;

// Gives the id of the item's action, or -1 when the item cannot be read or has no action. The
// consumed flag can be true even with -1, so the caller has to look at the id first.
std::int32_t ItemAction(std::int32_t key, bool& consumed) {
  ItemCopy item{};
  consumed = false;
  if (!Game::Instance()->GetItem(item, key)) return -1;
  consumed = (item.flags & kItemConsumed) != 0;
  return item.effect == kNoSpell ? -1 : item.effect;
}

}  // namespace

// Returns 1 once a command is set, and 0 when the player backs out or an AT stop has run. Each
// pass builds the list afresh, so leaving the aiming or answering No brings it back with current
// values.
std::int32_t Battle::ActionList(std::int32_t slot) {
  BattleUnit& unit = *units[slot];
  Game& game = *Game::Instance();
  const std::int32_t defaultAction = turns::DefaultAction(unit);
  for (;;) {
    // The default action first, then every magic the unit has uses of.
    std::int32_t ids[kMagicEntries + 2];
    std::int32_t values[kMagicEntries + 2] = {};
    // Bit i belongs to ids[i]. Bit 0 is set from the start, so the default action can be picked
    // whatever uses remain.
    std::uint32_t enabled = 1;
    std::int32_t n = 0;
    ids[n++] = defaultAction;
    for (std::int32_t i = 0; i < kMagicEntries; ++i) {
      const std::uint16_t magic = unit.stats.Spell(i).magic;
      if (magic == kNoSpell || unit.MagicRank(magic) <= 0) continue;
      const std::int32_t left = unit.MagicUsesLeft(magic);
      bool usable = left > 0;
      if (turns::FetchAction(magic).EffectKind() == kAtStopKind) {
        usable = usable && (unit.flags & (kUnitChanting | kUnitAtStopped)) == 0 && unit.atWait > 0;
      }
      // Magic without uses is still listed, but its bit stays clear. With the default action, one
      // magic at 0 uses and one at 2, the mask becomes 1 | 1 << 2 = 5.
      if (usable) enabled |= 1u << n;
      values[n] = left;
      ids[n++] = magic;
    }
    // The terminator always fits: the default action and ten magics fill indices 0 to 10, and -1
    // takes index 11.
    ids[n] = -1;
    const std::int32_t chosen =
        input_lists::ChooseMagic(*this, slot, listCursor[slot], ids, values, enabled);
    if (chosen < 0) {
      PlaySe(kCancelSound, 0);
      return 0;
    }
    // The default action is ruled out first, so it goes on to the aiming even if its effect is of
    // this kind.
    if (chosen != defaultAction && turns::FetchAction(chosen).EffectKind() == kAtStopKind) {
      AskParams ask;
      ask.result = kYesRow;
      ask.cancelValue = kNoRow;
      ask.prompt = kAtStopPrompt;
      ask.items = kYesNo;
      if (AskChoice(ask) != kYesRow) continue;
      PlaySe(kAtStopSound, 0);
      // The flash over the unit, with the sprite copy out of its way.
      markers[kSpriteCopyMarker].actor.Status |= kHiddenStatus;
      // Motion -1 only resets the marker. The flash's own motion starts further down, once its
      // position is set.
      ShowMarker(kFlashMarker, kFlashPriority, false, false, -1);
      Actor& flash = markers[kFlashMarker].actor;
      const Actor& body = unit.actor.actor;
      flash.X = body.X;
      flash.Y = body.Y;
      // Z is the depth in units of 16, here 1248 / 16 = 78, while DispPosZ takes the full value.
      flash.Z = kFlashDepth / 16;
      flash.DispPosX = body.DispPosX;
      flash.DispPosY = body.DispPosY;
      flash.DispPosZ = kFlashDepth;
      flash.Status |= kPlacedStatus;
      PlayMotion(flash, kFlashMotion, false, 5, 104, 110);
      for (std::int32_t frame = 0; frame < kMaxFlashFrames; ++frame) {
        // The wait ends as soon as the flash's thread stops, or at once without a script engine.
        // Until then this call runs the frames itself, because control does not return to the
        // caller.
        if (game.scriptEngine == nullptr || !game.scriptEngine->IsActorThreadRunning(flash, 0)) {
          break;
        }
        FrameUpdate(false);
        FramePresent(2);
      }
      HideMarker(kFlashMarker);
      markers[kSpriteCopyMarker].actor.Status &= ~kHiddenStatus;
      // The wait must be saved before it is zeroed, or the value to keep would be lost.
      unit.atSaved = unit.atWait;
      unit.atWait = 0;
      unit.flags |= kUnitAtStopped;
      ResetCommand(slot);
      unit.CountMagicUse(chosen);
      PlaySe(kCancelSound, 0);
      // The stop has already taken effect and its use is counted above, so there is no command to
      // report and the result is the same as for backing out.
      return 0;
    }
    const std::int32_t kind = chosen == defaultAction ? kCommandDefault : kCommandMagic;
    if (ChooseTargets(slot, kind, chosen, -1)) return 1;
  }
}

// The group depends on the icon's place in the unit's ring, not on its number: the craft icon that
// comes first in the layout opens group 1 even if its number is the higher one.
std::int32_t Battle::CraftList(std::int32_t slot, std::int32_t icon) {
  BattleUnit& unit = *units[slot];
  // The layout's first craft icon opens group 1, any other group 2.
  CommandRing layout;
  RingLayout(slot, layout);
  std::int32_t firstCraft = -1;
  for (std::int32_t i = 0; i < layout.count && firstCraft < 0; ++i) {
    if (layout.icons[i] >= kIconCraft1 && layout.icons[i] <= kIconCraft3) {
      firstCraft = layout.icons[i];
    }
  }
  const std::int32_t group = icon == firstCraft ? 1 : 2;
  std::uint16_t actions[32];
  for (std::int32_t i = 0; i < 32; ++i) actions[i] = unit.stats.Magic(i).magic;
  std::int32_t ids[33];
  // CraftGroup skips entry 0, so at most 31 ids come back and the 33 places leave room for the
  // terminator.
  const std::int32_t n = CraftGroup(actions, unit.stats.MagicUseFlag(), group, ids);
  ids[n] = -1;
  std::uint32_t enabled = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    // Usability is worked out once, before the loop, so the list looks the same when it reopens
    // after a cancelled aiming.
    if (CanUse(slot, ids[i], true, true)) enabled |= 1u << i;
  }
  for (;;) {
    const std::int32_t chosen =
        input_lists::ChooseCraft(*this, slot, listCursor[slot], ids, enabled);
    if (chosen < 0) {
      PlaySe(kCancelSound, 0);
      return 0;
    }
    // The icon's number itself is stored as the kind of the command.
    if (ChooseTargets(slot, icon, chosen, -1)) return 1;
  }
}

std::int32_t Battle::ItemList(std::int32_t slot) {
  for (;;) {
    const std::int32_t key = input_lists::ChooseItem(*this, itemCursor);
    if (key < 0) {
      PlaySe(kCancelSound, 0);
      return 0;
    }
    bool consumed = false;
    const std::int32_t action = ItemAction(key, consumed);
    // An item without an action just reopens the list. The key is passed on only for items that
    // get used up; the others send -1.
    if (action >= 0 && ChooseTargets(slot, kCommandItem, action, consumed ? key : -1)) return 1;
  }
}

std::int32_t Battle::CommandSkillList(std::int32_t slot) {
  const std::int32_t row = input_lists::ChooseSkill(*this, slot);
  if (row < 0) return 0;
  BattleUnit& unit = *units[slot];
  // Read before the new row is stored, since afterwards the comparison below could no longer
  // detect a change.
  const std::int32_t before = GetCommandSkill(slot);
  SetCommandSkill(slot, row);
  std::int32_t kind = kCommandNone;
  if (IsAuto(slot)) {
    if (row != before) turns::MakeDue(unit);
    kind = kCommandAuto;
  }
  // A unit on auto gets the auto command, any other gets kCommandNone. Either way 1 is returned,
  // even if the same row was picked again.
  SetCommand(slot, kind, -1, -1, -1, kModeIdle, 0, 0, 0);
  return 1;
}

std::int32_t Battle::MoveCommand(std::int32_t slot) {
  TargetChoice choice;
  // A local cursor, so each move starts its selection from 0, unlike the aiming in ChooseTargets,
  // which remembers its place.
  std::int32_t cursor = 0;
  if (!input_lists::SelectTarget(*this, kMoveSelector, slot, -1, cursor, choice)) return 0;
  const BattleCell cell = choice.Cell();
  SetCommand(slot, kCommandMove, -1, -1, -1, kModeCellHold, cell.x, cell.y, cell.z);
  return 1;
}

std::int32_t Battle::AskRecall(std::int32_t slot) {
  AskParams ask;
  // Both the starting row and the cancel value are No, so the spirit is recalled only on an
  // explicit Yes.
  ask.result = kNoRow;
  ask.cancelValue = kNoRow;
  ask.prompt = kRecallPrompt;
  ask.items = kYesNo;
  ask.openSound = -1;
  if (AskChoice(ask) != kYesRow) return 0;
  RecallSpirit(slot);
  return 1;
}

// Sets the command and returns true, or returns false with the command untouched so that the
// calling list can open again.
bool Battle::ChooseTargets(std::int32_t slot, std::int32_t kind, std::int32_t actionId,
                           std::int32_t itemKey) {
  const MagicCopy action = turns::FetchAction(actionId);
  const std::int32_t range = action.RangeKind();
  // An action on the user alone needs no aiming.
  if (range == kRangeSelf) {
    SetCommand(slot, kind, actionId, itemKey, slot, kModeApproach, 0, 0, 0);
    return true;
  }
  // An action without a range cannot be aimed at anything.
  if (range < kRangeSingle || range > kRangePlace2) {
    PlaySe(kBuzzerSound, 0);
    return false;
  }
  // Marks the arena's position before the selection. Both outcomes must reach the release below,
  // so do not return in between.
  void* const mark = ArenaAlloc(0);
  // A reference, so the selector can update the remembered cursor. Own-side actions and the others
  // keep separate ones.
  std::int32_t& cursor =
      (action.TargetFlags() & kTargetOwnSide) != 0 ? targetCursorOwn : targetCursorOther;
  TargetChoice choice;
  const bool chosen = input_lists::SelectTarget(*this, range, slot, actionId, cursor, choice);
  if (chosen) {
    // Single-target ranges store the unit's slot and approach it. The others store a cell and
    // leave the target at -1.
    if (range == kRangeSingle || range == kRangeSingleOther) {
      SetCommand(slot, kind, actionId, itemKey, choice.Slot(), kModeApproach, 0, 0, 0);
    } else {
      const BattleCell cell = choice.Cell();
      SetCommand(slot, kind, actionId, itemKey, -1, kModeCell, cell.x, cell.y, cell.z);
    }
  }
  ArenaRelease(mark);
  return chosen;
}
