/*
 * Draws a strip of page tabs out of one picture that holds both looks, and reports a chosen tab to
 * the parent window. Pages count from 1 in currentPage and in the messages, while rows and the
 * cursor count from 0. Choosing a tab leaves the highlight alone: Decide sends the page, and the
 * highlight moves when kTabStripSetPage comes back through OnMessage.
 */
#include "game/menus/camp/page_tab_strip.h"

#include "game/core/graphics/bitmap.h"
#include "game/menus/layer_clip.h"

namespace {

// Relative to the strip.
constexpr RECT kTabRects[PageTabStrip::kTabs] = {
    {69, 4, 85, 24},   {85, 4, 101, 24},  {101, 4, 117, 24}, {117, 4, 134, 24}, {134, 4, 150, 24},
    {150, 4, 166, 24}, {166, 4, 182, 24}, {182, 4, 198, 24}, {198, 4, 214, 24}, {214, 4, 238, 24}};
constexpr RECT kLabelRect{22, 5, 61, 29};

}  // namespace

PageTabStrip::PageTabStrip(std::int32_t parentSlot, std::int32_t page, std::int32_t left,
                           std::int32_t top, const Bitmap* picture)
    : ListWidget(parentSlot, page - 1), currentPage(page), x(left), y(top), strip(picture) {}

void PageTabStrip::Open() {
  ListWidget::Open();
  WindowManager::Instance()->SetNoFocus(Slot());
}

void PageTabStrip::Layout() {
  client = RECT{x, y, x + 256, y + 32};
  outer = client;
}

bool PageTabStrip::TabRect(RECT* out, std::int32_t tab) {
  if (tab < 0 || tab >= kTabs) return false;
  *out = kTabRects[tab];
  return true;
}

// Moves the strip-relative tab rectangle to where the strip stands; a row outside 0..9 returns
// false and leaves *out untouched.
bool PageTabStrip::RowRect(RECT* out, std::int32_t row) {
  RECT tab;
  if (!TabRect(&tab, row)) return false;
  *out = RECT{tab.left + x, tab.top + y, tab.right + x, tab.bottom + y};
  return true;
}

void PageTabStrip::DrawLook(LockInfo* layer, const RECT& area, bool highlightedLook) const {
  if (strip == nullptr) return;
  const RECT clip =
      ClipToSurface(*layer, RECT{area.left + x, area.top + y, area.right + x, area.bottom + y});
  if (IsEmptyRect(clip)) return;
  // The whole picture is placed and the clip picks the part that shows. With y = 100 the normal
  // look starts the picture at 68, so its row 32 lands on 100.
  strip->DrawRect(layer, x, highlightedLook ? y : y - 32, &clip);
}

void PageTabStrip::Draw(LockInfo* layer) {
  DrawLook(layer, kLabelRect, false);
  for (std::int32_t i = 0; i < kTabs; ++i) DrawLook(layer, kTabRects[i], IsCursorRow(i));
}

std::int32_t PageTabStrip::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  if (message != kTabStripSetPage) return ListWidget::OnMessage(from, message, param);
  currentPage = static_cast<std::int32_t>(param);
  WindowManager::Instance()->MarkDirty(Slot());
  return 0;
}

void PageTabStrip::Decide(bool) {
  if (parent >= 0)
    WindowManager::Instance()->SendMessage(Slot(), parent, kTabStripChosen, cursor + 1);
  WindowManager::Instance()->MarkDirty(Slot());
}

void PageTabStrip::Cancel(bool byKey) {
  if (parent >= 0) {
    WindowManager::Instance()->SendMessage(
        Slot(), parent, byKey ? kTabStripCancelByKey : kTabStripCancelByPointer, 0);
  }
  WindowManager::Instance()->MarkDirty(Slot());
}
