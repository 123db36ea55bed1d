#include "drivers/screen/mode/core_mode.h"

// The windowed routines are linked.
extern "C" const int qrv_screen_core_mode = 0;
extern "C" const int qrv_screen_windowed_routines = 0;
