#include "game/menus/camp/member_picker.h"

MemberPicker::MemberPicker(std::int32_t parentSlot, const RECT& area, std::int32_t* out,
                           ChipSet* const* sets)
    : ListWidget(parentSlot, out != nullptr ? *out : 0),
      result(out),
      rect(area),
      spriteSets(sets) {}

void MemberPicker::Open() { ListWidget::Open(); }
void MemberPicker::Close() { ListWidget::Close(); }
void MemberPicker::Layout() {
  client = rect;
  outer = rect;
}
void MemberPicker::PostDraw2() {}
std::int32_t MemberPicker::RowCount() { return 0; }
bool MemberPicker::RowRect(RECT*, std::int32_t) { return false; }
void MemberPicker::MoveUp() {}
void MemberPicker::MoveDown() {}
void MemberPicker::MoveLeft() {}
void MemberPicker::MoveRight() {}
void MemberPicker::OnCursorMoved() {}
bool MemberPicker::OnClick() { return false; }
void MemberPicker::OnPointerMove() {}
bool MemberPicker::OnPointerClick() { return false; }
void MemberPicker::Decide(bool) {}
void MemberPicker::Cancel(bool) {}
void MemberPicker::MarkCards(bool) {}
