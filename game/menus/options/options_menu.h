#pragma once

#include <cstdint>

#include "game/menus/camp/camp_menu_base.h"

class OptionsMenu;

// One option of the menu: its values 0..count-1 shown as choices or as a slider.
struct OptionRow {
  std::int32_t count;
  std::int32_t kind;
  // The setting as a value; may lie outside 0..count-1 when the stored setting does.
  std::int32_t (*get)();
  // Called only with 0..count-1.
  void (*set)(OptionsMenu& menu, std::int32_t value);
  bool (*enabled)();
};

inline constexpr std::int32_t kOptionChoices = 0;
inline constexpr std::int32_t kOptionSlider = 1;
inline constexpr std::int32_t kOptionCount = 8;

// One row of the menu: its option and its rectangle relative to the client's top-left.
struct OptionHotSpot {
  std::int32_t option;
  RECT rect;
};

inline constexpr std::int32_t kOptionHotSpotCount = 24;

extern const OptionRow kOptionRows[kOptionCount];
extern const OptionHotSpot kOptionHotSpots[kOptionHotSpotCount];

// The options page: screen mode, video memory, frame rate, Direct3D, message speed, music
// device, music and sound volume. Each option has a label row followed by its choice rows or
// its slider row. In the camp it has a place of its own; under a parent (the title's options
// frame) it fills the parent's client rectangle.
class OptionsMenu final : public CampMenuBase {
 public:
  static constexpr RECT kCampRect{224, 32, 480, 288};
  static constexpr std::int32_t kBasePicture = 4120;
  static constexpr std::int32_t kHighlightPicture = 4121;
  static constexpr std::int32_t kThumbChip = 25;
  static constexpr std::int32_t kIdleThumbChip = 26;

  explicit OptionsMenu(std::int32_t parentSlot) : CampMenuBase(parentSlot, 0) {}

  void Open() override;
  void Layout() override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  bool OnClick() override;
  void MoveUp() override { MoveVertically(-1); }
  void MoveDown() override { MoveVertically(1); }
  void MoveLeft() override { MoveAcross(-1); }
  void MoveRight() override { MoveAcross(1); }
  void DragTo(POINT p) override;
  bool CanDrag() override;
  bool IsDragHeld(POINT p) override;
  void OnCursorMoved() override;
  void Decide(bool byKey) override;
  std::int32_t RowCount() override { return kOptionHotSpotCount; }
  bool RowRect(RECT* out, std::int32_t row) override;
  bool CursorRect(RECT* out) override;
  bool IsCursorRow(std::int32_t row) override;
  bool IsRowEnabled(std::int32_t row) override;

  // The option's value for rows and thumbs: get() clamped into 0..count-1.
  static std::int32_t Value(std::int32_t option);
  static std::int32_t LabelRow(std::int32_t option);
  // The row showing the option's current value.
  static std::int32_t ValueRow(std::int32_t option);
  static std::int32_t OptionOf(std::int32_t row);

  // Sets the option to `value` when it lies in 0..count-1; anything else is ignored.
  void SetOption(std::int32_t option, std::int32_t value);

  std::int32_t dragRow = -1;

 private:
  void MoveVertically(std::int32_t direction);
  void MoveAcross(std::int32_t direction);
};

// An options menu in a new slot, or null when the pool is full.
OptionsMenu* NewOptionsMenu(std::int32_t parentSlot);
