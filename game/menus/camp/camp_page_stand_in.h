#pragma once

#include <cstdint>

#include "game/menus/camp/camp_menu_base.h"

// A camp page whose menu is not built yet: its two pictures and nothing to choose. It takes
// the focus on message 17 like every page; the save/load one also answers a direct request
// from the status panel by taking the focus as it opens, and then any cancel in it ends the
// camp menu.
class CampPageStandIn final : public CampMenuBase {
 public:
  static constexpr RECT kRect{224, 32, 480, 288};

  // With a parent the page fills the parent's client rectangle.
  CampPageStandIn(std::int32_t parentSlot, std::int32_t baseId, std::int32_t highlightId,
                  bool answersDirectRequest);

  void Open() override;
  void Layout() override;
  void Cancel(bool byKey) override;
  std::int32_t RowCount() override { return 0; }
  bool RowRect(RECT*, std::int32_t) override { return false; }

  std::int32_t pictureIds[2];
  bool answersDirectRequest;
  bool direct = false;
};

// A stand-in page in a new slot, or null when the pool is full.
CampPageStandIn* NewCampPageStandIn(std::int32_t parentSlot, std::int32_t baseId,
                                    std::int32_t highlightId, bool answersDirectRequest);
