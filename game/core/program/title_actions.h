#pragma once

#include <cstdint>

class Window;

// What the title's five choices do. Each runs inside the title list's decision, with the list
// open; a choice that brings a game in closes the list, which ends the title's modal run.
inline constexpr std::int32_t kTitleContinue = 0;
inline constexpr std::int32_t kTitleLoad = 1;
inline constexpr std::int32_t kTitleNewGame = 2;
inline constexpr std::int32_t kTitleOptions = 3;
inline constexpr std::int32_t kTitleQuit = 4;

// The scene and entry a new game starts in.
inline constexpr std::int32_t kOpeningScene = 0x403B;
inline constexpr std::int32_t kOpeningEntry = 0;

// The opening movies of a new game, played when EnableMovie is set.
inline constexpr char kOpeningMovie1[] = "QRVOP1.avi";
inline constexpr char kOpeningMovie2[] = "QRVOP2.avi";

void RunTitleAction(std::int32_t row, Window& list, std::uint8_t* result);

// Slot 0 (after a question), else slot 1 copied onto slot 0, else a new game.
void TitleContinue(Window& list, std::uint8_t* result);
// The load dialog; a slot loaded from it starts the game there.
void TitleLoad(Window& list, std::uint8_t* result);
void TitleNewGame(Window& list, std::uint8_t* result);
// The options in a frame of their own over the title, run until the frame closes.
void TitleOptions();
// Ends the game thread with 0.
[[noreturn]] void TitleQuit();
