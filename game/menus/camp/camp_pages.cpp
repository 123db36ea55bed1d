/*
 * Connects the save/load and options rows to the menus that serve them.
 */
#include "game/menus/camp/camp_pages.h"

#include "game/menus/options/options_menu.h"
#include "game/menus/save/save_load_menu.h"

Window* NewSaveLoadPage() { return NewWindow<SaveLoadMenu>(); }

Window* NewOptionsPage(std::int32_t parent) { return NewOptionsMenu(parent); }
