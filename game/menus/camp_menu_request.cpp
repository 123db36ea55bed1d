/*
 * Both start at -1: every root entry enabled, the root first.
 */
#include "game/menus/camp_menu_request.h"

std::int32_t CampMenuEntryMask = -1;
std::int32_t CampMenuStartPage = -1;
