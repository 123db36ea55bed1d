// The player's command input: the pass the turn loop makes each frame, unit selection and the
// retreat question.
#include "game/battle/control/battle.h"
#include "game/battle/input/command_ring.h"
#include "game/battle/input/input_hud.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/base/arena.h"
#include "game/core/input/input_state.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/menus/select_window.h"

using namespace command_input;

namespace {

// "Retreat?" with "yes" and "no", in GBK.
constexpr const char* kRetreatPrompt = "\xCA\xC7\xB7\xF1\xB3\xB7\xCD\xCB\xA3\xBF";
// Every row but "yes".
constexpr std::uint32_t kOnlyNo = 0b10;

// The selection ring under a unit while the player picks one, and the copy of its sprite.
constexpr std::int32_t kRingPriority = 132;
constexpr std::int32_t kCopyPriority = 131;
constexpr std::int32_t kSelectingMotion = 259;
constexpr std::int32_t kCommandingMotion = 260;
constexpr std::int32_t kCopyMotion = 263;
constexpr std::int32_t kCopyBlend = 12;
// The depth the copy stands at, over everything on the field.
constexpr std::int32_t kCopyDepth = 1248;
// Marking the whole grid leaves the field outside it marked once inverted.
constexpr std::int32_t kWholeField = 1000;

// The units the player may command now.
constexpr std::uint32_t kNotCommandable =
    kUnitAbsent | kUnitFallen | kUnitConfused | kUnitHeld | kUnitStopped | kUnitSpiritOut;

// Shows the selection ring under `slot` (playing `ringMotion`) and the copy of its sprite over
// it (blend `copyBlend`, playing `copyMotion` unless negative).
void MarkSelected(Battle& battle, std::int32_t slot, std::int32_t ringMotion,
                  std::int32_t copyMotion, std::int32_t copyBlend) {
  const Actor& unit = battle.units[slot]->actor.actor;
  battle.ShowMarker(kSelectionMarker, kRingPriority, true, false, ringMotion);
  Actor& ring = battle.markers[kSelectionMarker].actor;
  ring.SyncActor = battle.GetActorBase() + slot;
  ring.Status |= kLayerStatus;
  ring.actorChips = nullptr;
  battle.ShowMarker(kSpriteCopyMarker, kCopyPriority, false, false, copyMotion);
  Actor& copy = battle.markers[kSpriteCopyMarker].actor;
  copy.Status |= kPlacedStatus;
  copy.X = unit.X;
  copy.Y = unit.Y;
  copy.Z = kCopyDepth / 16;
  copy.DispPosX = unit.DispPosX;
  copy.DispPosY = unit.DispPosY;
  copy.DispPosZ = kCopyDepth;
  copy.PtnNo = copy.DispPtnNo = unit.PtnNo;
  copy.ChipLine = unit.ChipLine;
  copy.Color = unit.Color;
  copy.Blend = copyBlend;
  copy.actorChips = unit.actorChips;
}

// The key that closed a prompt of the command input (the retreat question, unit selection, a
// ring with its lists) is used up with it: an action that starts in the same frame must not
// latch it again as a key pressed while the clock runs. A key pressed after it still counts.
void CiUseUpPromptKeys() {
  Input.pressed &= ~(kDirections | kDecide);
  Input.released &= ~(kCancel | kRightButton);
}

}  // namespace

std::int32_t Battle::IndexOf(const TargetList& candidates, std::int32_t slot) {
  for (std::int32_t i = 0; i < candidates.count; ++i) {
    if (candidates.slots[i] == slot) return i;
  }
  return -1;
}

std::int32_t Battle::KeyCycle(KeyMask pressed, std::int32_t cursor, const TargetList& candidates) {
  if (candidates.count <= 0) return cursor;
  const std::int32_t at = IndexOf(candidates, cursor);
  if ((pressed & (kUp | kLeft)) != 0) {
    return candidates.slots[at <= 0 ? candidates.count - 1 : at - 1];
  }
  if ((pressed & (kDown | kRight)) != 0) {
    return candidates.slots[at < 0 || at + 1 >= candidates.count ? 0 : at + 1];
  }
  return cursor;
}

