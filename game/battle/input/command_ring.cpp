// The command ring: its layout, unfolding, drawing and the player's input on it.
#include "game/battle/input/command_ring.h"

#include <algorithm>
#include <cmath>

#include "game/battle/control/battle.h"
#include "game/battle/input/input_hud.h"
#include "game/battle/turns/battle_turns.h"
#include "game/battle/turns/turn_support.h"
#include "game/battle/units/battle_unit.h"
#include "game/core/input/input_state.h"
#include "game/core/state/actor.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"

using namespace command_input;

namespace command_input {

// Copies one fixed list into icons and returns its length; places beyond that length are left as
// they were. The order of a list is the order round the ring. A spirit's list takes precedence
// over the command set.
std::int32_t LayoutIcons(bool spirit, std::uint16_t commandSet, std::uint32_t enabled,
                         std::int32_t (&icons)[CommandRing::kMaxIcons]) {
  static constexpr std::int32_t kSpirit[] = {0, 7, 5, 6};
  static constexpr std::int32_t kSet1[] = {0, 1, 4, 5, 6};
  static constexpr std::int32_t kSet2[] = {0, 2, 4, 5, 6};
  static constexpr std::int32_t kSet3[] = {0, 2, 1, 4, 5, 6};
  static constexpr std::int32_t kSet4[] = {0, 3, 4, 5, 6};
  static constexpr std::int32_t kSet5[] = {0, 1, 3, 4, 5, 6};
  static constexpr std::int32_t kSet6[] = {0, 2, 3, 4, 5, 6};
  static constexpr std::int32_t kPlain[] = {0, 4, 5, 6};
  // Set 5's second craft list needs its own action enabled.
  constexpr std::uint32_t kSet5Enabled = 1u << 20;
  const auto copy = [&icons](const auto& list) {
    std::copy(std::begin(list), std::end(list), icons);
    return static_cast<std::int32_t>(std::size(list));
  };
  if (spirit) return copy(kSpirit);
  // Only the low three bits choose: 11 & 7 = 3 picks set 3, while 0 and 7 fall to the plain list.
  switch (commandSet & 7) {
    case 1:
      return copy(kSet1);
    case 2:
      return copy(kSet2);
    case 3:
      return copy(kSet3);
    case 4:
      return copy(kSet4);
    case 5:
      // Set 1 is set 5 without icon 3, so the remaining icons keep their order.
      return (enabled & kSet5Enabled) != 0 ? copy(kSet5) : copy(kSet1);
    case 6:
      return copy(kSet6);
    default:
      return copy(kPlain);
  }
}

// The ring grows, turns half a circle and loses its blend as o rises. Halfway through, the radius
// is half of kRingRadius, the angle is 64 + 128 + base = 192 + base and the blend is 16.
void OpenFrame(CommandRing& ring, std::int32_t o, std::int32_t base) {
  ring.radius = o * kRingRadius / kOpenFrames;
  ring.angle = o * 128 / kOpenFrames + 128 + base;
  ring.blend = 32 - o * 32 / kOpenFrames;
}

// Angles run in 256 steps a turn. Icon 0 is at the top at angle 0, and the others follow
// clockwise. A larger angle turns the ring back: with four icons, angle 64 puts icon 0 on the left
// and icon 1 on top. The x returned is 16 left of the icon's middle, which callers add back when
// they need the middle.
POINT IconPosition(const CommandRing& ring, std::int32_t i) {
  constexpr double kTurn = 6.283185307179586;
  // The count is raised to at least 1 so that an empty ring does not divide by zero.
  const double t = -(ring.angle * kTurn / 256.0) + i * kTurn / std::max(ring.count, 1);
  const auto x = static_cast<std::int32_t>(std::lround(ring.radius * std::sin(t)));
  const auto y = static_cast<std::int32_t>(std::lround(-ring.radius * std::cos(t)));
  return POINT{ring.centreX + x - 16, ring.centreY + y};
}

std::int32_t TurnToward(std::int32_t angle, std::int32_t target) {
  // The shorter way round, in -128..127.
  const std::int32_t difference = ((target - angle + 128) & 255) - 128;
  if (difference == 0) return angle & 255;
  std::int32_t step = difference / 6;
  // Differences under 6 divide to 0, so without this least step the ring would stop short of its
  // target.
  if (step == 0) step = difference > 0 ? 1 : -1;
  return (angle + step) & 255;
}

// Collects the enabled actions of one group, in list order, and returns how many. Groups are split
// by separators, counting starts at 1 and entry 0 is skipped. Bit n of enabled belongs to entry n,
// separators included. No terminator is written; the caller adds it.
std::int32_t CraftGroup(const std::uint16_t (&actions)[32], std::uint32_t enabled,
                        std::int32_t group, std::int32_t* out) {
  constexpr std::uint16_t kSeparator = 0xFFFF;
  std::int32_t count = 0;
  std::int32_t current = 1;
  for (std::int32_t entry = 1; entry < 32; ++entry) {
    if (actions[entry] == kSeparator) {
      // For group 1 the first separator already ends the search. For group 2 it starts the
      // collecting, and the second one ends it.
      if (++current > group) break;
      continue;
    }
    if (current != group || ((enabled >> entry) & 1u) == 0) continue;
    out[count++] = actions[entry];
  }
  return count;
}

}  // namespace command_input

