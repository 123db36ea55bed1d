/*
 * Runs the options page as a list of hot spots, where a cursor row stands for an option's label,
 * one of its choices or its slider. Row numbers are translated to options and values through the
 * two tables, and changes pass through SetOption, which checks the range before calling the
 * option's setter. Keys move the cursor between choices without applying them until Decide,
 * whereas a slider changes at once. Dragging goes from Decide through CanDrag, which notes the
 * row, to DragTo, which turns the pointer's position into a value.
 */
#include "game/menus/options/options_menu.h"

#include <algorithm>

#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/menus/layer_clip.h"

namespace {

// The slider's geometry relative to the client's left edge: thumbs stand at 143 + 65 * v /
// (count - 1); a drag reads the pointer from 151 on over 65 pixels.
constexpr std::int32_t kThumbLeft = 143;
constexpr std::int32_t kSliderDragLeft = 151;
constexpr std::int32_t kSliderWidth = 65;

// There is no range check here. OptionOf clamps its row and so always yields a valid option; other
// callers must check first.
const OptionRow& RowOf(std::int32_t option) { return kOptionRows[option]; }

}  // namespace

std::int32_t OptionsMenu::Value(std::int32_t option) {
  const OptionRow& row = RowOf(option);
  return std::clamp(row.get(), 0, row.count - 1);
}

std::int32_t OptionsMenu::OptionOf(std::int32_t row) {
  return kOptionHotSpots[std::clamp(row, 0, kOptionHotSpotCount - 1)].option;
}

std::int32_t OptionsMenu::LabelRow(std::int32_t option) {
  // The first spot with the option's number is its label, which relies on the order of the table.
  for (std::int32_t row = 0; row < kOptionHotSpotCount; ++row) {
    if (kOptionHotSpots[row].option == option) return row;
  }
  return 0;
}

std::int32_t OptionsMenu::ValueRow(std::int32_t option) {
  const std::int32_t label = LabelRow(option);
  // A slider has one row whatever its value, while a choice has a row for each value.
  if (RowOf(option).kind == kOptionSlider) return label + 1;
  return label + 1 + Value(option);
}

void OptionsMenu::SetOption(std::int32_t option, std::int32_t value) {
  if (option < 0 || option >= kOptionCount) return;
  const OptionRow& row = RowOf(option);
  if (value < 0 || value >= row.count) return;
  row.set(*this, value);
}

void OptionsMenu::Open() {
  CampMenuBase::Open();
  SetPictures(kBasePicture, kHighlightPicture);
  ClampCursor();
  // Moves a remembered cursor from any row of an option to the row of its current value, so the
  // page never opens on a label.
  cursor = ValueRow(OptionOf(cursor));
  lastCursor = cursor;
}

void OptionsMenu::Layout() {
  const Window* owner = WindowManager::Instance()->WindowAt(parent);
  client = owner != nullptr ? owner->client : kCampRect;
  outer = client;
}

bool OptionsMenu::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= kOptionHotSpotCount) return false;
  const RECT& r = kOptionHotSpots[row].rect;
  *out =
      RECT{client.left + r.left, client.top + r.top, client.left + r.right, client.top + r.bottom};
  return true;
}

bool OptionsMenu::CursorRect(RECT* out) {
  // A label row shows no cursor: only the pointer puts the cursor there.
  if (cursor == LabelRow(OptionOf(cursor))) return false;
  return CampMenuBase::CursorRect(out);
}

bool OptionsMenu::IsCursorRow(std::int32_t row) {
  const std::int32_t option = OptionOf(row);
  // Current values stay marked for all options at once, but a label is marked only while the
  // cursor is on one of its option's rows.
  if (row == ValueRow(option)) return true;
  return row == LabelRow(option) && option == OptionOf(cursor);
}

bool OptionsMenu::IsRowEnabled(std::int32_t row) {
  if (row < 0 || row >= kOptionHotSpotCount) return false;
  return RowOf(OptionOf(row)).enabled();
}

