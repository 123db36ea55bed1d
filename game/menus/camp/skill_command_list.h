#pragma once

#include <cstdint>

#include "game/menus/list_control.h"

// The skills of one member's character, with the marker on the skill stored as its battle
// command. Left and right ask the parent to change the member first and page only when it
// declines.
class SkillCommandList final : public ListControl {
 public:
  static constexpr std::int32_t kRowHeight = 20;

  SkillCommandList(std::int32_t parentSlot, const RECT& rect)
      : ListControl(parentSlot, 0, 0, true, false, kRowHeight), rect_(rect) {}

  void Layout() override {
    client = rect_;
    outer = rect_;
  }
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override;
  void DrawRow(LockInfo* layer, std::int32_t row, std::int32_t x, std::int32_t y) override;
  bool IsCursorRow(std::int32_t row) override;
  void MoveLeft() override;
  void MoveRight() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;

  std::int32_t member = 0;

 private:
  std::int32_t ToParent(std::int32_t message, std::intptr_t param);

  RECT rect_;
};
