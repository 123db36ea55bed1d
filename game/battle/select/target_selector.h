#pragma once

#include <cstdint>

#include "drivers/contracts/screen_records.h"
#include "game/battle/grid/unit_movement.h"
#include "game/core/data/data_records.h"

class Battle;
class ChipSet;
struct FxPrim;

// Display objects (battle markers) the selectors use.
inline constexpr std::int32_t kCursorMarker = 2;
inline constexpr std::int32_t kPreviewMarker = 3;
// Per unit slot: the copy of the unit's sprite and the mark over it.
inline constexpr std::int32_t kAreaSpriteMarker = 15;
inline constexpr std::int32_t kAreaMarkMarker = 30;

// The most units a selector chooses among.
inline constexpr int kMaxSelectorCandidates = 17;

// What a selector chose: a unit (count 1, slot) or a cell (count 0, x, y, height in cells).
struct TargetChoice {
  std::int32_t count = 0;
  std::int32_t words[3] = {};

  std::int32_t Slot() const { return words[0]; }
  BattleCell Cell() const { return BattleCell{words[0], words[1], words[2]}; }
};

struct SelectorCandidates {
  std::int32_t count = 0;
  std::int32_t slots[kMaxSelectorCandidates] = {};
};

// The player's choice of a target for an action: a unit, a cell of an area, the whole field
// or a free cell. The command input builds one variant in the arena (MakeTargetSelector or
// MakeMoveSelector), calls Begin, Run and End, and releases the arena to its mark; nothing of
// the selector lives on but the remembered target.
class TargetSelector {
 public:
  // Direction bits of Input.
  static constexpr std::uint32_t kDirUp = 1;
  static constexpr std::uint32_t kDirDown = 2;
  static constexpr std::uint32_t kDirLeft = 4;
  static constexpr std::uint32_t kDirRight = 8;

  static constexpr std::int32_t kCellPixels = 16;
  static constexpr std::int32_t kCursorPriority = 134;
  static constexpr std::int32_t kPreviewPriority = 133;
  static constexpr std::int32_t kMarkBlend = 16;
  // Shown, standing where it is put (no interpolation); shown, following another actor.
  static constexpr std::int32_t kPlacedStatus = 0x30 | 0x1000;
  static constexpr std::int32_t kFollowStatus = 0x30 | 0x4000;
  static constexpr std::int32_t kHiddenMarkerStatus = 0x80;
  static constexpr std::int32_t kSelectorPointer = 27;
  static constexpr std::uint32_t kGlideMs = 100;
  // Units nearer than this start the cursor when the remembered one is not a candidate.
  static constexpr std::int32_t kNearDistance = 32;
  // The free cursor stays within the 512 x 320 view window of the map.
  static constexpr std::int32_t kViewRight = 496;
  static constexpr std::int32_t kViewBottom = 304;
  // The top level a cell's height is searched below.
  static constexpr std::int32_t kSearchTop = 78;
  // The preview sprite: its pattern, chip line and idle routine at its speed.
  static constexpr std::int32_t kPreviewPattern = 6;
  static constexpr std::int32_t kPreviewChipLine = 12;
  static constexpr std::int32_t kIdleRoutine = 1;
  static constexpr std::int32_t kIdleSpeed = 8;
  // The HUD highlight bit of the units a selector aims at (the acting unit keeps bit 0).
  static constexpr std::int32_t kHudTargetBit = 1;
  static constexpr std::int32_t kSoundDecide = 0x7000;
  static constexpr std::int32_t kSoundCancel = 0x7001;
  static constexpr std::int32_t kSoundRefused = 0x7002;
  static constexpr std::int32_t kSoundMoved = 0x7004;

  TargetSelector() = default;
  TargetSelector(const TargetSelector&) = delete;
  TargetSelector& operator=(const TargetSelector&) = delete;
  virtual ~TargetSelector() = default;

  // The variant's candidates hook: places the cursor and builds the rings.
  virtual void Collect(SelectorCandidates& list) = 0;
  // Whether the cursor's choice may be taken.
  virtual bool Confirm() = 0;
  virtual void Result(TargetChoice& out) = 0;
  // `directions`: bit 0 up, 1 down, 2 left, 3 right, newly pressed.
  virtual void Input(std::uint32_t directions) = 0;
  virtual void Draw() = 0;

