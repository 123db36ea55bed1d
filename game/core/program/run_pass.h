#pragma once

#include "game/core/program/game_thread.h"

// One pass of the game (window thread): arena, archive tables, fonts, plug-ins, devices, the
// game thread on `body` and the message loop until it ends; then everything is freed again.
// Returns the game thread's exit code, 0 after a start-up error (shown in a message box and
// reported with ReportStartFailure) or an error that ended the game thread, 1 when a close was
// requested before the thread started.
int Run(int startMode, const GameThreadBody& body = GameThreadMain);

// Installs the packed reads' hooks: the feed runs the music stream and the mixer, the retry
// pause leaves SharedLock on the game thread (SleepOutsideSharedLock).
void InstallArchiveHooks();

// The surfaces of a game mode (game thread): kind 0 the window layer over the whole screen;
// 1, 2 and 3 the 528x336 view surface and the layer over the view rectangle; others nothing.
void CreateViewSurfaces(int kind);
void FreeViewSurfaces();
