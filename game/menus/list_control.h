#pragma once

#include <cstdint>

#include "game/menus/list_widget.h"

// The scrolling list of the menus: rows of a fixed height a page at a time, a top row that
// follows the cursor, an optional cursor marker and a scroll bar child shown while the rows do
// not fit. With spreadRows the rows are spread over the client height instead.
class ListControl : public ListWidget {
 public:
  static constexpr std::int32_t kMarkerChip = 16;

  ListControl(std::int32_t parentSlot, std::int32_t initialCursor, std::int32_t top, bool marker,
              bool spread, std::int32_t height)
      : ListWidget(parentSlot, initialCursor),
        showMarker(marker),
        spreadRows(spread),
        topRow(top),
        rowHeight(height) {}

  void Open() override;
  void Close() override;
  void Tick() override;
  void OnShow(bool visible) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  void DrawRows(LockInfo* layer) override;
  void MoveLeft() override;
  void MoveRight() override;
  void PageUp() override;
  void PageDown() override;
  void OnCursorMoved() override { ReportPosition(); }
  void Update() override;
  void ClampCursor() override;
  bool RowRect(RECT* out, std::int32_t row) override;

  virtual void ReportPosition();
  virtual std::int32_t RowWidth(std::int32_t row);

  std::int32_t PageRows() const;
  void SetTopRow(std::int32_t row);
  void ClampTopRow();
  void UpdateScrollBar();
  bool ScrollBarShown() const;

  bool showMarker;
  bool spreadRows;
  std::int32_t topRow;
  std::int32_t lastTopRow = 0;
  // -1 when no slot was free for it: the list then works without one.
  std::int32_t scrollBar = -1;
  std::int32_t rowLeft = 0;
  std::int32_t rowRight = 0;
  std::int32_t rowHeight;

 private:
  // Messages to the scroll bar only when it exists: a slot of -1 would broadcast them.
  void ToScrollBar(std::int32_t message, std::intptr_t param);
};
static_assert(sizeof(ListControl) <= 1024);
