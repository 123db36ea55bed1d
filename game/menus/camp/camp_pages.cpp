#include "game/menus/camp/camp_pages.h"

#include "game/menus/camp/camp_page_stand_in.h"
#include "game/menus/camp_menu_request.h"
#include "game/menus/options/options_menu.h"

namespace {

constexpr std::int32_t kSaveLoadPicture = 4116;
constexpr std::int32_t kSaveLoadHighlightPicture = 4117;

}  // namespace

CampPageStandIn::CampPageStandIn(std::int32_t parentSlot, std::int32_t baseId,
                                 std::int32_t highlightId, bool answersDirect)
    : CampMenuBase(parentSlot, 0),
      pictureIds{baseId, highlightId},
      answersDirectRequest(answersDirect) {}

void CampPageStandIn::Layout() {
  const Window* owner = WindowManager::Instance()->WindowAt(parent);
  client = owner != nullptr ? owner->client : kRect;
  outer = client;
}

void CampPageStandIn::Open() {
  CampMenuBase::Open();
  SetPictures(pictureIds[0], pictureIds[1]);
  direct = answersDirectRequest && CampMenuStartPage >= 0;
  if (direct) WindowManager::Instance()->SetFocus(Slot());
}

void CampPageStandIn::Cancel(bool byKey) {
  // Opened straight from the status panel: there is no camp menu row to go back to.
  CampMenuBase::Cancel(byKey && !direct);
}

CampPageStandIn* NewCampPageStandIn(std::int32_t parentSlot, std::int32_t baseId,
                                    std::int32_t highlightId, bool answersDirectRequest) {
  return NewWindow<CampPageStandIn>(parentSlot, baseId, highlightId, answersDirectRequest);
}

Window* NewSaveLoadPage() {
  return NewCampPageStandIn(-1, kSaveLoadPicture, kSaveLoadHighlightPicture, true);
}

Window* NewOptionsPage(std::int32_t parent) { return NewOptionsMenu(parent); }
