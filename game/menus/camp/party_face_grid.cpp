#include "game/menus/camp/party_face_grid.h"

PartyFaceGrid::PartyFaceGrid(std::int32_t parentSlot, std::int32_t left, std::int32_t top,
                             std::int32_t member, ChipSet* faceSet)
    : ListWidget(parentSlot, member), highlightedMember(member), x(left), y(top), faces(faceSet) {}

void PartyFaceGrid::Open() { ListWidget::Open(); }
void PartyFaceGrid::Layout() {
  client = RECT{x, y, x + 64, y + 64};
  outer = client;
}
void PartyFaceGrid::Draw(LockInfo*) {}
std::int32_t PartyFaceGrid::OnMessage(std::int32_t from, std::int32_t message,
                                      std::intptr_t param) {
  return ListWidget::OnMessage(from, message, param);
}
std::int32_t PartyFaceGrid::RowCount() { return 0; }
bool PartyFaceGrid::RowRect(RECT*, std::int32_t) { return false; }
bool PartyFaceGrid::OnClick() { return false; }
void PartyFaceGrid::Decide(bool) {}
