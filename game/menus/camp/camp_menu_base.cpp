/*
 * Draws a list from two whole pictures and counts its window as modal while open. SetPictures only
 * notes the ids; the first Draw loads the pictures and darkens the disabled rows into the normal
 * one. Each Draw then lays down the normal picture, the highlighted cursor row and the list's own
 * drawing, in that order. Because the darkening is part of the loaded pixels, a change in which
 * rows are enabled shows only after RebuildBasePicture.
 */
#include "game/menus/camp/camp_menu_base.h"

#include "game/core/base/arena.h"
#include "game/menus/camp/camp_messages.h"

namespace {

// The darkening of a disabled row: each colour component halved.
constexpr std::int32_t kDisabledShift = 1;

// Right and bottom are exclusive, so they may equal the bitmap's size. Empty rectangles and those
// partly outside are refused.
bool InsideBitmap(const Bitmap& bitmap, const RECT& rect) {
  return rect.left >= 0 && rect.top >= 0 && rect.right <= bitmap.width &&
         rect.bottom <= bitmap.height && rect.left < rect.right && rect.top < rect.bottom;
}

}  // namespace

CampMenuBase::CampMenuBase(std::int32_t parentSlot, std::int32_t initialCursor)
    : ListWidget(parentSlot, initialCursor) {}

void CampMenuBase::Open() {
  ListWidget::Open();
  // Paired with the decrement in Close; a window opened without being closed would keep the count
  // above zero.
  ++WindowManager::Instance()->modalCount;
}

void CampMenuBase::Close() {
  ListWidget::Close();
  --WindowManager::Instance()->modalCount;
}

void CampMenuBase::SetPictures(std::int32_t baseId, std::int32_t highlightId) {
  basePictureId = baseId;
  highlightPictureId = highlightId;
}

void CampMenuBase::Draw(LockInfo* layer) {
  if (highlightPicture == nullptr && highlightPictureId >= 0) {
    highlightPicture = ArenaNew<Bitmap>();
    highlightPicture->Load(highlightPictureId, true);
  }
  if (basePicture == nullptr && basePictureId >= 0) BuildBasePicture();
  if (basePicture != nullptr) basePicture->Draw(layer, outer.left, outer.top);
  const std::int32_t n = RowCount();
  for (std::int32_t row = 0; row < n; ++row) {
    RECT rect;
    if (IsCursorRow(row) && IsRowEnabled(row) && RowRect(&rect, row)) {
      DrawHighlightedRow(layer, rect);
    }
  }
  ListWidget::Draw(layer);
}

// Composes the row in a temporary bitmap, background first and highlight second, and then draws it
// over the normal picture in one piece.
void CampMenuBase::DrawHighlightedRow(LockInfo* layer, const RECT& row) {
  if (highlightPicture == nullptr) return;
  const WindowManager& manager = *WindowManager::Instance();
  // A zero-sized allocation notes the arena's current position. The release at the end gives back
  // what was taken since, so nothing allocated in between may be kept.
  void* const mark = ArenaAlloc(0);
  Bitmap part;
  part.Create(row.right - row.left, row.bottom - row.top, false);
  part.Clear();
  LockInfo partDesc;
  part.GetDesc(&partDesc);
  // The background under the row first, so that the highlight's translucent parts show what
  // the normal picture shows there.
  if (manager.backgroundPicture.pixels != nullptr && InsideBitmap(manager.backgroundPicture, row)) {
    manager.backgroundPicture.DrawPart(&partDesc, 0, 0, &row);
  }
  // From view to picture coordinates: with outer at 32, 112, a row at 32, 176, 176, 208 becomes 0,
  // 64, 144, 96.
  const RECT inPicture{row.left - outer.left, row.top - outer.top, row.right - outer.left,
                       row.bottom - outer.top};
  if (InsideBitmap(*highlightPicture, inPicture)) {
    highlightPicture->DrawPart(&partDesc, 0, 0, &inPicture);
  }
  part.Draw(layer, row.left, row.top);
  ArenaRelease(mark);
}

void CampMenuBase::BuildBasePicture() {
  if (basePicture == nullptr) {
    basePicture = ArenaNew<Bitmap>();
    basePicture->Load(basePictureId, true);
  } else {
    // Fresh pixels are needed before darkening again: otherwise disabled rows would be halved
    // twice and rows enabled since would stay dark.
    basePicture->Reload(basePictureId, true);
  }
  LockInfo desc;
  basePicture->GetDesc(&desc);
  const std::int32_t n = RowCount();
  for (std::int32_t row = 0; row < n; ++row) {
    RECT rect;
    if (IsRowEnabled(row) || !RowRect(&rect, row)) continue;
    const RECT inPicture{rect.left - client.left, rect.top - client.top, rect.right - client.left,
                         rect.bottom - client.top};
    // In place: each pixel is read before it is written.
    basePicture->DrawDarkened(&desc, 0, 0, &inPicture, kDisabledShift);
  }
}

void CampMenuBase::RebuildBasePicture() {
  // Before the first Draw there is nothing to rebuild: that Draw builds it.
  if (basePicture != nullptr) BuildBasePicture();
  WindowManager::Instance()->MarkDirty(Slot());
}

std::int32_t CampMenuBase::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  switch (message) {
    case kCampTakeFocus:
      WindowManager::Instance()->SetFocus(Slot());
      return 0;
    case kCampCloseAll:
      CloseWindow(this);
      return 0;
    default:
      return ListWidget::OnMessage(from, message, param);
  }
}

void CampMenuBase::Cancel(bool byKey) {
  WindowManager::Instance()->SendMessage(Slot(), -1, byKey ? kCampFocusBack : kCampCloseAll, 0);
}

bool CampMenuBase::CursorRect(RECT* out) {
  // The count is tested first, so an empty list never asks whether its cursor row is enabled.
  if (RowCount() < 1 || !IsRowEnabled(cursor)) return false;
  return RowRect(out, cursor);
}
