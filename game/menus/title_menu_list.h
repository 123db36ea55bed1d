#pragma once

#include <cstdint>

#include "game/core/graphics/bitmap.h"
#include "game/menus/list_widget.h"

// The title's five choices over the title picture: the row under the pointer or the cursor
// shows its part of the highlight picture; deciding runs the title's action for the row.
class TitleMenuList final : public ListWidget {
 public:
  static constexpr std::int32_t kRows = 5;
  static constexpr std::int32_t kLeft = 256;
  static constexpr std::int32_t kTop = 208;
  static constexpr std::int32_t kRight = 384;
  static constexpr std::int32_t kBottom = 384;
  static constexpr std::int32_t kFirstRowTop = 216;
  static constexpr std::int32_t kRowHeight = 32;

  // `result` is the title's result byte, which the continue and load actions set to 1.
  explicit TitleMenuList(std::uint8_t* result);

  void Open() override;
  void Close() override;
  void Layout() override;
  void FocusTick() override;
  void DrawRows(LockInfo* layer) override;
  bool OnClick() override;
  void MoveLeft() override;
  void MoveRight() override;
  void Decide(bool byKey) override;
  // The title has nothing to go back to: cancel leaves the list open.
  void Cancel(bool) override {}
  std::int32_t RowCount() override { return kRows; }
  bool RowRect(RECT* out, std::int32_t row) override;

  std::uint8_t* result;
  // Loaded with the list but drawn by the title mode, not the list.
  Bitmap background{};
  Bitmap normal{};
  Bitmap highlight{};
  std::int32_t hovered = -1;
};
static_assert(sizeof(TitleMenuList) <= 1024);
