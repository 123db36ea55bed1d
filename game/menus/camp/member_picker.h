#pragma once

#include <cstdint>

#include "game/menus/list_widget.h"

class ChipSet;

// Chooses a party member among their sprites standing over the field status panel; modal.
// The result receives the chosen member slot, or -1 on cancel.
class MemberPicker : public ListWidget {
 public:
  static constexpr std::int32_t kStandPattern = 6;
  static constexpr std::int32_t kBlinkPattern = 7;

  // spriteSets: one chip set per member slot (null for none); the cursor starts at *result.
  MemberPicker(std::int32_t parentSlot, const RECT& rect, std::int32_t* result,
               ChipSet* const* spriteSets);

  void Open() override;
  void Close() override;
  void Layout() override;
  void PostDraw2() override;
  std::int32_t RowCount() override;
  bool RowRect(RECT* out, std::int32_t row) override;
  void MoveUp() override;
  void MoveDown() override;
  void MoveLeft() override;
  void MoveRight() override;
  void OnCursorMoved() override;
  bool OnClick() override;
  void OnPointerMove() override;
  bool OnPointerClick() override;
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;

  bool IsRefused(std::int32_t member) const {
    return member >= 0 && member < 32 && (disabledMask >> member & 1) != 0;
  }

  std::int32_t* result;
  // Bit i set: member i is refused. The owner sets it after construction.
  std::uint32_t disabledMask = 0;
  RECT rect;
  ChipSet* const* spriteSets;
  POINT savedPointer{};

 private:
  void MarkCards(bool on);
};
static_assert(sizeof(MemberPicker) <= 1024);

// Runs a picker over `area` as the only modal window, the camp windows staying open around it;
// the cursor starts at *target, which receives the member chosen, or -1 on cancel or when the
// picker cannot be made. Members of `refused` are shown refused.
void RunMemberPicker(std::int32_t parentSlot, const RECT& area, std::int32_t* target,
                     ChipSet* const* spriteSets, std::uint32_t refused);
