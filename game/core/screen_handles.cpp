/*
 * Holds the one ScreenHandles object, which lives for the whole run.
 */
#include "game/core/screen_handles.h"

ScreenHandleSet ScreenHandles;
