#include "game/menus/camp/page_tab_strip.h"

PageTabStrip::PageTabStrip(std::int32_t parentSlot, std::int32_t page, std::int32_t left,
                           std::int32_t top, const Bitmap* picture)
    : ListWidget(parentSlot, page - 1), currentPage(page), x(left), y(top), strip(picture) {}

void PageTabStrip::Open() { ListWidget::Open(); }
void PageTabStrip::Layout() {
  client = RECT{x, y, x + 256, y + 32};
  outer = client;
}
void PageTabStrip::Draw(LockInfo*) {}
std::int32_t PageTabStrip::OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) {
  return ListWidget::OnMessage(from, message, param);
}
bool PageTabStrip::RowRect(RECT*, std::int32_t) { return false; }
void PageTabStrip::Decide(bool) {}
void PageTabStrip::Cancel(bool) {}
bool PageTabStrip::TabRect(RECT*, std::int32_t) { return false; }
void PageTabStrip::DrawLook(LockInfo*, const RECT&, bool) const {}
