#pragma once

#include <cstdint>

#include "game/menus/list_widget.h"

// The scroll bar child of a list: five areas (two arrows, two page areas, the thumb) as the
// rows of a small list, never focused. It shows `position` of 0..maxPosition and tells its
// list about moves with message 76.
class ScrollBar : public ListWidget {
 public:
  static constexpr std::int32_t kWidth = 12;
  static constexpr std::int32_t kMinThumb = 32;

  ScrollBar(std::int32_t parentSlot, std::int32_t maxPos, std::int32_t pageCount, std::int32_t pos)
      : ListWidget(parentSlot, 0), position(pos), maxPosition(maxPos), pageRows(pageCount) {}

  void Open() override;
  void Layout() override;
  void Draw(LockInfo* layer) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  bool OnClick() override;
  void Decide(bool byKey) override;
  bool CanDrag() override;
  void DragTo(POINT p) override;
  void EndDrag() override;
  std::int32_t RowCount() override { return 5; }
  bool RowRect(RECT* out, std::int32_t row) override;

  void Step(std::int32_t area);
  std::int32_t ThumbLength() const;
  std::int32_t ThumbTop() const;

  std::int32_t position;
  std::int32_t maxPosition;
  std::int32_t pageRows;
  std::int32_t pressedArea = -1;
  std::int32_t grabOffset = 0;
  std::uint32_t lastRepeat = 0;
  std::uint32_t repeatDelay = 0;

 private:
  void Redraw();
  void TellParent(std::int32_t before);
};
static_assert(sizeof(ScrollBar) <= 1024);