std::int32_t Battle::PointerUnit(POINT pointer, const TargetList& candidates, bool force) const {
  if (candidates.count <= 0) return -1;
  // A HUD row of the candidates' side counts first.
  const std::int32_t side = OwnSide(candidates.slots[0]);
  const std::int32_t first = FirstSlot(side);
  for (std::int32_t slot = first + SideCount(side) - 1; slot >= first; --slot) {
    if (input_hud::HitTest(*this, slot, pointer)) return IndexOf(candidates, slot) >= 0 ? slot : -1;
  }
  const Game& game = *Game::Instance();
  const std::int32_t scrollX = game.scene != nullptr ? game.scene->scrollX : 0;
  const std::int32_t scrollY = game.scene != nullptr ? game.scene->scrollY : 0;
  std::int32_t best = -1;
  std::int64_t bestDistance = 0;
  std::int32_t bestDx = 0;
  std::int32_t bestDy = 0;
  for (std::int32_t i = 0; i < candidates.count; ++i) {
    const BattleUnit* unit = units[candidates.slots[i]];
    if (unit == nullptr) continue;
    const Actor& actor = unit->actor.actor;
    const POINT at = MapToScreen(actor.DispPosX + 16, actor.DispPosY - 8, scrollX, scrollY);
    const std::int64_t dx = std::int64_t{pointer.x} - at.x;
    const std::int64_t dy = std::int64_t{pointer.y} - at.y;
    const std::int64_t distance = dx * dx + dy * dy;
    if (best < 0 || distance < bestDistance) {
      best = candidates.slots[i];
      bestDistance = distance;
      bestDx = static_cast<std::int32_t>(dx < 0 ? -dx : dx);
      bestDy = static_cast<std::int32_t>(dy < 0 ? -dy : dy);
    }
  }
  if (best < 0) return -1;
  if (force) return best;
  const BattleUnit& unit = *units[best];
  if (bestDx < 8 * unit.Width() && bestDy < 8 * unit.Height()) return best;
  return -1;
}

void Battle::LatchInput() {
  if (!Input.mouseMode && (Input.pressed & (kDirections | kDecide)) != 0) {
    keyLatch = 1;
    PlaySe(kDecideSound, 0);
  }
  if ((Input.released & (kCancel | kRightButton)) != 0) {
    retreatLatch = 1;
    PlaySe(kDecideSound, 0);
  }
}

std::int32_t Battle::AskRetreat(bool always, bool openSound) {
  if (!always && (Input.released & (kCancel | kRightButton)) == 0 && retreatLatch == 0) return 0;
  retreatLatch = 0;
  AskParams ask;
  ask.result = kNoRow;
  ask.cancelValue = kNoRow;
  ask.prompt = kRetreatPrompt;
  ask.items = kYesNo;
  ask.openSound = openSound ? AskParams{}.openSound : -1;
  if (special != 0) ask.enabledMask = kOnlyNo;
  const std::int32_t answer = AskChoice(ask);
  CiUseUpPromptKeys();
  return answer == kYesRow ? kRetreat : 0;
}

std::int32_t Battle::SelectUnit(std::int32_t start, const TargetList& candidates) {
  HideMarker(kSelectionMarker);
  HideMarker(kSpriteCopyMarker);
  std::int32_t current = -1;
  std::int32_t next = start;
  std::int32_t result = -1;
  for (;;) {
    if (next != current) {
      current = next;
      if (IndexOf(candidates, current) >= 0) {
        MarkSelected(*this, current, kSelectingMotion, -1, kCopyBlend);
        input_hud::Highlight(*this, current);
        PlaySe(kMoveSound, 0);
      } else {
        HideMarker(kSelectionMarker);
        HideMarker(kSpriteCopyMarker);
        input_hud::ClearHighlight(*this);
      }
    }
    Input.SetCursor(kInputPointer);
    FrameUpdate(false);
    FramePresent(2);
    if ((Input.released & (kCancel | kRightButton)) != 0) {
      PlaySe(kCancelSound, 0);
      result = -1;
      break;
    }
    if ((Input.pressed & kDecide) != 0) {
      if (IndexOf(candidates, current) >= 0) {
        PlaySe(kDecideSound, 0);
        result = current;
        break;
      }
      PlaySe(kBuzzerSound, 0);
    }
    if (Input.mouseMode) {
      next = PointerUnit(Input.pointer, candidates, false);
    } else {
      next = KeyCycle(Input.pressed, current, candidates);
    }
  }
  input_hud::ClearHighlight(*this);
  HideMarker(kSelectionMarker);
  HideMarker(kSpriteCopyMarker);
  CiUseUpPromptKeys();
  return result;
}

