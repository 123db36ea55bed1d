#pragma once

#include <cstdint>

#include "game/menus/list_widget.h"

// How many to buy or sell: the counts 1..maximum on one line and the total price under them.
// Run modally by its maker; *count receives the count chosen, 0 when cancelled.
class QuantityWindow final : public ListWidget {
 public:
  static constexpr std::int32_t kWidth = 256;
  static constexpr std::int32_t kHeight = 48;

  // The cursor starts at *count (1 for the first count).
  QuantityWindow(std::int32_t parentSlot, POINT position, std::int32_t* count, std::int32_t maximum,
                 std::int32_t unitPrice);

  void Open() override;
  void Close() override;
  void Layout() override;
  void Draw(LockInfo* layer) override;
  std::int32_t RowCount() override { return maximum; }
  bool RowRect(RECT* out, std::int32_t row) override;
  void MoveUp() override { SetCursor(0); }
  void MoveDown() override { SetCursor(maximum - 1); }
  void MoveLeft() override { SetCursor(cursor - 1); }
  void MoveRight() override { SetCursor(cursor + 1); }
  bool OnClick() override;
  void OnCursorMoved() override;
  void OnPointerMove() override;
  bool OnPointerClick() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;

  std::int32_t* count;
  POINT position;
  std::int32_t maximum;
  std::int32_t unitPrice;
  POINT savedPointer{};
};
static_assert(sizeof(QuantityWindow) <= 1024);

// Runs a count window as the only modal window while the world goes on; the count chosen, 0 when
// cancelled or when no window could be made.
std::int32_t RunQuantityWindow(std::int32_t parentSlot, POINT position, std::int32_t maximum,
                               std::int32_t unitPrice);