namespace {

constexpr std::int32_t kIconPriority = 132;
constexpr std::int32_t kIconDepth = 4128;
constexpr std::int32_t kLabelPriority = 136;
constexpr std::int32_t kLabelDepth = 3808;
constexpr std::int32_t kCursorPriority = 133;
constexpr std::int32_t kCursorMotion = 261;
constexpr std::int32_t kGhostPriority = 132;
constexpr std::int32_t kGhostBlend = 12;
constexpr std::int32_t kGhostPattern = 6;
constexpr std::int32_t kGhostMotion = 1;
constexpr std::int32_t kTurnMotion = 6;
// Icon p's patterns: its label, its turning frames and its resting frame.
constexpr std::int32_t kLabelPatterns = 32;
// Equal to kLabelPatterns + 6, so pointing at the floor shows the same label as icon 6.
constexpr std::int32_t kFloorLabel = 38;
// Each icon has four frames, 8 apart. Icon 7 uses 119, 127, 135 and 143, which ends just before
// the resting patterns.
constexpr std::int32_t kTurnPatterns = 112;
constexpr std::int32_t kRestPatterns = 144;
// Beyond this distance from the ring's centre the pointer aims at the field.
constexpr std::int64_t kRingReach = 72;
// The grid height search starts below this level.
constexpr std::int32_t kSearchTop = 78;

POINT Scroll() {
  const Game& game = *Game::Instance();
  if (game.scene == nullptr) return POINT{0, 0};
  return POINT{game.scene->scrollX, game.scene->scrollY};
}

// The units the default action may hit, seen from `slot`.
TargetList DefaultTargets(const Battle& battle, std::int32_t slot) {
  TargetList list;
  const MagicCopy action = turns::FetchAction(turns::DefaultAction(*battle.units[slot]));
  const TargetSideMasks sides = battle.TargetSides(slot, action.TargetFlags());
  battle.CollectUnits(list, sides.required, sides.forbidden);
  battle.DropHidden(list, slot);
  battle.FilterByKind(list, action);
  return list;
}

bool OutsideGrid(std::int32_t x, std::int32_t y) {
  const Map* map = Game::Instance()->scene;
  // No map and cells off the map count as outside. The bounds are tested first, so the cell lookup
  // below gets valid coordinates.
  if (map == nullptr || x < 0 || y < 0 || x >= kMapColumns || y >= kMapRows) return true;
  return (map->Cell(x, y).cellFlags & kOutsideMask) != 0;
}

}  // namespace

// The ring is reset before the slot is checked, so a bad or empty slot leaves an empty ring and
// returns 0.
std::int32_t Battle::RingLayout(std::int32_t slot, CommandRing& ring) const {
  ring = CommandRing{};
  if (slot < 0 || slot >= kBattleSlots || units[slot] == nullptr) return 0;
  const BattleUnit& unit = *units[slot];
  ring.count =
      LayoutIcons((unit.flags & kUnitSpirit) != 0, unit.stats.Word(CharacterStats::kCommandSetWord),
                  unit.stats.MagicUseFlag(), ring.icons);
  return ring.count;
}

