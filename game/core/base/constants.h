#pragma once

#include <cstddef>
#include <cstdint>

// Values several parts of the game share.

// Caption of the game window and of every start-up and device message box.
inline constexpr char kGameCaption[] = "TessarineIV for Windows";
// Window class of the game window; a second copy finds the running one by it.
inline constexpr char kWindowClass[] = "Vantor";

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// The game clock counts 256 units per 1/60 s.
inline constexpr int kClockUnitsPerFrame = 256;
// Whole frames between two readings of the game clock.
inline std::uint32_t FramesSince(std::uint32_t now, std::uint32_t then) {
  return (now - then) >> 8;
}

// Size of the one memory block all game data lives in.
inline constexpr std::size_t kArenaSize = 25'165'824;
