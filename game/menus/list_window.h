#pragma once

#include <cstdint>

#include "game/menus/list_control.h"

// A scrolling list that owns no rows: its parent answers every question about them (row
// count, width, marker) and draws them, and receives every decision, through messages 7-15.
class ListWindow : public ListControl {
 public:
  ListWindow(std::int32_t parentSlot, std::int32_t initialCursor, const RECT& area, bool marker,
             bool spread, std::int32_t height)
      : ListControl(parentSlot, initialCursor, 0, marker, spread, height), rect(area) {}

  void Layout() override {
    client = rect;
    outer = rect;
  }
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  std::int32_t RowCount() override;
  std::int32_t RowWidth(std::int32_t row) override;
  bool IsCursorRow(std::int32_t row) override;
  void MoveLeft() override;
  void MoveRight() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;
  void Update() override;
  void OnHighlight(bool on) override;

  std::int32_t lastReported = -1;
  RECT rect;

 private:
  std::int32_t Ask(std::int32_t message, std::intptr_t param);
};
static_assert(sizeof(ListWindow) <= 1024);
