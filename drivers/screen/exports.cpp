// The exported entry points of one screen library: each forwards to the routine of the
// library's layout. The only source that differs between the libraries is the build's
// choice of layout and mode.

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"

#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound)         \
  extern "C" __attribute__((visibility("default"))) result name parameters { \
    return screen::name<screen::BuildLayout> arguments;                      \
  }
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY
