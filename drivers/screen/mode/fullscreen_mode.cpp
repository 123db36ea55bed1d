#include "drivers/screen/mode/core_mode.h"

// The full-screen routines are linked.
extern "C" const int qrv_screen_core_mode = 1;
extern "C" const int qrv_screen_fullscreen_routines = 1;
