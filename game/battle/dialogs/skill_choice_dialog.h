#pragma once

#include <cstdint>

#include "game/menus/framed_window.h"

// The modal tactic choice of the command input: a framed list of the unit's skills over the
// battle view. On entry *result holds the row the cursor starts on; afterwards the chosen row,
// or -1 when cancelled.
//
//   const std::int32_t row = SkillChoiceDialog::Run(slot, battle.GetCommandSkill(slot));
class SkillChoiceDialog final : public FramedWindow {
 public:
  static constexpr std::int32_t kLeft = 160;
  static constexpr std::int32_t kTop = 32;
  static constexpr std::int32_t kRight = 352;
  static constexpr std::int32_t kRowHeight = 20;

  SkillChoiceDialog(std::int32_t* resultWord, std::int32_t unitSlot)
      : FramedWindow(-1), result(resultWord), member(unitSlot) {}

  // Opens the dialog on `initialRow`, runs it modally and answers the chosen row or -1.
  static std::int32_t Run(std::int32_t unitSlot, std::int32_t initialRow);

  void Layout() override;
  void Open() override;
  void Close() override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;

  std::int32_t* result;
  std::int32_t member;
  POINT savedPointer{};
  std::int32_t listSlot = -1;
};
static_assert(sizeof(SkillChoiceDialog) <= 1024);
