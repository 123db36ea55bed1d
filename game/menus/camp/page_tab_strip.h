#pragma once

#include <cstdint>

#include "game/menus/list_widget.h"

class Bitmap;

inline constexpr std::int32_t kTabStripSetPage = 29;  // owner to strip: current page
inline constexpr std::int32_t kTabStripChosen = 30;   // strip to parent: page 1..10
inline constexpr std::int32_t kTabStripCancelByKey = 31;
inline constexpr std::int32_t kTabStripCancelByPointer = 32;

// The ten page tabs of the save list. The strip picture is 256 wide: its upper 32 rows are
// the highlighted look, its lower 32 the normal one. The strip shows the page its owner last
// set, not the one chosen.
class PageTabStrip : public ListWidget {
 public:
  static constexpr std::int32_t kTabs = 10;

  // strip: kept by the owner while the strip is open.
  PageTabStrip(std::int32_t parentSlot, std::int32_t currentPage, std::int32_t x, std::int32_t y,
               const Bitmap* strip);

  void Open() override;
  void Layout() override;
  void Draw(LockInfo* layer) override;
  std::int32_t OnMessage(std::int32_t from, std::int32_t message, std::intptr_t param) override;
  std::int32_t RowCount() override { return kTabs; }
  bool RowRect(RECT* out, std::int32_t row) override;
  bool IsCursorRow(std::int32_t row) override { return row == currentPage - 1; }
  void Decide(bool byKey) override;
  void Cancel(bool byKey) override;

  // The tab rectangle relative to the strip; false outside 0..9.
  static bool TabRect(RECT* out, std::int32_t tab);

  std::int32_t currentPage;
  std::int32_t x;
  std::int32_t y;
  const Bitmap* strip;

 private:
  // The strip's highlighted or normal look inside `area` (strip coordinates).
  void DrawLook(LockInfo* layer, const RECT& area, bool highlightedLook) const;
};
static_assert(sizeof(PageTabStrip) <= 1024);