void OptionsMenu::DrawRow(LockInfo* layer, std::int32_t row, std::int32_t, std::int32_t y) {
  const std::int32_t option = OptionOf(row);
  const OptionRow& entry = RowOf(option);
  // Only slider rows need drawing here, for their thumb; a disabled slider shows none.
  if (entry.kind != kOptionSlider || row != LabelRow(option) + 1 || !IsRowEnabled(row)) return;
  Game* const game = Game::Instance();
  if (game == nullptr || game->systemChips == nullptr) return;
  ChipSet& chips = *game->systemChips;
  // For value 8 of a 17-step slider the thumb is 8 * 65 / 16 = 32 pixels along, at 175 from the
  // client's left edge.
  const std::int32_t x =
      client.left + Value(option) * kSliderWidth / (entry.count - 1) + kThumbLeft;
  // Only the layer's bounds clip a thumb: under the title's frame the lowest slider lies
  // below the view rectangle that the chip set clips to.
  const ChipClipScope scope(chips, SurfaceBounds(*layer));
  chips.DrawClipped(layer, x, y, row == cursor ? kThumbChip : kIdleThumbChip, nullptr, 0, 0, 0);
}

void OptionsMenu::OnCursorMoved() { WindowManager::Instance()->MarkDirty(Slot()); }

bool OptionsMenu::OnClick() {
  const bool clicked = CampMenuBase::OnClick();
  // A slider does not pulse: it is being dragged.
  if (clicked && RowOf(OptionOf(cursor)).kind == kOptionSlider &&
      cursor != LabelRow(OptionOf(cursor))) {
    WindowManager::Instance()->clickHighlight = false;
  }
  return clicked;
}

// Goes to the current value of the next enabled option in the given direction. Running off either
// end leaves the cursor where it was, without a sound. Moving down from frame rate with Direct3D
// disabled reaches row 11, tries value row 12 or 13, rejects it and goes on to the message speed
// slider at row 15.
void OptionsMenu::MoveVertically(std::int32_t direction) {
  std::int32_t row = cursor;
  std::int32_t option = OptionOf(cursor);
  for (;;) {
    while (row >= 0 && row < kOptionHotSpotCount && OptionOf(row) == option) row += direction;
    if (row < 0 || row >= kOptionHotSpotCount) return;
    option = OptionOf(row);
    row = ValueRow(option);
    if (IsRowEnabled(row)) break;
  }
  if (row == cursor) return;
  cursor = row;
  PlayCursorSound();
}

void OptionsMenu::MoveAcross(std::int32_t direction) {
  const std::int32_t option = OptionOf(cursor);
  const OptionRow& entry = RowOf(option);
  if (!entry.enabled()) return;
  if (entry.kind == kOptionSlider) {
    const std::int32_t value = Value(option) + direction;
    if (value < 0 || value >= entry.count) return;
    SetOption(option, value);
    PlayCursorSound();
    return;
  }
  const std::int32_t label = LabelRow(option);
  const std::int32_t row = cursor + direction;
  // Keeps the cursor among the option's own choices: frame rate has label 6, so rows 7 to 10 are
  // allowed and a step to 11 is refused.
  if (row <= label || row > label + entry.count) return;
  cursor = row;
  PlayCursorSound();
}

void OptionsMenu::Decide(bool byKey) {
  const std::int32_t option = OptionOf(cursor);
  const std::int32_t label = LabelRow(option);
  // A label row names the option and has no value to set.
  if (cursor == label) return;
  if (RowOf(option).kind == kOptionSlider) {
    // The pointer starts a drag on a slider; the decide key has nothing to do, as left and right
    // already change the value.
    if (!byKey) BeginDrag();
    return;
  }
  // With the label at row 6, the cursor at row 9 sets value 9 - 6 - 1 = 2.
  SetOption(option, cursor - label - 1);
}

bool OptionsMenu::CanDrag() {
  const std::int32_t option = OptionOf(cursor);
  if (RowOf(option).kind != kOptionSlider || cursor != LabelRow(option) + 1) return false;
  // Answering yes also records the row, and DragTo does nothing until this has happened.
  dragRow = cursor;
  return true;
}

void OptionsMenu::DragTo(POINT p) {
  if (dragRow < 0) return;
  const std::int32_t option = OptionOf(dragRow);
  const std::int32_t count = RowOf(option).count;
  // A pointer 32 pixels into a 17-step slider gives 17 * 32 / 65 = 8. At the right end the result
  // is 17, and left of the start it can be negative, hence the clamp.
  const std::int32_t v = count * (p.x - client.left - kSliderDragLeft) / kSliderWidth;
  SetOption(option, std::clamp(v, 0, count - 1));
}

// The drag also ends once the cursor leaves the slider's row.
bool OptionsMenu::IsDragHeld(POINT p) { return CampMenuBase::IsDragHeld(p) && cursor == dragRow; }

OptionsMenu* NewOptionsMenu(std::int32_t parentSlot) { return NewWindow<OptionsMenu>(parentSlot); }
