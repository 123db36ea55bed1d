/*
 * Shows the party's faces in a two-by-two grid and passes pointer picks to the parent. The party
 * is looked up again on each count and draw, so no member list is kept here. The highlighted
 * member is separate from the cursor: a pick is just reported, and the bright face changes when
 * the owner answers with kFaceGridHighlight.
 */
#include "game/menus/camp/party_face_grid.h"

#include "game/core/graphics/chip_set.h"
#include "game/core/world/game.h"
#include "game/menus/layer_clip.h"

namespace {

constexpr std::uint32_t kOthersAlpha = 16;  // half transparent

const Party* FaceGridParty() {
  const Game* game = Game::Instance();
  return game != nullptr && game->state != nullptr ? &game->state->Party : nullptr;
}

}  // namespace

PartyFaceGrid::PartyFaceGrid(std::int32_t parentSlot, std::int32_t left, std::int32_t top,
                             std::int32_t member, ChipSet* faceSet)
    : ListWidget(parentSlot, member), highlightedMember(member), x(left), y(top), faces(faceSet) {}

void PartyFaceGrid::Open() {
  ListWidget::Open();
  WindowManager::Instance()->SetNoFocus(Slot());
}

void PartyFaceGrid::Layout() {
  client = RECT{x, y, x + 64, y + 64};
  outer = client;
}

// Without a running game there are no rows, so RowRect refuses every row.
std::int32_t PartyFaceGrid::RowCount() {
  const Party* party = FaceGridParty();
  return party != nullptr ? party->Count() : 0;
}

bool PartyFaceGrid::RowRect(RECT* out, std::int32_t row) {
  if (row < 0 || row >= RowCount()) return false;
  // Bit 0 of the row is the column and bit 1 the line: row 3 gives 32 across and 2 * 16 = 32 down.
  const std::int32_t left = x + (row & 1) * 32;
  const std::int32_t top = y + (row & 2) * 16;
  *out = RECT{left, top, left + 32, top + 32};
  return true;
}

void PartyFaceGrid::Draw(LockInfo* layer) {
  const Party* party = FaceGridParty();
  if (party == nullptr || faces == nullptr) return;
  // Faces stay inside the grid, whatever the set's own clip (the view's) says.
  const RECT clip = ClipToSurface(*layer, client);
  const ChipClipScope scope(*faces, clip);
  for (std::int32_t i = 0; i < Party::kSlots && !IsEmptyRect(clip); ++i) {
    const std::int32_t character = party->Who[i];
    // A slot without a valid character id is skipped, and later slots keep their own cells.
    if (character >= kCharacterCount) continue;
    // The y passed is the middle of the cell, not its top: 16 for the upper line, 48 for the
    // lower.
    faces->DrawPatternClipped(layer, x + (i & 1) * 32, y + (i < 2 ? 16 : 48), character, 0, nullptr,
                              0, i == highlightedMember ? 0 : kOthersAlpha, 0, nullptr, nullptr,
                              nullptr, 0, 0);
  }
}

std::int32_t PartyFaceGrid::OnMessage(std::int32_t from, std::int32_t message,
                                      std::intptr_t param) {
  if (message != kFaceGridHighlight) return ListWidget::OnMessage(from, message, param);
  highlightedMember = static_cast<std::int32_t>(param);
  WindowManager::Instance()->MarkDirty(Slot());
  return 0;
}

bool PartyFaceGrid::OnClick() {
  const bool claimed = ListWidget::OnClick();
  // The parent hears of the click after the base class has accepted it; the tactics page answers
  // by focusing its skill list.
  if (claimed && parent >= 0) {
    WindowManager::Instance()->SendMessage(Slot(), parent, kFaceGridClaimed, 0);
  }
  return claimed;
}

// The grid never has the keys: only the pointer decides.
void PartyFaceGrid::Decide(bool byKey) {
  if (byKey || parent < 0) return;
  WindowManager::Instance()->SendMessage(Slot(), parent, kFaceGridPicked, cursor);
}