// Unfolds the ring while its centre slides from the unit to its final place, running the frames
// itself. RingLayout must have filled the ring before, as the count and icons are taken from it.
void Battle::OpenRing(std::int32_t slot, CommandRing& ring) {
  const Actor& unit = units[slot]->actor.actor;
  ring.fromX = unit.DispPosX;
  ring.fromY = unit.DispPosY;
  // Keeps the whole ring in view. With view[0] = 10 the centre may lie from 216 to 616, so a unit
  // at 640 gives 656, cut to 616.
  const std::int32_t placeX = std::clamp(unit.DispPosX + 16, view[0] * 16 + 56, view[0] * 16 + 456);
  const std::int32_t placeY = std::clamp(unit.DispPosY - 36, view[1] * 16 + 56, view[1] * 16 + 264);
  for (std::int32_t i = 0; i < ring.count; ++i) {
    Actor& icon = markers[kRingIconMarker + i].actor;
    icon.Priority = kIconPriority;
    icon.Status = (icon.Status & ~kHiddenStatus) | kLayerStatus | kPlacedStatus;
    icon.Z = kIconDepth / 16;
    icon.DispPosZ = kIconDepth;
  }
  // The remembered icon may not exist in the current layout; then the first one is used.
  const std::int32_t cursor =
      ringCursor[slot] >= 0 && ringCursor[slot] < ring.count ? ringCursor[slot] : 0;
  // Turns the remembered icon to the top: icon 2 of 4 gives 128. In mouse mode the ring stays with
  // icon 0 on top, which matches the key cursor RingInput starts with.
  const std::int32_t base = Input.mouseMode || ring.count == 0 ? 0 : cursor * 256 / ring.count;
  const POINT scroll = Scroll();
  for (std::int32_t o = 0; o < kOpenFrames; ++o) {
    ring.centreX = ring.fromX + (placeX - ring.fromX) * o / kOpenFrames;
    ring.centreY = ring.fromY + (placeY - ring.fromY) * o / kOpenFrames;
    OpenFrame(ring, o, base);
    DrawRing(ring, -1);
    if (ring.count > 0) {
      const POINT at = IconPosition(ring, cursor);
      // The pointer rides on the selected icon while the ring moves, so it is on that icon when
      // the input begins.
      Input.MovePointer(MapToScreen(at.x + 16, at.y, scroll.x, scroll.y), 0);
    }
    Input.SetCursor(kInputPointer);
    FrameUpdate(false);
    FramePresent(1);
  }
  // The loop stops one step before the end of the slide, so the final centre is set here.
  ring.centreX = placeX;
  ring.centreY = placeY;
}

// Places the icons and animates the selected one. A selection of -1 animates none, and a disabled
// icon keeps its resting pattern. ring.turning carries the animated icon from one call to the
// next.
void Battle::DrawRing(CommandRing& ring, std::int32_t selected) {
  for (std::int32_t i = 0; i < ring.count; ++i) {
    Actor& icon = markers[kRingIconMarker + i].actor;
    const POINT at = IconPosition(ring, i);
    icon.X = at.x;
    icon.Y = at.y;
    icon.DispPosX = at.x;
    icon.DispPosY = at.y;
    icon.Blend = ring.blend;
    const std::int32_t p = ring.icons[i];
    const bool turning = i == selected && ((ring.disabled >> i) & 1u) == 0;
    if (turning) {
      // Started once when the icon becomes the selected one; it goes on by itself.
      if (ring.turning != i) {
        PlayMotion(icon, kTurnMotion, true, 12, 6, p + kTurnPatterns, p + kTurnPatterns + 8,
                   p + kTurnPatterns + 16, p + kTurnPatterns + 24, p + kTurnPatterns + 16,
                   p + kTurnPatterns + 8);
      }
    } else {
      if (ring.turning == i) StopAllMotions(icon);
      icon.PtnNo = icon.DispPtnNo = p + kRestPatterns;
    }
  }
  // Updated after the loop, because the loop needs the previous value to see which motion to start
  // or stop.
  ring.turning = selected >= 0 && selected < ring.count && ((ring.disabled >> selected) & 1u) == 0
                     ? selected
                     : -1;
}

