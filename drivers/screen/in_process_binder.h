#pragma once

#include "drivers/contracts/screen_driver.h"
#include "drivers/screen/screen_core.h"

namespace screen {

// Fills the game's table with the routines of one layout, without loading a library, so a
// test can drive game code through the real routines of both layouts in one program.
template <class Layout>
void BindInProcess(ScreenDriver& table) {
#define QRV_SCREEN_BIND_true(name) table.name = &screen::name<Layout>;
#define QRV_SCREEN_BIND_false(name)
#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) QRV_SCREEN_BIND_##bound(name)
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
#undef QRV_SCREEN_BIND_false
#undef QRV_SCREEN_BIND_true
}

}  // namespace screen
