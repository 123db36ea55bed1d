/*
 * Defines the shared set of screen handles, all null at start.
 */
#include "game/core/devices/screen_handles.h"

ScreenHandleSet ScreenHandles;
