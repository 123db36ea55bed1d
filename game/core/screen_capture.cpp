/*
 * Defines the capture call with an empty body, so calling it changes nothing.
 */
#include "game/core/screen_capture.h"

void CaptureScreen() {}
