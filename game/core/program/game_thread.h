#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class Game;

// The game thread: its start, its yield point and its end. It holds SharedLock from
// GameThreadInit on and lets go of it only at the yield point.

// Milliseconds of the last flip; the screen library's Flip rewrites it.
extern std::uint32_t FrameClock;

// The game thread's entry for a start mode; it ends through ExitGameThread. Returning gives
// the exit code as ExitGameThread would. GameThreadMain is the game's; tests use others.
using GameThreadBody = std::function<int(int startMode)>;

// Starts the game thread on `body`. False when the thread cannot be made.
bool StartGameThread(int startMode, GameThreadBody body);
// Test hook: the next thread starts fail.
void SetGameThreadStartFailsForTests(bool fails);

// True on the game thread.
bool IsGameThread();

// The first thing the game thread does: takes SharedLock, seeds the random numbers, gets the
// front, back and texture handles, clears and shows the back buffer, resets the input state.
void GameThreadInit();
// The yield point: ends the thread with 1 when a quit was requested, feeds the music stream
// and the mixer, and lets the window thread have SharedLock for a moment.
void YieldToWindowThread();
// Stops the music, deletes save slot 0 for code 0, releases the movie and the surfaces and
// ends the thread with `code`. The guard of the thread's entry then leaves SharedLock and
// posts kGameThreadEnded, after every frame above has unwound.
[[noreturn]] void ExitGameThread(Game* game, int code);
// Window thread: asks the game thread to end, gives up a pause, and waits for the end.
// Returns the exit code; again after the end, the same code at once.
int StopGameThread();

// Sleeps ms. On the game thread SharedLock is left meanwhile, and a quit requested by then ends
// the thread with 1.
void SleepOutsideSharedLock(std::uint32_t ms);

// When an Exception ended the game thread: its text (empty: nothing to show). Taken once.
std::optional<std::string> TakeGameThreadError();

// The game thread of the game: builds the game object on the thread's stack and runs it
// (RunGameThread).
int GameThreadMain(int startMode);

// The game thread's life on `game`: the logo at a cold start (start mode 0), then the title
// (or, for start mode 2, the game saved in slot 0 before a display-mode switch), frames until
// ReturnToTitle, and the title again. Ends only through ExitGameThread; a resume that cannot
// load slot 0 ends the thread with 1, keeping the slot, and sets ResumeFailed.
[[noreturn]] void RunGameThread(Game& game, int startMode);
// The title screen: its mode, its choice list run modally, and the transition into a game that
// was continued or loaded.
void RunTitle(Game& game, bool playMusic);

// Set when a resume from save slot 0 failed; the program then exits with a failure status.
extern std::atomic<bool> ResumeFailed;
