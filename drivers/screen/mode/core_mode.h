#pragma once

// One display mode per program. Both modes define the same routines (InitScreen<Rgb565>, Flip,
// ...), and a linker that met both would keep one definition of each without a word. Each mode
// has one object, shared by both layouts, that defines the marker qrv_screen_core_mode and a
// name of the mode's own; every routine file of a mode references that own name, so the object
// comes with the first of them. A program that pulls in routine files of both modes gets both
// objects, defines the marker twice and does not link. The marker's value is the mode (1: full
// screen), which IsFullScreen reports.
extern "C" const int qrv_screen_core_mode;
extern "C" const int qrv_screen_windowed_routines;
extern "C" const int qrv_screen_fullscreen_routines;