  // Takes the user and its action; shows the cursor marker and the preview sprite; saves the
  // pointer. `remembered` is one of the battle's two remembered-target words.
  void Begin(std::int32_t userSlot, std::int32_t actionId, std::int32_t* remembered);
  // The selector's frames until the player confirms (true, `out` filled) or cancels (false).
  bool Run(TargetChoice& out);
  // Hides what the selector showed, frees its rings and glides the pointer back.
  void End();

  // The start of unit selection: the remembered target when it is a candidate, else the
  // nearest candidate closer than 32 (the first of equals), else the first; -1 with none.
  std::int32_t InitialIndex(const SelectorCandidates& list) const;
  // The cursor over the candidates: the pointer's unit in mouse mode, else the keys, wrapping.
  void StepUnitCursor(std::uint32_t directions);
  // The cursor over free cells: the pointer's cell in mouse mode, else the keys by 16, kept
  // in the view window.
  void StepFreeCursor(std::uint32_t directions);
  // The pointer glides to a unit (its display position + (8, -8)) or a cell's centre.
  void PointAtUnit(std::int32_t slot);
  void PointAt(std::int32_t x, std::int32_t y);
  // Shows marks on the candidates within the action's area of the cursor cell, hides the
  // others', and moves the cursor marker to the cursor; only when `dirty`.
  void MarkUnitsInArea();
  // The cursor cell as a result, its height 0 when no grid cell lies under it.
  void CellResult(TargetChoice& out) const;
  // The cursor onto the user's cell and the pointer after it.
  void CursorOnUser();
  // The HUD rows of the aimed-at units: none, or one more.
  void ClearHudTargets();
  void ShowHudTarget(std::int32_t slot);
  // Shows `sheet` in the preview object (pattern 6, chip line 12, idle routine at speed 8).
  void ShowPreview(ChipSet* sheet);

  // The rings of the variant (selector_rings.cpp): the range disc around the user, the area
  // disc and its centre at the cursor, and the field disc.
  void CreateRangeRing();
  void CreateAreaRings();
  void CreateFieldRing();
  void DrawRangeRing();
  void DrawAreaRing();
  void DrawFieldRing();
  void FreeRings();

  // ---- The record, in order.

  MagicCopy action;
  std::int32_t user = -1;
  std::int32_t* rememberedTarget = nullptr;
  FxPrim* rangeRing = nullptr;
  FxPrim* areaRing = nullptr;
  FxPrim* centreRing = nullptr;
  SelectorCandidates candidates;
  std::int32_t cursorX = 0;
  std::int32_t cursorY = 0;
  std::int32_t shownUnit = -1;
  std::int32_t index = -1;
  std::uint8_t dirty = 0;
  POINT savedPointer{};
  // Slots whose area marks this selector showed (bit per slot), so End hides only those.
  std::uint32_t markedSlots = 0;
  std::int32_t actionId = -1;

 protected:
  Battle& TheBattle() const;
};

// The colour pulses of the rings: the range disc's green (0..64) at frame counter A, and the
// area and field discs' pulse at a frame count.
std::int32_t RangeRingPulse(std::uint32_t frameCounterA);
std::int32_t AreaRingPulse(std::uint32_t frames);
inline constexpr std::uint32_t RangeRingColour(std::int32_t pulse) {
  return (static_cast<std::uint32_t>(pulse) << 8) | 0xE0u;
}
inline constexpr std::uint32_t AreaRingColour(std::int32_t pulse) {
  return 0xE00000u | static_cast<std::uint32_t>(pulse);
}
inline constexpr std::uint32_t FieldRingColour(std::int32_t pulse) {
  return 0xE00000u | (static_cast<std::uint32_t>(pulse) << 8);
}

// The selector for an action's range kind (1, 3 unit; 4 self area; 5 area; 6 field; 7 summon
// cell; 8 jump cell), built in the arena; null for the kinds that have none (0, 2, others).
TargetSelector* MakeTargetSelector(std::int32_t rangeKind);
// The selector of a move command's cell, built in the arena.
TargetSelector* MakeMoveSelector();
