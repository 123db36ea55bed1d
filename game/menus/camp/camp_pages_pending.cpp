// Plain pages for the magic, item, equipment and tactics rows until their menus exist.
#include "game/menus/camp/camp_page_stand_in.h"
#include "game/menus/camp/camp_pages.h"

Window* NewMagicPage(ChipSet* const*, ChipSet*) {
  return NewCampPageStandIn(-1, 4110, 4111, false);
}

Window* NewItemPage(ChipSet* const*) { return NewCampPageStandIn(-1, 4112, 4113, false); }

Window* NewEquipPage(ChipSet*) { return NewCampPageStandIn(-1, 4114, 4115, false); }

Window* NewTacticsPage(ChipSet* const*, ChipSet*) {
  return NewCampPageStandIn(-1, 4118, 4119, false);
}