std::int32_t Battle::CommandInput() {
  if (AskRetreat(false, true) == kRetreat) return kRetreat;

  TargetList candidates;
  CollectUnits(candidates, kUnitPlayerSide, kNotCommandable);
  if (candidates.count <= 0) return 0;

  // The player picks a unit to change its orders.
  if (Input.mouseMode) {
    const POINT pointer = Input.pointer;
    if (pointer.x != lastPointerX || pointer.y != lastPointerY) {
      lastPointerX = pointer.x;
      lastPointerY = pointer.y;
      const std::int32_t d = PointerUnit(pointer, candidates, false);
      if (d >= 0) {
        const std::int32_t e = SelectUnit(d, candidates);
        if (e >= 0) {
          highlighted = e;
          UnitCommand(e);
        }
      }
    }
  } else if (keyLatch != 0 || (Input.pressed & (kDirections | kDecide)) != 0) {
    keyLatch = 0;
    if (highlighted >= 0) {
      const std::int32_t e = SelectUnit(highlighted, candidates);
      if (e >= 0) {
        highlighted = e;
        UnitCommand(e);
      }
    }
  }

  // Every unit without a command gets its ring, in slot order; a cancelled ring goes back to
  // the one before, and cancelling the first asks to retreat.
  TargetList waiting;
  for (std::int32_t i = 0; i < candidates.count; ++i) {
    const std::int32_t slot = candidates.slots[i];
    if (units[slot]->command.kind == kCommandNone) waiting.slots[waiting.count++] = slot;
  }
  std::int32_t at = 0;
  while (at < waiting.count) {
    if (UnitCommand(waiting.slots[at]) != kRingCancelled) {
      ++at;
    } else if (at > 0) {
      --at;
    } else if (AskRetreat(true, false) == kRetreat) {
      return kRetreat;
    }
  }
  return 0;
}

std::int32_t Battle::UnitCommand(std::int32_t slot) {
  if (slot < 0 || slot >= 8 || units[slot] == nullptr) return kRingCancelled;
  input_hud::ShowEnemyGauges(*this, true);
  input_hud::Highlight(*this, slot);
  void* const mark = ArenaAlloc(0);

  MarkSelected(*this, slot, kCommandingMotion, kCopyMotion, 0);

  CommandRing layout;
  RingLayout(slot, layout);
  HighlightField(slot, kWholeField, 0, kOutsideBit, true);
  OpenRing(slot, layout);

  std::int32_t result = 0;
  while (result == 0) {
    const std::int32_t icon = RingInput(slot, layout);
    switch (icon) {
      case kRingCancelled:
      case kFieldCommand:
        result = icon;
        break;
      case kIconActions:
        result = ActionList(slot);
        break;
      case kIconItems:
        result = ItemList(slot);
        break;
      case kIconSkill:
        result = CommandSkillList(slot);
        break;
      case kIconMove:
        result = MoveCommand(slot);
        break;
      case kIconRecall:
        result = AskRecall(slot);
        break;
      case kIconCraft1:
      case kIconCraft2:
      case kIconCraft3:
        result = CraftList(slot, icon);
        break;
      default:
        break;
    }
    if (result != 0) break;
    FrameUpdate(false);
    FramePresent(2);
  }

  if (Game::Instance()->scene != nullptr) Game::Instance()->scene->ClearCellFlags(kOutsideMask);
  ArenaRelease(mark);
  input_hud::ClearHighlight(*this);
  input_hud::ShowEnemyGauges(*this, false);
  for (std::int32_t i = 0; i < CommandRing::kMaxIcons; ++i) HideMarker(kRingIconMarker + i);
  HideMarker(kSelectionMarker);
  HideMarker(kSpriteCopyMarker);
  lastPointerX = Input.pointer.x;
  lastPointerY = Input.pointer.y;
  CiUseUpPromptKeys();
  return result;
}