// Runs until the player decides, and returns an icon's number, kFieldCommand when a command was
// set directly on the field, or kRingCancelled. c is the selected icon, or -1 while the pointer
// aims at the field. keyCursor is the icon the ring turns to the top, and pointing with the mouse
// leaves it alone.
std::int32_t Battle::RingInput(std::int32_t slot, CommandRing& ring) {
  BattleUnit& unit = *units[slot];
  Game& game = *Game::Instance();
  std::int32_t c = ringCursor[slot] >= 0 && ringCursor[slot] < ring.count ? ringCursor[slot] : 0;
  std::int32_t keyCursor = Input.mouseMode ? 0 : c;
  TargetList targets;
  // Units of the other side that are present and standing can be pointed at. Whether the default
  // action may hit one is a separate question, answered by valid.
  CollectUnits(targets, OppositeSide(slot) == kPlayerSide ? kUnitPlayerSide : kUnitEnemySide,
               kUnitAbsent | kUnitFallen);
  // Whether the default action may hit a unit, asked at the moment (a script may change it).
  const auto valid = [this, slot](std::int32_t target) {
    return IndexOf(DefaultTargets(*this, slot), target) >= 0;
  };

  // The field cursor starts on the unit's cell; the label over the ring; the ghost hidden.
  ShowMarker(kFieldCursorMarker, kCursorPriority, false, false, kCursorMotion);
  Actor& cursor = markers[kFieldCursorMarker].actor;
  game.SetActorPos(cursor, unit.actor.actor.X, unit.actor.actor.Y, unit.actor.actor.Z, 0, true);
  cursor.Status |= kLayerStatus | kPlacedStatus;
  std::int32_t cellX = unit.actor.actor.X;
  std::int32_t cellY = unit.actor.actor.Y;
  ShowMarker(kRingLabelMarker, kLabelPriority, false, false, -1);
  Actor& label = markers[kRingLabelMarker].actor;
  label.Status |= kLayerStatus | kPlacedStatus;
  label.X = label.DispPosX = ring.centreX - 16;
  label.Y = label.DispPosY = ring.centreY - 4;
  label.Z = kLabelDepth / 16;
  label.DispPosZ = kLabelDepth;
  ShowMarker(kGhostMarker, kGhostPriority, true, false, kGhostMotion, 8);
  Actor& ghost = markers[kGhostMarker].actor;
  // The markers' actors come after the unit slots, counted from actorBase. This has to follow
  // ShowMarker, which resets SyncActor to -1.
  ghost.SyncActor = actorBase + kBattleSlots + kFieldCursorMarker;
  ghost.Blend = kGhostBlend;
  ghost.PtnNo = ghost.DispPtnNo = kGhostPattern;
  ghost.actorChips = unit.actor.actor.actorChips;
  ghost.Status |= kHiddenStatus;

  // -2 means nothing has been shown yet, so the first pass plays no move sound. -1 would not do,
  // as it stands for the field.
  std::int32_t shown = -2;
  std::int32_t marked = -1;
  std::int32_t result = kRingCancelled;
  const POINT scroll = Scroll();
  for (;;) {
    // Cancelling is tested first and wins when both inputs arrive in the same frame.
    if ((Input.released & (kCancel | kRightButton)) != 0) {
      PlaySe(kCancelSound, 0);
      result = kRingCancelled;
      break;
    }
    // The decision is handled before this frame's pointer movement, so c and the cell are those of
    // the previous pass, the ones last drawn.
    if ((Input.pressed & kDecide) != 0) {
      if (c < 0) {
        const std::int32_t enemy =
            Input.mouseMode ? PointerUnit(Input.pointer, targets, false) : -1;
        if (enemy < 0) {
          // A floor click: the cell and its right neighbour must lie on the grid.
          if (!OutsideGrid(cellX, cellY) && !OutsideGrid(cellX + 1, cellY)) {
            const std::int32_t height = FindCellHeight(cellX, cellY, kSearchTop);
            if (height >= 0) {
              SetCommand(slot, kCommandMove, -1, -1, -1, kModeCellHold, cellX, cellY, height);
              PlaySe(kDecideSound, 0);
              result = kFieldCommand;
              break;
            }
          }
        } else if (valid(enemy)) {
          SetCommand(slot, kCommandDefault, turns::DefaultAction(unit), -1, enemy, kModeApproach, 0,
                     0, 0);
          PlaySe(kDecideSound, 0);
          result = kFieldCommand;
          break;
        } else {
          PlaySe(kBuzzerSound, 0);
        }
      } else if (((ring.disabled >> c) & 1u) == 0) {
        PlaySe(kDecideSound, 0);
        result = ring.icons[c];
        break;
      }
    }
    if (ring.count > 0 && (Input.pressed & (kLeft | kRight)) != 0) {
      // Coming from the field, the first press returns to the key cursor's icon without stepping
      // on.
      if (c < 0) {
        c = keyCursor;
      } else if ((Input.pressed & kLeft) != 0) {
        c = c == 0 ? ring.count - 1 : c - 1;
      } else {
        c = c + 1 >= ring.count ? 0 : c + 1;
      }
      keyCursor = c;
    }
    if (Input.mouseMode && ring.count > 0) {
      const POINT pointer = Input.pointer;
      const POINT centre = MapToScreen(ring.centreX, ring.centreY, scroll.x, scroll.y);
      const std::int64_t dx = std::int64_t{pointer.x} - centre.x;
      const std::int64_t dy = std::int64_t{pointer.y} - centre.y;
      // Squares are compared, which needs no root. An offset of 50, 50 gives 5000, within 72 * 72
      // = 5184, and stays on the ring; 60, 40 gives 5200 and aims at the field.
      if (dx * dx + dy * dy > kRingReach * kRingReach) {
        c = -1;
        const std::int32_t enemy = PointerUnit(pointer, targets, false);
        if (enemy >= 0) {
          if (enemy != marked) {
            const Actor& body = units[enemy]->actor.actor;
            PlaceMarker(kFieldCursorMarker, enemy, body.DispPosX, body.DispPosY, true);
          }
          // The bare base is the label of icon 0, shown while a unit is pointed at.
          label.PtnNo = label.DispPtnNo = kLabelPatterns;
          ghost.Status |= kHiddenStatus;
          if (valid(enemy)) {
            cursor.Status &= ~kHiddenStatus;
          } else {
            cursor.Status |= kHiddenStatus;
          }
        } else {
          // Pointer to map cell, held within the view. With view[0] = 10 and the pointer at 200,
          // the column is 10 + 184 / 16 = 21.
          cellX = std::clamp(view[0] + (pointer.x - 16) / 16, view[0], view[0] + 30);
          cellY = std::clamp(view[1] + (pointer.y - 16) / 16, view[1], view[1] + 19);
          PlacePreview(kFieldCursorMarker, cellX * 16, cellY * 16, false);
          cursor.Status &= ~kHiddenStatus;
          label.PtnNo = label.DispPtnNo = kFloorLabel;
          ghost.Status &= ~kHiddenStatus;
        }
        // Also true when the pointer leaves a unit for the floor; then -1 is passed on as the unit
        // to highlight.
        if (enemy != marked) {
          marked = enemy;
          input_hud::Highlight(*this, enemy, input_hud::kTargetBit);
          PlaySe(kMoveSound, 0);
        }
      } else {
        // Within reach of the ring the nearest icon is selected, so the pointer need not touch
        // one. On a tie the earlier icon stays.
        std::int64_t best = -1;
        for (std::int32_t i = 0; i < ring.count; ++i) {
          const POINT at = IconPosition(ring, i);
          const POINT icon = MapToScreen(at.x + 16, at.y, scroll.x, scroll.y);
          const std::int64_t ix = std::int64_t{pointer.x} - icon.x;
          const std::int64_t iy = std::int64_t{pointer.y} - icon.y;
          if (best < 0 || ix * ix + iy * iy < best) {
            best = ix * ix + iy * iy;
            c = i;
          }
        }
      }
    }
    if (c >= 0) {
      // Back on the ring: the field cursor and the ghost go.
      cursor.Status |= kHiddenStatus;
      ghost.Status |= kHiddenStatus;
      if (marked >= 0) {
        marked = -1;
        input_hud::Highlight(*this, -1, input_hud::kTargetBit);
      }
    }

    // One step a frame toward the angle that puts the key cursor's icon on top, so icon 1 of 4
    // aims for 64.
    if (ring.count > 0) ring.angle = TurnToward(ring.angle, keyCursor * 256 / ring.count);
    DrawRing(ring, c);
    if (c >= 0) label.PtnNo = label.DispPtnNo = ring.icons[c] + kLabelPatterns;
    if (c != shown) {
      if (shown != -2) PlaySe(kMoveSound, 0);
      shown = c;
    }
    Input.SetCursor(kInputPointer);
    FrameUpdate(false);
    FramePresent(1);
  }

  HideMarker(kRingLabelMarker);
  HideMarker(kFieldCursorMarker);
  HideMarker(kGhostMarker);
  if (marked >= 0) input_hud::Highlight(*this, -1, input_hud::kTargetBit);
  // After a choice on the field c is -1, and the icon remembered from before is kept for the next
  // opening.
  if (c >= 0) ringCursor[slot] = c;
  return result;
}
